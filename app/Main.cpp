#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/Options.h"
#include "app/Program.h"
#include "platform/MachineBase.h"

int main(int argc, char** argv) {
    // Before any other work: a SIGINT or SIGTERM at any moment ends the run cleanly, and a file
    // size limit is a write error reported with its file, not a death by signal.
    platform::CatchQuitSignals();
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::OptionsResult parsed = app::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "terravox: " << parsed.error << '\n';
        return 2;
    }
    if (parsed.options.help) {
        std::cout << app::UsageText();
        return 0;
    }
    // Refused before the first turn, not found out when the run is over.
    if (!parsed.options.shot.empty()) {
        if (const std::string problem = app::CheckShotTarget(parsed.options.shot); !problem.empty()) {
            std::cerr << "terravox: " << problem << '\n';
            return 2;
        }
    }
    // The unattended run needs no screen at all, unless a picture of it is asked for.
    if (parsed.options.Batch() && parsed.options.shot.empty()) return app::RunHeadless(parsed.options);
    return app::RunProgram(parsed.options);
}

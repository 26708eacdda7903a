#include <iostream>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/Options.h"

int main(int argc, char** argv) {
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
    if (parsed.options.Batch()) return app::RunHeadless(parsed.options);
    std::cerr << "terravox: the window is not built yet; use --headless\n";
    return 2;
}

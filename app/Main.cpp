#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ErrorLine.h"
#include "lab/ExperimentRun.h"
#include "lab/Exports.h"
#include "app/Headless.h"
#include "app/MovieRecorder.h"
#include "app/Options.h"
#include "app/Program.h"
#include "app/RunDirectory.h"
#include "lab/RunLog.h"
#include "app/StartChecks.h"
#include "app/WorldFiles.h"
#include "platform/Backend.h"
#include "platform/MachineBase.h"

int main(int argc, char** argv) {
    // Before any other work: a SIGINT or SIGTERM at any moment ends the run cleanly, and a file
    // size limit is a write error reported with its file, not a death by signal.
    platform::CatchQuitSignals();
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::OptionsResult parsed = app::ParseOptions(args);
    if (!parsed.error.empty()) {
        app::PrintErrorLine(parsed.error);
        return 2;
    }
    if (parsed.options.help) {
        std::cout << app::UsageText();
        return 0;
    }
    // Refused before the first turn, not found out when the run is over.
    if (!parsed.options.shot.empty()) {
        if (const std::string problem = app::CheckShotTarget(parsed.options.shot); !problem.empty()) {
            app::PrintErrorLine(problem);
            return 2;
        }
    }
    if (!parsed.options.movie.file.empty()) {
        if (const std::string problem = app::CheckMovieTarget(parsed.options.movie); !problem.empty()) {
            app::PrintErrorLine(problem);
            return 2;
        }
    }
    app::Options options = parsed.options;
    // A missing or bad data file or script is found before a folder, a log or a world is touched.
    if (!options.experiments.Export()) {
        if (const std::string problem = app::CheckRunInputs(options); !problem.empty()) {
            app::PrintErrorLine(problem);
            return 1;
        }
    }
    // A brain implanted with nothing else asked: the world is changed, saved and left.
    if (!options.experiments.implant.empty() && !options.turns && !options.Headless() &&
        options.platform.scriptFile.empty()) {
        options.platform.headless = true;
        options.turns = 0;
    }
    // Without a display the window program would run unseen: said before anything is made.
    if (!options.experiments.Export() && !options.Headless()) {
        try {
            platform::CheckWindowCanOpen();
        } catch (const platform::Error& e) {
            app::PrintErrorLine(e.what());
            return 1;
        }
    }
    if (const std::string error = app::EnterRunDirectory(options); !error.empty()) {
        app::PrintErrorLine(error);
        return 2;
    }
    // Before an export or a run writes anything, its outputs are known to miss the world.
    if (const std::string problem = app::CheckOutputsSpareTheWorld(options); !problem.empty()) {
        app::PrintErrorLine(problem);
        return 2;
    }
    if (const auto status = lab::RunExport(options)) return *status;
    // Held until the run ends: nothing of the world is read or written before it is taken.
    app::WorldLock worldLock;
    {
        std::error_code ec;
        const std::string folder =
            options.experiments.dir.empty() ? std::filesystem::current_path(ec).string() : options.experiments.dir;
        if (const std::string problem = worldLock.Take(folder); !problem.empty()) {
            app::PrintErrorLine(problem);
            return 1;
        }
    }
    try {
        app::CheckWorldBeforeRun();
    } catch (const app::WorldFileError& e) {
        app::PrintErrorLine(e.what());
        return 1;
    }
    // What is kept beside the world after every pass; the genealogy first, so that the log's
    // first row can count its species.
    std::vector<app::PassDuty*> duties;
    std::unique_ptr<lab::ExperimentRun> experiments;
    try {
        experiments = std::make_unique<lab::ExperimentRun>(options.experiments);
    } catch (const lab::ImplantError& e) {
        app::PrintErrorLine(e.what());
        return 1;
    }
    duties.push_back(experiments.get());
    std::unique_ptr<lab::RunLog> log;
    if (!options.experiments.log.empty()) {
        try {
            log = std::make_unique<lab::RunLog>(options.experiments.log, options.experiments.logEvery);
            // A new world is saved as soon as it is made: a log it cannot take is refused first.
            if (!app::WorldExists()) log->CheckNotAhead(0);
        } catch (const lab::RunLogError& e) {
            app::PrintErrorLine(e.what());
            return 1;
        }
        log->CountSpecies(experiments.get());
        duties.push_back(log.get());
    }
    std::unique_ptr<app::MovieRecorder> movie;
    if (!options.movie.file.empty()) {
        try {
            std::string notice;
            movie = std::make_unique<app::MovieRecorder>(options, app::WorldExists(), notice);
            if (!notice.empty()) app::PrintErrorLine(notice);
        } catch (const movie::MovieError& e) {
            app::PrintErrorLine(e.what());
            return 1;
        }
    }
    // The unattended run needs no screen at all, unless a picture or a movie of it is asked for.
    if (!options.DrawsScreens()) return app::RunHeadless(options, duties);
    return app::RunProgram(options, duties, movie.get());
}

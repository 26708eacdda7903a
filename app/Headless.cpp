#include "app/Headless.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/Seed.h"
#include "app/WorldSession.h"
#include "platform/MachineBase.h"

namespace app {
namespace {

struct Counts {
    int autotrophs = 0, animals = 0, eggs = 0;
};

Counts CountKinds(const sim::World& world) {
    Counts c;
    for (const sim::BioUnit& u : world.units) {
        if (u.kind == sim::Autotroph) ++c.autotrophs;
        else if (u.kind == sim::AdultAnimal) ++c.animals;
        else if (u.kind == sim::AnimalEgg) ++c.eggs;
    }
    return c;
}

std::string ProgressText(const sim::World& world, double turnsPerSecond) {
    const Counts c = CountKinds(world);
    char line[160];
    std::snprintf(line, sizeof line, "turn %d  autotrophs/animals/eggs %d/%d/%d  %.1f turns/s", world.turn,
                  c.autotrophs, c.animals, c.eggs, turnsPerSecond);
    return line;
}

}  // namespace

int RunHeadless(const Options& options, RunLog* log) {
    using Clock = std::chrono::steady_clock;
    WorldSession session;
    sim::World& world = session.World();
    world.random.Seed(options.seed ? *options.seed : SeedFromTimeOfDay());

    try {
        bool graphView = false;
        if (session.ContinueStored(graphView)) {
            if (world.viewMode == 2) world.viewMode = -1;  // nobody is there to unpause it
        } else {
            session.CreateNew(options.units.value_or(kDefaultUnits));
        }
        if (log) log->Start(world);
    } catch (const WorldFileError& e) {
        std::cerr << "terravox: " << e.what() << '\n';
        return 1;
    } catch (const RunLogError& e) {
        std::cerr << "terravox: " << e.what() << '\n';
        return 1;
    }

    FileHost host(session.Dir());
    const double runStart = host.Clock();
    const bool progress = ::isatty(STDERR_FILENO) != 0;

    const auto started = Clock::now();
    auto lastShown = started;
    std::int64_t passes = 0;
    std::int64_t passesShown = 0;
    bool hourlyEnd = false;
    try {
        // The signal handlers come first thing in main: a signal during start-up is kept, and
        // then no pass runs.
        while (!platform::QuitSignalled() && (!options.turns || passes < *options.turns)) {
            sim::RunTurn(world, host);
            session.CompletePass();
            if (log) log->Record(world);
            ++passes;
            if (options.rdMode && std::abs(host.Clock() - runStart) > 3600) {
                hourlyEnd = true;
                break;
            }
            if (progress) {
                const auto now = Clock::now();
                if (now - lastShown >= std::chrono::milliseconds(100)) {
                    // The rate of the last moments, so that a world growing busier shows it.
                    const double seconds = std::chrono::duration<double>(now - lastShown).count();
                    std::cerr << '\r' << ProgressText(world, (passes - passesShown) / seconds) << "\033[K"
                              << std::flush;
                    lastShown = now;
                    passesShown = passes;
                }
            }
        }
        if (hourlyEnd)
            session.HourlyEnd();
        else
            session.Exit(options.rdMode);
    } catch (const WorldFileError& e) {
        if (progress) std::cerr << '\n';
        std::cerr << "terravox: " << e.what() << '\n';
        return 1;
    } catch (const RunLogError& e) {
        // The world is whole and saved; it goes on when the log can be written again.
        if (progress) std::cerr << '\n';
        std::cerr << "terravox: " << e.what() << '\n';
        session.HourlyEnd();
        return 1;
    }
    if (progress) {
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        char summary[96];
        std::snprintf(summary, sizeof summary, "  (%lld turns in %.1f s)", static_cast<long long>(passes), seconds);
        std::cerr << '\r' << ProgressText(world, seconds > 0 ? passes / seconds : 0.0) << summary << "\033[K\n";
    }
    return 0;
}

}  // namespace app

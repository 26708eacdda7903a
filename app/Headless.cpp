#include "app/Headless.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "app/ErrorLine.h"
#include "app/Seed.h"
#include "app/WorldSession.h"
#include "platform/MachineBase.h"
#include "platform/PageTurn.h"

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

// The unattended run's steps of a pass: a quit signal is honoured before the turn, and on a
// terminal a progress line is brought up to date about ten times a second.
class HeadlessFrontEnd : public PassFrontEnd {
public:
    using Clock = std::chrono::steady_clock;

    explicit HeadlessFrontEnd(const sim::World& world) : world_(world), progress_(::isatty(STDERR_FILENO) != 0) {}

    // The signal handlers come first thing in main: a signal during start-up is kept, and then no
    // pass runs.
    bool MayRunTurn() override { return !platform::QuitSignalled(); }

    bool AfterSave() override {
        platform::GiveWayToPageIfDue(pageTurn_);
        if (!progress_) return true;
        ++passesSinceShown_;
        const auto now = Clock::now();
        if (now - lastShown_ >= std::chrono::milliseconds(100)) {
            // The rate of the last moments, so that a world growing busier shows it.
            const double seconds = std::chrono::duration<double>(now - lastShown_).count();
            std::cerr << '\r' << ProgressText(world_, passesSinceShown_ / seconds) << "\033[K" << std::flush;
            lastShown_ = now;
            passesSinceShown_ = 0;
        }
        return true;
    }

    // An error line starts on a line of its own.
    void Fail(std::string_view message) const {
        if (progress_) std::cerr << '\n';
        PrintErrorLine(message);
    }

    void ShowSummary(std::int64_t passes) const {
        if (!progress_) return;
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        char summary[96];
        std::snprintf(summary, sizeof summary, "  (%lld turns in %.1f s)", static_cast<long long>(passes), seconds);
        std::cerr << '\r' << ProgressText(world_, seconds > 0 ? passes / seconds : 0.0) << summary << "\033[K\n";
    }

private:
    const sim::World& world_;
    const bool progress_;
    const Clock::time_point started_ = Clock::now();
    Clock::time_point lastShown_ = started_;
    Clock::time_point pageTurn_ = started_;
    std::int64_t passesSinceShown_ = 0;
};

}  // namespace

int RunHeadless(const Options& options, const std::vector<PassDuty*>& duties) {
    WorldSession session;
    sim::World& world = session.World();
    world.random.Seed(options.seed ? *options.seed : SeedFromTimeOfDay());
    FileHost host(session.Dir());
    bool stored = false;
    try {
        bool graphView = false;
        stored = session.ContinueStored(graphView);
        if (stored) {
            if (world.Paused()) world.viewMode = sim::ViewMode::World;  // nobody is there to unpause it
        } else {
            session.CreateNew(options.units.value_or(kDefaultUnits));
        }
    } catch (const WorldFileError& e) {
        PrintErrorLine(e.what());
        return 1;
    }

    HeadlessFrontEnd frontEnd(world);
    PassLoop loop(session, host, frontEnd, PassLimits{options.turns, options.rdMode, host.Clock()}, duties);
    try {
        loop.StartDuties();
        if (const std::string note = StoredWorldNote(options, world.maxUnit); stored && !note.empty())
            PrintErrorLine(note);
    } catch (const PassDutyError& e) {
        PrintErrorLine(e.what());
        session.RemoveSpares();
        return 1;
    }

    try {
        loop.Run();
    } catch (const WorldFileError& e) {
        frontEnd.Fail(e.what());
        return 1;
    } catch (const PassDutyError& e) {
        frontEnd.Fail(e.what());
        EndAfterDutyError(session, e);
        return 1;
    }
    frontEnd.ShowSummary(loop.Passes());
    return 0;
}

}  // namespace app

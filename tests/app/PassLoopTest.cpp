// The pass loop every front end shares: when a pass runs, what the duties see, and how each end
// leaves the world.
#include "app/PassLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "app/WorldFiles.h"
#include "app/WorldSession.h"
#include "TestDir.h"

namespace {

using app::PassOutcome;

// The turn numbers a duty was shown: at its start, then after every pass.
struct TurnRecorder : app::PassDuty {
    std::vector<int> turns;
    void Start(const sim::World& world) override { turns.push_back(world.turn); }
    void Record(const sim::World& world) override { turns.push_back(world.turn); }
};

// A front end that ends the run at a chosen pass, one way or another.
struct ScriptedFrontEnd : app::PassFrontEnd {
    int turnsRun = 0;
    int refuseTurnAt = -1;  // MayRunTurn is false before this turn (counted from 0)
    int exitAfter = -1;     // AfterSave is false after this many turns
    bool MayRunTurn() override { return turnsRun != refuseTurnAt; }
    void AfterTurn(bool) override { ++turnsRun; }
    bool AfterSave() override { return turnsRun != exitAfter; }
};

// The time of day moves by `step` seconds at every reading.
struct ClockHost : app::FileHost {
    using FileHost::FileHost;
    double now = 0, step = 0;
    double Clock() override { return now += step; }
};

struct RunResult {
    PassOutcome outcome;
    std::vector<int> turnsSeen;
    std::int64_t passes;
    bool quitMarker;
    int storedTurn;
};

struct Setting {
    std::optional<std::int64_t> turns;
    int refuseTurnAt = -1, exitAfter = -1;
    bool rdMode = false;
    double clockStep = 0;
    bool passByPass = false;  // RunPass called by the front end, as a browser page would
};

RunResult RunWorld(const Setting& setting) {
    testing_support::TestDir dir;
    app::WorldSession session(dir.path());
    session.CreateNew(12);
    ClockHost host(dir.path());
    host.step = setting.clockStep;
    ScriptedFrontEnd frontEnd;
    frontEnd.refuseTurnAt = setting.refuseTurnAt;
    frontEnd.exitAfter = setting.exitAfter;
    TurnRecorder duty;
    app::PassLoop loop(session, host, frontEnd, {setting.turns, setting.rdMode, 0}, {&duty});
    loop.StartDuties();
    PassOutcome outcome = PassOutcome::Continue;
    if (setting.passByPass) {
        for (int frame = 0; frame < 100 && outcome == PassOutcome::Continue; ++frame) outcome = loop.RunPass();
    } else {
        outcome = loop.Run();
    }
    // A new world is first saved by its first pass.
    sim::World stored;
    if (loop.Passes() > 0) app::LoadWorld(stored, dir.path());
    return {outcome, duty.turns, loop.Passes(), std::filesystem::exists(dir / app::kQuitFile), stored.turn};
}

TEST(PassLoop, EachEndSavesTheWorldAsItShould) {
    struct Case {
        const char* name;
        Setting setting;
        PassOutcome outcome;
        std::vector<int> turnsSeen;
        bool quitMarker;
    };
    const Case cases[] = {
        {"turn limit", {.turns = 3}, PassOutcome::Exited, {0, 1, 2, 3}, false},
        {"turn limit 0 runs none", {.turns = 0, .rdMode = true}, PassOutcome::Exited, {0}, true},
        {"exit command", {.turns = std::nullopt, .exitAfter = 2}, PassOutcome::Exited, {0, 1, 2}, false},
        {"exit command in RAM-disk mode", {.turns = std::nullopt, .exitAfter = 2, .rdMode = true}, PassOutcome::Exited, {0, 1, 2}, true},
        {"pass by pass", {.turns = std::nullopt, .exitAfter = 2, .passByPass = true}, PassOutcome::Exited, {0, 1, 2}, false},
        {"quit before a turn", {.turns = std::nullopt, .refuseTurnAt = 1, .rdMode = true}, PassOutcome::Exited, {0, 1}, true},
        // 1000 s a reading: the second pass ends past the hour.
        {"hour up", {.turns = std::nullopt, .rdMode = true, .clockStep = 1000}, PassOutcome::HourUp, {0, 1, 2}, false},
        {"the hour counts only in RAM-disk mode", {.turns = 4, .clockStep = 1000}, PassOutcome::Exited,
         {0, 1, 2, 3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunWorld(c.setting);
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(run.turnsSeen, c.turnsSeen);
        EXPECT_EQ(run.passes, static_cast<std::int64_t>(c.turnsSeen.size()) - 1);
        EXPECT_EQ(run.quitMarker, c.quitMarker);
        EXPECT_EQ(run.storedTurn, c.turnsSeen.back());  // the duty saw the world as saved
    }
}

TEST(PassLoop, TheHourIsTheDistanceBetweenTwoTimesOfDay) {
    struct Case {
        double runStart, now;
        bool up;
    };
    const Case cases[] = {
        {0, 3600, false},
        {0, 3600.5, true},
        {80000, 83600, false},
        {86000, 100, true},  // past midnight
        {100, 0, false},     // a clock set back a little
    };
    testing_support::TestDir dir;
    app::WorldSession session(dir.path());
    app::FileHost host(dir.path());
    app::PassFrontEnd frontEnd;
    for (const Case& c : cases) {
        const app::PassLoop loop(session, host, frontEnd, {std::nullopt, true, c.runStart});
        EXPECT_EQ(loop.HourIsUp(c.now), c.up) << c.runStart << " to " << c.now;
    }
}

}  // namespace

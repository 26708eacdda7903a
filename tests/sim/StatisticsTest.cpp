/*
 * Tests the end-of-turn bookkeeping: moving the live per-kind counts into the newest history row,
 * shifting the history table each turn, and passing it to the host every tenth turn. It also
 * covers plotting that table in graph view, formatting the four statistic texts and the turn
 * timing, and the order of screen events that closes a turn. Most tests run on the SimTest
 * fixture's world and recording host, then compare what the host recorded with worked values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimFixture.h"
#include "sim/Turn.h"

namespace {

using simtest::Outputs;
using simtest::SimTest;

TEST_F(SimTest, StoreTurnCountsMovesTheCountsIntoTheNewestRow) {
    // A -1 in the adult column is what a founder turn leaves there, so it must be stored unchanged
    // rather than treated as a count.
    world.kindCounts = {9, 30, -1, 4};
    sim::StoreTurnCounts(world);
    EXPECT_EQ(world.history[2550][1], 30);
    EXPECT_EQ(world.history[2550][2], -1);
    EXPECT_EQ(world.history[2550][3], 4);
    // The live counters go back to 0 so the next turn counts from scratch.
    EXPECT_EQ(world.kindCounts[sim::Autotroph], 0);
    EXPECT_EQ(world.kindCounts[sim::AdultAnimal], 0);
    EXPECT_EQ(world.kindCounts[sim::AnimalEgg], 0);
}

// Fills every row with a distinct value so that a shift by one row shows up, for example row 2,
// column 1 holds (2 x 3 + 1) % 1000 = 7.
class History : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        for (int r = 0; r < sim::kHistoryRows; ++r)
            for (int k = 1; k <= 3; ++k) world.history[r][k] = static_cast<std::int16_t>((r * 3 + k) % 1000);
    }
};

TEST_F(History, EveryTenthTurnWritesTheTableBeforeTheShift) {
    // Copied before the call because the host must receive the table as it stood before the shift.
    const sim::HistoryTable before = world.history;
    world.turn = 20;
    sim::AdvanceHistory(world, host);
    ASSERT_EQ(host.writtenHistories.size(), 1u);
    EXPECT_EQ(host.writtenHistories[0], before);
    // Each row takes the value of the row after it, so the oldest row drops out.
    for (int r = 0; r < 2550; ++r) ASSERT_EQ(world.history[r], before[r + 1]) << "row " << r;
    EXPECT_EQ(world.history[2550], before[2550]) << "the newest row keeps its value";

    const sim::HistoryTable second = world.history;
    world.turn = 21;
    sim::AdvanceHistory(world, host);
    EXPECT_EQ(host.writtenHistories.size(), 1u) << "turn 21 only shifts";
    for (int r = 0; r < 2550; ++r) ASSERT_EQ(world.history[r], second[r + 1]) << "row " << r;
    EXPECT_TRUE(host.plots.empty()) << "nothing is plotted in the world view";
}

TEST_F(History, TurnZeroAndEveryMultipleOfTenWrite) {
    // 99,999,990 is the last multiple of ten before the turn counter wraps after 99,999,999.
    for (int turn : {0, 10, 99'999'990}) {
        host.writtenHistories.clear();
        world.turn = turn;
        sim::AdvanceHistory(world, host);
        EXPECT_EQ(host.writtenHistories.size(), 1u) << turn;
    }
    for (int turn : {1, 9, 11, 25}) {
        host.writtenHistories.clear();
        world.turn = turn;
        sim::AdvanceHistory(world, host);
        EXPECT_TRUE(host.writtenHistories.empty()) << turn;
    }
}

TEST_F(History, GraphViewPlotsEveryValueOnTheTenthTurn) {
    // With 199 slots a count c lands on picture row 200 - c, and table row r lands on column r /
    // 10, so row 1234 gives column 123.
    world.Resize(199);
    world.viewMode = sim::ViewMode::Graph;
    world.turn = 30;
    for (auto& row : world.history) row = {0, 0, 0, 0};
    world.history[2550] = {0, 199, 1, 0};
    world.history[0] = {0, 1, -1, 199};
    world.history[1234] = {0, 100, 50, 2};
    sim::AdvanceHistory(world, host);

    // Autotrophs and eggs get a point in every row (0 lands on row 200, which the picture clips);
    // animals only for a count above 0, and a line for a founder turn.
    EXPECT_EQ(host.plots.size(), 2u * 2551 + 2);
    // The founder mark of -1 in row 0 is drawn as one extinction line at column 0 instead of an
    // animal point.
    EXPECT_EQ(host.extinctions, (std::vector<int>{0}));
    auto plotted = [&](int x, int y, int colour) {
        for (const simtest::Plot& p : host.plots)
            if (p.x == x && p.y == y && p.colour == colour) return true;
        return false;
    };
    EXPECT_TRUE(plotted(255, 1, 79)) << "199 of 199 autotrophs on row 1";
    EXPECT_TRUE(plotted(255, 199, 26)) << "1 animal on row 199";
    EXPECT_TRUE(plotted(255, 200, 63)) << "0 eggs on row 200";
    EXPECT_TRUE(plotted(0, 199, 79));
    EXPECT_TRUE(plotted(0, 1, 63));
    EXPECT_TRUE(plotted(123, 100, 79));  // 199 - 100 + 1
    EXPECT_TRUE(plotted(123, 150, 26));
    EXPECT_TRUE(plotted(123, 198, 63));
    ASSERT_EQ(host.writtenHistories.size(), 1u);

    host.plots.clear();
    // Turn 31 is not a multiple of ten, so the graph is left untouched.
    world.turn = 31;
    sim::AdvanceHistory(world, host);
    EXPECT_TRUE(host.plots.empty());
}

// Mean age and growth are truncated, not rounded: 43 / 2 gives "21" and 22 / 3 gives "7.3", while
// 24 / 3 gives "8" with no decimal. A zero or -1 divisor gives an empty text. The extinction text
// is the turn minus the stored extinction turn, and stored values of 0 and 2 read as "never
// occurred".
TEST(StatisticTexts, AsATableOfCases) {
    struct Case {
        std::int64_t eldest, ageSum, growthSum, lastExtinction;
        std::int16_t autotrophs, animals;
        std::int32_t turn;
        const char* elder;
        const char* mediumAge;
        const char* growth;
        const char* extinction;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, "0", "", "", "never occurred"},
        {31, 42, 22, 2, 3, 2, 10, "31", "21", "7.3", "never occurred"},
        {31, 43, 24, 3, 3, 2, 10, "31", "21", "8", "7"},
        {5, 10, 1, 9, 3, 3, 9, "5", "3", "0.3", "0"},
        {5, 10, 29, 9, 10, -1, 12, "5", "", "2.9", "3"},  // a founder turn: no mean age
        {16'777'216, 16'777'216, 15, 100, 1, 1, 150, "16777216", "16777216", "15", "50"},
        {7, 100, 47, 4, 5, 0, 99'999'999, "7", "", "9.4", "99999995"},
    };
    for (const Case& c : cases) {
        sim::World world;
        world.worldStats[sim::EldestAge] = c.eldest;
        world.worldStats[sim::AgeSum] = c.ageSum;
        world.worldStats[sim::GrowthSum] = c.growthSum;
        world.worldStats[sim::LastExtinction] = c.lastExtinction;
        world.kindCounts = {0, c.autotrophs, c.animals, 0};
        world.turn = c.turn;
        const sim::StatisticTexts s = sim::MakeStatisticTexts(world);
        EXPECT_EQ(s.texts[0], c.elder);
        EXPECT_EQ(s.texts[1], c.mediumAge) << c.ageSum << " / " << c.animals;
        EXPECT_EQ(s.texts[2], c.growth) << c.growthSum << " / " << c.autotrophs;
        EXPECT_EQ(s.texts[3], c.extinction) << c.lastExtinction;
    }
}

// Milliseconds are truncated, so 0.4 ms shows as 0 and carries no rate. The rate is animals per
// second, rounded: 3 animals in 7 ms gives 428.6, shown as 429.
TEST(TurnTiming, MillisecondsAndAnimalsPerSecond) {
    struct Case {
        double start, now;
        std::int16_t animals;
        std::int32_t milliseconds;
        bool hasRate;
        std::int32_t rate;
    };
    const Case cases[] = {
        {100.0, 100.0, 50, 0, false, 0},     // a turn of 0 ms shows no rate
        {100.0, 100.0004, 50, 0, false, 0},
        {100.0, 100.25, 10, 250, true, 40},
        {100.0, 100.007, 3, 7, true, 429},
        {100.0, 101.0, 0, 1000, true, 0},
    };
    for (const Case& c : cases) {
        sim::World world;
        world.phases.turnStart = c.start;
        world.kindCounts = {0, 0, c.animals, 0};
        const sim::TurnTiming t = sim::MakeTurnTiming(world, c.now);
        EXPECT_EQ(t.milliseconds, c.milliseconds) << c.now - c.start;
        EXPECT_EQ(t.hasRate, c.hasRate) << c.now - c.start;
        if (c.hasRate) {
            EXPECT_EQ(t.animalsPerSecond, c.rate) << c.now - c.start;
        }
    }
}

// --- The end of a turn as the screen sees it ---

TEST_F(SimTest, EndOfATurnInGraphViewShowsInOrder) {
    // Turn 40 is a multiple of ten, so the graph is cleared and the history written before the
    // timing and statistics.
    world.viewMode = sim::ViewMode::Graph;
    world.turn = 40;
    FillFreeWithPlants();
    Turn();
    std::vector<std::string> tail(host.events.begin() + 1, host.events.end());  // after SnapshotScene
    EXPECT_EQ(tail, (std::vector<std::string>{"ClearGraph", "WriteHistory", "ShowTurnTime", "ShowStatistics",
                                              "ShowCounts"}));
    EXPECT_EQ(host.events.front(), "SnapshotScene");

    host.events.clear();
    world.turn = 41;
    // Turn 41 neither clears nor writes.
    Turn();
    EXPECT_EQ(host.events, (std::vector<std::string>{"SnapshotScene", "ShowTurnTime", "ShowStatistics", "ShowCounts"}));

    host.events.clear();
    // The graph key asks for a clear on a turn that does not write history.
    host.graphKey = true;
    world.turn = 42;
    Turn();
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"SnapshotScene", "ClearGraph", "ShowTurnTime", "ShowStatistics", "ShowCounts"}));
}

TEST_F(SimTest, EndOfAPausedPassShowsPausedOnly) {
    // A paused pass shows only the paused notice and the counts, and records no timing.
    world.viewMode = sim::ViewMode::Paused;
    world.turn = 40;
    Turn();
    EXPECT_EQ(host.events, (std::vector<std::string>{"SnapshotScene", "ShowPaused", "ShowCounts"}));
    EXPECT_TRUE(host.timings.empty());
}

TEST_F(SimTest, WorldViewShowsNoStatistics) {
    // Turn 41 keeps WriteHistory out of the list, so only the absence of statistics is tested.
    world.turn = 41;
    FillFreeWithPlants();
    Turn();
    EXPECT_EQ(host.events, (std::vector<std::string>{"SnapshotScene", "ShowTurnTime", "ShowCounts"}));
}

TEST_F(SimTest, StatisticsOfATurnUseThatTurnsCounts) {
    world.viewMode = sim::ViewMode::Graph;
    world.turn = 41;
    world.worldStats[sim::LastExtinction] = 30;
    PutAnimal(0, 10, 10, 200);
    world.units[0].SetAge(9);
    PutAnimal(1, 100, 10, 200);
    world.units[1].SetAge(19);
    PutAnimal(2, 200, 10, 200);
    world.units[2].SetAge(40);
    // Slots 3 to maxUnit hold plants of growth rate 7 where the slot divides by three and 8
    // otherwise.
    for (int i = 3; i <= world.maxUnit; ++i) Put(i, sim::Autotroph, 255, 200, 0, i % 3 == 0 ? 7 : 8);
    Turn();
    ASSERT_EQ(host.statistics.size(), 1u);
    const auto& texts = host.statistics[0].texts;
    // The ages set above are one turn older when the statistics are made, so 40 becomes 41.
    EXPECT_EQ(texts[0], "41");
    EXPECT_EQ(texts[1], "23");   // (10 + 20 + 41) / 3
    EXPECT_EQ(texts[2], "7.6");  // 26 x 7 + 52 x 8 = 598 over 78 plants: 7.66
    // 41 - 30 = 11.
    EXPECT_EQ(texts[3], "11");
    ASSERT_EQ(host.timings.size(), 1u);
}

TEST_F(SimTest, TurnTimeIsMeasuredFromTheStartOfTheTurn) {
    struct SlowHost : simtest::RecordingHost {
        // Each read returns the current value and then advances it by 0.125 s, so consecutive
        // reads differ by exactly one step.
        double Clock() override {
            const double now = clock;
            clock += 0.125;
            return now;
        }
    } slow;
    PutAnimal(0, 10, 10, 200);
    FillFreeWithPlants();
    sim::RunTurn(world, slow);
    ASSERT_EQ(slow.timings.size(), 1u);
    // 125 ms means the start and end of the turn were consecutive reads, and 1 animal over 0.125 s
    // gives 8 per second.
    EXPECT_EQ(slow.timings[0].milliseconds, 125);
    EXPECT_EQ(slow.timings[0].animalsPerSecond, 8);
}

}  // namespace

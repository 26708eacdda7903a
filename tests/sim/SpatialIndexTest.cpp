// The scans through the position index must give exactly what the walk over the whole table
// gives: the same meals, fights, neighbours and mates, turn after turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/SpatialIndex.h"
#include "sim/Turn.h"
#include "tests/support/MemoryBrains.h"

namespace {

struct Pair {
    testing_support::MemoryBrains brains;
    sim::World world;
    explicit Pair(bool useIndex) {
        world.brains = &brains;
        world.scratch.useIndex = useIndex;
    }
};

void ExpectSame(const Pair& a, const Pair& b, int turn) {
    ASSERT_EQ(a.world.units.size(), b.world.units.size());
    for (std::size_t i = 0; i < a.world.units.size(); ++i) {
        const sim::BioUnit& u = a.world.units[i];
        const sim::BioUnit& v = b.world.units[i];
        ASSERT_TRUE(u.x == v.x && u.y == v.y && u.kind == v.kind && u.energy == v.energy &&
                    u.headingOrTimer == v.headingOrTimer && u.variety == v.variety && u.Age() == v.Age())
            << "turn " << turn << ", slot " << i;
    }
    ASSERT_EQ(a.world.history[sim::kNewestRow], b.world.history[sim::kNewestRow]) << "turn " << turn;
    for (std::size_t r = 0; r < a.brains.records.size(); ++r)
        ASSERT_EQ(a.brains.records[r].bytes, b.brains.records[r].bytes) << "turn " << turn << ", record " << r + 1;
}

void RunBoth(Pair& indexed, Pair& plain, int turns) {
    sim::NullHost host;
    for (int t = 0; t < turns; ++t) {
        sim::RunTurn(indexed.world, host);
        sim::RunTurn(plain.world, host);
        sim::AdvanceTurnNumber(indexed.world);
        sim::AdvanceTurnNumber(plain.world);
        ExpectSame(indexed, plain, t);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(SpatialIndex, NewWorldsEvolveAsWithoutIt) {
    for (int units : {80, 600, 1500}) {
        SCOPED_TRACE(units);
        Pair indexed(true), plain(false);
        for (Pair* r : {&indexed, &plain}) {
            r->world.random.Seed(static_cast<std::uint64_t>(units) * 7 + 1);
            r->world.mutationCount = 3;
            sim::CreateWorld(r->world, units);
        }
        RunBoth(indexed, plain, units > 1000 ? 150 : 400);
    }
}

// Crowds at the corners and edges of the field, on cell borders, and units a damaged file could
// hold (rows past 200, odd kind bytes, random brains).
TEST(SpatialIndex, CrowdsAtEdgesAndOddUnitsAsWithoutIt) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Pair indexed(true), plain(false);
        sim::Random r(seed);
        std::vector<sim::BioUnit> units(301);
        std::vector<sim::BrainRecord> brains(units.size());
        const int corners[][2] = {{0, 0}, {255, 0}, {0, 200}, {255, 200}, {7, 8}, {128, 100}, {250, 255}};
        for (std::size_t i = 0; i < units.size(); ++i) {
            sim::BioUnit& u = units[i];
            const auto& c = corners[r.Below(7)];
            u.x = static_cast<std::uint8_t>(std::clamp(c[0] + r.Below(13) - 6, 0, 255));
            u.y = static_cast<std::uint8_t>(std::clamp(c[1] + r.Below(13) - 6, 0, 255));
            const int pick = r.Below(100);
            u.kind = static_cast<std::uint8_t>(pick < 40 ? sim::AdultAnimal : pick < 70 ? sim::Autotroph
                                               : pick < 80 ? sim::AnimalEgg : pick < 97 ? sim::Free : 9);
            u.energy = static_cast<std::uint8_t>(r.Below(256));
            u.headingOrTimer = static_cast<std::uint8_t>(r.Below(20));
            u.variety = static_cast<std::uint8_t>(r.Below(16) + (u.kind == sim::Autotroph ? 1 : 0));
            u.SetAge(r.Below(1000));
            for (auto& byte : brains[i].bytes) byte = static_cast<std::uint8_t>(r.Below(256));
        }
        for (Pair* run : {&indexed, &plain}) {
            run->world.Resize(300);
            run->world.units = units;
            for (std::size_t i = 0; i < brains.size(); ++i) run->brains.records[i] = brains[i];
            run->world.random.Seed(seed + 100);
            run->world.mutationCount = 5;
        }
        RunBoth(indexed, plain, 60);
    }
}

TEST(SpatialIndex, FollowsMovesAndKindChanges) {
    std::vector<sim::BioUnit> units(5);
    units[0] = {10, 10, 0, 0, sim::Autotroph, {0, 0, 0}, 1};
    units[1] = {10, 10, 0, 0, sim::AdultAnimal, {0, 0, 0}, 1};
    units[2] = {200, 199, 0, 0, sim::AnimalEgg, {0, 0, 0}, 1};
    units[3] = {0, 0, 0, 0, 7, {0, 0, 0}, 1};  // not a unit kind: never indexed
    sim::SpatialIndex index;
    index.Build(units);
    EXPECT_EQ(index.Count(sim::Autotroph), 1);
    EXPECT_EQ(index.Count(sim::AdultAnimal), 1);
    EXPECT_EQ(index.Count(sim::AnimalEgg), 1);
    EXPECT_EQ(index.First(sim::AnimalEgg, 200 / 8, 199 / 8), 2);

    units[1].x = 100;
    index.Update(1, units[1]);
    EXPECT_EQ(index.First(sim::AdultAnimal, 10 / 8, 10 / 8), -1);
    EXPECT_EQ(index.First(sim::AdultAnimal, 100 / 8, 10 / 8), 1);
    // A step that stays inside the cell: the walk reads positions from the index, so they follow.
    units[1].x = 101;
    units[1].y = 12;
    index.Update(1, units[1]);
    EXPECT_EQ(index.First(sim::AdultAnimal, 100 / 8, 10 / 8), 1);
    EXPECT_EQ(index.At(1).x, 101);
    EXPECT_EQ(index.At(1).y, 12);
    units[2].kind = sim::AdultAnimal;  // hatched
    index.Update(2, units[2]);
    EXPECT_EQ(index.Count(sim::AnimalEgg), 0);
    EXPECT_EQ(index.Count(sim::AdultAnimal), 2);
    units[0].kind = sim::Free;  // eaten
    index.Update(0, units[0]);
    EXPECT_EQ(index.Count(sim::Autotroph), 0);
    EXPECT_EQ(index.First(sim::Autotroph, 1, 1), -1);
}

}  // namespace

// The search for the lowest free slot starts where the slots below are known to be taken: a slot
// freed below that point during a turn is found again, a full table gives -1.
TEST(SpatialIndex, LowestFreeSlotWithTheHint) {
    testing_support::MemoryBrains brains;
    sim::World world;
    world.brains = &brains;
    for (sim::BioUnit& u : world.units) u.kind = sim::Autotroph;
    world.units[40].kind = sim::Free;
    world.units[60].kind = sim::Free;
    world.scratch.index.Build(world.units);
    EXPECT_EQ(sim::FindFreeSlot(world), 40);
    world.units[40].kind = sim::AnimalEgg;
    world.Moved(40);
    EXPECT_EQ(sim::FindFreeSlot(world), 60);
    world.units[60].kind = sim::Autotroph;
    world.Moved(60);
    EXPECT_EQ(sim::FindFreeSlot(world), -1);
    world.units[7].kind = sim::Free;  // eaten
    world.Moved(7);
    EXPECT_EQ(sim::FindFreeSlot(world), 7);
    world.units[7].kind = sim::Autotroph;
    world.Moved(7);
    world.units[world.maxUnit].kind = sim::Free;
    world.Moved(world.maxUnit);
    EXPECT_EQ(sim::FindFreeSlot(world), world.maxUnit);
    // Outside a turn nothing is assumed: a slot freed behind the index's back is found.
    world.scratch.index.Invalidate();
    world.units[3].kind = sim::Free;
    EXPECT_EQ(sim::FindFreeSlot(world), 3);
}

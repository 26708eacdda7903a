/*
 * Checks the lookup tables for square roots, squares and angle codes, the rounded distance between
 * units, the layouts of the unit and brain records, and the bounds of the random draws. Table
 * tests build the tables in SetUp before any lookup. World creation is checked for its clamped
 * size, its progress calls, its share of plants, the order of its draws and the clearing of an old
 * table, with the generator seeded at 99 so every run draws the same world. FindFreeSlot is
 * checked on a default world whose slots are filled or freed by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "SimFixture.h"
#include "sim/World.h"

namespace {

using sim::BioUnit;
using sim::World;

class WorldTables : public ::testing::Test {
protected:
    void SetUp() override { sim::BuildLookupTables(); }
};

TEST_F(WorldTables, SqrtLookupAtTheTableEdgeAndBeyond) {
    struct Case {
        std::int32_t n;
        int root;
    };
    // Roots round to nearest: 3 gives 2 as √3 ≈ 1.73, 7 gives 3 as √7 ≈ 2.65, and 105025 = 255² +
    // 200² gives 324, the distance the corner-to-corner unit case expects.
    const Case cases[] = {
        {0, 0},     {1, 1},      {2, 1},       {3, 2},   {6, 2},   {7, 3},  {8, 3},
        {29999, 173}, {30000, 173}, {30276, 174}, {65025, 255}, {105025, 324}, {130050, 361},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::SqrtLookup(c.n), c.root) << "n = " << c.n;
}

// Every entry, table or computed, is the nearest integer to the root over the whole range of
// sums of squares a world can produce: (r - 1/2)^2 <= n <= (r + 1/2)^2, and never decreasing.
TEST_F(WorldTables, SqrtLookupRoundsToNearestOverTheWholeRange) {
    int previous = 0;
    // The bound is 130050, two squared differences of 255 each.
    for (std::int32_t n = 0; n <= 255 * 255 + 255 * 255; ++n) {
        const double r = sim::SqrtLookup(n);
        // For r = 0 the lower bound (−0.5)² = 0.25 would fail at n = 0, so only positive roots are
        // checked against it.
        if (r > 0) {
            ASSERT_LE((r - 0.5) * (r - 0.5), n) << n;
        }
        ASSERT_GE((r + 0.5) * (r + 0.5), n) << n;
        ASSERT_GE(r, previous) << n;
        // Kept as the last root so the next n can be checked not to fall below it.
        previous = static_cast<int>(r);
    }
}

TEST_F(WorldTables, SquareTableIsSymmetric) {
    // Square takes negative arguments too and reaches 256, one past the byte range, giving 65536.
    EXPECT_EQ(sim::Square(0), 0);
    EXPECT_EQ(sim::Square(3), 9);
    EXPECT_EQ(sim::Square(-3), 9);
    EXPECT_EQ(sim::Square(255), 65025);
    EXPECT_EQ(sim::Square(-255), 65025);
    EXPECT_EQ(sim::Square(256), 65536);
    EXPECT_EQ(sim::Square(-256), 65536);
}

TEST_F(WorldTables, DegreesToCodes) {
    struct Case {
        int degrees, code;
    };
    // Degrees scale by 256/360 and round to nearest: 45 gives 32, 2 gives 1.42 and so 1, 358 gives
    // 254.6 and so 255, and 360 gives 256 rather than wrapping to 0.
    const Case cases[] = {{0, 0},     {1, 1},     {2, 1},     {45, 32},   {90, 64},   {180, 128},
                          {270, 192}, {358, 255}, {359, 255}, {360, 256}, {179, 127}, {181, 129}};
    for (const Case& c : cases) EXPECT_EQ(sim::DegToCode(c.degrees), c.code) << c.degrees << " degrees";
}

TEST_F(WorldTables, CodesToDegreesRoundHalvesToEven) {
    struct Case {
        int code, degrees;
    };
    // 16 -> 22.5 -> 22 and 48 -> 67.5 -> 68: halves go to the even neighbour.
    const Case cases[] = {{0, 0},    {1, 1},    {16, 22},  {48, 68},   {80, 112}, {112, 158},
                          {64, 90},  {128, 180}, {192, 270}, {255, 359}, {3, 4},    {5, 7}};
    // Codes scale by 360/256: code 3 gives 4.22 and so 4, code 80 gives 112.5 and so 112, code 112
    // gives 157.5 and so 158.
    for (const Case& c : cases) EXPECT_EQ(sim::CodeToDeg(c.code), c.degrees) << "code " << c.code;
}

TEST_F(WorldTables, EveryCodeSurvivesTheRoundTripThroughDegrees) {
    // With 256 codes over 360 degrees each code lands on its own degree, so DegToCode brings it
    // back; code 255 gives 359, which gives 255.3 and so 255.
    for (int c = 0; c <= 255; ++c) {
        const int degrees = sim::CodeToDeg(c);
        EXPECT_GE(degrees, 0);
        EXPECT_LE(degrees, 359);
        EXPECT_EQ(sim::DegToCode(degrees), c) << "code " << c;
    }
}

TEST_F(WorldTables, UnitDistance) {
    struct Case {
        int xa, ya, xb, yb, distance;
    };
    // Distances are the rounded Euclidean length whichever unit comes first: (0,0) to (2,1) is √5
    // ≈ 2.24 and so 2, (180,0) to (0,180) is √64800 ≈ 254.6 and so 255, and (179,0) to (0,180) is
    // √64441 ≈ 253.9 and so 254.
    const Case cases[] = {
        {7, 9, 7, 9, 0},  {0, 0, 2, 1, 2},       {0, 0, 2, 2, 3},     {0, 0, 3, 4, 5},
        {2, 1, 0, 0, 2},  {0, 0, 255, 200, 324}, {255, 200, 0, 0, 324}, {0, 0, 255, 0, 255},
        {0, 0, 0, 200, 200}, {180, 0, 0, 180, 255}, {179, 0, 0, 180, 254},
    };
    for (const Case& c : cases) {
        BioUnit a, b;
        a.x = static_cast<std::uint8_t>(c.xa);
        a.y = static_cast<std::uint8_t>(c.ya);
        b.x = static_cast<std::uint8_t>(c.xb);
        b.y = static_cast<std::uint8_t>(c.yb);
        EXPECT_EQ(sim::UnitDistance(a, b), c.distance)
            << "(" << c.xa << "," << c.ya << ")-(" << c.xb << "," << c.yb << ")";
    }
}

// Only kinds 1 to 3 have names; 0, 4 and up, and negative numbers all give an empty string.
TEST(KindName, NamesTheThreeKindsAndNothingElse) {
    EXPECT_EQ(sim::KindName(0), "");
    EXPECT_EQ(sim::KindName(1), "Autotrofic");
    EXPECT_EQ(sim::KindName(2), "Adult Animal");
    EXPECT_EQ(sim::KindName(3), "Animal Egg");
    EXPECT_EQ(sim::KindName(4), "");
    EXPECT_EQ(sim::KindName(7), "");
    EXPECT_EQ(sim::KindName(255), "");
    EXPECT_EQ(sim::KindName(-1), "");
}

// The unit and brain records are stored as they stand, so their layout is part of the files.
TEST(Records, UnitRecordLayout) {
    // Nine bytes with no padding: the three age bytes fill offsets 5 to 7 before variety at 8.
    EXPECT_EQ(sizeof(BioUnit), 9u);
    EXPECT_EQ(offsetof(BioUnit, x), 0u);
    EXPECT_EQ(offsetof(BioUnit, y), 1u);
    EXPECT_EQ(offsetof(BioUnit, headingOrTimer), 2u);
    EXPECT_EQ(offsetof(BioUnit, energy), 3u);
    EXPECT_EQ(offsetof(BioUnit, kind), 4u);
    EXPECT_EQ(offsetof(BioUnit, age), 5u);
    EXPECT_EQ(offsetof(BioUnit, variety), 8u);
}

TEST(Records, AgeIsStoredMostSignificantByteFirst) {
    BioUnit u;
    // Age is a three-byte big-endian number, so kMaxAge is 16777215 = 2^24 − 1, the largest it
    // holds.
    u.SetAge(0x123456);
    EXPECT_EQ(u.age[0], 0x12);
    EXPECT_EQ(u.age[1], 0x34);
    EXPECT_EQ(u.age[2], 0x56);
    EXPECT_EQ(u.Age(), 0x123456);
    u.SetAge(sim::kMaxAge);
    EXPECT_EQ(u.Age(), 16'777'215);
}

TEST(Records, BrainRecordLayout) {
    // 4608 bytes are two halves of 2304 = 256 × 9; neuron 3 starts at byte 27 with its value, then
    // its target and code pairs from byte 28.
    EXPECT_EQ(sizeof(sim::BrainRecord), 4608u);
    sim::BrainRecord record;
    sim::BrainView brain = record.PrimaryView();
    brain.Value(3) = 11;
    brain.Target(3, 0) = 12;
    brain.Code(3, 0) = 13;
    brain.Target(3, 3) = 14;
    brain.Code(3, 3) = 15;
    EXPECT_EQ(record.bytes[27], 11);
    EXPECT_EQ(record.bytes[28], 12);
    EXPECT_EQ(record.bytes[29], 13);
    EXPECT_EQ(record.bytes[34], 14);
    EXPECT_EQ(record.bytes[35], 15);
    // Output(255) reads the value byte of the last neuron of the primary half, at 255 × 9 = 2295.
    record.bytes[255 * 9] = 77;
    EXPECT_EQ(record.Output(255), 77);
    EXPECT_EQ(record.Secondary() - record.Primary(), 2304);
    // Record numbers are one past the slot, so slot 3600 is record 3601.
    EXPECT_EQ(World::BrainRecordNumber(0), 1);
    EXPECT_EQ(World::BrainRecordNumber(3600), 3601);
}

TEST(RandomDraws, StayInsideTheirRanges) {
    sim::Random random(7);
    // Twenty thousand draws from seed 7: Draw stays in [0, 1) and Below(255) in 0 to 254.
    for (int i = 0; i < 20000; ++i) {
        const double r = random.Draw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        const int n = random.Below(255);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 254);
    }
}

class CreateWorldTest : public ::testing::Test {
protected:
    World world;
    void SetUp() override {
        sim::BuildLookupTables();
        world.random.Seed(99);
    }
};

TEST_F(CreateWorldTest, ClampsTheRequestedNumberOfUnits) {
    struct Case {
        int requested, maxUnit;
    };
    // Requests, negatives included, are clamped to 80 through 3600, and the table holds maxUnit +
    // 1 slots, indices 0 to maxUnit, with one interaction entry each.
    const Case cases[] = {{0, 80},    {5, 80},       {-7, 80},      {79, 80},    {80, 80},
                          {81, 81},   {3599, 3599},  {3600, 3600},  {3601, 3600}, {5000, 3600},
                          {32767, 3600}, {-32768, 80}};
    for (const Case& c : cases) {
        sim::CreateWorld(world, c.requested);
        EXPECT_EQ(world.maxUnit, c.maxUnit) << "asked for " << c.requested;
        EXPECT_EQ(world.units.size(), static_cast<std::size_t>(c.maxUnit) + 1) << "asked for " << c.requested;
        EXPECT_EQ(world.scratch.interactions.size(), static_cast<std::size_t>(c.maxUnit) + 1);
    }
}

TEST_F(CreateWorldTest, ReportsEverySlotInOrder) {
    struct Progress : sim::CreateProgress {
        std::vector<int> slots;
        // Records each index handed to Slot; 100 units mean slots 0 to 100, so 101 calls.
        void Slot(int index) override { slots.push_back(index); }
    } progress;
    sim::CreateWorld(world, 100, &progress);
    ASSERT_EQ(progress.slots.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(progress.slots[i], i);
}

TEST_F(CreateWorldTest, AboutOneSlotInThreeHoldsAYoungPlantAndNothingElseLives) {
    // 3601 slots, each a plant when Below(100) is 30 or less, give about 1116 plants; the bounds
    // work out to 972 and 1260.
    sim::CreateWorld(world, 3600);
    int plants = 0;
    for (const BioUnit& u : world.units) {
        // x comes from Below(255) and y from Below(200), so 254 and 199 are the largest
        // coordinates.
        EXPECT_LE(u.x, 254);
        EXPECT_LE(u.y, 199);
        ASSERT_TRUE(u.kind == sim::Free || u.kind == sim::Autotroph) << int(u.kind);
        EXPECT_EQ(u.headingOrTimer, 0);
        EXPECT_EQ(u.Age(), 0);
        if (u.kind == sim::Autotroph) {
            ++plants;
            // Plant energy comes from Below(16) and variety from Below(15) + 1, giving 0 to 15 and
            // 1 to 15.
            EXPECT_LE(u.energy, 15);
            EXPECT_GE(u.variety, 1);
            EXPECT_LE(u.variety, 15);
        } else {
            EXPECT_EQ(u.energy, 0);
            EXPECT_EQ(u.variety, 0);
        }
    }
    // 31 cases of 100; the bounds are more than five standard deviations wide.
    EXPECT_GT(plants, 3601 * 27 / 100);
    EXPECT_LT(plants, 3601 * 35 / 100);
}

// Draws are made in the written order: x, y, the kind draw, then energy and growth rate of a plant.
TEST_F(CreateWorldTest, DrawsInTheWrittenOrder) {
    // A copy of the seeded generator, advanced in step with CreateWorld; a plant takes two more
    // draws than an empty slot, so a change of order throws every later slot off.
    sim::Random expected = world.random;
    sim::CreateWorld(world, 80);
    for (const BioUnit& u : world.units) {
        EXPECT_EQ(u.x, expected.Below(255));
        EXPECT_EQ(u.y, expected.Below(200));
        if (expected.Below(100) <= 30) {
            ASSERT_EQ(u.kind, sim::Autotroph);
            EXPECT_EQ(u.energy, expected.Below(16));
            EXPECT_EQ(u.variety, expected.Below(15) + 1);
        } else {
            ASSERT_EQ(u.kind, sim::Free);
        }
    }
}

TEST_F(CreateWorldTest, MakesTheTableAnewOverAnOldWorld) {
    // An old 201-slot world full of aged adult animals with a stale interaction; creating 90 units
    // must shrink the table to 91 slots and clear all of it.
    world.Resize(200);
    for (BioUnit& u : world.units) {
        u.kind = sim::AdultAnimal;
        u.energy = 200;
        u.SetAge(999);
    }
    world.scratch.interactions[5].damage = 40;
    sim::CreateWorld(world, 90);
    ASSERT_EQ(world.units.size(), 91u);
    for (const BioUnit& u : world.units) {
        EXPECT_NE(u.kind, sim::AdultAnimal);
        EXPECT_EQ(u.Age(), 0);
    }
    EXPECT_EQ(world.scratch.interactions[5].damage, 0);
}

class FindFreeSlotTest : public ::testing::Test {
protected:
    World world;  // 81 slots, all free
    // Marks every slot a plant, so only the slots a test frees count as free.
    void Fill() {
        for (BioUnit& u : world.units) u.kind = sim::Autotroph;
    }
};

TEST_F(FindFreeSlotTest, LowestFreeSlotWins) {
    // The scan starts at slot 0 and returns the first Free slot, or −1 when there is none.
    EXPECT_EQ(sim::FindFreeSlot(world), 0);
    Fill();
    world.units[40].kind = sim::Free;
    world.units[17].kind = sim::Free;
    EXPECT_EQ(sim::FindFreeSlot(world), 17);
    EXPECT_EQ(world.units[17].kind, sim::Free);  // it only looks
}

TEST_F(FindFreeSlotTest, FullTableAndLastSlot) {
    Fill();
    EXPECT_EQ(sim::FindFreeSlot(world), -1);
    // The last slot, index maxUnit, is inside the scan.
    world.units[world.maxUnit].kind = sim::Free;
    EXPECT_EQ(sim::FindFreeSlot(world), world.maxUnit);
}

TEST_F(FindFreeSlotTest, EggsAnimalsAndBadKindsAreNotFree) {
    Fill();
    world.units[1].kind = sim::AnimalEgg;
    world.units[2].kind = sim::AdultAnimal;
    // Kind 7 matches no named kind and is still not taken as free.
    world.units[3].kind = 7;
    world.units[4].kind = sim::Free;
    EXPECT_EQ(sim::FindFreeSlot(world), 4);
}

}  // namespace

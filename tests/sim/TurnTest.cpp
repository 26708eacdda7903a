/*
 * Tests one simulation turn unit by unit. The areas covered are autotroph growth, seeding and
 * die-back, egg countdown and hatching, and whether a unit born into a higher or lower slot acts
 * in the same turn. Further tests cover settlement of damage and shared food, passes cut short by
 * a click or run while paused, unknown kinds, the top-up and founder rules, and the turn counter.
 * Many tests call BeginTurn, then ProcessUnit for chosen slots, then FinishTurn, instead of a
 * whole Turn. They often copy the world's random generator first and replay its draws in the order
 * the code makes them, to predict positions and rates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "sim/Inheritance.h"
#include "sim/Turn.h"

namespace {

using sim::BioUnit;
using simtest::Outputs;
using simtest::SimTest;

// Compares raw bytes, so fields left over from an earlier occupant must also be untouched.
bool SameUnits(const std::vector<BioUnit>& a, const std::vector<BioUnit>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(BioUnit)) == 0;
}

// --- Autotrophs ---

TEST_F(SimTest, AutotrophGrowsSeedsAndDiesBack) {
    struct Case {
        // Energy rises by 1 per turn and drops to 0 once it passes 16 x rate - 1, for example 47
        // with rate 3. The frame is the new energy divided by the rate, truncated. Exactly when
        // the new energy reaches 13 x rate, rate seedlings are sown.
        int rate, before, after, frame, seedlings;
    };
    const Case cases[] = {
        {1, 0, 1, 1, 0},     {1, 11, 12, 12, 0}, {1, 12, 13, 13, 1},  {1, 13, 14, 14, 0},
        {1, 14, 15, 15, 0},  {1, 15, 0, 0, 0},   {3, 5, 6, 2, 0},     {3, 7, 8, 2, 0},
        {3, 38, 39, 13, 3},  {3, 46, 47, 15, 0}, {3, 47, 0, 0, 0},    {15, 194, 195, 13, 15},
        {15, 238, 239, 15, 0}, {15, 239, 0, 0, 0}, {15, 255, 0, 0, 0},
        {2, 200, 0, 0, 0},   // fed above 16k (a dead animal's slot): back to 0
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so earlier seedlings are not counted.
        world.Resize(80);
        host.ClearDraws();
        Put(0, sim::Autotroph, 128, 100, c.before, c.rate);
        sim::BeginTurn(world, host);
        sim::ProcessUnit(world, host, 0);
        EXPECT_EQ(world.units[0].energy, c.after) << "rate " << c.rate << " energy " << c.before;
        ASSERT_EQ(host.autotrophs.size(), 1u);
        EXPECT_EQ(host.autotrophs[0].frame, c.frame) << "rate " << c.rate << " energy " << c.before;
        EXPECT_EQ(host.autotrophs[0].x, 128);
        EXPECT_EQ(host.autotrophs[0].y, 100);
        EXPECT_EQ(CountKind(sim::Autotroph) - 1, c.seedlings) << "rate " << c.rate << " energy " << c.before;
        // Only the processed plant is counted; the seedlings sit in slots that were not processed.
        EXPECT_EQ(world.kindCounts[sim::Autotroph], 1);
        // The sum holds only this turn's growth, so BeginTurn must clear it.
        EXPECT_EQ(world.worldStats[sim::GrowthSum], c.rate);
    }
}

TEST_F(SimTest, AutotrophIsNotDrawnInGraphViewAndRestsWhilePaused) {
    Put(0, sim::Autotroph, 10, 10, 5, 4);
    world.viewMode = sim::ViewMode::Graph;
    sim::BeginTurn(world, host);
    sim::ProcessUnit(world, host, 0);
    EXPECT_EQ(world.units[0].energy, 6);
    EXPECT_TRUE(host.autotrophs.empty());

    world.viewMode = sim::ViewMode::Paused;
    sim::BeginTurn(world, host);
    // Cleared so that a paused plant counting itself would show.
    world.kindCounts[sim::Autotroph] = 0;
    sim::ProcessUnit(world, host, 0);
    EXPECT_EQ(world.units[0].energy, 6);
    EXPECT_TRUE(host.autotrophs.empty());
    EXPECT_EQ(world.kindCounts[sim::Autotroph], 0);
    // BeginTurn cleared the earlier 4, so this 4 comes from the paused pass.
    EXPECT_EQ(world.worldStats[sim::GrowthSum], 4) << "growth is summed also while paused";
}

// --- Seeding ---

TEST_F(SimTest, SeedlingsDrawOffsetThenMultiplierForXThenYThenGrowthRate) {
    // Seeding must not touch these leftover fields of a slot it fills.
    world.units[1].headingOrTimer = 77;  // bytes of an earlier occupant
    world.units[1].SetAge(555);
    // A copy of the generator replays the same draws, so every coordinate and rate can be
    // predicted.
    sim::Random expected = world.random;
    sim::SeedAutotrophs(world, 128, 100, 20, 5);
    auto coordinate = [&](int origin) {
        // The offset lies in -20..20 for a spread of 20, and the multiplier is 2, or 3 only for
        // draws of at least 100 / 101.
        const int offset = static_cast<int>(std::floor(expected.Draw() * 41)) - 20;
        const int multiplier = static_cast<int>(std::floor(expected.Draw() * 101 / 100)) + 2;
        return origin + offset * multiplier;  // always inside the world from the middle
    };
    // Per seedling the draws go x offset, x multiplier, y offset, y multiplier, growth rate.
    for (int slot = 0; slot < 5; ++slot) {
        const BioUnit& u = world.units[slot];
        ASSERT_EQ(u.kind, sim::Autotroph) << slot;
        EXPECT_EQ(u.x, coordinate(128)) << slot;
        EXPECT_EQ(u.y, coordinate(100)) << slot;
        EXPECT_EQ(u.energy, 0);
        EXPECT_EQ(u.variety, 5 + expected.Below(3) - 1) << slot;
    }
    EXPECT_EQ(world.units[5].kind, sim::Free);
    EXPECT_EQ(world.units[1].headingOrTimer, 77);
    EXPECT_EQ(world.units[1].Age(), 555);
    // Equal states prove that seeding made no draws beyond these.
    EXPECT_EQ(world.random.State(), expected.State());
}

TEST_F(SimTest, SeedlingsLandInsideTheWorldNearEveryCorner) {
    const int corners[][2] = {{0, 0}, {255, 0}, {0, 200}, {255, 200}, {3, 197}};
    for (const auto& corner : corners)
        for (int round = 0; round < 40; ++round) {
            world.Resize(80);
            sim::SeedAutotrophs(world, corner[0], corner[1], 20, 15);
            ASSERT_EQ(CountKind(sim::Autotroph), 15);
            for (int slot = 0; slot < 15; ++slot) {
                const BioUnit& u = world.units[slot];
                const int dx = u.x - corner[0], dy = u.y - corner[1];
                ASSERT_LE(u.y, 200);
                ASSERT_LE(std::abs(dx), 60);
                ASSERT_LE(std::abs(dy), 60);
                // A displacement is an offset times 2 or 3, so it stays a multiple of 2 or 3 and
                // within 20 x 3 = 60.
                ASSERT_TRUE(dx % 2 == 0 || dx % 3 == 0) << dx;
                ASSERT_TRUE(dy % 2 == 0 || dy % 3 == 0) << dy;
                // Rates around 15 cannot exceed 15.
                ASSERT_GE(u.variety, 14);
                ASSERT_LE(u.variety, 15);
            }
        }
}

TEST_F(SimTest, SeedlingGrowthRateStaysWithin1To15) {
    std::set<int> rates;
    for (int round = 0; round < 100; ++round) {
        world.Resize(80);
        sim::SeedAutotrophs(world, 100, 100, 4, 1);
        rates.insert(world.units[0].variety);
    }
    // A parent rate of 1 gives only 1 or 2, so no seedling gets a rate of 0.
    EXPECT_EQ(rates, (std::set<int>{1, 2}));
}

TEST_F(SimTest, SeedingStopsAtThreeQuartersOfMaxUnit) {
    struct Case {
        int maxUnit, plants, added;
    };
    // 0.75 x 80 = 60; 0.75 x 81 = 60.75.
    const Case cases[] = {{80, 58, 2}, {80, 59, 1}, {80, 60, 0}, {81, 60, 1}, {81, 61, 0}, {200, 0, 5}};
    // The existing plants fill the top slots so that low free slots remain. Seeding adds plants
    // only while their count is below three quarters of maxUnit.
    for (const Case& c : cases) {
        world.Resize(static_cast<std::int16_t>(c.maxUnit));
        for (int i = 0; i < c.plants; ++i) Put(world.maxUnit - i, sim::Autotroph, 0, 0, 0, 1);
        sim::SeedAutotrophs(world, 100, 100, 20, 5);
        EXPECT_EQ(CountKind(sim::Autotroph) - c.plants, c.added) << c.maxUnit << " slots, " << c.plants << " plants";
    }
}

TEST_F(SimTest, SeedingIntoAFullTableMakesNothing) {
    // Every slot holds an animal, so there is no free slot to fill.
    for (int i = 0; i <= world.maxUnit; ++i) PutAnimal(i, 10, 10, 50);
    const std::vector<BioUnit> before = world.units;
    sim::SeedAutotrophs(world, 100, 100, 20, 15);
    EXPECT_TRUE(SameUnits(before, world.units));
}

// --- Eggs ---

TEST_F(SimTest, EggCountsDownAndHatches) {
    struct Case {
        // The counter drops by 1 each turn, and the egg hatches on the turn it is already 0. The
        // frame is 27 - counter / 10, and the egg is still counted as an egg on the turn it
        // hatches.
        int counter, after, frame;
        bool hatches;
    };
    const Case cases[] = {
        {0, 0, 27, true}, {1, 0, 27, false}, {3, 2, 27, false}, {10, 9, 27, false},
        {11, 10, 26, false}, {25, 24, 25, false}, {29, 28, 25, false},
    };
    for (const Case& c : cases) {
        host.ClearDraws();
        Put(0, sim::AnimalEgg, 30, 40, 77, 2).headingOrTimer = static_cast<std::uint8_t>(c.counter);
        sim::BeginTurn(world, host);
        sim::ProcessUnit(world, host, 0);
        EXPECT_EQ(world.units[0].kind, c.hatches ? sim::AdultAnimal : sim::AnimalEgg) << "counter " << c.counter;
        EXPECT_EQ(world.units[0].headingOrTimer, c.after) << "counter " << c.counter;
        EXPECT_EQ(world.units[0].energy, 77);
        EXPECT_EQ(world.kindCounts[sim::AnimalEgg], 1);
        ASSERT_EQ(host.eggs.size(), 1u);
        EXPECT_EQ(host.eggs[0].frame, c.frame) << "counter " << c.counter;
        EXPECT_EQ(host.eggs[0].x, 30);
        EXPECT_EQ(host.eggs[0].y, 40);
    }
}

TEST_F(SimTest, PausedEggNeitherCountsDownNorHatchesButIsDrawn) {
    world.viewMode = sim::ViewMode::Paused;
    for (int counter : {0, 25}) {
        host.ClearDraws();
        Put(0, sim::AnimalEgg, 30, 40, 77, 2).headingOrTimer = static_cast<std::uint8_t>(counter);
        sim::BeginTurn(world, host);
        // Cleared so that a paused egg counting itself would show.
        world.kindCounts[sim::AnimalEgg] = 0;
        sim::ProcessUnit(world, host, 0);
        EXPECT_EQ(world.units[0].kind, sim::AnimalEgg);
        EXPECT_EQ(world.units[0].headingOrTimer, counter);
        EXPECT_EQ(world.kindCounts[sim::AnimalEgg], 0);
        ASSERT_EQ(host.eggs.size(), 1u);
        EXPECT_EQ(host.eggs[0].frame, 27 - counter / 10);
    }
}

TEST_F(SimTest, FounderEggHatchesOnItsEleventhTurn) {
    // A counter of 10 needs ten turns to reach 0, then hatches on the eleventh.
    Put(0, sim::AnimalEgg, 30, 40, 128).headingOrTimer = 10;
    for (int t = 1; t <= 10; ++t) {
        sim::BeginTurn(world, host);
        sim::ProcessUnit(world, host, 0);
        ASSERT_EQ(world.units[0].kind, sim::AnimalEgg) << "turn " << t;
    }
    sim::BeginTurn(world, host);
    sim::ProcessUnit(world, host, 0);
    EXPECT_EQ(world.units[0].kind, sim::AdultAnimal);
}

TEST_F(SimTest, EggsAreDrawnInTheirVarietysColour) {
    Put(0, sim::AnimalEgg, 1, 1, 50, 3).headingOrTimer = 5;
    Put(1, sim::AnimalEgg, 2, 2, 50, 3).headingOrTimer = 5;
    Put(2, sim::AnimalEgg, 3, 3, 50, 0).headingOrTimer = 5;
    Put(3, sim::AnimalEgg, 4, 4, 50, 0).headingOrTimer = 5;
    sim::BeginTurn(world, host);
    for (int i = 0; i < 4; ++i) sim::ProcessUnit(world, host, i);
    std::vector<int> colours;
    for (const auto& egg : host.eggs) colours.push_back(egg.colour);
    // Variety 3 gives colour 12 and variety 0 gives colour 15.
    EXPECT_EQ(colours, (std::vector<int>{12, 12, 15, 15}));

    // In graph view eggs still count down but are not drawn.
    host.ClearDraws();
    world.viewMode = sim::ViewMode::Graph;
    sim::ProcessUnit(world, host, 0);
    // The first pass already took slot 0 from 5 to 4.
    EXPECT_EQ(world.units[0].headingOrTimer, 3);
    EXPECT_TRUE(host.eggs.empty());
}

// --- Births into higher and lower slots ---

TEST_F(SimTest, EggLaidIntoAHigherSlotCountsDownInTheSameTurn) {
    // Slot 2 is the lowest free slot and lies above the layer, so the new egg is processed later
    // in the same pass.
    PutAnimal(0, 100, 100, 200, Outputs{0, 0, 0, 255});
    PutAnimal(1, 100, 100, 50);
    Turn();
    ASSERT_EQ(world.units[2].kind, sim::AnimalEgg);
    EXPECT_EQ(world.units[2].headingOrTimer, 23 - 1);  // laid with round(200 / 8.7) = 23
}

TEST_F(SimTest, EggLaidIntoALowerSlotWaitsForTheNextTurn) {
    // Slot 2 is the only gap below the layer in slot 5, so the egg lands in a slot the pass has
    // already left behind.
    for (int i : {0, 1, 3, 4}) Put(i, sim::Autotroph, 255, 0, 0, 15);
    PutAnimal(5, 100, 100, 200, Outputs{0, 0, 0, 255});
    PutAnimal(6, 100, 100, 50);
    Turn();
    ASSERT_EQ(world.units[2].kind, sim::AnimalEgg);
    EXPECT_EQ(world.units[2].headingOrTimer, 23);
}

TEST_F(SimTest, SeedlingInAHigherSlotGrowsInTheSameTurnAndInALowerOneWaits) {
    // Energy 12 grows to 13 = 13 x 1, which sows one seedling into slot 1; that slot is processed
    // next and grows to 1.
    Put(0, sim::Autotroph, 100, 100, 12, 1);
    Turn();
    ASSERT_EQ(world.units[1].kind, sim::Autotroph);
    EXPECT_EQ(world.units[1].energy, 1);

    world.Resize(80);
    for (int i : {0, 1, 3, 4}) Put(i, sim::Autotroph, 255, 0, 0, 15);
    // The seedling lands in slot 2, below its parent in slot 5, so it keeps energy 0 until the
    // next turn.
    Put(5, sim::Autotroph, 100, 100, 12, 1);
    Turn();
    ASSERT_EQ(world.units[2].kind, sim::Autotroph);
    EXPECT_EQ(world.units[2].energy, 0);
}

// --- Settlement of food and damage ---

TEST_F(SimTest, SettlementOfOneRowAsATableOfCases) {
    struct Case {
        // Damage is subtracted and the result held to 0..255. The food share, foodValue / eaters
        // rounded half to even, is added next, and the total is held to 255 again.
        int energy, damage, foodValue, eaters, result;
    };
    const Case cases[] = {
        {100, 0, 0, 0, 100},
        {100, 30, 0, 0, 70},
        {20, 30, 0, 0, 0},        // never below 0
        {100, -10, 0, 0, 110},    // a negative damage is a gain
        {250, -10, 0, 0, 255},    // never above 255
        {0, 40000, 0, 0, 0},
        {5, -40000, 0, 0, 255},
        {100, 0, 60, 3, 120},     // three eaters of a plant of energy 35
        {10, 0, 51, 2, 36},       // 35.5 rounds to the even 36
        {11, 0, 51, 2, 36},       // 36.5 rounds to the even 36
        {250, 0, 60, 1, 255},
        {10, 50, 60, 1, 60},      // damage is limited to 0 before the food is added
        {100, 20, 26, 2, 93},
    };
    for (const Case& c : cases) {
        world.Resize(80);
        PutAnimal(1, 10, 10, c.energy);
        Put(2, sim::Autotroph, 11, 10, 9, 3);
        // Damage is kept on the victim's own row.
        world.scratch.interactions[1].damage = c.damage;
        if (c.eaters > 0) {
            // Target 3 names slot 2: a stored target is one more than the slot, and 0 means none.
            world.scratch.interactions[1].foodTarget = 3;
            world.scratch.interactions[2].foodValue = c.foodValue;
            world.scratch.interactions[2].eaterCount = c.eaters;
        }
        world.kindCounts = {0, 50, 8, 0};  // no top-up, no founder
        sim::FinishTurn(world, host);
        EXPECT_EQ(world.units[1].energy, c.result)
            << "energy " << c.energy << " damage " << c.damage << " food " << c.foodValue << "/" << c.eaters;
        EXPECT_EQ(world.units[2].kind, c.eaters > 0 ? sim::Free : sim::Autotroph);
        if (c.eaters > 0) {
            // Settling a plant frees it and negates its eater count, which marks the row as
            // handled.
            EXPECT_EQ(world.scratch.interactions[2].eaterCount, -c.eaters);
        }
    }
}

TEST_F(SimTest, ThreeAnimalsShareOnePlantAndTheFirstFreesIt) {
    for (int plantSlot : {10, 1}) {
        world.Resize(80);
        PutAnimal(3, 100, 100, 100);
        PutAnimal(4, 101, 100, 100);
        PutAnimal(5, 100, 101, 100);
        Put(plantSlot, sim::Autotroph, 101, 101, 35, 15);
        FillFreeWithPlants();
        Turn();
        // Processed after its eaters the plant is worth 35 + 25 = 60, before them 61: 20 each.
        for (int i : {3, 4, 5}) EXPECT_EQ(world.units[i].energy, 120) << "eater " << i << ", plant in " << plantSlot;
        // Freed once, and the only free slot at the end of the turn: the founder egg takes it.
        EXPECT_EQ(world.units[plantSlot].kind, sim::AnimalEgg);
        // Three eaters negated once shows that the plant was freed only by the first eater.
        EXPECT_EQ(world.scratch.interactions[plantSlot].eaterCount, -3);
    }
}

// 129 animals of attack 255 on one spot: each takes 128 or 129 x 255 damage, more than 32,767.
TEST_F(SimTest, MassAttackBeyond32767StillKills) {
    // 200 slots leave room for 130 animals.
    world.Resize(200);
    PutAnimal(0, 50, 50, 200, Outputs{0, 0, 0, 0});
    for (int i = 1; i <= 129; ++i) PutAnimal(i, 50, 50, 10, Outputs{255, 0, 0, 0});
    FillFreeWithPlants();
    Turn();
    EXPECT_EQ(world.units[0].energy, 0) << "129 x 255 damage must not wrap into a gain";
    // Every animal ends at energy 0 but is still an adult at the end of this turn.
    for (int i = 0; i <= 129; ++i) {
        EXPECT_EQ(world.units[i].kind, sim::AdultAnimal) << i;
        EXPECT_EQ(world.units[i].energy, 0) << i;
    }
}

TEST_F(SimTest, AnimalThatDiedStillReceivesItsDamageAndFood) {
    world.turn = 4;
    // Slot 1 dies of hunger this turn (energy 0 on a turn divisible by 4) after slot 0 attacked it
    // and after it chose the plant in slot 2, which it shares with slot 0.
    PutAnimal(0, 101, 100, 200, Outputs{40, 0, 0, 0});
    PutAnimal(1, 100, 100, 0);
    Put(2, sim::Autotroph, 100, 101, 15, 15);
    FillFreeWithPlants();
    Turn();
    // The slot has become an autotroph by the end of the turn, yet its row was still settled with
    // the damage and the food.
    EXPECT_EQ(world.units[1].kind, sim::Autotroph);
    EXPECT_EQ(world.units[1].energy, (15 + 25) / 2) << "damage first (0 stays 0), then half the plant";
    EXPECT_EQ(world.units[0].energy, 200 - 1 + (15 + 25) / 2);
    EXPECT_EQ(world.units[2].kind, sim::AnimalEgg) << "eaten; the founder egg took the freed slot";
}

// --- A pass cut short, a paused pass, a bad kind ---

TEST_F(SimTest, AClickEndsThePassAndSettlesNothing) {
    PutAnimal(2, 100, 100, 100, Outputs{50, 0, 0, 0});
    PutAnimal(3, 101, 100, 100);
    Put(10, sim::Autotroph, 30, 30, 5, 15);
    // The click arrives during the pass, after slot 2 has attacked slot 3 and before slot 10 is
    // reached. The true result reports the cut.
    host.clickAtPoll = 4;
    EXPECT_TRUE(Turn());
    EXPECT_EQ(world.scratch.interactions[3].damage, 50) << "recorded";
    EXPECT_EQ(world.units[3].energy, 100) << "but not settled";
    EXPECT_EQ(world.units[2].energy, 100);
    EXPECT_EQ(world.units[10].energy, 5) << "units after the click are not processed";
    EXPECT_EQ(CountKind(sim::AnimalEgg), 0) << "no founder egg";
    EXPECT_EQ(CountKind(sim::Autotroph), 1) << "no top-up";
    EXPECT_FALSE(host.Saw("ShowCounts"));
    EXPECT_FALSE(host.Saw("ShowTurnTime"));

    // Without a click the full pass runs. The damage recorded in the cut pass is not applied
    // again: 100 - 50 = 50.
    host.clickAtPoll = -1;
    host.polls = 0;
    EXPECT_FALSE(Turn());
    EXPECT_EQ(host.polls, world.maxUnit + 1) << "one poll before every slot";
    EXPECT_EQ(world.units[3].energy, 50) << "only this turn's attack";
    EXPECT_EQ(world.units[2].energy, 125);
    EXPECT_EQ(world.units[10].energy, 6);
    EXPECT_TRUE(host.Saw("ShowCounts"));
}

// A turn nobody watches and nothing draws is the same turn without a poll or a sprite.
TEST_F(SimTest, AnUnwatchedUndrawnTurnNeitherPollsNorDraws) {
    PutAnimal(2, 100, 100, 100, Outputs{50, 0, 0, 0});
    PutAnimal(3, 101, 100, 100);
    Put(5, sim::AnimalEgg, 50, 60, 80, 1).headingOrTimer = 30;
    Put(10, sim::Autotroph, 30, 30, 5, 15);
    // A click is set on the very first poll, so any poll at all would end the pass.
    host.clickAtPoll = 0;
    host.watched = false;
    host.drawsUnits = false;
    EXPECT_FALSE(Turn());
    EXPECT_EQ(host.polls, 0);
    EXPECT_TRUE(host.autotrophs.empty() && host.eggs.empty() && host.animals.empty());
    EXPECT_EQ(world.units[3].energy, 50) << "the attack settled";
    EXPECT_EQ(world.units[10].energy, 6);
    EXPECT_EQ(world.units[5].headingOrTimer, 29);
    EXPECT_TRUE(host.Saw("ShowCounts"));

    // Drawing alone brings sprites back for every kind, still with no poll.
    host.drawsUnits = true;
    EXPECT_FALSE(Turn());
    EXPECT_EQ(host.polls, 0);
    EXPECT_FALSE(host.autotrophs.empty() || host.eggs.empty() || host.animals.empty());
}

TEST_F(SimTest, APausedPassChangesNothingAndDrawsAnimalsAndEggsOnly) {
    PutAnimal(0, 100, 100, 100, Outputs{50, 64, 3, 0}, 4);
    PutAnimal(1, 101, 100, 100);
    Put(2, sim::AnimalEgg, 50, 60, 80, 1).headingOrTimer = 0;
    Put(3, sim::Autotroph, 100, 101, 12, 1);
    world.viewMode = sim::ViewMode::Paused;
    world.scratch.interactions[1].damage = 7;
    world.kindCounts = {0, 1, 2, 1};
    world.history[2550][1] = 33;
    // Units, history, counts, random state and the brain store are all snapshotted so that the
    // pass can be shown to change none of them.
    const std::vector<BioUnit> before = world.units;
    const sim::HistoryTable history = world.history;
    const std::uint64_t state = world.random.State();

    EXPECT_FALSE(Turn());
    EXPECT_TRUE(SameUnits(before, world.units));
    EXPECT_EQ(store.Writes(), 0);
    EXPECT_EQ(world.random.State(), state);
    EXPECT_EQ(world.scratch.interactions[1].damage, 7);
    EXPECT_EQ(world.kindCounts, (std::array<std::int16_t, 4>{0, 1, 2, 1}));
    EXPECT_EQ(world.history, history);
    // The plant's rate of 1 is still summed while paused, even though it does not grow.
    EXPECT_EQ(world.worldStats[sim::GrowthSum], 1);
    EXPECT_TRUE(host.autotrophs.empty());
    ASSERT_EQ(host.eggs.size(), 1u);
    EXPECT_EQ(host.eggs[0].frame, 27);
    ASSERT_EQ(host.animals.size(), 2u);
    EXPECT_EQ(host.animals[0].x, 100);
    // Animal frames follow the walk phase.
    EXPECT_EQ(host.animals[0].frame, 16 + world.walkPhase);
    EXPECT_EQ(host.animals[0].rotation, 270);
    EXPECT_TRUE(host.Saw("ShowPaused"));
    EXPECT_FALSE(host.Saw("WriteHistory"));
    EXPECT_FALSE(host.Saw("ShowTurnTime"));
}

TEST_F(SimTest, AnUnknownKindIsReportedAndTakesPartInNothing) {
    PutAnimal(3, 100, 100, 100, Outputs{100, 0, 0, 0});
    Put(4, 7, 100, 100, 50, 2);
    // A byte copy, so that any change to the unit shows.
    const BioUnit stranger = world.units[4];
    Turn();
    // The unknown kind is reported exactly once, with its value.
    EXPECT_EQ(host.typeErrors, (std::vector<int>{7}));
    EXPECT_EQ(std::memcmp(&world.units[4], &stranger, sizeof(BioUnit)), 0);
    EXPECT_EQ(world.scratch.interactions[4].damage, 0);
    EXPECT_EQ(world.scratch.interactions[4].eaterCount, 0);
    EXPECT_EQ(world.scratch.interactions[3].foodTarget, 0);
    // Not sensed either: no autotroph, adult or egg was found.
    EXPECT_EQ(StoredNeuron(3, 5), 255);
    EXPECT_EQ(StoredNeuron(3, 9), 255);
    EXPECT_EQ(StoredNeuron(3, 17), 255);
}

// --- Top-up and founder rules ---

TEST_F(SimTest, TopUpAddsAPlantWhileAutotrophsAreScarce) {
    struct Case {
        // The threshold grows with table size: 2 plants already suffice with 80 slots, 3 with 199
        // and 38 with 3600.
        int maxUnit, counted;
        bool added;
    };
    const Case cases[] = {
        {80, 0, true}, {80, 1, true}, {80, 2, false}, {199, 2, true}, {199, 3, false},
        {3600, 37, true}, {3600, 38, false},
    };
    for (const Case& c : cases) {
        world.Resize(static_cast<std::int16_t>(c.maxUnit));
        Put(0, sim::AdultAnimal, 0, 0);
        world.kindCounts = {0, static_cast<std::int16_t>(c.counted), 8, 0};
        sim::Random expected = world.random;
        sim::FinishTurn(world, host);
        const BioUnit& u = world.units[1];
        ASSERT_EQ(u.kind, c.added ? sim::Autotroph : sim::Free) << c.maxUnit << " slots, " << c.counted << " counted";
        if (!c.added) continue;
        // The new plant draws x, y and then its rate, in that order; it starts at energy 1 with a
        // rate of 1 to 15.
        EXPECT_EQ(u.x, expected.Below(255));
        EXPECT_EQ(u.y, expected.Below(200));
        EXPECT_EQ(u.energy, 1);
        EXPECT_EQ(u.variety, expected.Below(15) + 1);
        EXPECT_EQ(CountKind(sim::Autotroph), 1);
    }
}

TEST_F(SimTest, FounderEggWhenFewerThanEightAnimalsAndEggs) {
    world.turn = 57;
    Put(0, sim::Autotroph, 0, 0, 0, 5);
    world.units[1].variety = 11;  // left by an earlier occupant
    world.units[1].SetAge(4444);
    // 3 adults plus 4 eggs is 7, below 8. Slot 0 is taken, so the egg goes to slot 1.
    world.kindCounts = {0, 50, 3, 4};
    sim::Random expected = world.random;
    sim::FinishTurn(world, host);
    const BioUnit& egg = world.units[1];
    ASSERT_EQ(egg.kind, sim::AnimalEgg);
    EXPECT_EQ(egg.x, expected.Below(255));
    EXPECT_EQ(egg.y, expected.Below(200));
    // A founder egg starts with counter 10, energy 128 and age 0.
    EXPECT_EQ(egg.headingOrTimer, 10);
    EXPECT_EQ(egg.energy, 128);
    EXPECT_EQ(egg.Age(), 0);
    EXPECT_EQ(egg.variety, 11) << "the founder rule leaves the colour as it was";
    EXPECT_EQ(world.LastExtinctionTurn(), 57);
    // -1 marks the founder turn in the adult count, which the history later stores.
    EXPECT_EQ(world.kindCounts[sim::AdultAnimal], -1);
    ASSERT_TRUE(store.Wrote(2));
    const sim::BrainRecord& brain = store.ForSlot(1);
    EXPECT_EQ(brain.Primary()[150 * 9 + 1], 255) << "starter wiring: neuron 150 drives lay-egg";
    EXPECT_EQ(brain.Primary()[150 * 9 + 2], 1);
    EXPECT_EQ(std::memcmp(brain.Primary(), brain.Secondary(), sim::kBrainBytes), 0);
    EXPECT_EQ(CountKind(sim::AnimalEgg), 1) << "at most one per turn";
}

TEST_F(SimTest, NoFounderEggWithEightAnimalsAndEggsOrNoFreeSlot) {
    world.turn = 57;
    world.worldStats[sim::LastExtinction] = 12;
    // 5 adults plus 3 eggs is exactly 8, so no founder.
    world.kindCounts = {0, 50, 5, 3};
    sim::FinishTurn(world, host);
    EXPECT_EQ(CountKind(sim::AnimalEgg), 0);
    EXPECT_EQ(world.kindCounts[sim::AdultAnimal], 5);

    // A full table leaves no slot for a founder: the extinction turn, the adult count and the
    // brain store stay untouched.
    for (int i = 0; i <= world.maxUnit; ++i) Put(i, sim::Autotroph, 0, 0, 0, 5);
    world.kindCounts = {0, 0, 0, 0};
    sim::FinishTurn(world, host);
    EXPECT_EQ(CountKind(sim::AnimalEgg), 0);
    EXPECT_EQ(world.LastExtinctionTurn(), 12);
    EXPECT_EQ(world.kindCounts[sim::AdultAnimal], 0);
    EXPECT_EQ(store.Writes(), 0);
}

TEST_F(SimTest, TopUpTakesTheLowestFreeSlotBeforeTheFounderEgg) {
    // With no plants and no animals both rules fire: the top-up is placed first and takes slot 0.
    world.kindCounts = {0, 0, 0, 0};
    sim::FinishTurn(world, host);
    EXPECT_EQ(world.units[0].kind, sim::Autotroph);
    EXPECT_EQ(world.units[1].kind, sim::AnimalEgg);
    EXPECT_TRUE(store.Wrote(2));
}

// A new world has no animals: one founder egg at the end of each of turns 0 to 7.
TEST_F(SimTest, NewWorldIsRestockedOverEightTurns) {
    // Graph view makes statistics on every turn, so each turn's extinction text can be collected.
    sim::CreateWorld(world, 80);
    world.turn = 0;
    world.viewMode = sim::ViewMode::Graph;
    std::vector<std::string> extinctionTexts;
    for (int t = 0; t <= 8; ++t) {
        ASSERT_EQ(world.turn, t);
        EXPECT_FALSE(Turn());
        // One egg per turn until 8 exist, after which no founder is needed.
        EXPECT_EQ(CountKind(sim::AnimalEgg), std::min(t + 1, 8)) << "after turn " << t;
        // Statistics read the extinction turn stored by an earlier turn. Turn 4 reads 3 and shows
        // 4 - 3 = 1, while the stored values 0 to 2 read as never occurred.
        extinctionTexts.push_back(host.statistics.back().texts[3]);
        sim::AdvanceTurnNumber(world);
    }
    EXPECT_EQ(world.LastExtinctionTurn(), 7);
    const std::vector<std::string> expected = {"never occurred", "never occurred", "never occurred",
                                               "never occurred", "1", "1", "1", "1", "1"};
    EXPECT_EQ(extinctionTexts, expected);
    // Turns 0..7 are in rows 2542..2549, each marked as a founder turn, with t eggs counted.
    for (int t = 0; t <= 7; ++t) {
        // Eight shifts after turn 0 the row for turn t sits at 2550 - (8 - t) = 2542 + t.
        EXPECT_EQ(world.history[2542 + t][2], -1) << "turn " << t;
        EXPECT_EQ(world.history[2542 + t][3], t) << "turn " << t;
    }
    EXPECT_EQ(world.history[2541][2], 0);
    // Only turn 0 among turns 0 to 8 is a multiple of ten.
    EXPECT_EQ(host.writtenHistories.size(), 1u) << "written on turn 0 only";
}

TEST(TurnNumber, AdvancesWithTheWalkPhaseAndWrapsAfter99999999) {
    sim::World world;
    world.turn = 5;
    // The walk phase goes from 3 back to 0 and then counts up again.
    world.walkPhase = 3;
    sim::AdvanceTurnNumber(world);
    EXPECT_EQ(world.turn, 6);
    EXPECT_EQ(world.walkPhase, 0);
    sim::AdvanceTurnNumber(world);
    EXPECT_EQ(world.walkPhase, 1);
    world.turn = 99'999'998;
    sim::AdvanceTurnNumber(world);
    EXPECT_EQ(world.turn, 99'999'999);
    // After 99,999,999 the turn number wraps to 0.
    sim::AdvanceTurnNumber(world);
    EXPECT_EQ(world.turn, 0);
}

}  // namespace

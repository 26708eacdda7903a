/*
 * Exercises one animal's part of a simulation turn: fights and feeding, the sensor values written
 * into its stored brain, movement along its heading, ageing, upkeep, death into plants, and what
 * it asks the host to draw. SimTest cases place units with Put and PutAnimal, fill the rest with
 * plants and run a whole Turn, then read energies, positions and stored neurons. AnimalStep
 * instead runs BeginTurn and ProcessAnimal for one slot without the end of the turn, so per-animal
 * effects and the order of brain-store accesses can be checked in isolation.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "SimFixture.h"
#include "sim/Inheritance.h"
#include "sim/Turn.h"

namespace {

using sim::BioUnit;
using simtest::Outputs;
using simtest::SimTest;

// One animal's step without the end of the turn.
class AnimalStep : public SimTest {
protected:
    // BeginTurn comes first because ProcessAnimal reads and adds to per-turn state; the metabolism
    // cases see an adult count of one after every Step, so that state starts afresh each time.
    void Step(int slot) {
        sim::BeginTurn(world, host);
        sim::ProcessAnimal(world, host, slot);
    }
};

// --- Fighting and eating ---

TEST_F(SimTest, FightingReachIsTwoInEachAxisAndTwoInRoundedDistance) {
    struct Case {
        int dx, dy;
        bool inReach;
    };
    // Reach needs both axis offsets within two and the rounded Euclidean distance within two: (2,
    // 1) is 2.24, rounded to 2, in reach; (2, 2) is 2.83, rounded to 3, out of reach.
    const Case cases[] = {
        {0, 0, true},  {1, 0, true},  {2, 0, true},   {0, 2, true},   {1, 1, true},  {2, 1, true},
        {1, 2, true},  {-2, -1, true}, {-1, 2, true}, {2, 2, false},  {-2, 2, false}, {3, 0, false},
        {0, -3, false}, {3, 3, false},
    };
    for (const Case& c : cases) {
        world.Resize(80);
        PutAnimal(0, 50, 50, 100, Outputs{10, 0, 0, 0});
        PutAnimal(1, 50 + c.dx, 50 + c.dy, 100, Outputs{20, 0, 0, 0});
        FillFreeWithPlants();
        Turn();
        // In reach both fight: A takes 20 and wins 10 / 2, B takes 10 and wins 20 / 2.
        EXPECT_EQ(world.units[0].energy, c.inReach ? 85 : 100) << "dx " << c.dx << " dy " << c.dy;
        EXPECT_EQ(world.units[1].energy, 100) << "dx " << c.dx << " dy " << c.dy;
        EXPECT_EQ(world.scratch.interactions[1].damage, 0);
        // damage holds the net loss: A's 20 taken less 5 won is 15, while B's 10 taken and 10 won
        // nets 0.
        EXPECT_EQ(world.scratch.interactions[0].damage, c.inReach ? 15 : 0) << "dx " << c.dx << " dy " << c.dy;
    }
}

TEST_F(SimTest, AttackAndGainAsATableOfCases) {
    struct Case {
        int attackA, energyA, attackB, energyB, resultA, resultB;
    };
    // The loss is capped at the victim's energy, and the attacker gains half of what it actually
    // took, truncated. For example, 7 against 50 gives 43 and 50 + 3. In the last case B, with 3
    // energy, loses nothing to attack 0 and gains 7 / 2 = 3, ending at 6, while A loses 7.
    const Case cases[] = {
        {0, 100, 0, 100, 100, 100},    // attack 0 changes nothing
        {100, 100, 0, 30, 115, 0},     // the victim can lose 30: the attacker wins 15
        {7, 50, 0, 50, 53, 43},
        {255, 255, 255, 255, 127, 127},
        {1, 80, 1, 80, 79, 79},        // 1 / 2 = 0: a gain is truncated
        {0, 50, 7, 3, 43, 6},
    };
    for (const Case& c : cases) {
        world.Resize(80);
        PutAnimal(0, 50, 50, c.energyA, Outputs{c.attackA, 0, 0, 0});
        PutAnimal(1, 51, 50, c.energyB, Outputs{c.attackB, 0, 0, 0});
        FillFreeWithPlants();
        Turn();
        EXPECT_EQ(world.units[0].energy, c.resultA) << c.attackA << "/" << c.energyA << " vs " << c.attackB << "/" << c.energyB;
        EXPECT_EQ(world.units[1].energy, c.resultB) << c.attackA << "/" << c.energyA << " vs " << c.attackB << "/" << c.energyB;
        EXPECT_EQ(world.units[1].kind, sim::AdultAnimal) << "energy 0 at the end of a turn is not death";
    }
}

// Unit 3 at (49, 49) is 1.41 away, rounded to 1, so it is in reach too; unit 2 can lose only its
// 20, which earns A 10 rather than 30.
TEST_F(SimTest, EveryAdultInReachTakesTheFullAttack) {
    PutAnimal(0, 50, 50, 100, Outputs{60, 0, 0, 0});
    PutAnimal(1, 51, 50, 100);
    PutAnimal(2, 50, 51, 20);
    PutAnimal(3, 49, 49, 100);
    Put(4, sim::AnimalEgg, 50, 50, 90).headingOrTimer = 20;  // eggs are not fought
    FillFreeWithPlants();
    Turn();
    EXPECT_EQ(world.units[1].energy, 40);
    EXPECT_EQ(world.units[2].energy, 0);
    EXPECT_EQ(world.units[3].energy, 40);
    EXPECT_EQ(world.units[0].energy, 100 + 30 + 10 + 30);
    EXPECT_EQ(world.units[4].energy, 90);
    EXPECT_EQ(world.scratch.interactions[4].damage, 0);
}

// Target 252 makes the brain write its energy into the attack output, so the first turn still
// fights with the older output and leaves B untouched.
TEST_F(SimTest, AttackIsTheOutputOfThePreviousEvaluation) {
    // A's attack output follows its own energy, but a turn late.
    sim::BrainRecord& a = PutAnimal(0, 50, 50, 100);
    a.PrimaryView().Target(0, 0) = 252;
    a.PrimaryView().Code(0, 0) = 1;  // OverWrt
    PutAnimal(1, 51, 50, 200);
    FillFreeWithPlants();
    Turn();
    EXPECT_EQ(world.units[1].energy, 200);
    EXPECT_EQ(StoredNeuron(0, 252), 100);
    // Turn 2 is not a multiple of four, so no standing upkeep enters the sums: B ends at 200 -
    // 100, and A at 100 + 100 / 2.
    world.turn = 2;
    Turn();
    EXPECT_EQ(world.units[1].energy, 100);
    EXPECT_EQ(world.units[0].energy, 150);
}

// Slots 3 and 4 are both in reach, but only slot 3, the lower index, is eaten, and each uneaten
// plant grows by one.
TEST_F(SimTest, AnimalEatsTheLowestIndexedPlantInReachOnly) {
    Put(2, sim::Autotroph, 102, 102, 30, 15);  // (2, 2) away: out of reach
    Put(3, sim::Autotroph, 101, 100, 10, 15);
    Put(4, sim::Autotroph, 100, 99, 20, 15);
    PutAnimal(5, 100, 100, 100);
    FillFreeWithPlants();
    Turn();
    EXPECT_EQ(world.units[3].kind, sim::AnimalEgg) << "eaten; the founder egg took the freed slot";
    EXPECT_EQ(world.units[5].energy, 100 + 11 + 25) << "the plant grew to 11 before it was eaten";
    EXPECT_EQ(world.units[4].kind, sim::Autotroph);
    EXPECT_EQ(world.units[4].energy, 21);
    EXPECT_EQ(world.units[2].energy, 31);
}

// --- Sensing ---

TEST_F(SimTest, SensorsDescribeTheTwoNearestOfEachKind) {
    // Directions use 256 steps to a full circle, with 0 up, 64 right, 128 down and 192 left, so
    // the egg at 135 degrees gives 96. Ties in distance keep the unit found first: slot 2 ranks
    // before slot 3, and egg 6 before egg 7, whose 1.41 rounds to 1.
    PutAnimal(0, 100, 100, 123);
    // Age 0x010203 appears in sensors 1 to 3 as the bytes 1, 2, 3, high byte first.
    world.units[0].SetAge(0x010203);
    Put(1, sim::Autotroph, 100, 110, 41, 15);  // d 10
    Put(2, sim::Autotroph, 100, 95, 42, 15);   // d 5, straight up
    Put(3, sim::Autotroph, 105, 100, 43, 15);  // d 5 (a tie: found later), to the right
    PutAnimal(4, 100, 130, 88, Outputs{5, 0, 0, 6});   // d 30, below
    PutAnimal(5, 80, 100, 77, Outputs{1, 2, 3, 4});    // d 20, left
    Put(6, sim::AnimalEgg, 100, 101, 50, 9).headingOrTimer = 20;  // d 1, below
    Put(7, sim::AnimalEgg, 101, 101, 51, 4).headingOrTimer = 20;  // d 1 (1.41), down-right
    Put(8, sim::AnimalEgg, 100, 102, 52, 3).headingOrTimer = 20;  // d 2: third, not sensed
    Turn();
    const int expected[34] = {
        123, 1, 2, 3,    // energy, age bytes before ageing
        0, 5, 64, 5,     // autotrophs: up at 5, right at 5
        192, 20, 77, 4,  // nearest adult: left, d 20, energy 77, brain difference (4 outputs differ)
        128, 30, 88, 2,  // second adult
        128, 1, 50, 9,   // nearest egg: below, d 1, energy, variety
        96, 1, 51, 4,    // second egg, at 135 degrees
        42, 43,          // energies of the two plants (not yet grown: they come after slot 0)
        1, 2, 3, 4,      // outputs of the nearest adult
        5, 0, 0, 6,      // outputs of the second
    };
    for (int n = 0; n < 34; ++n) EXPECT_EQ(StoredNeuron(0, n), expected[n]) << "sensor " << n;
}

// Distances are rounded before the cut-off, so 254.6 counts as 255, and each distance sensor with
// nothing in range reads 255.
TEST_F(SimTest, NothingAtDistance255OrMoreIsSensed) {
    PutAnimal(0, 0, 0, 100);
    Put(1, sim::Autotroph, 255, 0, 7, 15);   // exactly 255 away
    PutAnimal(2, 180, 180, 100);             // 254.6: rounds to 255
    Put(3, sim::AnimalEgg, 255, 200, 9).headingOrTimer = 20;  // 324
    Turn();
    EXPECT_EQ(StoredNeuron(0, 5), 255);
    EXPECT_EQ(StoredNeuron(0, 7), 255);
    EXPECT_EQ(StoredNeuron(0, 9), 255);
    EXPECT_EQ(StoredNeuron(0, 13), 255);
    EXPECT_EQ(StoredNeuron(0, 17), 255);
    EXPECT_EQ(StoredNeuron(0, 21), 255);
}

TEST_F(SimTest, AUnitAt254IsSensed) {
    PutAnimal(0, 0, 0, 100);
    Put(1, sim::Autotroph, 254, 0, 7, 15);
    PutAnimal(2, 179, 180, 100);  // 253.85 -> 254
    Turn();
    EXPECT_EQ(StoredNeuron(0, 4), 64);
    EXPECT_EQ(StoredNeuron(0, 5), 254);
    EXPECT_EQ(StoredNeuron(0, 24), 7);
    EXPECT_EQ(StoredNeuron(0, 7), 255);
    EXPECT_EQ(StoredNeuron(0, 9), 254);
    // 134.8 × 256 / 360 = 95.9, which rounds to 96.
    EXPECT_EQ(StoredNeuron(0, 8), 96);  // down-right, 134.8 degrees
}

// Sensor 27 is the nearest adult's second output, the one that target 253 overwrites with energy;
// slots run in index order, so only slot 1 sees a brain already written this turn.
TEST_F(SimTest, NeighboursAreSensedAsTheirBrainsWereLastWritten) {
    for (int slot : {0, 1}) {
        sim::BrainRecord& brain = PutAnimal(slot, 50 + 50 * slot, 50, 100 + 50 * slot, Outputs{0, 7, 0, 0});
        brain.PrimaryView().Target(0, 0) = 253;  // direction output = own energy
        brain.PrimaryView().Code(0, 0) = 1;
    }
    Turn();
    EXPECT_EQ(StoredNeuron(1, 27), 100) << "slot 0 was processed earlier in this turn";
    EXPECT_EQ(StoredNeuron(0, 27), 7) << "slot 1 still held last turn's output";
}

// Own record, the two nearest adults' records, own record back; then the mate's and the egg's. A
// record the store lends is changed in place, so its write-back is the change itself.
TEST_F(AnimalStep, BrainRecordsAreReadAndWrittenInTheStatedOrder) {
    // Record numbers in the log run one above the slot: 1 is slot 0, 2 and 3 are its neighbours,
    // and 4 is the egg placed in slot 3.
    for (bool lend : {false, true}) {
        SCOPED_TRACE(lend ? "lent in place" : "read and written");
        // Every slot is cleared between the passes, since the first pass leaves an egg in slot 3.
        for (int slot = 0; slot <= world.maxUnit; ++slot) world.units[slot] = sim::BioUnit{};
        store.lend = lend;
        PutAnimal(0, 100, 100, 200, Outputs{0, 0, 0, 255});
        PutAnimal(1, 101, 100, 50);  // nearest adult, and the mate
        PutAnimal(2, 110, 100, 50);  // second-nearest adult
        store.log.clear();
        Step(0);
        ASSERT_EQ(world.units[3].kind, sim::AnimalEgg);
        std::vector<std::pair<char, int>> expected = {{'R', 1}, {'R', 2}, {'R', 3}, {'W', 1}, {'R', 2}, {'W', 4}};
        // Only the own record's write-back, the fourth entry, drops out; the mate's read and the
        // egg's write stay.
        if (lend) expected.erase(expected.begin() + 3);
        std::vector<std::pair<char, int>> actual;
        for (const auto& a : store.log) actual.emplace_back(a.op, a.record);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(StoredNeuron(0, 0), 200) << "the sensed energy is in the stored record";
        EXPECT_EQ(StoredNeuron(0, 9), 1) << "distance to the nearest adult";
    }
}

// --- Movement ---

TEST_F(SimTest, MovementAlongTheHeadingStopsAtTheEdges) {
    struct Case {
        int code, speed, x, y, toX, toY;
    };
    // Headings use 256 codes per full circle, counted from straight up. A step moves by speed ×
    // sin in x and −speed × cos in y: code 32 at speed 10 moves 7.07 each way, giving (107, 93). x
    // is clamped to 0..255 and y to 0..200. In the half cases the rounding acts on the new
    // coordinate, so a half step from 100 lands on 100 and one from 101 lands on 102.
    const Case cases[] = {
        {64, 10, 100, 100, 110, 100}, {0, 10, 100, 100, 100, 90},  {128, 10, 100, 100, 100, 110},
        {192, 10, 100, 100, 90, 100}, {32, 10, 100, 100, 107, 93}, {96, 10, 100, 100, 107, 107},
        {160, 10, 100, 100, 93, 107}, {224, 10, 100, 100, 93, 93}, {0, 0, 100, 100, 100, 100},
        {64, 1, 100, 100, 101, 100},  {16, 10, 100, 100, 104, 91},  // 22 degrees
        {192, 50, 10, 100, 0, 100},   {64, 50, 230, 100, 255, 100}, {128, 50, 100, 180, 100, 200},
        {0, 50, 100, 20, 100, 0},     {32, 255, 100, 100, 255, 0},  {160, 255, 100, 100, 0, 200},
        // Halves round to the even neighbour: sin 330 and cos 60 are exactly one half.
        {21, 1, 100, 100, 100, 99},   {21, 1, 101, 100, 102, 99},   {21, 3, 100, 100, 102, 97},
        {213, 1, 100, 100, 99, 100},  {213, 1, 100, 101, 99, 100},
    };
    for (const Case& c : cases) {
        world.Resize(80);
        PutAnimal(0, c.x, c.y, 255, Outputs{0, c.code, c.speed, 0});
        Turn();
        const BioUnit& u = world.units[0];
        EXPECT_EQ(u.x, c.toX) << "code " << c.code << " speed " << c.speed;
        EXPECT_EQ(u.y, c.toY) << "code " << c.code << " speed " << c.speed;
        EXPECT_EQ(u.headingOrTimer, c.code);
        EXPECT_EQ(u.energy, 255 - c.speed) << "speed is paid in energy";
    }
}

TEST_F(AnimalStep, HeadingIsTheDirectionOutputForAll256Codes) {
    for (int code = 0; code <= 255; ++code) {
        PutAnimal(0, 100, 100, 200, Outputs{0, code, 0, 0});
        // The old heading is set to code ^ 0x55, which always differs from code, so the check
        // proves the output sets the heading.
        world.units[0].headingOrTimer = static_cast<std::uint8_t>(code ^ 0x55);
        Step(0);
        ASSERT_EQ(world.units[0].headingOrTimer, code);
    }
}

// Slot 40 is the only free slot, so the egg must land there. It takes 60 from the parent, leaving
// 200 - 60 = 140, and the step of 2 then leaves 138.
TEST_F(SimTest, EggIsLaidWhereTheParentHasMovedTo) {
    PutAnimal(0, 100, 100, 200, Outputs{0, 64, 2, 255});
    PutAnimal(1, 104, 100, 50);  // four columns away before the move, two after
    FillFreeWithPlants();
    Put(40, sim::Free, 0, 0);
    Turn();
    ASSERT_EQ(world.units[40].kind, sim::AnimalEgg);
    EXPECT_EQ(world.units[40].x, 102);
    EXPECT_EQ(world.units[40].y, 100);
    EXPECT_EQ(world.units[40].energy, 60);
    EXPECT_EQ(world.units[0].energy, 140 - 2) << "the egg's share first, then the speed";
}

// --- Ageing, metabolism and death ---

TEST_F(AnimalStep, AgeingSaturatesAt16777215) {
    struct Case {
        std::int32_t before, after;
    };
    // Age is held in three bytes and stops at 2^24 − 1 rather than wrapping to 0.
    const Case cases[] = {{0, 1}, {255, 256}, {65535, 65536}, {16'777'214, 16'777'215}, {16'777'215, 16'777'215}};
    for (const Case& c : cases) {
        PutAnimal(0, 100, 100, 200);
        world.units[0].SetAge(c.before);
        Step(0);
        EXPECT_EQ(world.units[0].Age(), c.after) << c.before;
    }
    Step(0);
    EXPECT_EQ(world.units[0].Age(), 16'777'215) << "stays in later turns";
}

// The four phases are timed by ticks and turned into seconds at the end of the turn: each share
// is there, and together they fit inside the time the turn took.
TEST_F(SimTest, PhaseTimersAddUpToNoMoreThanTheTurn) {
    // Forty adults in a row, three columns apart, give every phase work; breedTime may still be 0,
    // and the sum may exceed the measured time by one percent.
    for (int slot = 0; slot < 40; ++slot) PutAnimal(slot, 3 * slot, 100, 200, Outputs{10, 0, 1, 255});
    FillFreeWithPlants();
    const auto start = std::chrono::steady_clock::now();
    Turn();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (float phase : {world.phases.interactTime, world.phases.senseTime, world.phases.thinkTime}) EXPECT_GT(phase, 0.0f);
    EXPECT_GE(world.phases.breedTime, 0.0f);
    EXPECT_LE(world.phases.interactTime + world.phases.senseTime + world.phases.thinkTime + world.phases.breedTime, took * 1.01);
}

// Ages are summed after they are incremented: 11 + 31 = 42, and the eldest is 31.
TEST_F(AnimalStep, AgeSumAndEldestCollectTheNewAges) {
    PutAnimal(0, 10, 10, 200);
    world.units[0].SetAge(10);
    PutAnimal(1, 200, 150, 200);
    world.units[1].SetAge(30);
    sim::BeginTurn(world, host);
    sim::ProcessAnimal(world, host, 0);
    sim::ProcessAnimal(world, host, 1);
    EXPECT_EQ(world.worldStats[sim::AgeSum], 11 + 31);
    EXPECT_EQ(world.worldStats[sim::EldestAge], 31);
    EXPECT_EQ(world.kindCounts[sim::AdultAnimal], 2);
}

TEST_F(AnimalStep, MetabolismAndDeath) {
    struct Case {
        int energy, speed, turn, after;
        bool dies;
    };
    // The costs are the speed plus one point of upkeep on turns that are multiples of four, turn 0
    // included. An animal dies only when a cost exceeds its energy, so ending at exactly 0 is
    // survival. For example, 5 energy at speed 5 lives on turn 1 but dies on turn 4, and 200 at
    // speed 3 on turn 12 ends at 196. A dead animal is still counted as an adult for that turn.
    const Case cases[] = {
        {10, 0, 1, 10, false}, {10, 0, 8, 9, false},   {0, 0, 1, 0, false},  {0, 0, 4, 0, true},
        {5, 5, 1, 0, false},   {5, 5, 4, 0, true},     {3, 5, 1, 0, true},   {255, 255, 1, 0, false},
        {200, 3, 12, 196, false}, {1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        world.Resize(80);
        world.turn = c.turn;
        PutAnimal(0, 100, 100, c.energy, Outputs{0, 0, c.speed, 0}, 6);
        Step(0);
        const BioUnit& u = world.units[0];
        EXPECT_EQ(u.kind, c.dies ? sim::Autotroph : sim::AdultAnimal)
            << "energy " << c.energy << " speed " << c.speed << " turn " << c.turn;
        EXPECT_EQ(u.energy, c.after) << "energy " << c.energy << " speed " << c.speed << " turn " << c.turn;
        EXPECT_EQ(world.kindCounts[sim::AdultAnimal], 1);
    }
}

// Upkeep falls on turns 4, 8 and 12: 10 − 3 = 7.
TEST_F(AnimalStep, StandingAnimalLosesOnePointEveryFourTurns) {
    PutAnimal(0, 100, 100, 10);
    for (int t = 1; t <= 12; ++t) {
        world.turn = t;
        Step(0);
    }
    EXPECT_EQ(world.units[0].energy, 7);
    EXPECT_EQ(world.units[0].kind, sim::AdultAnimal);
}

TEST_F(AnimalStep, DeadAnimalBecomesAYoungPlantWithTwoSeedlingsWhereItStopped) {
    // Energy 3 cannot pay for speed 5, so the animal dies on turn 1, after moving five columns
    // right to 105; the random state copied after BeginTurn replays its first draw, the plant's
    // growth rate.
    world.turn = 1;
    PutAnimal(0, 100, 100, 3, Outputs{0, 64, 5, 0}, 6);
    sim::BeginTurn(world, host);
    sim::Random expected = world.random;
    sim::ProcessAnimal(world, host, 0);
    const BioUnit& dead = world.units[0];
    ASSERT_EQ(dead.kind, sim::Autotroph);
    EXPECT_EQ(dead.x, 105);
    EXPECT_EQ(dead.energy, 0);
    EXPECT_EQ(dead.variety, expected.Below(15) + 1) << "one draw for the growth rate, before the seedlings";
    EXPECT_TRUE(host.animals.empty()) << "not drawn in the turn it dies";
    ASSERT_EQ(CountKind(sim::Autotroph), 3);
    for (int slot : {1, 2}) {
        const BioUnit& s = world.units[slot];
        ASSERT_EQ(s.kind, sim::Autotroph);
        EXPECT_LE(std::abs(s.x - 105), 12);
        EXPECT_LE(std::abs(s.y - 100), 12);
        EXPECT_GE(s.variety, 1);
        EXPECT_LE(s.variety, 3);
        EXPECT_EQ(s.energy, 0);
    }
}

// A damaged BIOSTAT.DAT can put a unit below the last row (y 201..255); an animal standing there
// that dies seeds around its position, and with a spread of 4 (at most 12 rows) from row 213 on no
// seedling position lies inside the world: the search for one must not run forever.
TEST_F(AnimalStep, AnimalDyingBelowTheLastRowEndsItsTurn) {
    // EXPECT_EXIT runs the body in a child process, and alarm(5) ends that process by signal if
    // the seedling search never finishes, so a hang fails the test instead of stalling the run.
    // Exit code 0 needs slot 0 to have become a plant and every other plant to sit on row 200 or
    // less.
    EXPECT_EXIT(
        {
            alarm(5);
            world.turn = 4;
            PutAnimal(0, 100, 250, 0);
            Step(0);
            bool inside = true;
            for (const BioUnit& u : world.units)
                if (u.kind == sim::Autotroph && &u != &world.units[0]) inside = inside && u.y <= 200;
            std::exit(world.units[0].kind == sim::Autotroph && inside ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- Drawing ---

TEST_F(AnimalStep, LookOfAnAnimal) {
    struct Case {
        int energy;
        Outputs out;
        int walkPhase;
        int frame, rotation, energyBar, energyColour, attackBar;
    };
    // Rotation is 360 minus the heading code in degrees, rounded, with code 0 giving 360: code 1
    // is 1.4 degrees, so 359. Both bars are tenths of 255, rounded: energy 38 is 1.49, giving 1,
    // energy 39 is 1.53, giving 2, and attack 51 gives 2. The frame is 16 when standing and 16
    // plus walkPhase when moving. The colour changes when the fourth output is nonzero.
    const Case cases[] = {
        {255, {0, 0, 0, 0}, 2, 16, 360, 10, 159, 0},
        {38, {51, 64, 0, 0}, 2, 16, 270, 1, 159, 2},
        {39, {255, 128, 0, 1}, 2, 16, 180, 2, 239, 10},
        {13, {12, 192, 0, 0}, 1, 16, 90, 1, 159, 0},
        {100, {0, 1, 3, 0}, 2, 18, 359, 4, 159, 0},  // walking; 97 left after the step
        {100, {0, 255, 1, 9}, 3, 19, 1, 4, 239, 0},
    };
    for (const Case& c : cases) {
        host.ClearDraws();
        world.walkPhase = static_cast<std::int16_t>(c.walkPhase);
        PutAnimal(0, 100, 100, c.energy, c.out, 5);
        Step(0);
        ASSERT_EQ(host.animals.size(), 1u) << "energy " << c.energy;
        const sim::AnimalLook& look = host.animals[0];
        EXPECT_EQ(look.x, world.units[0].x);
        EXPECT_EQ(look.y, world.units[0].y);
        EXPECT_EQ(look.frame, c.frame) << "energy " << c.energy;
        EXPECT_EQ(look.rotation, c.rotation) << "energy " << c.energy;
        EXPECT_EQ(look.energyBar, c.energyBar) << "energy " << c.energy;
        EXPECT_EQ(look.energyColour, c.energyColour) << "energy " << c.energy;
        EXPECT_EQ(look.attackBar, c.attackBar) << "energy " << c.energy;
    }
}

TEST_F(AnimalStep, NotDrawnInGraphViewNorWithNoEnergyLeft) {
    PutAnimal(0, 100, 100, 100);
    world.viewMode = sim::ViewMode::Graph;
    Step(0);
    EXPECT_TRUE(host.animals.empty());

    world.viewMode = sim::ViewMode::World;
    // Paying 2 energy for speed 2 leaves this adult at 0, still alive but not drawn.
    PutAnimal(0, 100, 100, 2, Outputs{0, 0, 2, 0});
    Step(0);
    EXPECT_EQ(world.units[0].kind, sim::AdultAnimal);
    EXPECT_TRUE(host.animals.empty());
}

TEST_F(SimTest, EggsAndAnimalsAreDrawnInTheirVarietysColour) {
    // Colour depends on variety alone: the egg and the two adults of variety 3 share one colour,
    // and the adult of variety 9 has another.
    Put(0, sim::AnimalEgg, 10, 10, 50, 3).headingOrTimer = 20;
    PutAnimal(1, 100, 100, 100, Outputs{}, 3);
    PutAnimal(2, 200, 100, 100, Outputs{}, 3);
    PutAnimal(3, 200, 180, 100, Outputs{}, 9);
    FillFreeWithPlants();
    Turn();
    ASSERT_EQ(host.eggs.size(), 1u);
    EXPECT_EQ(host.eggs[0].colour, 12);
    std::vector<int> colours;
    for (const sim::AnimalLook& animal : host.animals) colours.push_back(animal.colour);
    EXPECT_EQ(colours, (std::vector<int>{12, 12, 6}));
}

}  // namespace

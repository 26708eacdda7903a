/*
 * Checks how a child brain is built from its parents and how founders and egg laying fill brain
 * records. Recombine is expected to take one Below(8) draw per byte position and use
 * kRecombination to pick which of the four parent brains supplies the child's primary and
 * secondary byte. MutateBrain and MutateOnce overwrite random primary bytes with values 0 to 254,
 * each in its stated draw order. Several tests copy the Random before the call and replay the
 * draws on the copy, so an extra or reordered draw shows up in the bytes or in the end state. The
 * SimTest-based tests read records from the fixture's store, where a slot's record number is the
 * slot plus one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "SimFixture.h"
#include "sim/Brain.h"
#include "sim/Inheritance.h"

namespace {

using sim::BrainRecord;
using simtest::Outputs;
using simtest::SimTest;

// The four source brains of a recombination, each with bytes that differ per position, so that a
// child byte tells which brain and which position it came from.
struct Parents {
    BrainRecord parent, mate;
    // The four fills fall in the separate ranges 0–60, 64–122, 128–180 and 192–238, so a child
    // byte tells its source. The modulus ties it to a position: byte 61 is 0 in the parent's
    // primary and 128 + 8 = 136 in the mate's.
    Parents() {
        for (int p = 0; p < sim::kBrainBytes; ++p) {
            parent.Primary()[p] = static_cast<std::uint8_t>(p % 61);
            parent.Secondary()[p] = static_cast<std::uint8_t>(64 + p % 59);
            mate.Primary()[p] = static_cast<std::uint8_t>(128 + p % 53);
            mate.Secondary()[p] = static_cast<std::uint8_t>(192 + p % 47);
        }
    }
    // 0 parent primary, 1 parent secondary, 2 mate primary, 3 mate secondary.
    std::uint8_t Byte(int source, int p) const {
        // Any source above 2 reads the mate's secondary, matching code 3 in kRecombination.
        switch (source) {
            case 0: return parent.Primary()[p];
            case 1: return parent.Secondary()[p];
            case 2: return mate.Primary()[p];
            default: return mate.Secondary()[p];
        }
    }
};

// For each outcome r8 of the draw: the sources of the child's primary and secondary byte.
constexpr int kRecombination[8][2] = {
    {0, 2}, {0, 3}, {1, 2}, {1, 3},  // A from the laying parent, B from the mate
    {2, 0}, {3, 0}, {2, 1}, {3, 1},  // the same choices, swapped
};

// The copy replays the draws. Byte p's r8 picks a table row, and that row's two sources must give
// the child's two bytes at p. Equal end states show there is exactly one draw per byte, and more
// than 200 hits per outcome show all eight rows are used.
TEST(Recombine, EachByteFollowsItsDrawAndTheTable) {
    const Parents parents;
    sim::Random random(5);
    sim::Random expected = random;
    BrainRecord child;
    sim::Recombine(random, parents.parent, parents.mate, child);
    std::array<int, 8> seen{};
    for (int p = 0; p < sim::kBrainBytes; ++p) {
        const int r8 = expected.Below(8);
        ++seen[r8];
        ASSERT_EQ(child.Primary()[p], parents.Byte(kRecombination[r8][0], p)) << "byte " << p << ", draw " << r8;
        ASSERT_EQ(child.Secondary()[p], parents.Byte(kRecombination[r8][1], p)) << "byte " << p << ", draw " << r8;
    }
    EXPECT_EQ(random.State(), expected.State()) << "one draw per byte";
    for (int r8 = 0; r8 < 8; ++r8) EXPECT_GT(seen[r8], 200) << "outcome " << r8;
}

// With primary equal to secondary and parent equal to mate, every kRecombination row yields the
// same byte, so the draws cannot show in the child.
TEST(Recombine, IdenticalParentsWithTwinBrainsBreedTrue) {
    BrainRecord parent;
    for (int p = 0; p < sim::kBrainBytes; ++p) parent.Primary()[p] = parent.Secondary()[p] = static_cast<std::uint8_t>(p * 13);
    sim::Random random(1);
    BrainRecord child;
    sim::Recombine(random, parent, parent, child);
    EXPECT_EQ(child.bytes, parent.bytes);
}

// The value is drawn before the position. Later writes to a position already written win, in the
// replay as in MutateBrain. Starting from all 255s makes every untouched byte, the secondary ones
// included, stand out.
TEST(Mutate, ChangesOnlyThePrimaryBrainInTheWrittenDrawOrder) {
    BrainRecord record;
    record.bytes.fill(255);
    sim::Random random(3);
    sim::Random expected = random;
    sim::MutateBrain(random, record.Primary(), 400);
    BrainRecord predicted;
    predicted.bytes.fill(255);
    for (int n = 0; n < 400; ++n) {
        const int v = expected.Below(255);  // value first, then position
        const int p = expected.Below(sim::kBrainBytes);
        predicted.Primary()[p] = static_cast<std::uint8_t>(v);
    }
    EXPECT_EQ(record.bytes, predicted.bytes);
}

// Below(255) tops out at 254, so after 20000 writes the highest byte should be 254 and never 255.
TEST(Mutate, ValuesRunFrom0To254) {
    BrainRecord record;
    sim::Random random(11);
    sim::MutateBrain(random, record.Primary(), 20000);
    int highest = 0;
    for (int p = 0; p < sim::kBrainBytes; ++p) highest = std::max(highest, int(record.Primary()[p]));
    EXPECT_EQ(highest, 254);
}

// A zero count must leave every byte, values and secondary brain included, as it was.
TEST(Mutate, CountZeroChangesNothing) {
    BrainRecord record;
    for (int p = 0; p < sim::kRecordBytes; ++p) record.bytes[p] = static_cast<std::uint8_t>(p);
    const BrainRecord before = record;
    sim::Random random(3);
    sim::MutateBrain(random, record.Primary(), 0);
    EXPECT_EQ(record.bytes, before.bytes);
}

// MutateOnce draws in the opposite order to MutateBrain, position before value, and returns the
// position. Since the value is at most 254, no more than one byte of the all-255 record may
// differ.
TEST(Mutate, MutateOnceDrawsThePositionFirstAndReturnsIt) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        BrainRecord record;
        record.bytes.fill(255);
        sim::Random random(seed);
        sim::Random expected = random;
        const int p = sim::MutateOnce(random, record.Primary());
        const int wantP = expected.Below(sim::kBrainBytes);
        const int wantV = expected.Below(255);
        ASSERT_EQ(p, wantP);
        ASSERT_EQ(record.Primary()[p], wantV);
        int changed = 0;
        for (int q = 0; q < sim::kRecordBytes; ++q) changed += record.bytes[q] != 255;
        ASSERT_LE(changed, 1);
    }
}

class Difference : public ::testing::Test {
protected:
    BrainRecord a, b;
    // Neuron n has value n and connection k targets n + k. Its code is 0x30 (operator 0, off) when
    // n + k is a multiple of 3, else 0x31 + k, which is operator 1 + k with filter 3. b starts as
    // a copy, so each test differs from zero only by its own edits.
    void SetUp() override {
        for (int n = 0; n < sim::kNeurons; ++n) {
            sim::BrainView brain = a.PrimaryView();
            brain.Value(n) = static_cast<std::uint8_t>(n);
            for (int k = 0; k < 4; ++k) {
                brain.Target(n, k) = static_cast<std::uint8_t>(n + k);
                brain.Code(n, k) = static_cast<std::uint8_t>((n + k) % 3 == 0 ? 0x30 : 0x31 + k);  // some off
            }
        }
        b = a;
    }
    int Diff() { return sim::BrainDifference(a, b); }
};

TEST_F(Difference, ABrainComparedWithItselfOrItsCopyIsZero) {
    EXPECT_EQ(sim::BrainDifference(a, a), 0);
    EXPECT_EQ(Diff(), 0);
}

// Neurons 0 to 251 and the whole secondary brain are ignored. Only outputs 252 to 255 add one each
// when they differ, as 252 and 255 do here.
TEST_F(Difference, OnlyOutputValuesCount) {
    sim::BrainView brain = b.PrimaryView();
    for (int n = 0; n < 252; ++n) brain.Value(n) = static_cast<std::uint8_t>(n + 100);
    for (int p = sim::kBrainBytes; p < sim::kRecordBytes; ++p) b.bytes[p] = 9;  // secondary brain
    EXPECT_EQ(Diff(), 0);
    brain.Value(252) = 1;
    brain.Value(255) = 2;
    EXPECT_EQ(Diff(), 2);
}

// 0x00 against 0xF0 is operator 0 in both, so neither the filter nor the changed target adds
// anything.
TEST_F(Difference, ConnectionsOffInBothBrainsAreNotCompared) {
    sim::BrainView ba = a.PrimaryView();
    sim::BrainView bb = b.PrimaryView();
    ba.Code(0, 0) = 0x00;
    bb.Code(0, 0) = 0xF0;  // operator 0 in both, filters differ
    bb.Target(0, 0) = 99;
    EXPECT_EQ(Diff(), 0);
}

// Once either side's connection is on, a differing code adds 1 and a differing target adds 1: 0x02
// with target 5 against 0x03 with target 7 gives 2. Connection 2 of neuron 40 starts off in both
// brains because 42 is a multiple of 3, and each case rewrites all four fields, so no case carries
// into the next.
TEST_F(Difference, ActiveConnectionsCountTargetAndCode) {
    sim::BrainView ba = a.PrimaryView();
    sim::BrainView bb = b.PrimaryView();
    struct Case {
        int codeA, targetA, codeB, targetB, difference;
    };
    const Case cases[] = {
        {0x01, 5, 0x00, 5, 1},  // on in one brain only: codes differ
        {0x00, 5, 0x01, 6, 2},  // on in the other, targets differ too
        {0x01, 5, 0x01, 6, 1},  // same code, other target
        {0x11, 5, 0x21, 5, 1},  // same operator, other filter
        {0x02, 5, 0x03, 7, 2},
        {0x02, 5, 0x02, 5, 0},
    };
    for (const Case& c : cases) {
        ba.Code(40, 2) = static_cast<std::uint8_t>(c.codeA);
        ba.Target(40, 2) = static_cast<std::uint8_t>(c.targetA);
        bb.Code(40, 2) = static_cast<std::uint8_t>(c.codeB);
        bb.Target(40, 2) = static_cast<std::uint8_t>(c.targetB);
        EXPECT_EQ(Diff(), c.difference) << std::hex << c.codeA << " " << c.codeB;
        EXPECT_EQ(sim::BrainDifference(b, a), c.difference) << "symmetric";
    }
}

// With every connection differing in both code and target, the raw count would be twice the
// connection count, far past the cap.
TEST_F(Difference, SaturatesAt255) {
    for (int n = 0; n < sim::kNeurons; ++n)
        for (int k = 0; k < 4; ++k) {
            a.PrimaryView().Code(n, k) = 1;
            a.PrimaryView().Target(n, k) = 0;
            b.PrimaryView().Code(n, k) = 2;
            b.PrimaryView().Target(n, k) = 1;
        }
    EXPECT_EQ(Diff(), 255);

    // Exactly at the bound: 127 connections that differ twice, plus one output value.
    b = a;
    int differing = 0;
    for (int n = 0; n < sim::kNeurons && differing < 127; ++n)
        for (int k = 0; k < 4 && differing < 127; ++k, ++differing) {
            b.PrimaryView().Code(n, k) = 2;
            b.PrimaryView().Target(n, k) = 1;
        }
    EXPECT_EQ(Diff(), 254);
    // One differing output reaches 255 exactly; a second one must stay at 255 rather than go past
    // it.
    b.PrimaryView().Value(253) = 1;
    EXPECT_EQ(Diff(), 255);
    b.PrimaryView().Value(254) = 1;
    EXPECT_EQ(Diff(), 255);
}

// --- The starter brain ---

struct Wiring {
    int neuron, connection, target, code;
};
// Entries are {neuron, connection, target, code}. Codes 1, 2, 10 and 11 are OverWrt, Add, Less and
// Greater without filter; 17, 161, 193 and 225 are OverWrt with Negativ, ZeroOnly, Lover2 and
// Lover8. Every connection not listed is expected to be off.
const Wiring kStarterWiring[] = {
    {0, 1, 44, 1},    {4, 0, 140, 1},   {5, 0, 60, 1},    {8, 0, 128, 1},   {42, 1, 44, 11},
    {44, 0, 100, 1},  {53, 0, 253, 1},  {100, 0, 115, 17}, {100, 1, 118, 1}, {115, 0, 128, 161},
    {118, 0, 140, 161}, {128, 0, 253, 2}, {140, 0, 253, 2}, {50, 0, 60, 11},  {60, 0, 70, 225},
    {70, 0, 120, 1},  {80, 0, 120, 2},  {120, 0, 200, 193}, {200, 0, 254, 225}, {11, 0, 40, 1},
    {40, 0, 220, 1},  {220, 0, 252, 1}, {0, 0, 150, 1},   {42, 0, 150, 10}, {150, 0, 255, 1},
};

// Linear search; null means the starter wiring leaves that connection off.
const Wiring* FindWiring(int neuron, int connection) {
    for (const Wiring& w : kStarterWiring)
        if (w.neuron == neuron && w.connection == connection) return &w;
    return nullptr;
}

// The founder's draws are replayed in order. Each connection takes one Below(256) target, even
// where the wiring overrides it. Then t1 = 150 + Below(70) goes to neuron 42, t2 = 30 + Below(100)
// to neuron 50, and Below(2) to neuron 80. Slot 12's egg is one write, to record 13, with both
// brains equal.
TEST_F(SimTest, FounderBrainIsTheStarterWiringOverRandomOffConnections) {
    sim::Random expected = world.random;
    sim::MakeFounderEgg(world, 12);
    ASSERT_EQ(store.Writes(), 1);
    ASSERT_TRUE(store.Wrote(13));
    BrainRecord record = store.ForSlot(12);
    sim::BrainView brain = record.PrimaryView();

    for (int n = 0; n < sim::kNeurons; ++n)
        for (int k = 0; k < 4; ++k) {
            const int randomTarget = expected.Below(256);
            if (const Wiring* w = FindWiring(n, k)) {
                EXPECT_EQ(brain.Target(n, k), w->target) << "neuron " << n << " connection " << k;
                EXPECT_EQ(brain.Code(n, k), w->code) << "neuron " << n << " connection " << k;
            } else {
                EXPECT_EQ(brain.Target(n, k), randomTarget) << "neuron " << n << " connection " << k;
                EXPECT_EQ(brain.Code(n, k), 0) << "neuron " << n << " connection " << k;
            }
        }
    const int t1 = expected.Below(70) + 150;
    const int t2 = expected.Below(100) + 30;
    const int n80 = expected.Below(2);
    for (int n = 0; n < sim::kNeurons; ++n) {
        const int want = n == 42 ? t1 : n == 50 ? t2 : n == 80 ? n80 : 0;
        EXPECT_EQ(brain.Value(n), want) << "neuron " << n;
    }
    EXPECT_EQ(std::memcmp(record.Primary(), record.Secondary(), sim::kBrainBytes), 0);
    EXPECT_EQ(world.random.State(), expected.State());
}

// The bounds follow from the draws: 150 + 0..69 and 30 + 0..99, and over 300 founders neuron 80
// takes both 0 and 1.
TEST_F(SimTest, FounderBrainParametersStayInTheirRanges) {
    std::set<int> n80Values;
    for (int i = 0; i < 300; ++i) {
        sim::MakeFounderEgg(world, 0);
        sim::BrainView brain = store.ForSlot(0).PrimaryView();
        ASSERT_GE(brain.Value(42), 150);
        ASSERT_LE(brain.Value(42), 219);
        ASSERT_GE(brain.Value(50), 30);
        ASSERT_LE(brain.Value(50), 129);
        n80Values.insert(brain.Value(80));
    }
    EXPECT_EQ(n80Values, (std::set<int>{0, 1}));
}

// Inputs go to neurons 0 (energy), 4, 5, 8 and 11, and t1, t2 and n80 replace the drawn values in
// 42, 50 and 80. The four values after the arrow are read from neurons 252 to 255.
struct StarterCase {
    int energy, t1, t2, n80, autotrophDirection, autotrophDistance, adultDirection, difference;
    int attack, heading, speed, layEgg;
};

const StarterCase kStarterCases[] = {
    {100, 180, 80, 1, 40, 30, 200, 17, /*->*/ 17, 40, 2, 0},    // hungry: towards the plant
    {200, 180, 80, 1, 40, 30, 200, 17, /*->*/ 17, 200, 2, 255}, // fed: towards the adult, lays
    {180, 180, 80, 1, 40, 30, 200, 17, /*->*/ 17, 200, 2, 0},   // energy = T1: towards the adult, no egg
    {181, 180, 80, 1, 40, 30, 200, 17, /*->*/ 17, 200, 2, 255},
    {179, 180, 80, 1, 40, 30, 200, 17, /*->*/ 17, 40, 2, 0},
    {100, 180, 80, 0, 40, 30, 200, 17, /*->*/ 17, 40, 1, 0},    // neuron 80 = 0: speed 1
    {100, 180, 80, 1, 40, 79, 200, 17, /*->*/ 17, 40, 2, 0},
    {100, 180, 80, 1, 40, 80, 200, 17, /*->*/ 17, 40, 0, 0},    // plant not nearer than T2: stands
    {100, 180, 80, 0, 40, 255, 200, 17, /*->*/ 17, 40, 0, 0},
    {100, 150, 30, 1, 255, 3, 9, 0, /*->*/ 0, 255, 2, 0},
    {255, 219, 129, 1, 7, 128, 0, 255, /*->*/ 255, 0, 2, 255},
    {0, 150, 129, 0, 0, 0, 250, 3, /*->*/ 3, 0, 1, 0},
};

// Traced in neuron order, Greater(t1, energy) marks hunger in 44 and 100. Through Negativ and
// ZeroOnly this zeroes 128 when hungry, or 140 when fed, so 253 = 0 + 128 + 140 picks one
// direction. Less(t1, energy) writes 255 to neuron 255, so energy equal to t1 neither lays nor
// counts as hungry. For speed, Greater(t2, distance) gives 255 or 0; Lover8 makes that 31, adding
// n80 gives 32 or 31, Lover2 gives 16 or 15, and Lover8 gives 2 or 1.
TEST_F(SimTest, StarterBrainBehavesAsDescribed) {
    sim::MakeFounderEgg(world, 0);
    for (const StarterCase& c : kStarterCases) {
        BrainRecord record = store.ForSlot(0);
        sim::BrainView brain = record.PrimaryView();
        brain.Value(42) = static_cast<std::uint8_t>(c.t1);
        brain.Value(50) = static_cast<std::uint8_t>(c.t2);
        brain.Value(80) = static_cast<std::uint8_t>(c.n80);
        // Two passes with the same inputs: the outputs must not depend on what the last pass left.
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = 0; n < 34; ++n) brain.Value(n) = 0;
            for (int n : {5, 7, 9, 13, 17, 21}) brain.Value(n) = 255;
            brain.Value(0) = static_cast<std::uint8_t>(c.energy);
            brain.Value(4) = static_cast<std::uint8_t>(c.autotrophDirection);
            brain.Value(5) = static_cast<std::uint8_t>(c.autotrophDistance);
            brain.Value(8) = static_cast<std::uint8_t>(c.adultDirection);
            brain.Value(11) = static_cast<std::uint8_t>(c.difference);
            sim::EvaluateBrain(record.Primary());
            EXPECT_EQ(brain.Value(252), c.attack) << "energy " << c.energy << " pass " << pass;
            EXPECT_EQ(brain.Value(253), c.heading) << "energy " << c.energy << " pass " << pass;
            EXPECT_EQ(brain.Value(254), c.speed) << "energy " << c.energy << " pass " << pass;
            EXPECT_EQ(brain.Value(255), c.layEgg) << "energy " << c.energy << " pass " << pass;
        }
    }
}

// The inputs change between calls with no reset. Distance 100 stops the animal because t2 = 80 is
// not above it, and distance 30 brings speed 2 back.
TEST_F(SimTest, StarterBrainFollowsItsInputsFromTurnToTurn) {
    sim::MakeFounderEgg(world, 0);
    BrainRecord record = store.ForSlot(0);
    sim::BrainView brain = record.PrimaryView();
    brain.Value(42) = 180;
    brain.Value(50) = 80;
    brain.Value(80) = 1;
    auto evaluate = [&](int energy, int distance) {
        brain.Value(0) = static_cast<std::uint8_t>(energy);
        brain.Value(4) = 40;
        brain.Value(5) = static_cast<std::uint8_t>(distance);
        brain.Value(8) = 200;
        brain.Value(11) = 17;
        sim::EvaluateBrain(record.Primary());
    };
    evaluate(200, 30);
    EXPECT_EQ(brain.Value(253), 200);
    EXPECT_EQ(brain.Value(255), 255);
    evaluate(100, 100);
    EXPECT_EQ(brain.Value(253), 40);
    EXPECT_EQ(brain.Value(254), 0);
    EXPECT_EQ(brain.Value(255), 0);
    evaluate(100, 30);
    EXPECT_EQ(brain.Value(254), 2);
}

// --- Egg laying ---

class LayEgg : public SimTest {
protected:
    static constexpr int kParent = 5;
    static constexpr int kMate = 6;

    // A parent in slot 5 at (100, 100) whose evaluated record is in the acting buffer, a mate in
    // slot 6 beside it, and every slot but 3 and 9 taken by far-away plants.
    void Build(int energy, int layEgg) {
        PutAnimal(kParent, 100, 100, energy);
        PutAnimal(kMate, 101, 101, 50);
        FillFreeWithPlants();
        Put(3, sim::Free, 0, 0);
        Put(9, sim::Free, 0, 0);
        world.units[3].variety = 11;  // left by an earlier occupant
        world.units[3].SetAge(1234);
        // TryLayEgg takes the laying parent's brain from the acting buffer, so the lay-egg output,
        // neuron 255, is set there and not in the store.
        world.scratch.actingBuffer = store.ForSlot(kParent);
        world.scratch.actingBuffer.PrimaryView().Value(255) = static_cast<std::uint8_t>(layEgg);
        // Clearing the log leaves only the reads and writes that TryLayEgg itself makes.
        store.log.clear();
    }
};

TEST_F(LayEgg, EnergySharesAndHatchCounter) {
    struct Case {
        int parentEnergy, eggEnergy, counter, kept;
    };
    // 95 gives 29 because 95 × 0.3f lands just above 28.5. In every case the egg's and the
    // parent's new energy still sum to the old energy.
    const Case cases[] = {
        {84, 25, 10, 59},   {95, 29, 11, 66},  {100, 30, 11, 70},
        {255, 77, 29, 178},  // 255 x 0.3f = 76.5000030: single-precision constants
        {85, 26, 10, 59},    // 25.5000010 and 59.4999984: the shares still add up to 85
        {200, 60, 23, 140},
    };
    for (const Case& c : cases) {
        Build(c.parentEnergy, 200);
        sim::TryLayEgg(world, kParent);
        const sim::BioUnit& egg = world.units[3];
        ASSERT_EQ(egg.kind, sim::AnimalEgg) << "parent energy " << c.parentEnergy;
        EXPECT_EQ(egg.energy, c.eggEnergy) << "parent energy " << c.parentEnergy;
        EXPECT_EQ(egg.headingOrTimer, c.counter) << "parent energy " << c.parentEnergy;
        EXPECT_EQ(world.units[kParent].energy, c.kept) << "parent energy " << c.parentEnergy;
        EXPECT_EQ(egg.energy + world.units[kParent].energy, c.parentEnergy);
        EXPECT_EQ(egg.x, 100);
        EXPECT_EQ(egg.y, 100);
        EXPECT_EQ(egg.Age(), 0);
        // The variety is the lay-egg output divided by 16: 200 / 16 = 12.
        EXPECT_EQ(egg.variety, 200 / 16);
        EXPECT_EQ(world.units[kMate].energy, 50) << "the mate loses nothing";
    }
}

TEST_F(LayEgg, LayEggOutputGivesTheVariety) {
    // Integer division by 16: 1 to 15 give 0, 16 gives 1, 255 gives 15.
    const int cases[][2] = {{1, 0}, {15, 0}, {16, 1}, {31, 1}, {128, 8}, {255, 15}};
    for (const auto& c : cases) {
        Build(150, c[0]);
        sim::TryLayEgg(world, kParent);
        ASSERT_EQ(world.units[3].kind, sim::AnimalEgg);
        EXPECT_EQ(world.units[3].variety, c[1]) << "output " << c[0];
    }
}

// Each setup fails one precondition: a zero lay-egg output, energy 83 (84 is the lowest that lays
// in the shares test), a mate 3 columns off, or no free slot. Units, store log and random state
// must all be as before.
TEST_F(LayEgg, EveryEarlyExitLeavesTheWorldAsItWas) {
    auto expectNothing = [&](const char* why) {
        const std::vector<sim::BioUnit> before = world.units;
        const std::uint64_t state = world.random.State();
        sim::TryLayEgg(world, kParent);
        EXPECT_EQ(std::memcmp(before.data(), world.units.data(), before.size() * sizeof(sim::BioUnit)), 0) << why;
        EXPECT_TRUE(store.log.empty()) << why;
        EXPECT_EQ(world.random.State(), state) << why;
    };
    Build(200, 0);
    expectNothing("lay-egg output 0");
    Build(83, 255);
    expectNothing("energy 83");
    Build(200, 255);
    world.units[kMate].x = 103;
    expectNothing("mate three columns away");
    Build(200, 255);
    world.units[3].kind = sim::Autotroph;
    world.units[9].kind = sim::Autotroph;
    expectNothing("no free slot");
}

// The parent in slot 5 stands on the same spot and is lower than 7, yet it is not taken; slot 7 at
// (+2, −2) is. The log shows the mate read as record 8, and the egg written into slot 3, the lower
// of the free slots 3 and 9, as record 4.
TEST_F(LayEgg, MateIsTheLowestIndexedAdultWithinTwoInXAndY) {
    Build(200, 255);
    world.units[kMate].kind = sim::Autotroph;  // the usual mate is out of the picture
    // Not mates: an egg and a plant on the spot, an adult three rows away.
    Put(0, sim::AnimalEgg, 100, 100);
    Put(1, sim::Autotroph, 100, 100, 0, 15);
    PutAnimal(2, 100, 103, 50);
    // Mates: (2, 2) away counts even though it is out of fighting reach; slot 7 is lower than 8.
    PutAnimal(7, 102, 98, 50);
    PutAnimal(8, 100, 100, 50);
    store.log.clear();
    sim::TryLayEgg(world, kParent);
    ASSERT_EQ(world.units[3].kind, sim::AnimalEgg);
    ASSERT_EQ(store.log.size(), 2u);
    EXPECT_EQ(store.log[0].op, 'R');
    EXPECT_EQ(store.log[0].record, 8) << "mate in slot 7";
    EXPECT_EQ(store.log[1].op, 'W');
    EXPECT_EQ(store.log[1].record, 4) << "egg in slot 3";
}

TEST_F(LayEgg, EggBrainIsTheRecombinationOfBothParentsThenMutated) {
    const Parents parents;
    for (int mutations : {0, 3}) {
        Build(200, 255);
        world.mutationCount = static_cast<std::int16_t>(mutations);
        world.scratch.actingBuffer = parents.parent;
        world.scratch.actingBuffer.PrimaryView().Value(255) = 255;
        store.ForSlot(kMate) = parents.mate;
        // The snapshot is taken before the call: sources 0 and 1 come from this buffer, with
        // neuron 255 at 255, and not from parents.parent.
        BrainRecord layer = world.scratch.actingBuffer;

        sim::Random expected = world.random;
        sim::TryLayEgg(world, kParent);
        ASSERT_EQ(world.units[3].kind, sim::AnimalEgg);
        BrainRecord predicted;
        for (int p = 0; p < sim::kBrainBytes; ++p) {
            const int r8 = expected.Below(8);
            auto byte = [&](int source) {
                return source == 0 ? layer.Primary()[p] : source == 1 ? layer.Secondary()[p] : parents.Byte(source, p);
            };
            predicted.Primary()[p] = byte(kRecombination[r8][0]);
            predicted.Secondary()[p] = byte(kRecombination[r8][1]);
        }
        // The mutation replay draws the value before the position, as MutateBrain does. Only the
        // egg's record may be written.
        for (int n = 0; n < mutations; ++n) {
            const int v = expected.Below(255);
            predicted.Primary()[expected.Below(sim::kBrainBytes)] = static_cast<std::uint8_t>(v);
        }
        EXPECT_EQ(store.ForSlot(3).bytes, predicted.bytes) << mutations << " mutations";
        EXPECT_FALSE(store.Wrote(kParent + 1)) << "the parent's record is not written again";
        EXPECT_EQ(store.Writes(), 1);
    }
}

// Every kRecombination row reads the same byte here and no mutation runs, so the egg's record
// equals the acting buffer byte for byte. That includes the lay-egg value the fill wrote over.
TEST_F(LayEgg, IdenticalTwinBrainedParentsWithoutMutationHaveAnExactCopy) {
    Build(200, 255);
    world.mutationCount = 0;
    for (int p = 0; p < sim::kBrainBytes; ++p)
        world.scratch.actingBuffer.Primary()[p] = world.scratch.actingBuffer.Secondary()[p] = static_cast<std::uint8_t>(p * 31 + 7);
    store.ForSlot(kMate) = world.scratch.actingBuffer;
    sim::TryLayEgg(world, kParent);
    EXPECT_EQ(store.ForSlot(3).bytes, world.scratch.actingBuffer.bytes);
}

// A count that reaches 255 in the wiring and then meets differing output values stays at 255.
TEST(BrainDifferenceCap, OutputValuesPastTheCapStillGive255) {
    // The wiring alone brings the count to exactly 255 before any output value is compared, so the
    // differing outputs check that the count stays at the cap. Both argument orders are checked.
    BrainRecord a, b;
    sim::BrainView vb(b.Primary());
    for (int neuron = 0; neuron < 31; ++neuron)
        for (int c = 0; c < 4; ++c) {
            vb.Target(neuron, c) = 1;
            vb.Code(neuron, c) = 1;  // 2 each: 248 in all
        }
    for (int c = 0; c < 3; ++c) {
        vb.Target(31, c) = 1;
        vb.Code(31, c) = 1;  // 254
    }
    vb.Code(31, 3) = 1;  // the code alone differs: 255
    EXPECT_EQ(sim::BrainDifference(a, b), 255);
    for (int neuron = 252; neuron <= 255; ++neuron) vb.Value(neuron) = 9;
    EXPECT_EQ(sim::BrainDifference(a, b), 255);
    EXPECT_EQ(sim::BrainDifference(b, a), 255);
}

}  // namespace

// The cached brain difference and connection lists against those found afresh, as records are
// written, change their values in place, and the world changes its store.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "sim/BrainKernels.h"
#include "sim/World.h"
#include "tests/support/MemoryBrains.h"

namespace {

using sim::BrainRecord;

// Fills a record with random bytes, then clears the low four bits of each neuron's four code bytes
// unless Below(oneIn) draws 0, so with oneIn 36 about one code in 36 keeps them.
BrainRecord Record(sim::Random& r, int oneIn) {
    BrainRecord record;
    for (auto& byte : record.bytes) byte = static_cast<std::uint8_t>(r.Below(256));
    for (int n = 0; n < sim::kNeurons; ++n)
        for (int k = 0; k < 4; ++k) {
            // Neuron n takes nine bytes from n * 9: its value, then four target and code pairs, so
            // code k sits at n * 9 + 2 + 2k; neuron 3, code 3 is byte 35.
            std::uint8_t& code = record.bytes[static_cast<std::size_t>(n * 9 + 2 + 2 * k)];
            if (r.Below(oneIn) != 0) code &= 0xF0;
        }
    return record;
}

TEST(WiringCache, AgreesWithTheFreshCountAfterEveryChange) {
    sim::Random r(5);
    testing_support::MemoryBrains first, second;
    sim::World world;
    world.Resize(200);
    world.brains = &first;
    for (int slot = 0; slot < 200; ++slot) {
        first.records[static_cast<std::size_t>(slot + 1)] = Record(r, 36);
        second.records[static_cast<std::size_t>(slot + 1)] = Record(r, 36);
    }
    // Lends the bytes of a slot's record straight from the store world.brains points at, so writes
    // through it change the store without passing through the world.
    auto record = [&](int slot) { return world.brains->Lend(sim::World::BrainRecordNumber(slot), sim::kRecordBytes); };
    struct Step {
        std::string what;
        std::function<void()> change;
        int a, b;
    };
    // The steps run in order on one world and one cache, each starting from what the steps before
    // it left.
    const std::vector<Step> steps = {
        {"first count", [] {}, 3, 7},
        {"the pair the other way round", [] {}, 7, 3},
        {"output values changed in place (as evaluation does)",
         [&] {
             // Bytes 252 * 9 to 255 * 9 are the value bytes of the last four neurons, so no code
             // or target changes.
             for (int k = 252; k < 256; ++k) record(7)[k * 9] ^= 0x33;
         },
         3, 7},
        {"a connection rewritten through the world",
         [&] {
             BrainRecord changed = first.records[8];
             // Sets the low bit of the first code byte of neurons 0 to 39 in a copy of slot 8's
             // record, then stores it as slot 7 through WriteBrain.
             for (int n = 0; n < 40; ++n) changed.bytes[static_cast<std::size_t>(n * 9 + 2)] |= 1;
             world.WriteBrain(7, changed);
         },
         3, 7},
        {"the other record of the pair rewritten",
         [&] { world.WriteBrain(3, first.records[100]); }, 7, 3},
        {"a record shared with another pair rewritten",
         [&] {
             // Puts the pair 3 and 50 into the cache first, so rewriting slot 50 must also reach
             // that entry when the pair is asked for again as 50 and 3.
             world.scratch.brainWiring.Difference(3, record(3), 50, record(50));
             world.WriteBrain(50, Record(r, 2));
         },
         50, 3},
        {"every connection on: the count stops at 255",
         [&] {
             BrainRecord all = first.records[11];
             // Sets the low bit of every even byte below kBrainBytes that is not a neuron's value
             // byte.
             for (int p = 2; p < sim::kBrainBytes; p += 2)
                 if (p % 9 != 0) all.bytes[static_cast<std::size_t>(p)] |= 1;
             world.WriteBrain(10, all);
         },
         3, 10},
        {"the same slot on both sides", [] {}, 7, 7},
        {"another store", [&] { world.brains = &second; world.scratch.brainWiring.Follow(world.brains); }, 3, 7},
        {"back to the first store, rewritten behind the world's back meanwhile",
         [&] {
             // Changed while the world looks at the second store, so no WriteBrain reports it; the
             // checks still expect fresh counts after the switch back and Follow.
             first.records[3] = Record(r, 3);  // slot 3
             world.brains = &first;
             world.scratch.brainWiring.Follow(world.brains);
         },
         3, 7},
        {"a resized table",
         [&] {
             first.records[3] = Record(r, 3);  // slot 3
             // Slot 3 changes again unreported, and the world only sees a Resize to the same 200
             // units.
             world.Resize(200);
         },
         3, 7},
    };
    for (const Step& step : steps) {
        step.change();
        // The kernels' fresh count over the lent bytes is the reference each cached answer is held
        // to.
        const int expected = sim::kernels::BrainDifference(record(step.a), record(step.b));
        EXPECT_EQ(world.scratch.brainWiring.Difference(step.a, record(step.a), step.b, record(step.b)), expected) << step.what;
        // A second look is a hit and must give the same.
        EXPECT_EQ(world.scratch.brainWiring.Difference(step.b, record(step.b), step.a, record(step.a)), expected) << step.what;
        // The connections that are on, kept per record, likewise.
        for (int slot : {step.a, step.b}) {
            // Zeroed before FindConnections writes the slot's connection bits into it.
            std::array<std::uint64_t, sim::kernels::kConnectionWords> fresh{};
            sim::kernels::FindConnections(record(slot), fresh.data());
            const sim::kernels::ActiveConnections& kept = world.scratch.brainWiring.Connections(slot, record(slot));
            EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), kept.bits.begin())) << step.what << ", slot " << slot;
        }
    }
}

}  // namespace

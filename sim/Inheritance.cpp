/*
 * Carries brains from parents to children: recombination runs in the SIMD kernel on a copy of the
 * world generator's state that is then handed back, mutation overwrites random primary bytes, a
 * founder brain is wired by hand, and egg laying finds a mate, splits the parent's energy and
 * writes the child's record. Each routine that draws reseeds or advances world.random, so their
 * order fixes every later draw of the run.
 */
#include "sim/Inheritance.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "sim/BrainKernels.h"

namespace sim {

void Recombine(Random& random, const BrainRecord& parent, const BrainRecord& mate, BrainRecord& child) {
    // The kernel advances this copy by its 2,304 draws; seeding it back lets later draws continue
    // the same stream.
    std::uint64_t state = random.State();
    kernels::Recombine(state, parent.bytes.data(), mate.bytes.data(), child.bytes.data());
    random.Seed(state);
}

void MutateBrain(Random& random, std::uint8_t* primary, int count) {
    // Value is drawn before position; MutateOnce draws them the other way round, so the two give
    // different bytes from one state. Below(255) yields 0..254.
    for (int n = 0; n < count; ++n) {
        const int v = random.Below(255);
        const int p = random.Below(kBrainBytes);
        primary[p] = static_cast<std::uint8_t>(v);
    }
}

int MutateOnce(Random& random, std::uint8_t* primary) {
    const int p = random.Below(kBrainBytes);
    const int v = random.Below(255);
    primary[p] = static_cast<std::uint8_t>(v);
    return p;
}

std::uint8_t BrainDifference(const BrainRecord& a, const BrainRecord& b) {
    return kernels::BrainDifference(a.bytes.data(), b.bytes.data());
}

void MakeFounderEgg(World& world, int slot) {
    Random& r = world.random;
    BrainView brain = world.scratch.actingBuffer.PrimaryView();
    // Every target starts random and every code zero; the wire calls below then set the founder's
    // chosen connections.
    for (int k = 0; k < kNeurons; ++k) {
        brain.Value(k) = 0;
        for (int c = 0; c < 4; ++c) {
            brain.Target(k, c) = static_cast<std::uint8_t>(r.Below(256));
            brain.Code(k, c) = 0;
        }
    }
    auto wire = [&](int neuron, int connection, int target, int code) {
        brain.Target(neuron, connection) = static_cast<std::uint8_t>(target);
        brain.Code(neuron, connection) = static_cast<std::uint8_t>(code);
    };
    wire(SensorEnergy, 1, 44, 1);
    wire(SensorAutotrophs, 0, 140, 1);
    wire(SensorAutotrophs + 1, 0, 60, 1);
    wire(SensorAnimals, 0, 128, 1);
    // A random resting value of 150..219.
    brain.Value(42) = static_cast<std::uint8_t>(r.Below(70) + 150);
    wire(42, 1, 44, 11);
    wire(44, 0, 100, 1);
    brain.Value(53) = 0;
    wire(53, 0, OutputDirection, 1);
    wire(100, 0, 115, 17);
    wire(100, 1, 118, 1);
    wire(115, 0, 128, 161);
    wire(118, 0, 140, 161);
    wire(128, 0, OutputDirection, 2);
    wire(140, 0, OutputDirection, 2);
    brain.Value(50) = static_cast<std::uint8_t>(r.Below(100) + 30);
    wire(50, 0, 60, 11);
    wire(60, 0, 70, 225);
    wire(70, 0, 120, 1);
    brain.Value(80) = static_cast<std::uint8_t>(r.Below(2));
    wire(80, 0, 120, 2);
    wire(120, 0, 200, 193);
    wire(200, 0, OutputSpeed, 225);
    wire(SensorAnimals + 3, 0, 40, 1);
    wire(40, 0, 220, 1);
    wire(220, 0, OutputAttack, 1);
    wire(SensorEnergy, 0, 150, 1);
    wire(42, 0, 150, 10);
    wire(150, 0, OutputLayEgg, 1);
    // The secondary half is made equal to the primary before the record is written.
    std::copy(world.scratch.actingBuffer.Primary(), world.scratch.actingBuffer.Primary() + kBrainBytes,
              world.scratch.actingBuffer.Secondary());
    world.WriteBrain(slot, world.scratch.actingBuffer);
}

void TryLayEgg(World& world, int i) { TryLayEgg(world, i, world.scratch.actingBuffer.bytes.data()); }

void TryLayEgg(World& world, int i, const std::uint8_t* parentRecord) {
    const int layEgg = NeuronValue(parentRecord, OutputLayEgg);
    if (layEgg == 0) return;
    BioUnit& parent = world.units[i];
    int mate = -1;
    // Both paths take the lowest slot index they find; the scan stops at its first hit, which is
    // the lowest.
    if (world.scratch.index.Valid() && parent.kind == AdultAnimal) {
        world.scratch.index.ForEachWithin(AdultAnimal, parent.x, parent.y, 2, [&](int j, int, int) {
            if (j != i && (mate < 0 || j < mate)) mate = j;
        });
    } else {
        for (int j = 0; j <= world.maxUnit; ++j) {
            const BioUnit& u = world.units[j];
            if (j != i && u.kind == parent.kind && std::abs(u.x - parent.x) <= 2 && std::abs(u.y - parent.y) <= 2) {
                mate = j;
                break;
            }
        }
    }
    if (mate < 0) return;
    const int slot = FindFreeSlot(world);
    if (slot < 0) return;
    const int e = parent.energy;
    // With kEggShare at 0.3f, energy 83 gives 24.9 and lays nothing; 84 gives 25.2 and lays.
    if (e * kEggShare < 25) return;

    BioUnit& egg = world.units[slot];
    // Variety is the lay-egg output's high four bits, 0..15.
    egg.variety = static_cast<std::uint8_t>(layEgg / 16);
    egg.kind = AnimalEgg;
    egg.x = parent.x;
    egg.y = parent.y;
    // Energy 100 gives a timer of round(100 / 8.7) = 11, an egg of 30, and 70 kept.
    egg.headingOrTimer = static_cast<std::uint8_t>(std::nearbyint(e / kEnergyPerHatchStep));
    egg.energy = static_cast<std::uint8_t>(std::nearbyint(e * kEggShare));
    egg.SetAge(0);
    world.Moved(slot);
    parent.energy = static_cast<std::uint8_t>(std::nearbyint(e * kKeptShare));

    const std::uint8_t* mateRecord = world.PeekBrain(mate, world.scratch.otherBuffer);
    std::uint64_t state = world.random.State();
    // As in Recombine, the world's state is lent to the kernel and taken back.
    kernels::Recombine(state, parentRecord, mateRecord, world.scratch.offspringBuffer.bytes.data());
    world.random.Seed(state);
    // Mutation follows recombination, drawing from where the kernel left the generator.
    MutateBrain(world.random, world.scratch.offspringBuffer.Primary(), world.mutationCount);
    world.WriteBrain(slot, world.scratch.offspringBuffer);
    if (world.lifeEvents) world.lifeEvents->EggLaid(slot, i, mate, world.scratch.offspringBuffer.bytes.data());
}

}  // namespace sim

/*
 * Builds the shared lookup tables once at startup, and sizes, fills and searches the world's unit
 * table. Resize drops every unit and resets the interaction rows, spatial index and wiring cache
 * with it. CreateWorld seeds a fresh table, and FindFreeSlot hands out the lowest free slot.
 */
#include "sim/World.h"

#include <cmath>

namespace sim {
LookupTables::LookupTables() {
    // The square roots are rounded to the nearest integer; SqrtBeyondTable does the same for
    // values past the table.
    for (int n = kSqrtEntries; n >= 0; --n)
        sqrtTable[n] = static_cast<std::int16_t>(std::nearbyint(std::sqrt(static_cast<double>(n))));
    for (int i = 0; i <= 256; ++i) {
        // squareTable is indexed by 256 + d, giving d² for every d in -256..256.
        squareTable[256 + i] = i * i;
        squareTable[256 - i] = i * i;
    }
    // Degrees become 256ths of a turn: 90° gives 64 and 360° gives 256; codeToDeg maps back, 64 to
    // 90.
    for (int d = 0; d <= 360; ++d) degToCode[d] = static_cast<std::int16_t>(std::nearbyint(d / 1.40625));
    for (int c = 0; c <= 255; ++c) codeToDeg[c] = static_cast<std::int16_t>(std::nearbyint(c * 1.40625));
}

const LookupTables kLookup;

std::int16_t SqrtBeyondTable(std::int32_t n) {
    return static_cast<std::int16_t>(std::nearbyint(std::sqrt(static_cast<double>(n))));
}

std::string KindName(int kind) {
    switch (kind) {
        case Autotroph: return "Autotrofic";
        case AdultAnimal: return "Adult Animal";
        case AnimalEgg: return "Animal Egg";
        default: return "";
    }
}

World::World() { Resize(kMinUnits); }

void World::Resize(std::int16_t newMaxUnit) {
    maxUnit = newMaxUnit;
    // Every slot is emptied and every interaction row reset, since both tables are indexed by
    // slot.
    units.assign(static_cast<std::size_t>(maxUnit) + 1, BioUnit{});
    scratch.interactions.assign(static_cast<std::size_t>(maxUnit) + 1, InteractionRow{});
    scratch.index.Invalidate();
    scratch.brainWiring.Clear();
}

int ClampUnits(long long requested) {
    if (requested < kMinUnits) return kMinUnits;
    if (requested > kMaxUnits) return kMaxUnits;
    return static_cast<int>(requested);
}

void CreateWorld(World& world, int requested, CreateProgress* progress) {
    world.Resize(static_cast<std::int16_t>(ClampUnits(requested)));
    Random& r = world.random;
    for (int i = 0; i <= world.maxUnit; ++i) {
        if (progress) progress->Slot(i);
        BioUnit& u = world.units[i];
        u.x = static_cast<std::uint8_t>(r.Below(255));
        u.y = static_cast<std::uint8_t>(r.Below(200));
        // The other slots keep the default unit.
        if (r.Below(100) <= 30) {
            u.energy = static_cast<std::uint8_t>(r.Below(16));
            u.kind = Autotroph;
            u.variety = static_cast<std::uint8_t>(r.Below(15) + 1);
        }
    }
}

int FindFreeSlot(const World& world) {
    // During a turn the index knows how far up the slots are all taken.
    const bool hinted = world.scratch.index.Valid();
    // The hint is read only while the index is valid; outside a turn the search starts at slot 0.
    for (int i = hinted ? world.scratch.index.NoFreeBelow() : 0; i <= world.maxUnit; ++i)
        if (world.units[i].kind == Free) {
            // The hint is set to the slot found, not past it, because that slot is still free
            // until the caller fills it.
            if (hinted) world.scratch.index.SetNoFreeBelow(i);
            return i;
        }
    // A full table sets the hint past the end, so later searches this turn stop at once until a
    // freed slot lowers it.
    if (hinted) world.scratch.index.SetNoFreeBelow(world.maxUnit + 1);
    return -1;
}

}  // namespace sim

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "geometry/AngleTables.h"
#include "sim/Bearings.h"
#include "sim/Brain.h"
#include "sim/BrainKernels.h"
#include "sim/Inheritance.h"
#include "sim/PhaseTicks.h"
#include "sim/Turn.h"

namespace sim {
namespace {

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

void InteractionScanAll(World& world, int i, const std::uint8_t* acting) {
    const BioUnit& self = world.units[i];
    InteractionRow& mine = world.scratch.interactions[i];
    const int attack = NeuronValue(acting, OutputAttack);
    for (int j = 0; j <= world.maxUnit; ++j) {
        const BioUnit& other = world.units[j];
        const int kind = other.kind;
        if (j == i || !(kind == AdultAnimal || (kind == Autotroph && mine.foodTarget == 0))) continue;
        const int dx = std::abs(other.x - self.x);
        const int dy = std::abs(other.y - self.y);
        if (dx > 2 || dy > 2 || SqrtLookup(Square(dx) + Square(dy)) > 2) continue;
        InteractionRow& theirs = world.scratch.interactions[j];
        if (kind == Autotroph) {
            mine.foodTarget = j + 1;
            if (theirs.eaterCount == 0) theirs.foodValue = other.energy + 25;
            ++theirs.eaterCount;
        } else {
            theirs.damage += attack;
            const int gain = attack < other.energy ? attack : other.energy;
            mine.damage -= gain / 2;
        }
    }
}

void SensePrepare(World& world, int i) {
    const BioUnit& self = world.units[i];
    auto& s = world.scratch.sensorValues;
    s.fill(0);
    // Every distance reads "none within reach" until a unit is found.
    for (int distance : {SensorAutotrophs + 1, SensorAutotrophs + 3, SensorAnimals + 1, SensorAnimals + 5,
                         SensorEggs + 1, SensorEggs + 5})
        s[distance] = 255;
    s[SensorEnergy] = self.energy;
    for (int k = 0; k < 3; ++k) s[SensorAge + k] = self.age[k];
    for (NearestRow& row : world.scratch.nearest) row.distance = 255;
}

// The same eating and fighting as the walk over the whole table, from the cells within reach:
// the autotroph eaten is the lowest-indexed one in reach, and the attacks are sums.
void InteractionScanByIndex(World& world, int i, const std::uint8_t* acting) {
    const BioUnit& self = world.units[i];
    InteractionRow& mine = world.scratch.interactions[i];
    const int attack = NeuronValue(acting, OutputAttack);
    const SpatialIndex& index = world.scratch.index;
    const int sx = self.x, sy = self.y;
    const int x0 = sx < 2 ? 0 : sx - 2, x1 = sx > 253 ? 255 : sx + 2;
    const int y0 = sy < 2 ? 0 : sy - 2, y1 = sy > 253 ? 255 : sy + 2;
    auto inReach = [&](const SpatialIndex::Node& other) {
        const int dx = std::abs(other.x - sx);
        const int dy = std::abs(other.y - sy);
        return dx <= 2 && dy <= 2 && SqrtLookup(Square(dx) + Square(dy)) <= 2;
    };
    int food = -1;
    for (int row = SpatialIndex::Row(y0); row <= SpatialIndex::Row(y1); ++row) {
        for (int column = SpatialIndex::Column(x0); column <= SpatialIndex::Column(x1); ++column) {
            for (int j = index.First(Autotroph, column, row); j >= 0; j = index.Next(j))
                if ((food < 0 || j < food) && inReach(index.At(j))) food = j;
            for (int j = index.First(AdultAnimal, column, row); j >= 0; j = index.Next(j)) {
                if (j == i || !inReach(index.At(j))) continue;
                world.scratch.interactions[j].damage += attack;
                const int energy = world.units[j].energy;
                const int gain = attack < energy ? attack : energy;
                mine.damage -= gain / 2;
            }
        }
    }
    if (food >= 0 && mine.foodTarget == 0) {
        InteractionRow& theirs = world.scratch.interactions[food];
        mine.foodTarget = food + 1;
        if (theirs.eaterCount == 0) theirs.foodValue = world.units[food].energy + 25;
        ++theirs.eaterCount;
    }
}

void InteractionScan(World& world, int i, const std::uint8_t* acting) {
    if (world.scratch.index.Valid())
        InteractionScanByIndex(world, i, acting);
    else
        InteractionScanAll(world, i, acting);
}

// The two nearest units of each kind by (rounded distance, index), searched in rings of cells
// around the animal until no cell left can hold a unit that would enter the two rows.
void NearestByIndex(World& world, int i) {
    const BioUnit& self = world.units[i];
    const SpatialIndex& index = world.scratch.index;
    const int sx = self.x, sy = self.y;
    const int cx = SpatialIndex::Column(sx), cy = SpatialIndex::Row(sy);
    constexpr int kSize = SpatialIndex::kCellSize;
    constexpr int kLast = SpatialIndex::kColumns - 1;  // columns and rows alike
    for (int kind = Autotroph; kind <= AnimalEgg; ++kind) {
        if (index.Count(kind) == 0 || (kind == AdultAnimal && index.Count(kind) == 1)) continue;
        int unit[2] = {-1, -1};
        int dist[2] = {255, 255};
        int found = 0;
        // A unit enters while its rounded distance is at most the second row's (a tie goes to
        // the lower index): round(sqrt(n)) <= D exactly when n <= D * (D + 1).
        auto limit = [&]() { return found < 2 ? 254 * 255 : dist[1] * (dist[1] + 1); };
        std::int32_t nLimit = limit();
        auto consider = [&](int j) {
            if (j == i) return;
            const SpatialIndex::Node& other = index.At(j);
            const int dx = other.x - sx, dy = other.y - sy;
            const std::int32_t n = dx * dx + dy * dy;  // the square table's values, without its loads
            if (n > nLimit) return;
            const int d = SqrtLookup(n);
            auto before = [&](int k) { return unit[k] < 0 || d < dist[k] || (d == dist[k] && j < unit[k]); };
            if (before(0)) {
                unit[1] = unit[0];
                dist[1] = dist[0];
                unit[0] = j;
                dist[0] = d;
            } else if (before(1)) {
                unit[1] = j;
                dist[1] = d;
            } else {
                return;
            }
            found = (unit[0] >= 0) + (unit[1] >= 0);
            nLimit = limit();
        };
        auto visit = [&](int column, int row) {
            if (column < 0 || column > kLast || row < 0 || row > kLast) return;
            // A cell whose nearest position is past the limit holds no unit that would enter.
            const int ex = std::max({0, column * kSize - sx, sx - (column * kSize + kSize - 1)});
            const int ey = std::max({0, row * kSize - sy, sy - (row * kSize + kSize - 1)});
            if (ex * ex + ey * ey > nLimit) return;
            for (int j = index.First(kind, column, row); j >= 0; j = index.Next(j)) consider(j);
        };
        for (int k = 0;; ++k) {
            const int c0 = cx - k, c1 = cx + k, r0 = cy - k, r1 = cy + k;
            for (int row = r0; row <= r1; ++row) {
                if (row == r0 || row == r1) {
                    for (int column = c0; column <= c1; ++column) visit(column, row);
                } else {
                    visit(c0, row);
                    visit(c1, row);
                }
            }
            // The nearest position not yet covered, along either axis.
            int gap = 1 << 20;
            if (c0 > 0) gap = std::min(gap, sx - c0 * kSize + 1);
            if (c1 < kLast) gap = std::min(gap, (c1 + 1) * kSize - sx);
            if (r0 > 0) gap = std::min(gap, sy - r0 * kSize + 1);
            if (r1 < kLast) gap = std::min(gap, (r1 + 1) * kSize - sy);
            if (gap > (found < 2 ? 254 : dist[1])) break;
        }
        const int r = kKindRow[kind];
        auto& nearest = world.scratch.nearest;
        if (found == 1) {
            nearest[r + 1] = {nearest[r].unit, 255};
            nearest[r] = {static_cast<std::int16_t>(unit[0]), static_cast<std::int16_t>(dist[0])};
        } else if (found == 2) {
            nearest[r] = {static_cast<std::int16_t>(unit[0]), static_cast<std::int16_t>(dist[0])};
            nearest[r + 1] = {static_cast<std::int16_t>(unit[1]), static_cast<std::int16_t>(dist[1])};
        }
    }
}

void NearestByScan(World& world, int i) {
    const BioUnit& self = world.units[i];
    auto& nearest = world.scratch.nearest;
    // A unit can only enter a row when its rounded distance d is below the row's: with n the sum
    // of squares, round(sqrt(n)) < D exactly when n <= D * (D - 1), so most units are rejected
    // before the square root is looked up.
    std::array<std::int32_t, 6> limit{};
    auto refresh = [&](int r) { limit[r] = std::int32_t{nearest[r].distance} * (nearest[r].distance - 1); };
    for (int r = 0; r < 6; ++r) refresh(r);
    const BioUnit* table = world.units.data();
    const int sx = self.x, sy = self.y;
    for (int j = 0; j <= world.maxUnit; ++j) {
        const BioUnit& other = table[j];
        const int kind = other.kind;
        if (kind < Autotroph || kind > AnimalEgg || j == i) continue;
        const int r = kKindRow[kind];
        const std::int32_t n = Square(other.x - sx) + Square(other.y - sy);
        if (n > limit[r + 1]) continue;
        const int d = SqrtLookup(n);
        if (d < nearest[r].distance) {
            nearest[r + 1] = nearest[r];
            nearest[r] = {static_cast<std::int16_t>(j), static_cast<std::int16_t>(d)};
            refresh(r);
            refresh(r + 1);
        } else if (d < nearest[r + 1].distance) {
            nearest[r + 1] = {static_cast<std::int16_t>(j), static_cast<std::int16_t>(d)};
            refresh(r + 1);
        }
    }
}

void SenseInputs(World& world, int i, const std::uint8_t* acting) {
    const BioUnit& self = world.units[i];
    auto& s = world.scratch.sensorValues;
    const auto& nearest = world.scratch.nearest;
    auto direction = [&](const BioUnit& u) { return BearingCode(u.x - self.x, u.y - self.y); };
    for (int r = 0; r < 2; ++r) {
        const BioUnit& u = world.units[nearest[r].unit];
        s[SensorAutotrophs + 2 * r] = direction(u);
        s[SensorAutotrophs + 2 * r + 1] = nearest[r].distance;
        s[SensorAutotrophEnergy + r] = u.energy;
    }
    // The rows of the adult animals, then of the eggs, four sensors each.
    for (int r = 2; r < 6; ++r) {
        const int g = 4 * (r - 2);
        const int unit = nearest[r].unit;
        const BioUnit& u = world.units[unit];
        s[SensorAnimals + g] = direction(u);
        s[SensorAnimals + g + 1] = nearest[r].distance;
        s[SensorAnimals + g + 2] = u.energy;
        if (r < 4) {
            const std::uint8_t* other = world.PeekBrain(unit, world.scratch.otherBuffer);
            for (int k = 0; k < kOutputNeurons; ++k) s[SensorAnimalOutputs + g + k] = NeuronValue(other, OutputAttack + k);
            s[SensorAnimals + g + 3] = world.scratch.index.Valid() ? world.scratch.brainWiring.Difference(i, acting, unit, other)
                                                   : kernels::BrainDifference(acting, other);
        } else {
            s[SensorAnimals + g + 3] = u.variety;
        }
    }
}

void Sense(World& world, int i, const std::uint8_t* acting) {
    SensePrepare(world, i);
    if (world.scratch.index.Valid())
        NearestByIndex(world, i);
    else
        NearestByScan(world, i);
    SenseInputs(world, i, acting);
}

// The four outputs, attack, direction, speed and lay-egg, as the drawing needs them.
using Outputs = std::array<std::uint8_t, kOutputNeurons>;
Outputs OutputsOf(const std::uint8_t* record) {
    return {NeuronValue(record, OutputAttack), NeuronValue(record, OutputDirection), NeuronValue(record, OutputSpeed),
            NeuronValue(record, OutputLayEgg)};
}

void Draw(World& world, TurnHost& host, int i, const Outputs& outputs) {
    const BioUnit& u = world.units[i];
    if (world.InGraphView() || u.energy == 0) return;
    auto output = [&](int neuron) { return outputs[static_cast<std::size_t>(neuron - OutputAttack)]; };
    AnimalLook look;
    look.x = u.x;
    look.y = u.y;
    look.colour = SpriteColour(u);
    look.frame = output(OutputSpeed) == 0 ? 16 : 16 + world.walkPhase;
    look.rotation = 360 - CodeToDeg(output(OutputDirection));
    look.energyBar = static_cast<int>(std::nearbyint(u.energy / 25.5));
    look.energyColour = output(OutputLayEgg) == 0 ? kBarColours[1] : kBarColours[2];
    look.attackBar = static_cast<int>(std::nearbyint(output(OutputAttack) / 25.5));
    host.DrawAnimal(look);
}

}  // namespace

// The acting record is worked on where it lies in the store when the store lends it: read in place,
// changed in place, so the write-back of the rules is the change itself. Nothing reads record i
// between its read and its write but the sensing of a row that still names i, which sees it
// unchanged either way. Otherwise it goes through the acting buffer.
void ProcessAnimal(World& world, TurnHost& host, int i) {
    const std::int32_t recordNumber = World::BrainRecordNumber(i);
    std::uint8_t* acting = world.brains->Lend(recordNumber);
    const bool lent = acting != nullptr;
    if (!lent) {
        world.ReadBrain(i, world.scratch.actingBuffer);
        acting = world.scratch.actingBuffer.bytes.data();
    }
    if (world.Paused()) {
        Draw(world, host, i, OutputsOf(acting));
        return;
    }
    ++world.kindCounts[AdultAnimal];

    const auto t0 = PhaseTicksNow();
    InteractionScan(world, i, acting);
    const auto t1 = PhaseTicksNow();
    Sense(world, i, acting);
    const auto t2 = PhaseTicksNow();

    for (int n = 0; n < kSensorNeurons; ++n) acting[n * kNeuronBytes] = static_cast<std::uint8_t>(world.scratch.sensorValues[n]);
    if (world.scratch.index.Valid())
        kernels::RunConnections(acting, world.scratch.brainWiring.Connections(i, acting));
    else
        EvaluateBrain(acting);
    if (!lent) world.WriteBrain(i, world.scratch.actingBuffer);
    const auto t3 = PhaseTicksNow();

    BioUnit& u = world.units[i];
    const int speed = NeuronValue(acting, OutputSpeed);
    const int theta = CodeToDeg(NeuronValue(acting, OutputDirection));
    u.headingOrTimer = static_cast<std::uint8_t>(DegToCode(theta));
    if (speed > 0) {
        const auto& sine = geometry::SineTable();
        const auto& cosine = geometry::CosineTable();
        const double nx = std::nearbyint(u.x - speed * static_cast<double>(sine[360 - theta]));
        const double ny = std::nearbyint(u.y - speed * static_cast<double>(cosine[360 - theta]));
        u.x = static_cast<std::uint8_t>(Clamp(static_cast<int>(nx), 0, 255));
        u.y = static_cast<std::uint8_t>(Clamp(static_cast<int>(ny), 0, 200));
        world.Moved(i);
    }

    const auto t4 = PhaseTicksNow();
    // Laying writes the egg's record, after which a lent record is no longer to be used.
    const Outputs outputs = OutputsOf(acting);
    TryLayEgg(world, i, acting);
    const auto t5 = PhaseTicksNow();

    std::int32_t age = u.Age() + 1;
    world.worldStats[AgeSum] += age;
    if (world.worldStats[EldestAge] < age) world.worldStats[EldestAge] = age;
    if (age > kMaxAge) age = kMaxAge;
    u.SetAge(age);

    int e = u.energy - speed;
    if (world.turn % 4 == 0) --e;
    if (e < 0) {
        u.energy = 0;
        u.kind = Autotroph;
        u.variety = static_cast<std::uint8_t>(world.random.Below(15) + 1);
        world.Moved(i);
        if (world.lifeEvents) world.lifeEvents->Died(i);
        SeedAutotrophs(world, u.x, u.y, 4, 2);
    } else {
        u.energy = static_cast<std::uint8_t>(e);
    }

    world.phases.phaseTicks[0] += t1 - t0;
    world.phases.phaseTicks[1] += t2 - t1;
    world.phases.phaseTicks[2] += t3 - t2;
    world.phases.phaseTicks[3] += t5 - t4;
    Draw(world, host, i, outputs);
}

}  // namespace sim

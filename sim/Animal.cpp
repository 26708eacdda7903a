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

// The same eating and fighting as the walk over the whole table, from the positions within reach:
// the autotroph eaten is the lowest-indexed one in reach, and the attacks are sums.
void InteractionScanByIndex(World& world, int i, const std::uint8_t* acting) {
    const BioUnit& self = world.units[i];
    InteractionRow& mine = world.scratch.interactions[i];
    const int attack = NeuronValue(acting, OutputAttack);
    const SpatialIndex& index = world.scratch.index;
    // Within a rounded distance of 2: dx * dx + dy * dy <= 6. Who is in reach is chosen, not
    // branched on: near units are in reach or not about as often.
    constexpr int kNoFood = 1 << 30;
    int food = kNoFood;
    if (mine.foodTarget == 0)
        index.ForEachNear(Autotroph, self.x, self.y, 2, [&](int j, int dx, int dy) {
            food = dx * dx + dy * dy <= 6 && j < food ? j : food;
        });
    index.ForEachNear(AdultAnimal, self.x, self.y, 2, [&](int j, int dx, int dy) {
        const bool hit = j != i && dx * dx + dy * dy <= 6;
        const int energy = world.units[j].energy;
        const int gain = attack < energy ? attack : energy;
        world.scratch.interactions[j].damage += hit ? attack : 0;
        mine.damage -= hit ? gain / 2 : 0;
    });
    if (food != kNoFood) {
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

// The two nearest units of each kind by (rounded distance, index).
void NearestByIndex(World& world, int i) {
    const BioUnit& self = world.units[i];
    const SpatialIndex& index = world.scratch.index;
    auto& nearest = world.scratch.nearest;
    for (int kind = Autotroph; kind <= AnimalEgg; ++kind) {
        if (index.Count(kind) == 0 || (kind == AdultAnimal && index.Count(kind) == 1)) continue;
        const SpatialIndex::Nearest found = index.FindNearest(kind, self.x, self.y, i);
        const int r = kKindRow[kind];
        auto row = [&](int k) {
            return NearestRow{static_cast<std::int16_t>(found.unit[k]), static_cast<std::int16_t>(found.distance[k])};
        };
        // One found: the second row keeps the unit it named, as the walk over the table leaves it.
        if (found.count == 1) {
            nearest[r + 1] = {nearest[r].unit, 255};
            nearest[r] = row(0);
        } else if (found.count == 2) {
            nearest[r] = row(0);
            nearest[r + 1] = row(1);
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

AnimalLook LookOf(const World& world, int i, const Outputs& outputs) {
    const BioUnit& u = world.units[i];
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
    return look;
}

void Draw(World& world, TurnHost& host, int i, const Outputs& outputs) {
    if (!world.scratch.drawUnits || world.InGraphView() || world.units[i].energy == 0) return;
    host.DrawAnimal(LookOf(world, i, outputs));
}

}  // namespace

void DrawStandingAnimal(World& world, TurnHost& host, int i) {
    if (world.units[i].energy == 0) return;
    host.DrawAnimal(LookOf(world, i, OutputsOf(world.PeekBrain(i, world.scratch.actingBuffer))));
}

// The acting record is worked on where it lies in the store when the store lends it: read in place,
// changed in place, so the write-back of the rules is the change itself. Nothing reads record i
// between its read and its write but the sensing of a row that still names i, which sees it
// unchanged either way. Otherwise it goes through the acting buffer.
void ProcessAnimal(World& world, TurnHost& host, int i) {
    // Paused, the record is only looked at: a store that writes back what is lent (the browser's)
    // would count it as changed.
    if (world.Paused()) {
        Draw(world, host, i, OutputsOf(world.PeekBrain(i, world.scratch.actingBuffer)));
        return;
    }
    const std::int32_t recordNumber = World::BrainRecordNumber(i);
    // The rules change only the primary brain's neuron values.
    std::uint8_t* acting = world.brains->Lend(recordNumber, kBrainBytes);
    const bool lent = acting != nullptr;
    if (!lent) {
        world.ReadBrain(i, world.scratch.actingBuffer);
        acting = world.scratch.actingBuffer.bytes.data();
    }
    ++world.kindCounts[AdultAnimal];

    bool timed = true;
    if constexpr (kPhaseSampleEvery > 1) {
        timed = ++world.phases.untimedAnimals >= kPhaseSampleEvery;
        if (timed) world.phases.untimedAnimals = 0;
    }
    const auto tick = [timed] { return timed ? PhaseTicksNow() : std::uint64_t{0}; };
    const auto t0 = tick();
    InteractionScan(world, i, acting);
    const auto t1 = tick();
    Sense(world, i, acting);
    const auto t2 = tick();

    for (int n = 0; n < kSensorNeurons; ++n) acting[n * kNeuronBytes] = static_cast<std::uint8_t>(world.scratch.sensorValues[n]);
    if (world.scratch.index.Valid())
        kernels::RunConnections(acting, world.scratch.brainWiring.Connections(i, acting));
    else
        EvaluateBrain(acting);
    if (!lent) world.WriteBrain(i, world.scratch.actingBuffer);
    const auto t3 = tick();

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

    const auto t4 = tick();
    // Laying writes the egg's record, after which a lent record is no longer to be used.
    const Outputs outputs = OutputsOf(acting);
    TryLayEgg(world, i, acting);
    const auto t5 = tick();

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

    world.phases.phaseTicks[0] += (t1 - t0) * kPhaseSampleEvery;
    world.phases.phaseTicks[1] += (t2 - t1) * kPhaseSampleEvery;
    world.phases.phaseTicks[2] += (t3 - t2) * kPhaseSampleEvery;
    world.phases.phaseTicks[3] += (t5 - t4) * kPhaseSampleEvery;
    Draw(world, host, i, outputs);
}

}  // namespace sim

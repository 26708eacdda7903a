// The world: every table the simulation keeps, owned by one object.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/Random.h"
#include "sim/SpatialIndex.h"
#include "sim/WiringCache.h"

namespace sim {

// The kind byte of a unit record; the per-kind tables (counts, history series) are indexed by it.
enum UnitKind : std::uint8_t { Free = 0, Autotroph = 1, AdultAnimal = 2, AnimalEgg = 3 };
constexpr int kKinds = 4;

// What the screen shows; the values are those ENVIRON.DAT stores.
enum class ViewMode : std::int16_t { World = -1, Graph = 0, Paused = 2 };

constexpr int kMinUnits = 80;
constexpr int kMaxUnits = 3600;
constexpr int kWorldWidth = 256;   // x = 0..255
constexpr int kWorldHeight = 201;  // y = 0..200
constexpr int kHistoryRows = 2551;
constexpr int kNewestRow = kHistoryRows - 1;
constexpr std::int32_t kMaxAge = 16'777'215;
constexpr std::int32_t kTurnLimit = 99'999'999;

// The 9-byte unit record, stored byte for byte in BIOSTAT.DAT.
struct BioUnit {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t headingOrTimer = 0;
    std::uint8_t energy = 0;
    std::uint8_t kind = Free;
    std::uint8_t age[3] = {0, 0, 0};  // 24 bits, most significant first
    std::uint8_t variety = 0;

    std::int32_t Age() const { return (age[0] << 16) | (age[1] << 8) | age[2]; }
    void SetAge(std::int32_t value) {
        age[0] = static_cast<std::uint8_t>(value >> 16);
        age[1] = static_cast<std::uint8_t>(value >> 8);
        age[2] = static_cast<std::uint8_t>(value);
    }
};
static_assert(sizeof(BioUnit) == 9, "the unit record is stored as it stands");

// Brains: 256 neurons of 9 bytes (value, then target and code of four connections).
constexpr int kNeurons = 256;
constexpr int kNeuronBytes = 9;
constexpr int kBrainBytes = kNeurons * kNeuronBytes;  // 2304
constexpr int kRecordBytes = 2 * kBrainBytes;         // 4608
constexpr int kLastNeuron = 255;

// The neurons with a role: the sensors are written before each evaluation, the outputs read after
// it. Each group of sensors describes the nearest unit of its kind, then the second nearest.
enum Neuron : int {
    SensorEnergy = 0,
    SensorAge = 1,               // three bytes, most significant first
    SensorAutotrophs = 4,        // direction, distance
    SensorAnimals = 8,           // direction, distance, energy, brain difference
    SensorEggs = 16,             // direction, distance, energy, variety
    SensorAutotrophEnergy = 24,  // one each
    SensorAnimalOutputs = 26,    // the four outputs of the animal's brain
    OutputAttack = 252,
    OutputDirection = 253,
    OutputSpeed = 254,
    OutputLayEgg = 255,
};
constexpr int kSensorNeurons = 34;
constexpr int kOutputNeurons = 4;

inline std::uint8_t NeuronValue(const std::uint8_t* brain, int neuron) { return brain[neuron * kNeuronBytes]; }

// A view of one brain (primary or secondary half of a record) by neuron.
class BrainView {
public:
    explicit BrainView(std::uint8_t* bytes) : b_(bytes) {}
    std::uint8_t& Value(int n) { return b_[n * kNeuronBytes]; }
    std::uint8_t& Target(int n, int k) { return b_[n * kNeuronBytes + 1 + 2 * k]; }
    std::uint8_t& Code(int n, int k) { return b_[n * kNeuronBytes + 2 + 2 * k]; }
    std::uint8_t* Bytes() { return b_; }

private:
    std::uint8_t* b_;
};

// One BRAINS.DAT record: the primary brain (evaluated) and the secondary one (only inherited).
struct BrainRecord {
    std::array<std::uint8_t, kRecordBytes> bytes{};

    std::uint8_t* Primary() { return bytes.data(); }
    const std::uint8_t* Primary() const { return bytes.data(); }
    std::uint8_t* Secondary() { return bytes.data() + kBrainBytes; }
    const std::uint8_t* Secondary() const { return bytes.data() + kBrainBytes; }
    BrainView PrimaryView() { return BrainView(Primary()); }
    std::uint8_t Output(int neuron) const { return bytes[neuron * kNeuronBytes]; }
};

// Where the brain records live (BRAINS.DAT); record r holds the brain of unit r - 1.
class BrainStore {
public:
    virtual ~BrainStore() = default;
    virtual void Read(std::int32_t recordNumber, BrainRecord& into) = 0;
    virtual void Write(std::int32_t recordNumber, const BrainRecord& from) = 0;
    // The whole record where the store holds it in memory, to be read and changed in place within
    // its first changedBytes bytes (a change is the store's at once, as by Write), valid until the
    // next Write; nullptr where it cannot lend one (a record past the end of the file): then Read()
    // and Write() are the way. A store that must write changes back writes back that part.
    virtual std::uint8_t* Lend(std::int32_t /*recordNumber*/, int /*changedBytes*/) { return nullptr; }
    // The whole record in memory to be read only, valid until the next Write; nullptr where the
    // store cannot show one. A store that tracks what it must write back can show records it does
    // not lend.
    virtual const std::uint8_t* Peek(std::int32_t recordNumber) { return Lend(recordNumber, 0); }
};

// Eating and fighting of one turn, settled at its end. Sums are kept wide: a mass attack on one
// animal can pass 32,767, and a 16-bit wrap would turn it into a gain.
struct InteractionRow {
    std::int32_t foodTarget = 0;  // 1 + the autotroph eaten, 0 = none
    std::int32_t damage = 0;
    std::int32_t foodValue = 0;
    std::int32_t eaterCount = 0;
};

struct NearestRow {
    std::int16_t unit = 0;
    std::int16_t distance = 0;
};

// Who is born, hatches and dies, for a program that keeps the genealogy. Every call has a
// do-nothing default; the world's bytes and random draws are the same whether anyone listens.
class LifeEvents {
public:
    virtual ~LifeEvents() = default;
    // An egg laid into `slot` by the animal in `layer` with the one in `mate`; `record` is the
    // egg's brain record as written.
    virtual void EggLaid(int /*slot*/, int /*layer*/, int /*mate*/, const std::uint8_t* /*record*/) {}
    // A founder egg placed into `slot` at the end of the turn.
    virtual void FounderEgg(int /*slot*/, const std::uint8_t* /*record*/) {}
    virtual void Hatched(int /*slot*/) {}
    virtual void Died(int /*slot*/) {}
};

enum WorldStat { EldestAge = 0, AgeSum = 1, LastExtinction = 2, GrowthSum = 3 };

using HistoryRow = std::array<std::int16_t, kKinds>;  // the counts of one turn by kind
using HistoryTable = std::array<HistoryRow, kHistoryRows>;

constexpr std::array<std::int16_t, kKinds> kSeriesColours = {0, 79, 26, 63};
constexpr std::array<std::int16_t, 5> kBarColours = {213, 159, 239, 213, 223};
// The first of the two rows of `World::nearest` that hold each kind's nearest units.
constexpr std::array<std::int16_t, kKinds> kKindRow = {-2, 0, 2, 4};

// What the turn works with and never saves: tables overwritten for every unit or every turn, and
// what is derived from the saved world to make the turn quick. Nothing here outlives a reload
// (World::Resize clears it); a new per-kind structure of the turn belongs here.
struct TurnScratch {
    std::vector<InteractionRow> interactions;  // 0..maxUnit
    std::array<std::int16_t, kSensorNeurons> sensorValues{};
    std::array<NearestRow, 6> nearest{};

    BrainRecord actingBuffer;
    BrainRecord otherBuffer;
    BrainRecord offspringBuffer;

    // Valid only while RunTurn walks the units; every change of a unit's position or kind
    // during the turn goes through World::Moved().
    SpatialIndex index;
    bool useIndex = true;  // false: every scan walks the whole table and nothing is cached (the plain form, for checks)
    // Brain differences by pair of records, kept between turns; used with the position index.
    WiringCache brainWiring;
    bool drawUnits = true;  // the host's answer at the start of the turn
};

// How long the animals' phases took, for the status panel's shares; never saved.
struct PhaseTimes {
    float interactTime = 0, senseTime = 0, thinkTime = 0, breedTime = 0;
    // Ticks of the four phases not yet turned into seconds (at the end of RunTurn).
    std::array<std::uint64_t, 4> phaseTicks{};
    int untimedAnimals = 0;  // since the last one timed, where only some are (PhaseTicks.h)
    double turnStart = 0;
};

// The world. ENVIRON.DAT holds turn, mutationCount, maxUnit, viewMode and the last extinction
// (in worldStats), BIOSTAT.DAT the units, HISTORY.DAT the history and BRAINS.DAT the brains; the
// rest is made again as the world runs.
class World {
public:
    World();

    std::int16_t maxUnit = kMinUnits;
    std::vector<BioUnit> units;  // 0..maxUnit

    std::array<std::int16_t, kKinds> kindCounts{};
    std::array<std::int16_t, kKinds> previousCounts{};
    // eldestAge, ageSum, lastExtinction, growthSum; ageSum is 64-bit so that ages summed over a
    // full world of very old animals cannot overflow.
    std::array<std::int64_t, 6> worldStats{};
    HistoryTable history{};

    std::int32_t turn = 0;
    std::int16_t mutationCount = 1;
    ViewMode viewMode = ViewMode::World;
    std::int16_t walkPhase = 0;

    Random random;
    BrainStore* brains = nullptr;  // the open BRAINS.DAT; not owned
    LifeEvents* lifeEvents = nullptr;  // told of births, hatchings and deaths when set; not owned

    TurnScratch scratch;
    PhaseTimes phases;

    // Every change of a unit's position or kind during the turn goes through here.
    void Moved(int i) {
        if (scratch.index.Valid()) scratch.index.Update(i, units[static_cast<std::size_t>(i)]);
    }

    bool Paused() const { return viewMode == ViewMode::Paused; }
    bool InGraphView() const { return viewMode == ViewMode::Graph; }
    std::int32_t LastExtinctionTurn() const { return static_cast<std::int32_t>(worldStats[LastExtinction]); }

    // Makes the unit and interaction tables for slots 0..newMaxUnit, every byte 0, and forgets
    // what the scratch derived from the old table.
    void Resize(std::int16_t newMaxUnit);

    void ReadBrain(int slot, BrainRecord& into) {
        if (const std::uint8_t* record = brains->Peek(BrainRecordNumber(slot)))
            std::memcpy(into.bytes.data(), record, kRecordBytes);
        else
            brains->Read(BrainRecordNumber(slot), into);
    }
    // A record that is only read: in place where the store lends it, else copied into scratch.
    // Records written earlier in the turn are seen as written.
    const std::uint8_t* PeekBrain(int slot, BrainRecord& scratch) {
        if (const std::uint8_t* record = brains->Peek(BrainRecordNumber(slot))) return record;
        brains->Read(BrainRecordNumber(slot), scratch);
        return scratch.bytes.data();
    }
    // Every change of a record's connections goes through here, so that the cached brain
    // differences know of it.
    void WriteBrain(int slot, const BrainRecord& from) {
        scratch.brainWiring.Written(slot);
        brains->Write(BrainRecordNumber(slot), from);
    }

    static std::int32_t BrainRecordNumber(int slot) { return slot + 1; }
};

// Lookup tables, built once before main and read-only afterwards.
struct LookupTables {
    static constexpr int kSqrtEntries = 30000;
    std::array<std::int16_t, kSqrtEntries + 1> sqrtTable{};
    std::array<std::int32_t, 513> squareTable{};  // entry i + 256 = i * i, i in -256..256
    std::array<std::int16_t, 361> degToCode{};
    std::array<std::int16_t, 256> codeToDeg{};
    LookupTables();
};
extern const LookupTables kLookup;

std::int16_t SqrtBeyondTable(std::int32_t n);
inline std::int16_t SqrtLookup(std::int32_t n) {
    return n < LookupTables::kSqrtEntries ? kLookup.sqrtTable[n] : SqrtBeyondTable(n);
}
inline std::int32_t Square(int i) { return kLookup.squareTable[i + 256]; }
inline std::int16_t DegToCode(int degrees) { return kLookup.degToCode[degrees]; }  // 0..360
inline std::int16_t CodeToDeg(int code) { return kLookup.codeToDeg[code]; }        // 0..255
inline void BuildLookupTables() {}

inline std::int16_t UnitDistance(const BioUnit& a, const BioUnit& b) {
    return SqrtLookup(Square(b.x - a.x) + Square(b.y - a.y));
}
std::string KindName(int kind);

// Called with each slot index as it is filled, so that a set-up screen can show progress.
class CreateProgress {
public:
    virtual ~CreateProgress() = default;
    virtual void Slot(int index) = 0;
};

void CreateWorld(World& world, int requested, CreateProgress* progress = nullptr);
int FindFreeSlot(const World& world);
int ClampUnits(long long requested);

}  // namespace sim

// The genealogy of a world (--lineage): LINEAGE.DAT beside the world files, appended as the world
// runs. Each pass's records reach the file in one append before the world is saved, so a kill at any
// moment leaves whole records; at the next start the records of a pass the world files do not hold
// are dropped, a record torn by a power cut is dropped with one note, and ids go on from the last
// one kept, never reused. One run keeps a lineage at a time (the file is locked).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/World.h"

namespace lab {

inline constexpr const char* kLineageFile = "LINEAGE.DAT";

// A new individual takes its mother's species while its primary brain differs from that species'
// founding brain by at most this much (the world's own brain difference, 0..255).
inline constexpr int kDefaultSpeciesThreshold = 24;

// What() is one line naming the file and the problem.
class LineageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a life began.
enum class Origin : std::uint8_t {
    Laid = 'L',       // laid by a mother with a mate
    Founder = 'F',    // a founder egg of the turn's founder rule
    Found = 'U',      // already in the world when tracking began or resumed: parents unknown
    Implanted = 'I',  // an egg placed with --implant
};

// Sizes of the records (all multiples of 16): a birth, a hatching or death, a new species with its
// founding brain, the file name of an implanted brain.
inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::size_t kBirthBytes = 32;
inline constexpr std::size_t kEventBytes = 16;
inline constexpr std::size_t kSpeciesBytes = 16 + sim::kBrainBytes;
inline constexpr std::size_t kNameBytes = 64;

// One life as the file tells it. Ids count from 1; 0 is "none".
struct Life {
    std::uint32_t id = 0;
    Origin origin = Origin::Laid;
    int slot = 0;
    std::int32_t originTurn = 0;
    std::uint32_t mother = 0, mate = 0;
    std::uint32_t species = 0;
    std::uint32_t generation = 0;
    std::int32_t hatchTurn = -1;        // -1: not hatched
    std::int32_t destructionTurn = -1;  // -1: alive
    bool lost = false;                  // alive when tracking stopped: its end is not known
    std::string implantedFrom;
};

// The whole genealogy, read and checked (for the exports).
struct Genealogy {
    std::vector<Life> lives;  // lives[id - 1]
    std::int32_t lastTurn = -1;
    std::vector<std::string> notes;  // a torn tail dropped (nothing is changed on disk)
};

// Reads a lineage file; throws LineageError when it is missing, of no lineage, or damaged.
Genealogy ReadGenealogy(const std::filesystem::path& file);

// Keeps the lineage of the running world: told of every birth, hatching and death by the turn,
// it writes them at the end of each pass.
class LineageTracker : public sim::LifeEvents {
public:
    // Opens or makes the file for the world as loaded (or just made), checks that it is this
    // world's, cuts off what the world files do not hold and finds the world's units their ids
    // (new ones with unknown parents after a gap). Attaches itself to the world. Throws
    // LineageError and changes nothing when the file is another world's or damaged.
    LineageTracker(std::filesystem::path file, sim::World& world, int speciesThreshold);
    ~LineageTracker() override;
    LineageTracker(const LineageTracker&) = delete;
    LineageTracker& operator=(const LineageTracker&) = delete;

    // One line each for the user: a torn record dropped, a gap in the tracking.
    const std::vector<std::string>& Notes() const { return notes_; }

    // After a pass, before the world is saved: its records in one append (a quiet pass writes a
    // marker, so that a later start can tell a gap from a pass in which nobody was born or died).
    void EndPass();
    // An implanted egg placed outside a pass (its records go out at once).
    void Implanted(int slot, const std::uint8_t* record, const std::string& fromFile);

    int SpeciesAlive() const { return speciesAliveCount_; }
    std::uint32_t IdOf(int slot) const { return bySlot_[static_cast<std::size_t>(slot)].id; }
    std::uint32_t SpeciesOf(int slot) const { return bySlot_[static_cast<std::size_t>(slot)].species; }

    void EggLaid(int slot, int layer, int mate, const std::uint8_t* record) override;
    void FounderEgg(int slot, const std::uint8_t* record) override;
    void Hatched(int slot) override;
    void Died(int slot) override;

private:
    struct Living {
        std::uint32_t id = 0;  // 0: no animal or egg
        std::uint32_t species = 0;
        std::uint32_t generation = 0;
    };

    // aux: kAdultWhenFound for an adult found untracked, else 0.
    void Birth(Origin origin, int slot, std::uint32_t mother, std::uint32_t mate, std::uint32_t species,
               std::uint32_t generation, std::uint32_t aux = 0);
    // A hatching or a death.
    void UnitEvent(std::uint8_t kind, int slot, std::uint32_t id);
    std::uint32_t SpeciesFor(const std::uint8_t* record, std::uint32_t motherSpecies);
    std::uint32_t NewSpecies(int slot, const std::uint8_t* record);
    void Join(std::uint32_t species);
    void Leave(std::uint32_t species);
    void MarkBetweenPasses();
    void Flush();

    std::filesystem::path file_;
    sim::World& world_;
    int threshold_;
    int fd_ = -1;
    std::vector<std::string> notes_;
    std::vector<Living> bySlot_;
    std::uint32_t lastId_ = 0;
    std::uint32_t lastSpecies_ = 0;
    std::vector<std::int32_t> speciesAlive_;  // by species number
    std::vector<std::int32_t> speciesBrain_;  // by species number: index into brains_, -1 none
    std::vector<sim::BrainRecord> brains_;    // founding brains of living species
    std::vector<std::uint32_t> brainSpecies_; // by index into brains_: its species, 0 free
    std::vector<std::int32_t> freeBrains_;
    int speciesAliveCount_ = 0;
    std::vector<std::uint8_t> batch_;
};

}  // namespace lab

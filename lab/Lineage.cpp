#include "lab/Lineage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "lab/SideFile.h"
#include "sim/BrainKernels.h"

namespace lab {
namespace {

constexpr char kMagic[8] = {'T', 'V', 'L', 'I', 'N', 'E', 'A', 'G'};
constexpr std::uint16_t kVersion = 1;

// Record types beyond the births of Origin.
constexpr std::uint8_t kHatch = 'H';
constexpr std::uint8_t kDeath = 'D';
constexpr std::uint8_t kLost = 'X';  // alive when tracking stopped; aux: the first turn not tracked
constexpr std::uint8_t kPass = 'P';  // a pass without births, hatchings or deaths
// Ends what a start writes between passes (units found, an implant): the world holds those
// records once they are written, whether or not the pass after them was saved.
constexpr std::uint8_t kBetweenPasses = 'O';
constexpr std::uint8_t kSpecies = 'S';
constexpr std::uint8_t kName = 'N';
constexpr std::uint32_t kAdultWhenFound = 1;  // aux of a Found birth
constexpr std::size_t kLongestName = kNameBytes - 16;

bool IsBirth(std::uint8_t type) {
    return type == static_cast<std::uint8_t>(Origin::Laid) || type == static_cast<std::uint8_t>(Origin::Founder) ||
           type == static_cast<std::uint8_t>(Origin::Found) || type == static_cast<std::uint8_t>(Origin::Implanted);
}

std::size_t RecordBytes(std::uint8_t type) {
    if (IsBirth(type)) return kBirthBytes;
    switch (type) {
        case kHatch:
        case kDeath:
        case kLost:
        case kPass:
        case kBetweenPasses: return kEventBytes;
        case kSpecies: return kSpeciesBytes;
        case kName: return kNameBytes;
        default: return 0;
    }
}

void Put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::uint32_t Get16(const std::uint8_t* at) { return static_cast<std::uint32_t>(at[0] | (at[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// One byte over the whole record but itself (byte 1), so that a torn or zeroed record shows.
std::uint8_t CheckByte(const std::uint8_t* record, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t k = 0; k < size; ++k) {
        if (k == 1) continue;
        h = (h ^ record[k]) * 16777619u;
    }
    return static_cast<std::uint8_t>(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

// Appends a record of `bytes` to the batch: kind, slot and turn, then what `fill` writes into the
// rest (zero unless written), then the check byte.
template <typename Fill>
void AppendRecord(std::vector<std::uint8_t>& batch, std::uint8_t kind, std::size_t bytes, int slot, std::int32_t turn,
                  Fill fill) {
    const std::size_t at = batch.size();
    batch.resize(at + bytes, 0);
    std::uint8_t* r = batch.data() + at;
    r[0] = kind;
    Put16(r + 2, static_cast<std::uint32_t>(slot));
    Put32(r + 4, static_cast<std::uint32_t>(turn));
    fill(r);
    r[1] = CheckByte(r, bytes);
}
void AppendRecord(std::vector<std::uint8_t>& batch, std::uint8_t kind, std::size_t bytes, int slot, std::int32_t turn) {
    AppendRecord(batch, kind, bytes, slot, turn, [](std::uint8_t*) {});
}

std::vector<std::uint8_t> HeaderBytes(int maxUnit) {
    std::vector<std::uint8_t> h(kHeaderBytes, 0);
    std::memcpy(h.data(), kMagic, sizeof kMagic);
    Put16(h.data() + 8, kVersion);
    Put16(h.data() + 10, static_cast<std::uint32_t>(maxUnit));
    h[15] = CheckByte(h.data(), 15);
    return h;
}

// The whole file, mapped read-only: a lineage of millions of lives is read where it lies.
class FileBytes {
public:
    explicit FileBytes(int fd) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_size <= 0) return;
        void* map = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) return;
        data_ = static_cast<const std::uint8_t*>(map);
        size_ = static_cast<std::size_t>(info.st_size);
    }
    ~FileBytes() {
        if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::uint8_t operator[](std::size_t at) const { return data_[at]; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

struct RecordView {
    std::uint8_t type = 0;
    int slot = 0;
    std::int32_t turn = 0;
    std::uint32_t id = 0, aux = 0;
    const std::uint8_t* bytes = nullptr;
};

// Whether a whole, unspoilt record starts at `at`.
std::optional<RecordView> RecordAt(const FileBytes& file, std::size_t at) {
    if (at + kEventBytes > file.size()) return std::nullopt;
    const std::uint8_t* r = file.data() + at;
    const std::size_t size = RecordBytes(r[0]);
    if (size == 0 || at + size > file.size() || CheckByte(r, size) != r[1]) return std::nullopt;
    RecordView v;
    v.type = r[0];
    v.slot = static_cast<int>(Get16(r + 2));
    v.turn = static_cast<std::int32_t>(Get32(r + 4));
    v.id = Get32(r + 8);
    v.aux = Get32(r + 12);
    v.bytes = r;
    return v;
}

// The records of a file, replayed in order: the lives they tell of and who is alive at the end.
class Replay {
public:
    Replay(std::string name, int slots, bool keepLives) : name_(std::move(name)), keepLives_(keepLives) {
        alive.assign(static_cast<std::size_t>(slots), Alive{});
    }

    struct Alive {
        std::uint32_t id = 0;
        std::uint32_t species = 0;
        std::uint32_t generation = 0;
        bool egg = false;
    };

    std::vector<Alive> alive;  // by slot
    std::uint32_t lastId = 0, lastSpecies = 0;
    std::int32_t lastTurn = -1;
    std::vector<std::int32_t> speciesAlive{0};
    std::vector<const std::uint8_t*> speciesBrain{nullptr};  // founding brains, in the file's bytes
    std::vector<Life> lives;

    void Apply(const RecordView& r) {
        // Turns only go up, but for the world's own wrap from 99,999,999 to 0.
        if (r.turn < 0 || r.turn > sim::kTurnLimit || (r.turn < lastTurn && lastTurn - r.turn < sim::kTurnLimit / 2))
            Damaged("turn " + std::to_string(r.turn) + " after turn " + std::to_string(lastTurn));
        lastTurn = r.turn;
        if (r.type == kPass || r.type == kBetweenPasses) return;
        if (r.type == kSpecies) {
            if (r.id != lastSpecies + 1) Damaged("species " + std::to_string(r.id) + " out of order");
            lastSpecies = r.id;
            speciesAlive.push_back(0);
            speciesBrain.push_back(r.bytes + 16);
            return;
        }
        if (r.slot >= static_cast<int>(alive.size())) Damaged("slot " + std::to_string(r.slot) + " outside the world");
        Alive& a = alive[static_cast<std::size_t>(r.slot)];
        if (r.type == kName) {
            if (keepLives_ && r.id >= 1 && r.id <= lives.size())
                lives[r.id - 1].implantedFrom.assign(reinterpret_cast<const char*>(r.bytes + 16),
                                                     std::min<std::size_t>(r.aux, kLongestName));
            return;
        }
        if (IsBirth(r.type)) {
            if (r.id != lastId + 1) Damaged("id " + std::to_string(r.id) + " out of order");
            if (a.id != 0) Damaged("slot " + std::to_string(r.slot) + " born into while taken");
            const std::uint32_t mother = Get32(r.bytes + 16), mate = Get32(r.bytes + 20);
            const std::uint32_t species = Get32(r.bytes + 24), generation = Get32(r.bytes + 28);
            if (mother > lastId || mate > lastId || species == 0 || species > lastSpecies)
                Damaged("id " + std::to_string(r.id) + " names parents or a species not yet recorded");
            lastId = r.id;
            a = Alive{r.id, species, generation, !(r.type == static_cast<std::uint8_t>(Origin::Found) && r.aux == kAdultWhenFound)};
            ++speciesAlive[species];
            if (keepLives_) {
                Life life;
                life.id = r.id;
                life.origin = static_cast<Origin>(r.type);
                life.slot = r.slot;
                life.originTurn = r.turn;
                life.mother = mother;
                life.mate = mate;
                life.species = species;
                life.generation = generation;
                lives.push_back(std::move(life));
            }
            return;
        }
        if (a.id == 0 || a.id != r.id) Damaged("id " + std::to_string(r.id) + " is not alive in slot " + std::to_string(r.slot));
        if (r.type == kHatch) {
            if (!a.egg) Damaged("id " + std::to_string(r.id) + " hatched twice");
            a.egg = false;
            if (keepLives_) lives[r.id - 1].hatchTurn = r.turn;
            return;
        }
        // A death, or a life whose end was not seen.
        --speciesAlive[a.species];
        if (keepLives_) {
            Life& life = lives[r.id - 1];
            life.destructionTurn = r.type == kLost ? static_cast<std::int32_t>(r.aux) : r.turn;
            life.lost = r.type == kLost;
        }
        a = Alive{};
    }

    [[noreturn]] void Damaged(const std::string& what) const {
        throw LineageError(name_ + ": damaged (" + what + ")");
    }

private:
    std::string name_;
    bool keepLives_;
};

struct Parsed {
    std::size_t end = kHeaderBytes;  // where the whole records end
    bool torn = false;
    int maxUnit = 0;
    // Where the records of the last two turns begin, newest first (for cutting off a pass).
    std::array<std::size_t, 2> runStart{kHeaderBytes, kHeaderBytes};
    std::array<std::int32_t, 2> runTurn{-1, -1};
    std::size_t betweenPassesEnd = 0;  // in the last turn's records: where the pass's own begin
};

// Checks the header and finds the whole records; a spoilt record followed by none is a torn tail,
// one followed by more is damage.
Parsed Parse(const FileBytes& file, const std::string& name) {
    Parsed p;
    if (file.size() < kHeaderBytes || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0 ||
        CheckByte(file.data(), 15) != file[15])
        throw LineageError(name + ": not a terravox lineage");
    if (Get16(file.data() + 8) != kVersion)
        throw LineageError(name + ": a lineage of version " + std::to_string(Get16(file.data() + 8)) + ", not 1");
    p.maxUnit = static_cast<int>(Get16(file.data() + 10));
    std::size_t at = kHeaderBytes;
    while (at < file.size()) {
        const auto r = RecordAt(file, at);
        if (!r) break;
        if (r->turn != p.runTurn[0]) {
            p.runStart = {at, p.runStart[0]};
            p.runTurn = {r->turn, p.runTurn[0]};
            p.betweenPassesEnd = 0;
        }
        at += RecordBytes(r->type);
        if (r->type == kBetweenPasses) p.betweenPassesEnd = at;
    }
    p.end = at;
    if (at < file.size()) {
        for (std::size_t later = at + 16; later < file.size(); later += 16)
            if (RecordAt(file, later))
                throw LineageError(name + ": damaged (a spoilt record at byte " + std::to_string(at) + ")");
        p.torn = true;
    }
    return p;
}

Replay ReplayUpTo(const FileBytes& file, std::size_t end, int slots, const std::string& name,
                  bool keepLives) {
    Replay replay(name, slots, keepLives);
    for (std::size_t at = kHeaderBytes; at < end;) {
        const auto r = RecordAt(file, at);
        replay.Apply(*r);
        at += RecordBytes(r->type);
    }
    return replay;
}

bool Matches(const Replay& replay, const sim::World& world) {
    for (int i = 0; i <= world.maxUnit; ++i) {
        const auto& a = replay.alive[static_cast<std::size_t>(i)];
        const int kind = world.units[static_cast<std::size_t>(i)].kind;
        const bool living = kind == sim::AdultAnimal || kind == sim::AnimalEgg;
        if (living != (a.id != 0) || (living && a.egg != (kind == sim::AnimalEgg))) return false;
    }
    return true;
}

}  // namespace

Genealogy ReadGenealogy(const std::filesystem::path& file) {
    const std::string name = file.string();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw LineageError(name + ": no lineage here (" + std::strerror(errno) + "; run with --lineage)");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw LineageError(name + ": not a regular file");
    }
    const FileBytes bytes(fd);
    ::close(fd);
    const Parsed parsed = Parse(bytes, name);
    Replay replay = ReplayUpTo(bytes, parsed.end, parsed.maxUnit + 1, name, true);
    Genealogy g;
    g.lives = std::move(replay.lives);
    g.lastTurn = replay.lastTurn;
    if (parsed.torn)
        g.notes.push_back(name + ": " + std::to_string(bytes.size() - parsed.end) + " bytes of a torn record left out");
    return g;
}

LineageTracker::LineageTracker(std::filesystem::path file, sim::World& world, int speciesThreshold)
    : file_(std::move(file)), world_(world), threshold_(speciesThreshold) {
    const std::string name = file_.string();
    auto fail = [&](const std::string& what) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        throw LineageError(name + ": " + what);
    };
    const SideFile opened = OpenSideFile(file_, "lineage");
    if (opened.fd < 0) fail(opened.problem);
    fd_ = opened.fd;

    const int slots = world.maxUnit + 1;
    const std::int32_t w = world.turn;
    const FileBytes bytes(fd_);
    const std::vector<std::uint8_t> header = HeaderBytes(world.maxUnit);
    // A header cut off before it was whole is an empty lineage.
    const bool empty = bytes.size() < kHeaderBytes && std::equal(bytes.begin(), bytes.end(), header.begin());
    std::optional<Replay> replay;
    std::size_t keep = kHeaderBytes;
    bool gap = false, torn = false;
    if (!empty) {
        Parsed parsed;
        try {
            parsed = Parse(bytes, name);
        } catch (const LineageError&) {
            if (::close(fd_) == 0) fd_ = -1;
            throw;
        }
        if (parsed.maxUnit != world.maxUnit)
            fail("a lineage of a world of " + std::to_string(parsed.maxUnit) + " units, not " +
                 std::to_string(world.maxUnit) + " (a lineage of another world?)");
        torn = parsed.torn;
        // The last pass may not have reached the world files; a kill between the two small files
        // of a save leaves the turn counted but the units of the pass before. The first cut that
        // leaves exactly the world's animals and eggs alive is the one the world holds.
        const bool lastIsUnsaved = parsed.runTurn[0] == w;
        std::size_t lostSave = 0;  // the cut past a save half made, if there can be one
        if (parsed.runTurn[0] == w - 1) lostSave = parsed.runStart[0];
        else if (lastIsUnsaved && parsed.runTurn[1] == w - 1) lostSave = parsed.runStart[1];
        // Records of the turn under way are kept only when made between passes (an implant, the
        // units found at a start) and the world holds them.
        std::vector<std::size_t> cuts;
        if (lastIsUnsaved && parsed.betweenPassesEnd != 0) cuts.push_back(parsed.betweenPassesEnd);
        if (lastIsUnsaved) cuts.push_back(parsed.runStart[0]);
        cuts.push_back(parsed.end);
        if (lostSave != 0) cuts.push_back(lostSave);
        try {
            for (const std::size_t cut : cuts) {
                Replay candidate = ReplayUpTo(bytes, cut, slots, name, false);
                if (Matches(candidate, world)) {
                    replay = std::move(candidate);
                    keep = cut;
                    break;
                }
            }
            if (!replay) {
                keep = !lastIsUnsaved ? parsed.end
                       : parsed.betweenPassesEnd != 0 ? parsed.betweenPassesEnd : parsed.runStart[0];
                replay = ReplayUpTo(bytes, keep, slots, name, false);
            }
        } catch (const LineageError&) {
            if (::close(fd_) == 0) fd_ = -1;
            throw;
        }
        const std::int32_t last = replay->lastTurn;
        if (last > w)
            fail("holds turns up to " + std::to_string(last) + ", past this world's turn " + std::to_string(w) +
                 " (a lineage of another world?)");
        const bool matched = Matches(*replay, world);
        const bool continuous = last == -1 || last >= w - 1 || (lostSave != 0 && keep == lostSave);
        if (!matched && continuous && !torn && last != -1)
            fail("its living animals and eggs are not this world's (a lineage of another world?)");
        // A torn record of a turn the world holds loses what it told: the same as a gap.
        gap = last != -1 && (!continuous || !matched);
    }

    // Checked in full: now the file may change.
    if (empty || keep < bytes.size()) {
        const off_t size = empty ? 0 : static_cast<off_t>(keep);
        if (::ftruncate(fd_, size) != 0) fail(std::string("cannot cut off what the world does not hold: ") + std::strerror(errno));
        if (torn) notes_.push_back(name + ": a torn record dropped");
        if (empty) batch_ = header;
    }

    bySlot_.assign(static_cast<std::size_t>(slots), Living{});
    brains_.reserve(static_cast<std::size_t>(slots) + 1);
    batch_.reserve(std::max<std::size_t>(batch_.size(), 64 * 1024));
    speciesAlive_.push_back(0);
    speciesBrain_.push_back(-1);
    // Room for many species ahead, so that a new one seldom makes the turn allocate.
    speciesAlive_.reserve(1 << 16);
    speciesBrain_.reserve(1 << 16);
    if (replay) {
        lastId_ = replay->lastId;
        lastSpecies_ = replay->lastSpecies;
        speciesAlive_.assign(static_cast<std::size_t>(lastSpecies_) + 1, 0);
        speciesBrain_.assign(static_cast<std::size_t>(lastSpecies_) + 1, -1);
        speciesAlive_.reserve(speciesAlive_.size() + (1 << 16));
        speciesBrain_.reserve(speciesBrain_.size() + (1 << 16));
        if (!gap) {
            for (int i = 0; i < slots; ++i) {
                const auto& a = replay->alive[static_cast<std::size_t>(i)];
                if (a.id == 0) continue;
                bySlot_[static_cast<std::size_t>(i)] = Living{a.id, a.species, a.generation};
                if (speciesAlive_[a.species]++ == 0) {
                    sim::BrainRecord founding;
                    std::memcpy(founding.bytes.data(), replay->speciesBrain[a.species], sim::kBrainBytes);
                    std::int32_t index = static_cast<std::int32_t>(brains_.size());
                    brains_.push_back(founding);
                    brainSpecies_.push_back(a.species);
                    speciesBrain_[a.species] = index;
                    ++speciesAliveCount_;
                }
            }
        }
    }
    world_.lifeEvents = this;

    // Units the lineage does not know: a new world's none, an older world's all of them.
    int found = 0;
    if (gap) {
        const std::int32_t firstUntracked = replay->lastTurn + 1;
        for (int i = 0; i < slots; ++i) {
            const auto& a = replay->alive[static_cast<std::size_t>(i)];
            if (a.id == 0) continue;
            AppendRecord(batch_, kLost, kEventBytes, i, w, [&](std::uint8_t* r) {
                Put32(r + 8, a.id);
                Put32(r + 12, static_cast<std::uint32_t>(firstUntracked));
            });
        }
    }
    for (int i = 0; i < slots; ++i) {
        const sim::BioUnit& u = world.units[static_cast<std::size_t>(i)];
        if ((u.kind != sim::AdultAnimal && u.kind != sim::AnimalEgg) || bySlot_[static_cast<std::size_t>(i)].id != 0)
            continue;
        sim::BrainRecord record;
        world.ReadBrain(i, record);
        Birth(Origin::Found, i, 0, 0, SpeciesFor(record.bytes.data(), 0), 0,
              u.kind == sim::AdultAnimal ? kAdultWhenFound : 0);
        ++found;
    }
    if (gap)
        notes_.push_back(name + ": turns " + std::to_string(replay->lastTurn + 1) + ".." + std::to_string(w - 1) +
                         " ran without --lineage; the " + std::to_string(found) +
                         " animals and eggs found get new ids with unknown parents");
    else if (found > 0)
        notes_.push_back(name + ": tracking begins at turn " + std::to_string(w) + "; the " + std::to_string(found) +
                         " animals and eggs found get ids with unknown parents");
    MarkBetweenPasses();
    Flush();
}

LineageTracker::~LineageTracker() {
    if (world_.lifeEvents == this) world_.lifeEvents = nullptr;
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

void LineageTracker::Join(std::uint32_t species) {
    if (speciesAlive_[species]++ == 0) ++speciesAliveCount_;
}

void LineageTracker::Leave(std::uint32_t species) {
    if (--speciesAlive_[species] != 0) return;
    --speciesAliveCount_;
    // Nobody can be born into an extinct species again: its founding brain is done with.
    const std::int32_t index = speciesBrain_[species];
    if (index >= 0) {
        brainSpecies_[static_cast<std::size_t>(index)] = 0;
        freeBrains_.push_back(index);
        speciesBrain_[species] = -1;
    }
}

std::uint32_t LineageTracker::NewSpecies(int slot, const std::uint8_t* record) {
    const std::uint32_t species = ++lastSpecies_;
    std::int32_t index;
    if (!freeBrains_.empty()) {
        index = freeBrains_.back();
        freeBrains_.pop_back();
    } else {
        index = static_cast<std::int32_t>(brains_.size());
        brains_.emplace_back();
        brainSpecies_.push_back(0);
    }
    std::memcpy(brains_[static_cast<std::size_t>(index)].bytes.data(), record, sim::kBrainBytes);
    brainSpecies_[static_cast<std::size_t>(index)] = species;
    speciesBrain_.push_back(index);
    speciesAlive_.push_back(0);

    AppendRecord(batch_, kSpecies, kSpeciesBytes, slot, world_.turn, [&](std::uint8_t* r) {
        Put32(r + 8, species);
        Put32(r + 12, lastId_ + 1);
        std::memcpy(r + 16, record, sim::kBrainBytes);
    });
    return species;
}

// The mother's species while the brain stays near its founding brain; without a mother, the
// lowest-numbered living species it is near; else a species of its own.
std::uint32_t LineageTracker::SpeciesFor(const std::uint8_t* record, std::uint32_t motherSpecies) {
    if (motherSpecies != 0) {
        const std::int32_t index = speciesBrain_[motherSpecies];
        if (index >= 0 && sim::kernels::BrainDifference(record, brains_[static_cast<std::size_t>(index)].bytes.data()) <= threshold_)
            return motherSpecies;
        return 0;
    }
    std::uint32_t best = 0;
    for (std::size_t index = 0; index < brains_.size(); ++index) {
        const std::uint32_t species = brainSpecies_[index];
        if (species != 0 && (best == 0 || species < best) &&
            sim::kernels::BrainDifference(record, brains_[index].bytes.data()) <= threshold_)
            best = species;
    }
    return best;
}

void LineageTracker::Birth(Origin origin, int slot, std::uint32_t mother, std::uint32_t mate, std::uint32_t species,
                           std::uint32_t generation, std::uint32_t aux) {
    if (species == 0) {
        sim::BrainRecord record;
        world_.ReadBrain(slot, record);
        species = NewSpecies(slot, record.bytes.data());
    }
    const std::uint32_t id = ++lastId_;
    bySlot_[static_cast<std::size_t>(slot)] = Living{id, species, generation};
    Join(species);
    AppendRecord(batch_, static_cast<std::uint8_t>(origin), kBirthBytes, slot, world_.turn, [&](std::uint8_t* r) {
        Put32(r + 8, id);
        Put32(r + 12, aux);
        Put32(r + 16, mother);
        Put32(r + 20, mate);
        Put32(r + 24, species);
        Put32(r + 28, generation);
    });
}

void LineageTracker::EggLaid(int slot, int layer, int mate, const std::uint8_t* record) {
    const Living mother = bySlot_[static_cast<std::size_t>(layer)];
    const Living father = bySlot_[static_cast<std::size_t>(mate)];
    const std::uint32_t species = SpeciesFor(record, mother.species);
    Birth(Origin::Laid, slot, mother.id, father.id, species != 0 ? species : NewSpecies(slot, record),
          std::max(mother.generation, father.generation) + 1);
}

void LineageTracker::FounderEgg(int slot, const std::uint8_t* record) {
    const std::uint32_t species = SpeciesFor(record, 0);
    Birth(Origin::Founder, slot, 0, 0, species != 0 ? species : NewSpecies(slot, record), 0);
}

void LineageTracker::Implanted(int slot, const std::uint8_t* record, const std::string& fromFile) {
    const std::uint32_t species = SpeciesFor(record, 0);
    Birth(Origin::Implanted, slot, 0, 0, species != 0 ? species : NewSpecies(slot, record), 0);
    const std::string name = fromFile.substr(0, kLongestName);
    AppendRecord(batch_, kName, kNameBytes, slot, world_.turn, [&](std::uint8_t* r) {
        Put32(r + 8, lastId_);
        Put32(r + 12, static_cast<std::uint32_t>(name.size()));
        std::memcpy(r + 16, name.data(), name.size());
    });
    MarkBetweenPasses();
    Flush();
}

void LineageTracker::MarkBetweenPasses() { AppendRecord(batch_, kBetweenPasses, kEventBytes, 0, world_.turn); }

void LineageTracker::UnitEvent(std::uint8_t kind, int slot, std::uint32_t id) {
    AppendRecord(batch_, kind, kEventBytes, slot, world_.turn, [&](std::uint8_t* r) { Put32(r + 8, id); });
}

void LineageTracker::Hatched(int slot) {
    const Living& a = bySlot_[static_cast<std::size_t>(slot)];
    if (a.id != 0) UnitEvent(kHatch, slot, a.id);
}

void LineageTracker::Died(int slot) {
    Living& a = bySlot_[static_cast<std::size_t>(slot)];
    if (a.id == 0) return;
    UnitEvent(kDeath, slot, a.id);
    Leave(a.species);
    a = Living{};
}

void LineageTracker::EndPass() {
    if (world_.Paused()) return;
    if (batch_.empty()) AppendRecord(batch_, kPass, kEventBytes, 0, world_.turn);
    Flush();
}

void LineageTracker::Flush() {
    if (batch_.empty()) return;
    // One write a pass: with O_APPEND the whole batch lands at the end, or (disk full) the file is
    // cut back so that no partial record stays. (A second write only follows a short first one.)
    const off_t before = ::lseek(fd_, 0, SEEK_END);
    std::size_t done = 0;
    while (done < batch_.size()) {
        const ssize_t n = ::write(fd_, batch_.data() + done, batch_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A short write is followed by the one that tells why (a full disk: ENOSPC).
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing written";
            if (done > 0 && before >= 0) (void)::ftruncate(fd_, before);
            batch_.clear();
            throw LineageError(file_.string() + ": cannot write the lineage: " + reason);
        }
        done += static_cast<std::size_t>(n);
    }
    batch_.clear();
}

}  // namespace lab

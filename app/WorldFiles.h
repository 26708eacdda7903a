// The four world files: BRAINS.DAT (one brain per unit), BIOSTAT.DAT (the unit table),
// ENVIRON.DAT (the scalars) and HISTORY.DAT (the population history), in the current directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "sim/World.h"

namespace app {

inline constexpr const char* kBrainsFile = "BRAINS.DAT";
inline constexpr const char* kBiostatFile = "BIOSTAT.DAT";
inline constexpr const char* kEnvironFile = "ENVIRON.DAT";
inline constexpr const char* kHistoryFile = "HISTORY.DAT";
inline constexpr const char* kQuitFile = "QUIT.TMP";
// HISTORY.DAT keeps, row by row, the counts of autotrophs, adult animals and eggs as 16-bit
// little-endian numbers.
inline constexpr int kHistorySeries = sim::AnimalEgg - sim::Autotroph + 1;
inline constexpr std::int64_t kHistoryRowBytes = kHistorySeries * sizeof(std::int16_t);
inline constexpr std::int64_t kHistoryFileBytes = sim::kHistoryRows * kHistoryRowBytes;  // 15,306

// A world file that cannot be used; what() is one line naming the file and the problem.
class WorldFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// BRAINS.DAT, open for the whole run. Records are read and written through a shared memory map
// of the file itself, so there is no second copy that could disagree with it; bytes past the end
// of the file read as 0, and writing a record past the end extends the file, with its disk space
// reserved first so that a full disk is a WorldFileError, never a fault in the map. Where files
// are not mapped (the browser's file system, where every call into it leaves WebAssembly) the
// records are read once into memory and the parts of them that changed go into the file at
// WriteBack, with the same bytes as a result; where that file system can read the file from that
// memory itself, WriteBack only tells it which parts changed.
class BrainFile : public sim::BrainStore {
public:
    // Opens (creating if absent, emptying if truncate) the file for records of maxRecords; refuses
    // anything but a regular file before changing it.
    BrainFile(const std::filesystem::path& path, int maxRecords, bool truncate,
              bool mapFile = platform::FilesCanBeMapped());
    ~BrainFile() override;
    BrainFile(const BrainFile&) = delete;
    BrainFile& operator=(const BrainFile&) = delete;

    void Read(std::int32_t recordNumber, sim::BrainRecord& into) override;
    void Write(std::int32_t recordNumber, const sim::BrainRecord& from) override;
    std::uint8_t* Lend(std::int32_t recordNumber, int changedBytes) override;
    // Brings the file up to date with every record written (where they are held in memory); a
    // turn's files are whole only after it. Throws WorldFileError when the file cannot be written.
    void WriteBack();
    // Writes back, then flushes every written record to the disk.
    void Flush();
    std::int64_t Size() const { return size_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint8_t* map_ = nullptr;
    std::size_t mapBytes_ = 0;
    std::int64_t size_ = 0;
    int maxRecords_ = 0;
    // Without a map: every record the world can have, the file's bytes and zeros past its end, and
    // which of its blocks are newer than the file, marked and listed once each.
    void MarkUnwritten(std::size_t block) {
        if (!unwritten_[block]) {
            unwritten_[block] = 1;
            unwrittenList_.push_back(static_cast<std::int32_t>(block));
        }
    }
    static constexpr int kBlockBytes = 512;
    static constexpr int kRecordBlocks = sim::kRecordBytes / kBlockBytes;
    static_assert(sim::kRecordBytes % kBlockBytes == 0);
    std::vector<std::uint8_t> memory_;
    std::vector<std::uint8_t> unwritten_;
    std::vector<std::int32_t> unwrittenList_;
    bool shared_ = false;  // the file system reads the file from memory_ itself
};

// A stored world is one saved whole at least once: BRAINS.DAT with BIOSTAT.DAT beside it.
// BIOSTAT.DAT is the last file a new world's first save (at its set-up, turn 0) writes, and no save
// ever leaves its name empty, so any other mix is a set-up cut off before its first save (see
// RefuseLostWorld for the one that is not), and a world that once saved whole always counts.
bool WorldExists(const std::filesystem::path& dir = ".");

// The spare copy of a saved file: each save rewrites it in place and then exchanges it with the
// live name, so the live name always holds a whole version. Never read as part of a world.
std::filesystem::path SpareFile(const std::filesystem::path& file);

// Before the first turn: every world file present is a regular file, no link stands in place of a
// file the run writes (the world files, their spares, QUIT.TMP), and the folder can take the saves
// (the spare files are created there). Throws WorldFileError and changes nothing otherwise.
void CheckWorldFolder(const std::filesystem::path& dir = ".");

// Throws WorldFileError naming the link when one stands in place of a file the run writes.
void RefuseLinks(const std::filesystem::path& dir = ".");

// BRAINS.DAT without BIOSTAT.DAT is a set-up cut short only while nothing was saved past the first
// save: ENVIRON.DAT, if there, at turn 0 or 1 and HISTORY.DAT, if there, with no turn but the
// newest. Anything else is a world that ran and lost BIOSTAT.DAT: WorldFileError, never replaced.
void RefuseLostWorld(const std::filesystem::path& dir = ".");

// What a run checks, reading only, before it opens the world: odd files, links, a lost BIOSTAT.DAT.
void CheckWorldBeforeRun(const std::filesystem::path& dir = ".");

// A new world's set-up starts here: the mark of any earlier world goes first, then its ENVIRON.DAT
// and HISTORY.DAT, so that nothing it leaves behind passes for the new world, or for a world that
// ran, if the set-up is cut short.
void ForgetOldWorld(const std::filesystem::path& dir = ".");

// Reads HISTORY.DAT, ENVIRON.DAT and BIOSTAT.DAT into the world after checking all three and that
// BRAINS.DAT holds the records of the unit table's animals and eggs;
// throws WorldFileError and changes nothing (neither the world nor a file) when one is bad.
// Returns true when the stored view mode was the graph view (the first pass draws the graph).
bool LoadWorld(sim::World& world, const std::filesystem::path& dir = ".");

// Each file is written into its spare copy and exchanged with it (renamed over it where the file
// system cannot exchange), so a kill never tears it and a failed write leaves it as it was.
// ENVIRON.DAT goes before BIOSTAT.DAT (see WorldExists).
void SaveTurnFiles(const sim::World& world, const std::filesystem::path& dir = ".");
void SaveHistory(const sim::HistoryTable& history, const std::filesystem::path& dir = ".");

// The two copies of a file saved by exchange, open between saves.
struct KeptCopies {
    int live = -1, spare = -1;
    std::int64_t liveSize = 0, spareSize = 0;
};

// The saves of ENVIRON.DAT and BIOSTAT.DAT after every turn of a running world, as SaveTurnFiles
// makes them, with both copies of each file kept open between saves where the file system
// exchanges names: a save is then one write and one exchange, not also an open, a look and a
// close. It must be the only writer of those names while it holds them, as BrainFile is of
// BRAINS.DAT (the run's folder is its own while it runs): Forget() before anything else removes or
// replaces them.
class TurnFiles {
public:
    explicit TurnFiles(const std::filesystem::path& dir);
    ~TurnFiles();
    TurnFiles(const TurnFiles&) = delete;
    TurnFiles& operator=(const TurnFiles&) = delete;

    void Save(const sim::World& world);
    // Closes what it holds: the next save opens the files by name again.
    void Forget();

private:
    std::filesystem::path environ_, environSpare_, biostat_, biostatSpare_;
    KeptCopies environKept_, biostatKept_;
};
// Deletes the four files (BRAINS.DAT first, so that a cut-off erase leaves no world) and the spares.
void EraseWorld(const std::filesystem::path& dir = ".");
// Removes the spare files at the end of a run; the world files stay as they are.
void RemoveSpareFiles(const std::filesystem::path& dir = ".");
void CreateQuitMarker(const std::filesystem::path& dir = ".");

// Flushes the three small files to the disk (at the end of a run).
void SyncWorldFiles(const std::filesystem::path& dir = ".");

// Text from a file, quoted for a one-line message: control and non-ASCII bytes escaped (\r, \x01),
// long texts cut.
std::string QuoteFileText(std::string_view text);

std::string FormatEnvironLine(std::int64_t value);
std::string EnvironText(const sim::World& world);
std::string BiostatBytes(const sim::World& world);
std::string HistoryBytes(const sim::HistoryTable& history);

}  // namespace app

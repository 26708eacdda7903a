// The four world files: BRAINS.DAT (one brain per unit), BIOSTAT.DAT (the unit table),
// ENVIRON.DAT (the scalars) and HISTORY.DAT (the population history), in the current directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "sim/World.h"

namespace app {

inline constexpr const char* kBrainsFile = "BRAINS.DAT";
inline constexpr const char* kBiostatFile = "BIOSTAT.DAT";
inline constexpr const char* kEnvironFile = "ENVIRON.DAT";
inline constexpr const char* kHistoryFile = "HISTORY.DAT";
inline constexpr const char* kQuitFile = "QUIT.TMP";
inline constexpr std::int64_t kHistoryFileBytes = sim::kHistoryRows * 3 * 2;  // 15,306

// A world file that cannot be used; what() is one line naming the file and the problem.
class WorldFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// BRAINS.DAT, open for the whole run. Records are read and written through a shared memory map
// of the file itself, so there is no second copy that could disagree with it; bytes past the end
// of the file read as 0, and writing a record past the end extends the file.
class BrainFile : public sim::BrainStore {
public:
    // Opens (creating if absent, emptying if truncate) the file for records of maxRecords.
    BrainFile(const std::filesystem::path& path, int maxRecords, bool truncate);
    ~BrainFile() override;
    BrainFile(const BrainFile&) = delete;
    BrainFile& operator=(const BrainFile&) = delete;

    void Read(std::int32_t recordNumber, sim::BrainRecord& into) override;
    void Write(std::int32_t recordNumber, const sim::BrainRecord& from) override;
    const std::uint8_t* Peek(std::int32_t recordNumber) override;
    // Flushes every written record to the disk.
    void Flush();
    std::int64_t Size() const { return size_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint8_t* map_ = nullptr;
    std::size_t mapBytes_ = 0;
    std::int64_t size_ = 0;
    int maxRecords_ = 0;
};

// A stored world is one that finished at least one turn: BRAINS.DAT with ENVIRON.DAT and
// BIOSTAT.DAT beside it. A BRAINS.DAT alone is a set-up cut off before its first save.
bool WorldExists(const std::filesystem::path& dir = ".");

// Reads HISTORY.DAT, ENVIRON.DAT and BIOSTAT.DAT into the world after checking all three;
// throws WorldFileError and changes nothing (neither the world nor a file) when one is bad.
// Returns true when the stored view mode was the graph view (the first pass draws the graph).
bool LoadWorld(sim::World& world, const std::filesystem::path& dir = ".");

// Each file is written beside itself and renamed over the old one, so a kill never tears it.
void SaveTurnFiles(const sim::World& world, const std::filesystem::path& dir = ".");
void SaveHistory(const sim::HistoryTable& history, const std::filesystem::path& dir = ".");
void EraseWorld(const std::filesystem::path& dir = ".");
void CreateQuitMarker(const std::filesystem::path& dir = ".");

// Flushes the three small files to the disk (at the end of a run).
void SyncWorldFiles(const std::filesystem::path& dir = ".");

std::string FormatEnvironLine(std::int64_t value);
std::string EnvironText(const sim::World& world);
std::string BiostatBytes(const sim::World& world);
std::string HistoryBytes(const sim::HistoryTable& history);

}  // namespace app

#include "app/WorldFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "gfxext/FileSearch.h"

namespace app {
namespace fs = std::filesystem;

namespace {

std::string SystemError(const fs::path& path, const char* what) {
    return path.filename().string() + ": " + what + ": " + std::strerror(errno);
}

// Writes the whole file beside the old one and renames it over it.
void ReplaceFile(const fs::path& path, const std::string& bytes) {
    const fs::path temporary = fs::path(path).concat(".new");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw WorldFileError(SystemError(temporary, "cannot create"));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string message = SystemError(path, "cannot write");
            ::close(fd);
            ::unlink(temporary.c_str());
            throw WorldFileError(message);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const std::string message = SystemError(path, "cannot write");
        ::unlink(temporary.c_str());
        throw WorldFileError(message);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string message = SystemError(path, "cannot replace");
        ::unlink(temporary.c_str());
        throw WorldFileError(message);
    }
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WorldFileError(path.filename().string() + ": missing or unreadable");
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) throw WorldFileError(path.filename().string() + ": cannot read");
    return contents.str();
}

void SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

struct Environ {
    std::int64_t turn, mutationCount, maxUnit, viewMode, lastExtinction;
};

Environ ParseEnviron(const std::string& text) {
    const std::string file = kEnvironFile;
    std::vector<std::int64_t> values;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            if (start >= text.size()) break;  // the final line ending
            throw WorldFileError(file + ": line " + std::to_string(lineNumber) + " is empty");
        }
        line.erase(0, first);
        std::int64_t value = 0;
        const char* begin = line.data();
        const char* stop = line.data() + line.size();
        auto [ptr, ec] = std::from_chars(begin, stop, value);
        if (ec != std::errc() || ptr != stop)
            throw WorldFileError(file + ": line " + std::to_string(lineNumber) + " is not a number: \"" + line + "\"");
        values.push_back(value);
        if (values.size() > 5) break;
    }
    if (values.size() != 5)
        throw WorldFileError(file + ": holds " + std::to_string(values.size()) + " numbers, expected 5");
    return {values[0], values[1], values[2], values[3], values[4]};
}

void CheckRange(const char* name, std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value < low || value > high)
        throw WorldFileError(std::string(kEnvironFile) + ": " + name + " " + std::to_string(value) + " is outside " +
                             std::to_string(low) + ".." + std::to_string(high));
}

void CheckSize(const char* file, std::size_t actual, std::int64_t expected, const std::string& why = "") {
    if (static_cast<std::int64_t>(actual) != expected)
        throw WorldFileError(std::string(file) + ": " + std::to_string(actual) + " bytes, expected " +
                             std::to_string(expected) + why);
}

}  // namespace

// ---- BRAINS.DAT ----

BrainFile::BrainFile(const fs::path& path, int maxRecords, bool truncate) : path_(path), maxRecords_(maxRecords) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
    if (fd_ < 0) throw WorldFileError(SystemError(path, "cannot open"));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const std::string message = SystemError(path, "cannot read");
        ::close(fd_);
        throw WorldFileError(message);
    }
    size_ = st.st_size;
    // The map covers every record the world can have; only the part inside the file is touched.
    mapBytes_ = static_cast<std::size_t>(maxRecords_) * sim::kRecordBytes;
    void* map = ::mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) {
        const std::string message = SystemError(path, "cannot map");
        ::close(fd_);
        throw WorldFileError(message);
    }
    map_ = static_cast<std::uint8_t*>(map);
}

BrainFile::~BrainFile() {
    if (map_) ::munmap(map_, mapBytes_);
    if (fd_ >= 0) ::close(fd_);
}

void BrainFile::Read(std::int32_t recordNumber, sim::BrainRecord& into) {
    into.bytes.fill(0);
    if (recordNumber < 1 || recordNumber > maxRecords_) return;
    const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * sim::kRecordBytes;
    if (offset >= size_) return;
    const std::int64_t available = std::min<std::int64_t>(sim::kRecordBytes, size_ - offset);
    std::memcpy(into.bytes.data(), map_ + offset, static_cast<std::size_t>(available));
}

// A whole record inside the file is lent straight from the map: no zero-fill, no copy.
const std::uint8_t* BrainFile::Peek(std::int32_t recordNumber) {
    if (recordNumber < 1 || recordNumber > maxRecords_) return nullptr;
    const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * sim::kRecordBytes;
    return offset + sim::kRecordBytes <= size_ ? map_ + offset : nullptr;
}

void BrainFile::Write(std::int32_t recordNumber, const sim::BrainRecord& from) {
    if (recordNumber < 1 || recordNumber > maxRecords_) return;
    const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * sim::kRecordBytes;
    const std::int64_t end = offset + sim::kRecordBytes;
    if (end > size_) {
        if (::ftruncate(fd_, end) != 0) throw WorldFileError(SystemError(path_, "cannot grow"));
        size_ = end;
    }
    std::memcpy(map_ + offset, from.bytes.data(), sim::kRecordBytes);
}

void BrainFile::Flush() {
    if (map_ && size_ > 0) ::msync(map_, static_cast<std::size_t>(size_), MS_SYNC);
    if (fd_ >= 0) ::fsync(fd_);
}

// ---- the other three files ----

bool WorldExists(const fs::path& dir) {
    auto there = [&](const char* name) { return gfxext::FileExists((dir / name).string()) != 0; };
    return there(kBrainsFile) && (there(kEnvironFile) || there(kBiostatFile));
}

std::string FormatEnvironLine(std::int64_t value) {
    std::string line = value < 0 ? "-" : " ";
    line += std::to_string(value < 0 ? -value : value);
    line += " \r\n";
    return line;
}

std::string EnvironText(const sim::World& world) {
    return FormatEnvironLine(world.turn) + FormatEnvironLine(world.mutationCount) + FormatEnvironLine(world.maxUnit) +
           FormatEnvironLine(world.viewMode) + FormatEnvironLine(world.LastExtinctionTurn());
}

std::string BiostatBytes(const sim::World& world) {
    return std::string(reinterpret_cast<const char*>(world.units.data()), world.units.size() * sizeof(sim::BioUnit));
}

std::string HistoryBytes(const sim::HistoryTable& history) {
    std::string bytes;
    bytes.reserve(kHistoryFileBytes);
    for (const auto& row : history)
        for (int k = 1; k <= 3; ++k) {
            const auto v = static_cast<std::uint16_t>(row[k]);
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>(v >> 8));
        }
    return bytes;
}

bool LoadWorld(sim::World& world, const fs::path& dir) {
    // Everything is read and checked first; the world changes only when all of it is sound.
    const std::string history = ReadWholeFile(dir / kHistoryFile);
    CheckSize(kHistoryFile, history.size(), kHistoryFileBytes);
    const Environ env = ParseEnviron(ReadWholeFile(dir / kEnvironFile));
    CheckRange("turn", env.turn, 0, sim::kTurnLimit);
    CheckRange("mutation count", env.mutationCount, 0, 255);
    CheckRange("maxUnit", env.maxUnit, sim::kMinUnits, sim::kMaxUnits);
    if (env.viewMode != -1 && env.viewMode != 0 && env.viewMode != 2)
        throw WorldFileError(std::string(kEnvironFile) + ": view mode " + std::to_string(env.viewMode) +
                             " is not -1, 0 or 2");
    CheckRange("last extinction", env.lastExtinction, INT32_MIN, INT32_MAX);
    const std::string biostat = ReadWholeFile(dir / kBiostatFile);
    CheckSize(kBiostatFile, biostat.size(), (env.maxUnit + 1) * 9,
              " for " + std::to_string(env.maxUnit) + " units");
    // Every slot, used or free, holds a position inside the field from its first placing on.
    for (std::size_t i = 0; i * 9 < biostat.size(); ++i) {
        const int row = static_cast<std::uint8_t>(biostat[i * 9 + 1]);
        if (row > sim::kWorldHeight - 1)
            throw WorldFileError(std::string(kBiostatFile) + ": unit " + std::to_string(i) + " stands on row " +
                                 std::to_string(row) + ", outside 0.." + std::to_string(sim::kWorldHeight - 1));
    }

    for (int r = 0; r < sim::kHistoryRows; ++r)
        for (int k = 1; k <= 3; ++k) {
            const std::size_t at = (static_cast<std::size_t>(r) * 3 + (k - 1)) * 2;
            const auto low = static_cast<std::uint8_t>(history[at]);
            const auto high = static_cast<std::uint8_t>(history[at + 1]);
            world.history[r][k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        }
    world.turn = static_cast<std::int32_t>(env.turn);
    world.mutationCount = static_cast<std::int16_t>(env.mutationCount);
    world.viewMode = static_cast<std::int16_t>(env.viewMode);
    world.worldStats[sim::LastExtinction] = env.lastExtinction;
    world.Resize(static_cast<std::int16_t>(env.maxUnit));
    std::memcpy(world.units.data(), biostat.data(), biostat.size());
    return world.viewMode == 0;
}

void SaveTurnFiles(const sim::World& world, const fs::path& dir) {
    ReplaceFile(dir / kEnvironFile, EnvironText(world));
    ReplaceFile(dir / kBiostatFile, BiostatBytes(world));
}

void SaveHistory(const sim::HistoryTable& history, const fs::path& dir) {
    ReplaceFile(dir / kHistoryFile, HistoryBytes(history));
}

void EraseWorld(const fs::path& dir) {
    for (const char* name : {kBrainsFile, kHistoryFile, kEnvironFile, kBiostatFile}) {
        std::error_code ec;
        fs::remove(dir / name, ec);  // a file already gone is no reason to stop erasing
    }
}

void CreateQuitMarker(const fs::path& dir) {
    const fs::path path = dir / kQuitFile;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw WorldFileError(SystemError(path, "cannot create"));
    ::close(fd);
}

void SyncWorldFiles(const fs::path& dir) {
    for (const char* name : {kHistoryFile, kEnvironFile, kBiostatFile, kQuitFile}) SyncFile(dir / name);
    SyncFile(dir);
}

}  // namespace app

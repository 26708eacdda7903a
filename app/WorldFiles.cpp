#include "app/WorldFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "gfxext/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/FileWrite.h"

namespace app {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSavedFiles[] = {kEnvironFile, kBiostatFile, kHistoryFile};
constexpr const char* kWorldFiles[] = {kBrainsFile, kHistoryFile, kEnvironFile, kBiostatFile};
// Five numbers of at most eleven characters each, with blanks and line ends: far below this.
constexpr std::int64_t kEnvironFileLimit = 1024;

std::string SystemError(const fs::path& path, const char* what, int error = errno) {
    return path.filename().string() + ": " + what + ": " + std::strerror(error);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.Release();
        }
        return *this;
    }
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false (errno set) when the close reports a failed write.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string NotRegular(const fs::path& path) { return path.filename().string() + ": not a regular file"; }

std::string LinkInPlace(const fs::path& path) {
    return path.filename().string() + ": a link where the run writes its own file; remove the link (or put the file "
                                      "itself there)";
}

// Opens the spare copy for rewriting in place. O_NONBLOCK: a FIFO in its place must not hang the
// open; O_NOFOLLOW: the spare is ours, a link there could point the saves anywhere.
FileDescriptor OpenSpare(const fs::path& spare, struct stat& st) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor fd(::open(spare.c_str(), kFlags, 0644));
    // A world file kept read-only becomes the spare after its first exchange: made anew, as a
    // rename over it would have made it.
    if (fd.Get() < 0 && errno == EACCES) {
        if (::lstat(spare.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(spare.c_str()) == 0)
            fd = FileDescriptor(::open(spare.c_str(), kFlags, 0644));
        else
            errno = EACCES;
    }
    if (fd.Get() < 0) {
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR) throw WorldFileError(NotRegular(spare));
        throw WorldFileError(SystemError(spare, "cannot create"));
    }
    if (::fstat(fd.Get(), &st) != 0) throw WorldFileError(SystemError(spare, "cannot read"));
    if (!S_ISREG(st.st_mode)) throw WorldFileError(NotRegular(spare));
    return fd;
}

// Writes the whole file into its spare copy and swaps the two names: the live name holds the
// old or the new version at every moment, and no file is freed or made anew on each save. With
// kept, both copies stay open between saves where the names are exchanged, and a save is one write
// and one exchange; without, each save opens and closes the spare.
void ReplaceFile(const fs::path& path, const fs::path& spare, std::string_view bytes, KeptCopies* kept) {
    FileDescriptor fd(kept ? std::exchange(kept->spare, -1) : -1);
    std::int64_t spareSize = kept ? kept->spareSize : 0;
    if (fd.Get() < 0) {
        struct stat st {};
        fd = OpenSpare(spare, st);
        spareSize = st.st_size;
    }
    if (!platform::WriteAllAt(fd.Get(), bytes)) throw WorldFileError(SystemError(path, "cannot write"));
    if (spareSize > static_cast<std::int64_t>(bytes.size()) && ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0)
        throw WorldFileError(SystemError(path, "cannot write"));
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (!kept && !fd.Close()) throw WorldFileError(SystemError(path, "cannot write"));
    if (platform::ExchangeFiles(spare, path)) {
        if (kept) {
            // The old live copy is the spare now.
            kept->spare = std::exchange(kept->live, fd.Release());
            kept->spareSize = std::exchange(kept->liveSize, size);
        }
        return;
    }
    // No live file yet (the first save), or a file system that cannot exchange: rename over it.
    const int error = errno;
    if (error != ENOENT && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        throw WorldFileError(SystemError(path, "cannot replace"));
    if (kept && error != ENOENT && !fd.Close()) throw WorldFileError(SystemError(path, "cannot write"));
    if (::rename(spare.c_str(), path.c_str()) != 0) throw WorldFileError(SystemError(path, "cannot replace"));
    if (kept) {
        if (kept->live >= 0) ::close(kept->live);  // its file is gone with the rename
        kept->live = fd.Release();  // -1 where names are not exchanged: every save opens the spare
        kept->liveSize = size;
    }
}

void ReplaceFile(const fs::path& path, std::string_view bytes) { ReplaceFile(path, SpareFile(path), bytes, nullptr); }

// Refuses a world file that exists but is not a regular file (a FIFO, a device, a folder).
void RequireRegular(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;  // a missing file is reported where it is needed
    if (!S_ISREG(st.st_mode)) throw WorldFileError(NotRegular(path));
}

// Reads at most limit + 1 bytes, so that a file grown far past what it may hold costs nothing;
// size is the file's size as the file system gives it.
std::string ReadWorldFile(const fs::path& path, std::int64_t limit, std::int64_t& size) {
    const std::string name = path.filename().string();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) throw WorldFileError(name + ": missing");
        throw WorldFileError(SystemError(path, "cannot open"));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw WorldFileError(SystemError(path, "cannot read"));
    if (!S_ISREG(st.st_mode)) throw WorldFileError(NotRegular(path));
    size = st.st_size;
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(st.st_size, limit) + 1), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw WorldFileError(SystemError(path, "cannot read"));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    size = std::max<std::int64_t>(size, static_cast<std::int64_t>(done));  // grown while read
    return bytes;
}

void SyncFile(const fs::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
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
            throw WorldFileError(file + ": line " + std::to_string(lineNumber) + " is not a number: " +
                                 QuoteFileText(line));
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

void CheckSize(const char* file, std::int64_t actual, std::int64_t expected, const std::string& why = "") {
    if (actual != expected)
        throw WorldFileError(std::string(file) + ": " + std::to_string(actual) + " bytes, expected " +
                             std::to_string(expected) + why);
}

// BIOSTAT.DAT holds the unit records as they stand in memory.
std::size_t StoredUnits(std::string_view biostat) { return biostat.size() / sizeof(sim::BioUnit); }
sim::BioUnit StoredUnit(std::string_view biostat, std::size_t i) {
    sim::BioUnit unit;
    std::memcpy(&unit, biostat.data() + i * sizeof unit, sizeof unit);
    return unit;
}

// Every animal and egg of the unit table has its brain record in BRAINS.DAT: a shorter file would
// give them zero brains from then on.
void CheckBrainsCover(const fs::path& brains, std::string_view biostat) {
    int withBrain = 0, last = -1;
    for (std::size_t i = 0; i < StoredUnits(biostat); ++i) {
        const int kind = StoredUnit(biostat, i).kind;
        if (kind == sim::AdultAnimal || kind == sim::AnimalEgg) {
            ++withBrain;
            last = static_cast<int>(i);
        }
    }
    if (last < 0) return;
    const std::int64_t needed = static_cast<std::int64_t>(last + 1) * sim::kRecordBytes;
    struct stat st {};
    if (::stat(brains.c_str(), &st) != 0) {
        if (errno == ENOENT) throw WorldFileError(std::string(kBrainsFile) + ": missing");
        throw WorldFileError(SystemError(brains, "cannot read"));
    }
    if (st.st_size >= needed) return;
    int missing = 0;
    for (std::size_t i = 0; i < StoredUnits(biostat); ++i) {
        const int kind = StoredUnit(biostat, i).kind;
        if ((kind == sim::AdultAnimal || kind == sim::AnimalEgg) &&
            static_cast<std::int64_t>(i + 1) * sim::kRecordBytes > st.st_size)
            ++missing;
    }
    throw WorldFileError(std::string(kBrainsFile) + ": " + std::to_string(st.st_size) + " bytes, missing the brains of " +
                         std::to_string(missing) + " of the " + std::to_string(withBrain) +
                         " animals and eggs in BIOSTAT.DAT (the file needs " + std::to_string(needed) + " bytes)");
}

// Whole words compared without an early exit, so that the compiler can do many at once: a turn
// compares every block of every record it writes.
bool SameBlock(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i + sizeof(std::uint64_t) <= bytes; i += sizeof(std::uint64_t)) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        differ |= x ^ y;
    }
    return differ == 0;
}

}  // namespace

// ---- BRAINS.DAT ----

BrainFile::BrainFile(const fs::path& path, int maxRecords, bool truncate, bool mapFile)
    : path_(path), maxRecords_(maxRecords) {
    // Not emptied before it is known to be a regular file; O_NONBLOCK so that a FIFO cannot hang.
    // O_NOFOLLOW: a link planted in its place must not make or change a file elsewhere.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd.Get() < 0) {
        if (errno == ELOOP) throw WorldFileError(LinkInPlace(path));
        if (errno == EISDIR) throw WorldFileError(NotRegular(path));
        throw WorldFileError(SystemError(path, "cannot open"));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw WorldFileError(SystemError(path, "cannot read"));
    if (!S_ISREG(st.st_mode)) throw WorldFileError(NotRegular(path));
    if (truncate && st.st_size != 0) {
        if (::ftruncate(fd.Get(), 0) != 0) throw WorldFileError(SystemError(path, "cannot empty"));
        st.st_size = 0;
    }
    size_ = st.st_size;
    // The map covers every record the world can have; only the part inside the file is touched.
    mapBytes_ = static_cast<std::size_t>(maxRecords_) * sim::kRecordBytes;
    // Every block the map can touch is backed now (a file from elsewhere may have holes), so that
    // a full disk is an error here and not a SIGBUS in the middle of a turn.
    const std::int64_t mapped = std::min<std::int64_t>(size_, static_cast<std::int64_t>(mapBytes_));
    if (mapped > 0) {
        if (const int error = ::posix_fallocate(fd.Get(), 0, mapped); error != 0)
            throw WorldFileError(SystemError(path, "cannot reserve space", error));
    }
    if (mapFile) {
        void* map = ::mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
        if (map == MAP_FAILED) throw WorldFileError(SystemError(path, "cannot map"));
        map_ = static_cast<std::uint8_t*>(map);
    } else {
        memory_.assign(mapBytes_, 0);
        unwritten_.assign(static_cast<std::size_t>(maxRecords_) * kRecordBlocks, 0);
        unwrittenList_.reserve(unwritten_.size());
        std::size_t done = 0;
        const auto wanted = static_cast<std::size_t>(mapped);
        while (done < wanted) {
            const ssize_t n = ::pread(fd.Get(), memory_.data() + done, wanted - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw WorldFileError(SystemError(path, "cannot read"));
            if (n == 0) break;  // shortened behind our back: the rest reads as 0, as past the end
            done += static_cast<std::size_t>(n);
        }
    }
    fd_ = fd.Release();
    if (!map_) shared_ = platform::ShareFileMemory(fd_, memory_.data(), memory_.size(), size_);
}

BrainFile::~BrainFile() {
    // What the map would have kept of a run that ends without its last save.
    try {
        WriteBack();
    } catch (const WorldFileError&) {
    }
    if (shared_) platform::EndFileMemoryShare(fd_);
    if (map_) ::munmap(map_, mapBytes_);
    if (fd_ >= 0) ::close(fd_);
}

void BrainFile::Read(std::int32_t recordNumber, sim::BrainRecord& into) {
    std::int64_t available = 0;
    const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * sim::kRecordBytes;
    if (recordNumber >= 1 && recordNumber <= maxRecords_ && offset < size_)
        available = std::min<std::int64_t>(sim::kRecordBytes, size_ - offset);
    if (available > 0)
        std::memcpy(into.bytes.data(), (map_ ? map_ : memory_.data()) + offset, static_cast<std::size_t>(available));
    std::fill(into.bytes.begin() + available, into.bytes.end(), std::uint8_t{0});
}

// A whole record inside the file is lent where it is held: no zero-fill, no copy. Held in memory,
// the blocks it may be changed in count as changed from then on, whether they are or not.
std::uint8_t* BrainFile::Lend(std::int32_t recordNumber, int changedBytes) {
    if (recordNumber < 1 || recordNumber > maxRecords_) return nullptr;
    const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * sim::kRecordBytes;
    if (offset + sim::kRecordBytes > size_) return nullptr;
    if (map_) return map_ + offset;
    const int blocks = (std::clamp(changedBytes, 0, sim::kRecordBytes) + kBlockBytes - 1) / kBlockBytes;
    const std::size_t firstBlock = static_cast<std::size_t>(recordNumber - 1) * kRecordBlocks;
    for (int k = 0; k < blocks; ++k) MarkUnwritten(firstBlock + static_cast<std::size_t>(k));
    return memory_.data() + offset;
}

void BrainFile::Write(std::int32_t recordNumber, const sim::BrainRecord& from) {
    if (recordNumber < 1 || recordNumber > maxRecords_) return;
    const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * sim::kRecordBytes;
    const std::int64_t end = offset + sim::kRecordBytes;
    if (!map_) {
        // Most of a turn's records come back with a few bytes changed, or none: only the blocks
        // that changed are written back (and stored, in the browser). A record past the file's end
        // is new to it whatever it holds, so that the file grows to hold it.
        std::uint8_t* held = memory_.data() + offset;
        const bool grows = end > size_;
        const std::size_t firstBlock = static_cast<std::size_t>(recordNumber - 1) * kRecordBlocks;
        for (int k = 0; k < kRecordBlocks; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * kBlockBytes;
            if (!grows && SameBlock(held + at, from.bytes.data() + at, kBlockBytes)) continue;
            std::memcpy(held + at, from.bytes.data() + at, kBlockBytes);
            MarkUnwritten(firstBlock + static_cast<std::size_t>(k));
        }
        size_ = std::max(size_, end);
        return;
    }
    if (end > size_) {
        // Reserved, not only lengthened: a page of the map that the disk cannot back would be a
        // SIGBUS. A gap before the record gets its space; the record itself is written, not copied
        // through the map, which takes its space as well and spares the map a fault (and a
        // read-ahead of blocks that hold nothing yet) for each new page.
        if (offset > size_) {
            if (const int error = ::posix_fallocate(fd_, size_, offset - size_); error != 0)
                throw WorldFileError(SystemError(path_, "cannot grow", error));
            size_ = offset;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(from.bytes.data()), sim::kRecordBytes);
        if (!platform::WriteAllAt(fd_, bytes, static_cast<off_t>(offset))) {
            const int error = errno;
            // No part of a record left behind; the error worth telling is the write's.
            if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) errno = error;
            throw WorldFileError(SystemError(path_, "cannot grow", error));
        }
        size_ = end;
        return;
    }
    std::memcpy(map_ + offset, from.bytes.data(), sim::kRecordBytes);
}

void BrainFile::WriteBack() {
    if (map_ || unwrittenList_.empty()) return;
    if (shared_) {
        if (platform::SharedFileChanged(fd_, size_, kBlockBytes, unwrittenList_.data(), unwrittenList_.size())) {
            for (const std::int32_t block : unwrittenList_) unwritten_[static_cast<std::size_t>(block)] = 0;
            unwrittenList_.clear();
            return;
        }
        // The file has a copy of its own now: all of it is written, as it should stand.
        shared_ = false;
        const auto blocks = static_cast<std::size_t>((size_ + kBlockBytes - 1) / kBlockBytes);
        for (std::size_t block = 0; block < blocks; ++block) MarkUnwritten(block);
    }
    // Runs of blocks in one write each, in order; a short gap of blocks the file holds already is
    // written with them, as one call costs more than copying a few blocks again.
    constexpr std::int32_t kGapBlocks = 8;
    std::sort(unwrittenList_.begin(), unwrittenList_.end());
    for (std::size_t i = 0; i < unwrittenList_.size();) {
        std::size_t j = i + 1;
        while (j < unwrittenList_.size() && unwrittenList_[j] - unwrittenList_[j - 1] <= kGapBlocks + 1) ++j;
        const std::int64_t offset = static_cast<std::int64_t>(unwrittenList_[i]) * kBlockBytes;
        const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(unwrittenList_[j - 1] + 1) * kBlockBytes, size_);
        const std::string_view bytes(reinterpret_cast<const char*>(memory_.data() + offset),
                                     static_cast<std::size_t>(end - offset));
        if (!platform::WriteAllAt(fd_, bytes, static_cast<off_t>(offset))) {
            unwrittenList_.erase(unwrittenList_.begin(), unwrittenList_.begin() + static_cast<std::ptrdiff_t>(i));
            throw WorldFileError(SystemError(path_, "cannot write"));
        }
        for (std::size_t k = i; k < j; ++k) unwritten_[static_cast<std::size_t>(unwrittenList_[k])] = 0;
        i = j;
    }
    unwrittenList_.clear();
}

void BrainFile::Flush() {
    WriteBack();
    if (map_ && size_ > 0) ::msync(map_, static_cast<std::size_t>(size_), MS_SYNC);
    if (fd_ >= 0) ::fsync(fd_);
}

// ---- the other three files ----

bool WorldExists(const fs::path& dir) {
    auto there = [&](const char* name) { return gfxext::FileExists((dir / name).string()) != 0; };
    return there(kBrainsFile) && there(kBiostatFile);
}

fs::path SpareFile(const fs::path& file) { return fs::path(file).concat(".spare"); }

void RefuseLinks(const fs::path& dir) {
    std::vector<fs::path> written = {dir / kQuitFile};
    for (const char* name : kWorldFiles) written.push_back(dir / name);
    for (const char* name : kSavedFiles) written.push_back(SpareFile(dir / name));
    for (const fs::path& file : written) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) throw WorldFileError(LinkInPlace(file));
    }
}

void CheckWorldBeforeRun(const fs::path& dir) {
    for (const char* name : kWorldFiles) RequireRegular(dir / name);
    RefuseLinks(dir);
    RefuseLostWorld(dir);
}

void CheckWorldFolder(const fs::path& dir) {
    for (const char* name : kWorldFiles) RequireRegular(dir / name);
    RefuseLinks(dir);
    std::vector<fs::path> made;
    try {
        for (const char* name : kSavedFiles) {
            const fs::path spare = SpareFile(dir / name);
            struct stat st {};
            const bool existed = ::lstat(spare.c_str(), &st) == 0;
            OpenSpare(spare, st);
            if (!existed) made.push_back(spare);
        }
    } catch (const WorldFileError&) {
        for (const fs::path& spare : made) ::unlink(spare.c_str());
        throw;
    }
}

void ForgetOldWorld(const fs::path& dir) {
    // The mark first; then what could tell of turns that never were this world's (see
    // RefuseLostWorld), all before BRAINS.DAT is made.
    for (const char* name : {kBiostatFile, kEnvironFile, kHistoryFile}) {
        const fs::path file = dir / name;
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw WorldFileError(SystemError(file, "cannot remove"));
    }
}

void RefuseLostWorld(const fs::path& dir) {
    auto present = [&](const char* name) {
        struct stat st {};
        return ::lstat((dir / name).c_str(), &st) == 0;
    };
    if (!present(kBrainsFile) || present(kBiostatFile)) return;
    const std::string lost = std::string(kBiostatFile) + ": missing from a world that ran";
    const std::string advice = "; put it back from a copy, or remove the world's files to start a new world";
    std::int64_t size = 0;
    if (present(kEnvironFile)) {
        std::int64_t turn = 0;
        try {
            const std::string text = ReadWorldFile(dir / kEnvironFile, kEnvironFileLimit, size);
            if (size > kEnvironFileLimit) throw WorldFileError(std::string(kEnvironFile) + ": too long");
            turn = ParseEnviron(text).turn;
        } catch (const WorldFileError& e) {
            throw WorldFileError(std::string(kBiostatFile) + ": missing, and " + e.what() +
                                 ", so it cannot tell whether the world ran" + advice);
        }
        // A set-up cut short leaves turn 0 (or 1, from builds that saved first after a turn).
        if (turn > 1) throw WorldFileError(lost + " " + std::to_string(turn) + " turns (ENVIRON.DAT)" + advice);
    }
    if (present(kHistoryFile)) {
        const std::string history = ReadWorldFile(dir / kHistoryFile, kHistoryFileBytes, size);
        if (size != kHistoryFileBytes)
            throw WorldFileError(std::string(kBiostatFile) + ": missing, and " + kHistoryFile + " is " +
                                 std::to_string(size) + " bytes, not " + std::to_string(kHistoryFileBytes) +
                                 ", so it cannot tell whether the world ran" + advice);
        // A set-up's first saves hold counts in the two newest rows at most; older rows fill as
        // turns pass.
        constexpr std::size_t kSetUpBytes = 2 * kHistoryRowBytes;
        if (std::string_view(history).substr(0, history.size() - kSetUpBytes).find_first_not_of('\0') !=
            std::string_view::npos)
            throw WorldFileError(lost + " (HISTORY.DAT holds its turns)" + advice);
    }
}

std::string QuoteFileText(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') quoted += "\\r";
        else if (c == '\n') quoted += "\\n";
        else if (c == '\t') quoted += "\\t";
        else if (c == '\\' || c == '"') (quoted += '\\') += static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7F) {
            constexpr char kHex[] = "0123456789abcdef";
            ((quoted += "\\x") += kHex[c >> 4]) += kHex[c & 15];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    quoted += '"';
    if (text.size() > kShown) quoted += "...";
    return quoted;
}

std::string FormatEnvironLine(std::int64_t value) {
    std::string line = value < 0 ? "-" : " ";
    line += std::to_string(value < 0 ? -value : value);
    line += " \r\n";
    return line;
}

std::string EnvironText(const sim::World& world) {
    return FormatEnvironLine(world.turn) + FormatEnvironLine(world.mutationCount) + FormatEnvironLine(world.maxUnit) +
           FormatEnvironLine(static_cast<std::int16_t>(world.viewMode)) + FormatEnvironLine(world.LastExtinctionTurn());
}

std::string BiostatBytes(const sim::World& world) {
    return std::string(reinterpret_cast<const char*>(world.units.data()), world.units.size() * sizeof(sim::BioUnit));
}

std::string HistoryBytes(const sim::HistoryTable& history) {
    std::string bytes(static_cast<std::size_t>(kHistoryFileBytes), '\0');
    char* to = bytes.data();
    for (const auto& row : history)
        for (int k = sim::Autotroph; k <= sim::AnimalEgg; ++k) {
            const auto v = static_cast<std::uint16_t>(row[k]);
            *to++ = static_cast<char>(v & 0xFF);
            *to++ = static_cast<char>(v >> 8);
        }
    return bytes;
}

bool LoadWorld(sim::World& world, const fs::path& dir) {
    // Everything is read and checked first; the world changes only when all of it is sound.
    // Nothing odd in place of a world file is opened for reading: a FIFO would hang, a device
    // would never end.
    for (const char* name : kWorldFiles) RequireRegular(dir / name);
    std::int64_t size = 0;
    const std::string history = ReadWorldFile(dir / kHistoryFile, kHistoryFileBytes, size);
    CheckSize(kHistoryFile, size, kHistoryFileBytes);
    const std::string environ = ReadWorldFile(dir / kEnvironFile, kEnvironFileLimit, size);
    if (size > kEnvironFileLimit)
        throw WorldFileError(std::string(kEnvironFile) + ": " + std::to_string(size) + " bytes, too long for five numbers");
    const Environ env = ParseEnviron(environ);
    CheckRange("turn", env.turn, 0, sim::kTurnLimit);
    CheckRange("mutation count", env.mutationCount, 0, 255);
    CheckRange("maxUnit", env.maxUnit, sim::kMinUnits, sim::kMaxUnits);
    auto stored = [](sim::ViewMode mode) { return static_cast<std::int64_t>(mode); };
    if (env.viewMode != stored(sim::ViewMode::World) && env.viewMode != stored(sim::ViewMode::Graph) &&
        env.viewMode != stored(sim::ViewMode::Paused))
        throw WorldFileError(std::string(kEnvironFile) + ": view mode " + std::to_string(env.viewMode) +
                             " is not -1, 0 or 2");
    CheckRange("last extinction", env.lastExtinction, INT32_MIN, INT32_MAX);
    const std::int64_t biostatBytes = (env.maxUnit + 1) * static_cast<std::int64_t>(sizeof(sim::BioUnit));
    const std::string biostat = ReadWorldFile(dir / kBiostatFile, biostatBytes, size);
    CheckSize(kBiostatFile, size, biostatBytes,
              " for " + std::to_string(env.maxUnit) + " units");
    // Every slot, used or free, holds a position inside the field from its first placing on.
    for (std::size_t i = 0; i < StoredUnits(biostat); ++i) {
        const int row = StoredUnit(biostat, i).y;
        if (row > sim::kWorldHeight - 1)
            throw WorldFileError(std::string(kBiostatFile) + ": unit " + std::to_string(i) + " stands on row " +
                                 std::to_string(row) + ", outside 0.." + std::to_string(sim::kWorldHeight - 1));
    }

    CheckBrainsCover(dir / kBrainsFile, biostat);

    for (int r = 0; r < sim::kHistoryRows; ++r)
        for (int k = sim::Autotroph; k <= sim::AnimalEgg; ++k) {
            const std::size_t at = static_cast<std::size_t>(r * kHistoryRowBytes + (k - sim::Autotroph) * 2);
            const auto low = static_cast<std::uint8_t>(history[at]);
            const auto high = static_cast<std::uint8_t>(history[at + 1]);
            world.history[r][k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        }
    world.turn = static_cast<std::int32_t>(env.turn);
    world.mutationCount = static_cast<std::int16_t>(env.mutationCount);
    world.viewMode = static_cast<sim::ViewMode>(env.viewMode);
    world.worldStats[sim::LastExtinction] = env.lastExtinction;
    world.Resize(static_cast<std::int16_t>(env.maxUnit));
    std::memcpy(world.units.data(), biostat.data(), biostat.size());
    return world.InGraphView();
}

void SaveTurnFiles(const sim::World& world, const fs::path& dir) {
    ReplaceFile(dir / kEnvironFile, EnvironText(world));
    ReplaceFile(dir / kBiostatFile, BiostatBytes(world));
}

TurnFiles::TurnFiles(const fs::path& dir)
    : environ_(dir / kEnvironFile), environSpare_(SpareFile(environ_)), biostat_(dir / kBiostatFile),
      biostatSpare_(SpareFile(biostat_)) {}

TurnFiles::~TurnFiles() { Forget(); }

void TurnFiles::Save(const sim::World& world) {
    ReplaceFile(environ_, environSpare_, EnvironText(world), &environKept_);
    ReplaceFile(biostat_, biostatSpare_, BiostatBytes(world), &biostatKept_);
}

void TurnFiles::Forget() {
    for (KeptCopies* kept : {&environKept_, &biostatKept_}) {
        for (int* fd : {&kept->live, &kept->spare})
            if (*fd >= 0) ::close(std::exchange(*fd, -1));
        *kept = KeptCopies{};
    }
}

void SaveHistory(const sim::HistoryTable& history, const fs::path& dir) {
    ReplaceFile(dir / kHistoryFile, HistoryBytes(history));
}

void EraseWorld(const fs::path& dir) {
    for (const char* name : kWorldFiles) {
        std::error_code ec;
        fs::remove(dir / name, ec);  // a file already gone is no reason to stop erasing
    }
    RemoveSpareFiles(dir);
}

void RemoveSpareFiles(const fs::path& dir) {
    for (const char* name : kSavedFiles) {
        // Only ever a file of ours: whatever else stands at that name is left alone.
        const fs::path spare = SpareFile(dir / name);
        struct stat st {};
        if (::lstat(spare.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(spare.c_str());
    }
}

void CreateQuitMarker(const fs::path& dir) {
    const fs::path path = dir / kQuitFile;
    // Made anew without following a link; one left by an earlier run is emptied only when it is
    // a plain file, so no file elsewhere is ever truncated through it.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.Get() >= 0 || errno != EEXIST) {
        if (fd.Get() < 0) throw WorldFileError(SystemError(path, "cannot create"));
        return;
    }
    fd = FileDescriptor(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ELOOP) throw WorldFileError(LinkInPlace(path));
        if (errno == ENXIO || errno == EISDIR) throw WorldFileError(NotRegular(path));
        throw WorldFileError(SystemError(path, "cannot create"));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) throw WorldFileError(NotRegular(path));
    if (st.st_size != 0 && ::ftruncate(fd.Get(), 0) != 0) throw WorldFileError(SystemError(path, "cannot create"));
}

void SyncWorldFiles(const fs::path& dir) {
    for (const char* name : {kHistoryFile, kEnvironFile, kBiostatFile, kQuitFile}) SyncFile(dir / name);
    SyncFile(dir);
}

}  // namespace app

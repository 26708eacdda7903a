/*
 * Opens the movie file under an exclusive lock, emptying it only when it is not kept. Reads and
 * writes go to explicit offsets; both retry interrupted calls and loop until every byte moves.
 * WriteAt can cut the file just after what it wrote, so older bytes past that point are gone.
 */
#include "movie/MovieFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "movie/Movie.h"

namespace movie {

MovieFile::MovieFile(const std::filesystem::path& file, bool keep) : name_(file.string()) {
    // Opened for reading too: a continued GIF is read before frames are written over its end.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw MovieError(name_ + ": cannot write: " + std::strerror(errno));
    struct stat info {};
    // A directory, pipe or device cannot be written at offsets and cut, so only a regular file is
    // taken.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw MovieError(name_ + ": not a plain file (a movie is written in place)");
    }
    // Emptied only once it is ours: another run's movie is never cut.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        throw MovieError(name_ + ": in use by another run");
    }
    if (!keep && ::ftruncate(fd_, 0) != 0) {
        // errno is saved because close may change it.
        const int err = errno;
        ::close(fd_);
        throw MovieError(name_ + ": cannot write: " + std::strerror(err));
    }
}

MovieFile::~MovieFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t MovieFile::Size() const {
    struct stat info {};
    // A failed fstat reads as an empty file.
    return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

void MovieFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes, bool cutAfter) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A write of no bytes counts as a full disk, so the loop cannot spin without progress.
        if (n <= 0) throw MovieError(name_ + ": cannot write: " + std::strerror(n < 0 ? errno : ENOSPC));
        done += static_cast<std::size_t>(n);
    }
    // Writing 1 byte at offset 500 with cutAfter leaves a 501-byte file.
    if (cutAfter && ::ftruncate(fd_, static_cast<off_t>(offset + bytes.size())) != 0)
        throw MovieError(name_ + ": cannot write: " + std::strerror(errno));
}

std::size_t MovieFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error stops early; a caller tells a short read from the count
        // returned.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace movie

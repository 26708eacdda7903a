/*
 * Reads a named file whole into a string after checking what stands under the name. The file is
 * opened non-blocking, fstat turns away folders and, unless pipes are allowed, anything but a
 * regular file, and a regular file's size is checked against maxBytes before any byte is read.
 * Every failure throws FileReadError naming the file.
 */
#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


namespace platform {
namespace {

// Closes the descriptor when it leaves scope, so each throw from fail still closes it; copies are
// deleted so it is closed once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string ReadSmallFile(const std::filesystem::path& file, std::size_t maxBytes, FileKinds kinds) {
    const std::string name = file.string();
    auto fail = [&](const std::string& what) { throw FileReadError(name, what); };
    // Non-blocking, so that opening a FIFO nobody writes returns at once.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) fail("file not found");
        fail(std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) fail(std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) fail("is a directory, not a file");
    const bool pipe = S_ISFIFO(info.st_mode);
    if (!S_ISREG(info.st_mode) && !(pipe && kinds == FileKinds::AlsoPipes)) fail("is not a regular file");
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        fail("file too large (" + std::to_string(info.st_size) + " bytes, at most " + std::to_string(maxBytes) + ")");
    }
    // A pipe with a writer is waited for; one without reads as its end.
    if (pipe) ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);

    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            // A read cut short by a signal is tried again, never reported as an error.
            if (errno == EINTR) continue;
            fail(std::string("read error: ") + std::strerror(errno));
        }
        if (got == 0) break;
        // A pipe has no size to check up front, so the running total is checked too: with maxBytes
        // 100 and reads of 64 and 64, the second throws.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            fail("file too large (more than " + std::to_string(maxBytes) + " bytes)");
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace platform

/*
 * Wraps pwrite and write so that a call interrupted by a signal is simply made again.
 */
#include "platform/FileWrite.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that takes no byte would otherwise loop forever; it is reported as the disk
        // full.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

ssize_t WriteOnce(int fd, std::string_view bytes) {
    ssize_t n;
    do n = ::write(fd, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace platform

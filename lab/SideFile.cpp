/*
 * Opens the file for appending, making it with mode 0644 if missing, and returns its descriptor
 * and size only when it is a regular file under an exclusive lock; any failure closes the
 * descriptor and sets only problem.
 */
#include "lab/SideFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lab {

SideFile OpenSideFile(const std::filesystem::path& file, std::string_view noun) {
    const std::string the = "the " + std::string(noun);
    SideFile opened;
    const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        opened.problem = "cannot open " + the + ": " + std::strerror(errno);
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        opened.problem = the + " is not a regular file";
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        opened.problem = the + " is in use by another run";
    } else {
        opened.fd = fd;
        opened.size = info.st_size;
        return opened;
    }
    ::close(fd);
    return opened;
}

}  // namespace lab

// Writing whole buffers through a file descriptor, and what a failed write reports.
#include "platform/FileWrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Reads up to 64 bytes from the start with pread, which leaves the descriptor's file offset alone;
// an error or an empty file gives an empty string.
std::string Contents(int fd) {
    std::string bytes(64, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

TEST(WriteAllAt, WritesAtTheOffsetAndKeepsTheRest) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    // Without an offset, the write lands at the start of the file.
    ASSERT_TRUE(platform::WriteAllAt(fd, "abcdefgh"));
    // Writing at offset 3 overwrites "de" in place and leaves the bytes after it as they were.
    ASSERT_TRUE(platform::WriteAllAt(fd, "XY", 3));
    EXPECT_EQ(Contents(fd), "abcXYfgh");
    ASSERT_TRUE(platform::WriteAllAt(fd, "", 20));  // nothing to write: no gap made
    EXPECT_EQ(Contents(fd), "abcXYfgh");
    std::fclose(file);
}

TEST(WriteAllAt, AFailedWriteIsFalseWithItsReason) {
    struct Case {
        const char* name;
        int flags;
        int error;
    };
    // /dev/full fails every write with ENOSPC, and a descriptor opened read-only fails with EBADF.
    const Case cases[] = {
        {"/dev/full", O_WRONLY, ENOSPC},
        {"/dev/null", O_RDONLY, EBADF},
    };
    for (const Case& c : cases) {
        const int fd = ::open(c.name, c.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.name;
        // errno is cleared first, so the checked value can only come from WriteAllAt's failing
        // call.
        errno = 0;
        EXPECT_FALSE(platform::WriteAllAt(fd, "bytes")) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        ::close(fd);
    }
}

}  // namespace

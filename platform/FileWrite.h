// Writing to an open file descriptor through signals: a write cut short by a signal (EINTR) is
// started again, never taken for a failure.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace platform {

// All of `bytes` at `offset` onwards, going on after a short write. False with errno set when a
// write fails; a write that takes no byte is the disk full (ENOSPC).
bool WriteAllAt(int fd, std::string_view bytes, off_t offset = 0);

// One write() of `bytes` (at the file's end under O_APPEND), started again when a signal
// interrupts it; what write() returned, so a short write stays the caller's to judge.
ssize_t WriteOnce(int fd, std::string_view bytes);

}  // namespace platform

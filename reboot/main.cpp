// terravox-reboot: restarts the machine with a warm boot, for the command scripts of an unattended installation.
// Takes no arguments and prints nothing when it works, for the machine restarts.
#include <cerrno>
#include <iostream>

#ifdef __linux__
#include <linux/reboot.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "reboot/HostBios.h"

namespace {

// The system's restart call; it comes back only when the system refused.
int RestartTheSystem() {
#ifdef __linux__
    errno = 0;
    ::syscall(SYS_reboot, LINUX_REBOOT_MAGIC1, LINUX_REBOOT_MAGIC2, LINUX_REBOOT_CMD_RESTART, nullptr);
    return errno;
#else
    return ENOSYS;
#endif
}

}  // namespace

int main() {
    reboot::HostBios bios(RestartTheSystem);
    return reboot::RunWarmBoot(bios, std::cerr);
}

#include "reboot/HostBios.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <system_error>
#include <utility>

#include "reboot/WarmBoot.h"

namespace reboot {

namespace {
constexpr std::int64_t kTimerInputHz = 1193182;
constexpr std::int64_t kTimerDivisor = 65536;
constexpr std::int64_t kNanosPerSecond = 1000000000;
}  // namespace

std::uint16_t TickCountAt(std::chrono::nanoseconds elapsed) {
    // Whole seconds and the rest apart, so that the product stays inside 64 bits for centuries of uptime.
    const std::int64_t nanos = elapsed.count() < 0 ? 0 : elapsed.count();
    const std::int64_t timerCycles =
        nanos / kNanosPerSecond * kTimerInputHz + nanos % kNanosPerSecond * kTimerInputHz / kNanosPerSecond;
    return static_cast<std::uint16_t>(timerCycles / kTimerDivisor);
}

HostBios::HostBios(RestartCall restart) : restart_(std::move(restart)) {}

std::uint8_t HostBios::ReadDataByte(std::uint8_t offset) { return dataArea_[offset]; }

void HostBios::WriteDataByte(std::uint8_t offset, std::uint8_t value) { dataArea_[offset] = value; }

void HostBios::WriteDataWord(std::uint8_t offset, std::uint16_t value) {
    dataArea_[offset] = static_cast<std::uint8_t>(value & 0xFF);
    dataArea_[offset + 1u] = static_cast<std::uint8_t>(value >> 8);
}

bool HostBios::KeyboardIntercept(std::uint8_t /*scanCode*/, bool carry) {
    // No resident program hooks the intercept here, so the BIOS's own handler answers: the key goes on as it came.
    return carry;
}

std::uint16_t HostBios::ReadTimerTicks() {
    // The steady clock, not the time of day: setting the clock must not cut a wait short or stretch it.
    return TickCountAt(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()));
}

void HostBios::DiskReset() { ::sync(); }

void HostBios::ResetEntry() {
    // The system decides between a warm and a cold restart by its own settings; the flag stays in our data area.
    restartError_ = restart_ ? restart_() : ENOSYS;
    restartRefused_ = true;
}

int RunWarmBoot(HostBios& bios, std::ostream& err) {
    WarmBoot(bios);
    err << "terravox-reboot: the system refused to restart the machine";
    if (bios.RestartError() == EPERM) {
        err << ": not permitted (restarting needs root or the CAP_SYS_BOOT capability)";
    } else if (bios.RestartError() != 0) {
        err << ": " << std::generic_category().message(bios.RestartError());
    }
    err << '\n' << std::flush;
    return 1;
}

}  // namespace reboot

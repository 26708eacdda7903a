// The machine we run on, standing in for the PC's BIOS and DOS: nobody watches the keyboard intercept, the timer
// ticks come from the system clock, the disk reset is a sync of every file system and the reset entry is the
// system's own restart call.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "reboot/Bios.h"

namespace reboot {

// Ticks of the PC timer (1193182 Hz divided by 65536, about 18.2 a second) in `elapsed`, low word only.
std::uint16_t TickCountAt(std::chrono::nanoseconds elapsed);

class HostBios final : public Bios {
public:
    // Asks the system to restart the machine; when it comes back the restart was refused and it returns the
    // reason as an errno value (0 when the system gave none).
    using RestartCall = std::function<int()>;

    explicit HostBios(RestartCall restart);

    std::uint8_t ReadDataByte(std::uint8_t offset) override;
    void WriteDataByte(std::uint8_t offset, std::uint8_t value) override;
    void WriteDataWord(std::uint8_t offset, std::uint16_t value) override;
    bool KeyboardIntercept(std::uint8_t scanCode, bool carry) override;
    std::uint16_t ReadTimerTicks() override;
    void DiskReset() override;
    void ResetEntry() override;

    bool RestartRefused() const { return restartRefused_; }
    int RestartError() const { return restartError_; }

private:
    RestartCall restart_;
    // The 256 bytes of the data area, and the byte after it so that a word at offset FFh stays inside.
    std::array<std::uint8_t, 0x101> dataArea_{};
    bool restartRefused_ = false;
    int restartError_ = 0;
};

// Runs the warm boot on the host. Comes back only when the system refused to restart: then it says so in one line
// on `err` and returns the exit status 1.
int RunWarmBoot(HostBios& bios, std::ostream& err);

}  // namespace reboot

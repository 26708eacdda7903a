// The warm-boot routine: gives resident keyboard watchers their Ctrl+Alt+Del, flushes the disks, sets the warm-boot
// flag and jumps to the reset entry.
#pragma once

#include <cstdint>

#include "reboot/Bios.h"

namespace reboot {

// The byte marked before each intercept call and the mark: the keyboard shift state, Ctrl (bit 2) and Alt (bit 3).
constexpr std::uint8_t kShiftStateOffset = 0x17;
constexpr std::uint8_t kCtrlAltMask = 0x0C;
constexpr std::uint8_t kDelScanCode = 0x53;
// The reset-flag word and the value that makes the next restart a warm boot (no memory test).
constexpr std::uint8_t kResetFlagOffset = 0x72;
constexpr std::uint16_t kWarmBootFlag = 0x1234;
// Ticks to wait after a resident program consumed the key, before offering it again.
constexpr int kRetryTicks = 3;

// Polls the tick counter until its low word has changed `ticks` times; each change counts one tick, however far the
// counter moved.
void WaitTicks(Bios& bios, int ticks);

// Restarts the machine. Offers the Del key to the keyboard intercept until it is passed on, retrying every
// kRetryTicks ticks without limit. Returns only when the reset entry returned, i.e. the machine refused to restart.
void WarmBoot(Bios& bios);

}  // namespace reboot

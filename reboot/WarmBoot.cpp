#include "reboot/WarmBoot.h"

namespace reboot {

void WaitTicks(Bios& bios, int ticks) {
    std::uint16_t last = bios.ReadTimerTicks();
    for (int countdown = ticks; countdown > 0; --countdown) {
        std::uint16_t now = last;
        while (now == last) {
            now = bios.ReadTimerTicks();
        }
        last = now;
    }
}

void WarmBoot(Bios& bios) {
    for (;;) {
        // We mark the shift-state byte with Ctrl and Alt held, so that a resident program watching the intercept
        // sees Ctrl+Alt+Del, the keystroke it waits for, and can save its work or veto the restart. The other
        // candidate, the fixed-disk status at 0074h, means nothing to such a program, and 0Ch there would leave a
        // false error code for the last disk operation.
        bios.WriteDataByte(kShiftStateOffset,
                           static_cast<std::uint8_t>(bios.ReadDataByte(kShiftStateOffset) | kCtrlAltMask));
        if (bios.KeyboardIntercept(kDelScanCode, true)) {
            break;
        }
        WaitTicks(bios, kRetryTicks);
    }
    bios.DiskReset();
    bios.WriteDataWord(kResetFlagOffset, kWarmBootFlag);
    bios.ResetEntry();
}

}  // namespace reboot

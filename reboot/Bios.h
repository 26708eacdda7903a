// The few PC services the warm-boot routine needs, behind one interface: the host layer stands in for the BIOS and
// DOS of the machine we run on, the tests drive the routine against a simulated machine.
#pragma once

#include <cstdint>

namespace reboot {

class Bios {
public:
    virtual ~Bios() = default;

    // BIOS data area (segment 0040h), addressed by its offset.
    virtual std::uint8_t ReadDataByte(std::uint8_t offset) = 0;
    virtual void WriteDataByte(std::uint8_t offset, std::uint8_t value) = 0;
    // Little-endian, low byte at offset, high byte at offset + 1.
    virtual void WriteDataWord(std::uint8_t offset, std::uint16_t value) = 0;

    // INT 15h AH = 4Fh with AL = scanCode and the carry flag as given. Returns the carry flag on return:
    // set means the key was passed on, clear means a resident program consumed it.
    virtual bool KeyboardIntercept(std::uint8_t scanCode, bool carry) = 0;

    // INT 1Ah AH = 00h: the low word of the timer tick counter (about 18.2 ticks a second).
    virtual std::uint16_t ReadTimerTicks() = 0;

    // INT 21h AH = 0Dh: every modified file buffer goes to disk.
    virtual void DiskReset() = 0;

    // Far jump to FFFF:0000. On a machine that restarts, nothing after it runs; it returns only when the machine
    // refused to restart.
    virtual void ResetEntry() = 0;
};

}  // namespace reboot

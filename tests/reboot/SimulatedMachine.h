// A PC for the warm-boot routine to run on: a data area, a tick counter that moves as it is read, an optional
// resident program on the keyboard intercept, and a log of everything the routine did, stamped with the tick.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "reboot/Bios.h"

namespace reboot {

class SimulatedMachine final : public Bios {
public:
    struct Event {
        std::string what;
        std::uint32_t tick;  // ticks since start, not wrapped
    };

    // A resident program on the intercept: gets the machine, the scan code and the carry, returns the carry.
    using Resident = std::function<bool(SimulatedMachine&, std::uint8_t, bool)>;

    std::array<std::uint8_t, 0x101> dataArea{};
    Resident resident;              // none: the BIOS passes the key on unchanged
    std::uint16_t tickBase = 0;     // low word of the counter at start
    std::uint32_t ticksElapsed = 0;
    int readsPerTick = 4;           // the counter moves after this many reads
    int tickStep = 1;               // and by this much
    std::vector<std::uint16_t> tickReads;
    std::vector<Event> log;

    std::uint16_t TickLowWord() const { return static_cast<std::uint16_t>(tickBase + ticksElapsed); }

    std::uint8_t ReadDataByte(std::uint8_t offset) override { return dataArea[offset]; }
    void WriteDataByte(std::uint8_t offset, std::uint8_t value) override {
        dataArea[offset] = value;
        Log("byte " + Hex(offset, 2) + "=" + Hex(value, 2));
    }
    void WriteDataWord(std::uint8_t offset, std::uint16_t value) override {
        dataArea[offset] = static_cast<std::uint8_t>(value & 0xFF);
        dataArea[offset + 1u] = static_cast<std::uint8_t>(value >> 8);
        Log("word " + Hex(offset, 2) + "=" + Hex(value, 4));
    }
    bool KeyboardIntercept(std::uint8_t scanCode, bool carry) override {
        const bool result = resident ? resident(*this, scanCode, carry) : carry;
        Log("intercept " + Hex(scanCode, 2) + (carry ? " CF" : " NC") + (result ? " passed" : " consumed"));
        return result;
    }
    std::uint16_t ReadTimerTicks() override {
        if (++readsSinceTick_ >= readsPerTick) {
            readsSinceTick_ = 0;
            ticksElapsed += static_cast<std::uint32_t>(tickStep);
        }
        tickReads.push_back(TickLowWord());
        return tickReads.back();
    }
    void DiskReset() override { Log("disk reset"); }
    void ResetEntry() override { Log("reset entry"); }

    std::vector<std::string> What() const {
        std::vector<std::string> out;
        for (const Event& e : log) out.push_back(e.what);
        return out;
    }

private:
    void Log(std::string what) { log.push_back({std::move(what), ticksElapsed}); }
    static std::string Hex(unsigned value, int digits) {
        char text[8];
        std::snprintf(text, sizeof text, "%0*X", digits, value);
        return text;
    }
    int readsSinceTick_ = 0;
};

// A resident program that consumes the Del key the first `times` times it sees it, then passes it on.
inline SimulatedMachine::Resident ConsumesDel(int times) {
    return [left = times](SimulatedMachine&, std::uint8_t scanCode, bool carry) mutable {
        if (scanCode == 0x53 && left > 0) {
            --left;
            return false;
        }
        return carry;
    };
}

}  // namespace reboot

/*
 * Checks the host-side BIOS. TickCountAt turns elapsed time into a 16-bit timer tick count, and
 * HostBios keeps a little-endian data area and passes keys through its intercept. WaitTicks paces
 * itself by the real clock, and RunWarmBoot reports a refused restart. Each HostBios is built
 * around a callable that returns an errno value, and the last test uses that callable to inspect
 * the data area at the moment of the call.
 */
#include "reboot/HostBios.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>

#include "reboot/WarmBoot.h"

namespace reboot {
namespace {

using namespace std::chrono_literals;

// Counts truncate toward zero: 1 s is 18.2 ticks and yields 18, 10 s is 182.06 and yields 182, and
// negative time clamps to 0.
TEST(TickCountAt, CountsPcTimerTicksAndKeepsTheLowWord) {
    struct Case {
        std::chrono::nanoseconds elapsed;
        std::uint16_t ticks;
    };
    const Case cases[] = {
        {0ns, 0},
        {-5s, 0},
        {54ms, 0},
        {55ms, 1},  // one tick is 54.9254 ms
        {1s, 18},
        {10s, 182},
        {3600s, 7},                   // 65543 ticks an hour: the low word has wrapped
        {86400s, 178},                // 1573042 ticks a day, low word 00B2h
        {1000000000s, 21827},         // about 32 years of uptime, no overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TickCountAt(c.elapsed), c.ticks) << c.elapsed.count() << " ns";
    }
}

TEST(HostBios, InterceptPassesTheKeyOnAsItCame) {
    HostBios bios([] { return EPERM; });
    EXPECT_TRUE(bios.KeyboardIntercept(kDelScanCode, true));
    EXPECT_FALSE(bios.KeyboardIntercept(kDelScanCode, false));
}

TEST(HostBios, DataAreaWordsAreLittleEndianUpToTheLastOffset) {
    HostBios bios([] { return EPERM; });
    bios.WriteDataWord(0x72, 0x1234);
    EXPECT_EQ(bios.ReadDataByte(0x72), 0x34);
    EXPECT_EQ(bios.ReadDataByte(0x73), 0x12);
    // A word at the last offset keeps its low byte there and does not spill its high byte into
    // offset 0.
    bios.WriteDataWord(0xFF, 0xABCD);
    EXPECT_EQ(bios.ReadDataByte(0xFF), 0xCD);
    EXPECT_EQ(bios.ReadDataByte(0x00), 0x00);
}

TEST(HostBios, WaitRunsOnTheSystemClock) {
    HostBios bios([] { return EPERM; });
    const auto start = std::chrono::steady_clock::now();
    // The first change can come at any moment of the current tick, so only the two later changes
    // bound the elapsed time from below.
    WaitTicks(bios, 3);
    // Three changes of the counter take at least two whole ticks.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * 54ms);
}

// The restart call is a stand-in here: the machine must never restart under a test.
TEST(RunWarmBoot, RefusedRestartIsOneLineAndStatusOne) {
    struct Case {
        int error;
        const char* says;
    };
    const Case cases[] = {
        {EPERM, "not permitted"},
        {EINVAL, "Invalid argument"},
        {0, "refused to restart the machine\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        HostBios* seen = nullptr;
        int calls = 0;
        std::uint16_t flagAtRestart = 0;
        std::uint8_t shiftAtRestart = 0;
        HostBios bios([&] {
            ++calls;
            flagAtRestart = static_cast<std::uint16_t>(seen->ReadDataByte(0x72) | seen->ReadDataByte(0x73) << 8);
            shiftAtRestart = seen->ReadDataByte(0x17);
            return c.error;
        });
        // The callable captures seen by reference, so seen can be set only once bios exists, and
        // it must be set before RunWarmBoot invokes the callable.
        seen = &bios;
        std::ostringstream err;

        EXPECT_EQ(RunWarmBoot(bios, err), 1);

        EXPECT_EQ(calls, 1);
        // The restart call must come after both the flag word at 0x72 and the Ctrl and Alt mark at
        // 0x17 are written.
        EXPECT_EQ(flagAtRestart, 0x1234);
        EXPECT_EQ(shiftAtRestart, 0x0C);
        EXPECT_TRUE(bios.RestartRefused());
        const std::string text = err.str();
        // rfind at position 0 is a prefix test.
        EXPECT_EQ(text.rfind("terravox-reboot: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    }
}

}  // namespace
}  // namespace reboot

#include "reboot/WarmBoot.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "SimulatedMachine.h"

namespace reboot {
namespace {

using Strings = std::vector<std::string>;

TEST(WarmBoot, WithNobodyOnTheInterceptRestartsAtOnceAfterTheFlush) {
    SimulatedMachine machine;
    WarmBoot(machine);

    EXPECT_EQ(machine.What(), (Strings{"byte 17=0C", "intercept 53 CF passed", "disk reset", "word 72=1234",
                                       "reset entry"}));
    EXPECT_TRUE(machine.tickReads.empty()) << "no wait when the key is passed on at once";
    EXPECT_EQ(machine.dataArea[0x72], 0x34);
    EXPECT_EQ(machine.dataArea[0x73], 0x12);
    EXPECT_EQ(machine.dataArea[0x74], 0x00) << "the fixed-disk status stays untouched";
}

// A resident program that consumes the key n times: the key is offered again three ticks later each time, marked
// afresh each time, and the flush, the flag and the jump follow only the pass that went through.
TEST(WarmBoot, ConsumedKeyIsOfferedAgainEveryThreeTicks) {
    for (int times : {1, 2, 7}) {
        SCOPED_TRACE("consumed " + std::to_string(times) + " times");
        SimulatedMachine machine;
        machine.resident = ConsumesDel(times);
        WarmBoot(machine);

        Strings expected;
        for (int i = 0; i < times; ++i) {
            expected.insert(expected.end(), {"byte 17=0C", "intercept 53 CF consumed"});
        }
        expected.insert(expected.end(),
                        {"byte 17=0C", "intercept 53 CF passed", "disk reset", "word 72=1234", "reset entry"});
        EXPECT_EQ(machine.What(), expected);

        std::vector<std::uint32_t> interceptTicks;
        for (const auto& e : machine.log) {
            if (e.what.rfind("intercept", 0) == 0) interceptTicks.push_back(e.tick);
        }
        ASSERT_EQ(interceptTicks.size(), static_cast<std::size_t>(times + 1));
        for (std::size_t i = 1; i < interceptTicks.size(); ++i) {
            EXPECT_EQ(interceptTicks[i] - interceptTicks[i - 1], 3u) << "retry " << i;
        }
        EXPECT_EQ(machine.log.back().tick, static_cast<std::uint32_t>(3 * times));
    }
}

// The mark keeps the other shift bits, and a program that releases Ctrl and Alt between offers still sees
// Ctrl+Alt+Del every time.
TEST(WarmBoot, EveryOfferCarriesCtrlAndAlt) {
    SimulatedMachine machine;
    machine.dataArea[0x17] = 0x20;  // Num Lock on
    std::vector<std::uint8_t> seen;
    machine.resident = [&seen](SimulatedMachine& m, std::uint8_t, bool carry) {
        seen.push_back(m.dataArea[0x17]);
        m.dataArea[0x17] &= static_cast<std::uint8_t>(~0x0C);
        return seen.size() < 3 ? false : carry;
    };
    WarmBoot(machine);

    EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x2C, 0x2C, 0x2C}));
    EXPECT_EQ(machine.log.front().what, "byte 17=2C");
}

TEST(WarmBoot, NeverGivesUpWhileTheKeyIsConsumed) {
    struct Enough {};
    SimulatedMachine machine;
    int offers = 0;
    machine.resident = [&offers](SimulatedMachine&, std::uint8_t, bool) -> bool {
        if (++offers == 200) throw Enough{};
        return false;
    };
    EXPECT_THROW(WarmBoot(machine), Enough);

    EXPECT_EQ(offers, 200);
    EXPECT_EQ(machine.ticksElapsed, 3u * 199u);
    for (const auto& e : machine.log) {
        EXPECT_TRUE(e.what == "byte 17=0C" || e.what == "intercept 53 CF consumed") << e.what;
    }
    EXPECT_EQ(machine.dataArea[0x72], 0);
}

// Each change of the low word counts one tick, whether the counter moved by one or jumped, and across the wrap;
// the wait ends on the read that shows the last change.
TEST(WaitTicks, CountsChangesOfTheLowWord) {
    struct Case {
        const char* name;
        std::uint16_t base;
        int readsPerTick;
        int step;
        int ticks;
    };
    const Case cases[] = {
        {"every read", 100, 1, 1, 3},
        {"slow counter", 100, 9, 1, 3},
        {"jumps by two", 100, 3, 2, 3},
        {"wraps", 0xFFFE, 2, 1, 3},
        {"one tick", 7, 5, 1, 1},
        {"none", 7, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedMachine machine;
        machine.tickBase = c.base;
        machine.readsPerTick = c.readsPerTick;
        machine.tickStep = c.step;
        WaitTicks(machine, c.ticks);

        ASSERT_FALSE(machine.tickReads.empty());
        int changes = 0;
        for (std::size_t i = 1; i < machine.tickReads.size(); ++i) {
            if (machine.tickReads[i] != machine.tickReads[i - 1]) ++changes;
        }
        EXPECT_EQ(changes, c.ticks);
        if (c.ticks > 0) {
            ASSERT_GE(machine.tickReads.size(), 2u);
            EXPECT_NE(machine.tickReads.back(), machine.tickReads[machine.tickReads.size() - 2])
                << "read on after the last change";
        } else {
            EXPECT_EQ(machine.tickReads.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace reboot

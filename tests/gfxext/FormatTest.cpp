/*
 * Tests the decimal text helpers and WaitSeconds, whose waits are timed on a FakeMachine clock
 * that starts and steps where each case sets it.
 */
#include <gtest/gtest.h>

#include "gfxext/Format.h"
#include "tests/gfx/FakeMachine.h"

namespace {

TEST(FormatTest, DecimalTexts) {
    EXPECT_EQ(gfxext::IntToText(5), "5");
    EXPECT_EQ(gfxext::IntToText(-5), "-5");
    EXPECT_EQ(gfxext::IntToText(0), "0");
    EXPECT_EQ(gfxext::IntToText(-32768), "-32768");
    struct Case {
        int value, width;
        const char* text;
    };
    // ZeroPad pads the plain decimal text on the left with zeros, sign included, so -5 at width 4
    // gives 00-5. Widths at or below the text's length, zero or negative, leave the text as it is.
    for (const Case& c : {Case{7, 3, "007"}, Case{1234, 2, "1234"}, Case{-5, 4, "00-5"}, Case{0, 0, "0"},
                          Case{42, -3, "42"}, Case{9, 1, "9"}}) {
        EXPECT_EQ(gfxext::ZeroPad(c.value, c.width), c.text);
    }
}

TEST(WaitTest, WaitsUntilMoreThanTheTimeHasPassed) {
    struct Case {
        double start;
        float seconds;
    };
    // The last case runs across midnight, where the clock starts again at 0.
    for (const Case& c : {Case{1000.0, 0.1f}, Case{50.0, 0.0f}, Case{86399.95, 0.1f}}) {
        testing_gfx::FakeMachine machine;
        machine.clock = c.start;
        machine.clockStep = 0.055;  // the old 18.2 ticks a second
        gfxext::WaitSeconds(machine, c.seconds);
        // One clock step is taken off the final reading. A negative span means the wait crossed
        // midnight, so a day of 86400 seconds is added back. The wait must exceed the time asked,
        // even 0, but by less than 0.12 seconds.
        double elapsed = machine.clock - machine.clockStep - c.start;
        if (elapsed < 0) elapsed += 86400.0;
        EXPECT_GT(elapsed, c.seconds);
        EXPECT_LT(elapsed, c.seconds + 0.12);
    }
}

TEST(WaitTest, ClosingTheProgramEndsTheWait) {
    testing_gfx::FakeMachine machine;
    machine.quit = true;
    // With quit already set, even a 1000-second wait must return after fewer than five clock
    // reads.
    gfxext::WaitSeconds(machine, 1000.0f);
    EXPECT_LT(machine.clockReads, 5);
}

}  // namespace

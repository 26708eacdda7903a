#include <gtest/gtest.h>

#include "sim/Random.h"

namespace {

// The generator is fixed so that every run can be reproduced and checked against the reference.
TEST(Random, SplitMixSequenceAndDraws) {
    sim::Random r(0);
    EXPECT_EQ(r.Next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(r.Next(), 0x6E789E6AA1B965F4ULL);
    sim::Random d(1);
    const double first = d.Draw();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
}

// The shortcut for powers of two draws exactly what floor(r x n) in double gives.
TEST(Random, PowerOfTwoShortcutMatchesTheArithmetic) {
    for (int bits : {1, 3, 8}) {
        sim::Random a(42 + static_cast<std::uint64_t>(bits)), b(42 + static_cast<std::uint64_t>(bits));
        for (int i = 0; i < 100000; ++i) ASSERT_EQ(a.BelowPowerOfTwo(bits), b.Below(1 << bits)) << bits << " " << i;
    }
}

}  // namespace

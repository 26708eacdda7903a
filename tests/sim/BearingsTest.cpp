// The direction table against the arc tangent, over every offset two positions of the field can
// have, each placed at both ends of the field.
#include <gtest/gtest.h>

#include "geometry/AngleTables.h"
#include "sim/Bearings.h"
#include "sim/World.h"

namespace {

// Twice over: the first time each entry is found, the second time it is read back as kept.
TEST(BearingCode, EveryOffsetOnTheFieldGivesTheArcTangentCode) {
    int wrong = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int dy = -200; dy <= 200; ++dy)
            for (int dx = -255; dx <= 255; ++dx) {
                // The offset from the lowest and from the highest start that keeps both ends inside.
                const int lowX = dx < 0 ? -dx : 0, lowY = dy < 0 ? -dy : 0;
                const int highX = dx > 0 ? 255 - dx : 255, highY = dy > 0 ? 200 - dy : 200;
                const int code = sim::BearingCode(dx, dy);
                if ((code != sim::DegToCode(geometry::BearingDegrees(lowX, lowY, lowX + dx, lowY + dy)) ||
                     code != sim::DegToCode(geometry::BearingDegrees(highX, highY, highX + dx, highY + dy))) &&
                    ++wrong <= 5)
                    ADD_FAILURE() << "dx " << dx << ", dy " << dy << ", pass " << pass;
            }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(BearingCode, CompassPointsAndOffsetsBeyondTheField) {
    EXPECT_EQ(sim::BearingCode(0, 0), 0);
    EXPECT_EQ(sim::BearingCode(0, -10), 0);     // up
    EXPECT_EQ(sim::BearingCode(10, 0), 64);     // right
    EXPECT_EQ(sim::BearingCode(0, 10), 128);    // down
    EXPECT_EQ(sim::BearingCode(-10, 0), 192);   // left
    EXPECT_EQ(sim::BearingCode(10, 10), 96);    // 135 degrees
    for (auto [dx, dy] : {std::pair{300, 5}, std::pair{-3, 250}, std::pair{-400, -400}})
        EXPECT_EQ(sim::BearingCode(dx, dy), sim::DegToCode(geometry::BearingDegrees(0, 0, dx, dy))) << dx << "," << dy;
}

}  // namespace

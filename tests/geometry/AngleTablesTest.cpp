#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/AngleTables.h"

namespace {

TEST(AngleTables, KnownEntries) {
    const auto& sine = geometry::SineTable();
    const auto& cosine = geometry::CosineTable();
    struct Case {
        int degrees;
        double cos, sin;
    };
    const Case cases[] = {
        {0, 1, 0},   {1, .9998477, .0174524}, {2, .9993908, 3.489949E-02},
        {90, 0, 1},  {180, -1, 0},            {270, 0, -1},
        {360, 1, -7.788287E-07},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(cosine[c.degrees], c.cos, 1e-6) << c.degrees;
        EXPECT_NEAR(sine[c.degrees], c.sin, 1e-6) << c.degrees;
    }
}

TEST(AngleTables, EveryEntryIsWithinAMillionthOfTheTrueValue) {
    const auto& sine = geometry::SineTable();
    const auto& cosine = geometry::CosineTable();
    ASSERT_EQ(sine.size(), 361u);
    ASSERT_EQ(cosine.size(), 361u);
    for (int u = 0; u <= 360; ++u) {
        const double radians = u * std::numbers::pi / 180.0;
        EXPECT_NEAR(sine[u], std::sin(radians), 1e-6) << u;
        EXPECT_NEAR(cosine[u], std::cos(radians), 1e-6) << u;
    }
}

TEST(Bearing, CompassPointsAndDiagonals) {
    struct Case {
        int x2, y2, degrees;
    };
    // From (10, 10): clockwise from "up" (smaller y).
    const Case cases[] = {
        {10, 0, 0},    {20, 10, 90},  {10, 20, 180}, {0, 10, 270},
        {20, 20, 135}, {0, 0, 315},   {20, 0, 45},   {0, 20, 225},
        {10, 10, 0},   // the same point
        {11, 0, 6},    // atan(10) = 84.29: 90 - 84.29 = 5.71
        {30, 11, 93},  // 2.86 degrees below the horizontal
        {9, 255, 180}, // 0.23 degrees off: rounds to 180
        {11, 255, 180},
        {9, 0, 354},
    };
    for (const Case& c : cases) {
        float angle = -1;
        const float result = geometry::BearingDegrees(10, 10, c.x2, c.y2, angle);
        EXPECT_EQ(result, static_cast<float>(c.degrees)) << "to (" << c.x2 << "," << c.y2 << ")";
        EXPECT_EQ(angle, result);
        EXPECT_EQ(geometry::BearingDegrees(10, 10, c.x2, c.y2), c.degrees);
    }
}

// Never 360: a bearing just left of "up" rounds to 0.
TEST(Bearing, StaysWithin0To359AcrossTheWorld) {
    for (int x = 0; x <= 255; x += 5)
        for (int y = 0; y <= 200; y += 5) {
            const int b = geometry::BearingDegrees(128, 100, x, y);
            ASSERT_GE(b, 0);
            ASSERT_LE(b, 359);
        }
    EXPECT_EQ(geometry::BearingDegrees(128, 200, 127, 0), 0);  // 359.71 rounds to 360, which is 0
    EXPECT_EQ(geometry::BearingDegrees(0, 0, 255, 200), 128);  // 90 + atan(200 / 255) = 128.11
}

TEST(Bearing, AgreesWithTheDirectionOfTheSineAndCosineTables) {
    // Moving from a point along its bearing to another point must head towards it: the step of
    // an animal subtracts sin(360 - b) from x and cos(360 - b) from y.
    const auto& sine = geometry::SineTable();
    const auto& cosine = geometry::CosineTable();
    const int targets[][2] = {{200, 10}, {3, 190}, {128, 0}, {250, 100}, {60, 60}};
    for (const auto& t : targets) {
        const int b = geometry::BearingDegrees(128, 100, t[0], t[1]);
        const double stepX = -sine[360 - b];
        const double stepY = -cosine[360 - b];
        const double dx = t[0] - 128, dy = t[1] - 100;
        const double length = std::sqrt(dx * dx + dy * dy);
        EXPECT_GT(stepX * dx / length + stepY * dy / length, 0.999) << t[0] << "," << t[1];
    }
}

}  // namespace

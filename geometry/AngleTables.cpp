/*
 * Builds single-precision sine and cosine tables for whole degrees 0..360 once, on first use, and
 * computes whole-degree bearings clockwise from screen up, using an arctangent of dy/dx corrected
 * for each quadrant.
 */
#include "geometry/AngleTables.h"

#include <cmath>
#include <numbers>

namespace geometry {
namespace {

struct Tables {
    DegreeTable sine{};
    DegreeTable cosine{};
    Tables() {
        for (int u = 0; u <= 360; ++u) {
            const double radians = u * std::numbers::pi / 180.0;
            sine[u] = static_cast<float>(std::sin(radians));
            cosine[u] = static_cast<float>(std::cos(radians));
        }
    }
};

const Tables& AngleTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

const DegreeTable& SineTable() { return AngleTables().sine; }
const DegreeTable& CosineTable() { return AngleTables().cosine; }

int BearingDegrees(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const double t = dx == 0 ? 0.0 : static_cast<double>(dy) / dx;
    // 57.2958 turns radians into degrees; e.g. dx 1, dy -1 gives -45, then -45 - 270 = -315, and
    // adding 360 below gives 45, up and to the right.
    double a = std::atan(t) * 57.2958;
    if (dx < 0) {
        a = dy == 0 ? 270.0 : a - 90.0;
    } else if (dx > 0) {
        a = dy == 0 ? 90.0 : a - 270.0;
    } else {
        a = dy > 0 ? 180.0 : 0.0;
    }
    if (a < 0) a += 360.0;
    // Rounding can reach 360 (from 359.5 up), which % 360 folds to 0.
    return static_cast<int>(std::nearbyint(a)) % 360;
}

float BearingDegrees(int x1, int y1, int x2, int y2, float& angle) {
    angle = static_cast<float>(BearingDegrees(x1, y1, x2, y2));
    return angle;
}

}  // namespace geometry

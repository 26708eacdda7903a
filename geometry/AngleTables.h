// Sine and cosine in whole degrees, and the bearing from one point to another.
#pragma once

#include <array>

namespace geometry {

// Entry u is the single-precision value for u degrees, u = 0..360.
using DegreeTable = std::array<float, 361>;

const DegreeTable& SineTable();
const DegreeTable& CosineTable();

// Bearing from (x1, y1) to (x2, y2) in whole degrees 0..359, clockwise on the screen from "up"
// (towards smaller y). Also stored in angle.
float BearingDegrees(int x1, int y1, int x2, int y2, float& angle);
int BearingDegrees(int x1, int y1, int x2, int y2);

}  // namespace geometry

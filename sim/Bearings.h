// Direction codes towards a neighbour from a table of every offset on the field, in place of an
// arc tangent per neighbour sensed: the same codes as DegToCode of BearingDegrees.
#pragma once

#include <cstdint>

namespace sim {

// DegToCode[BearingDegrees(x1, y1, x2, y2)] for dx = x2 - x1, dy = y2 - y1.
int BearingCode(int dx, int dy);

}  // namespace sim

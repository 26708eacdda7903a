// The picture "Ground": a 320 x 200 patch of soil, grass and stones under the world.
#pragma once

#include <cstdint>

#include "tools/ImageFiles.h"

namespace tools {

constexpr int kGroundWidth = 320;
constexpr int kGroundHeight = 200;

// 64000 palette indices, row after row; the same for the same seed on every machine
// (integer arithmetic only).
Bytes MakeGround(std::uint32_t seed);

}  // namespace tools

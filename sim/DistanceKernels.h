// The nearest-unit search over a kind's list of positions in SIMD form, chosen at run time for the
// processor at hand like the brain kernels; every target gives the same answer as the plain loop.
#pragma once

#include <array>
#include <cstdint>

namespace sim::kernels {

// Squared distances are kept in 16 bits, saturated: every one that matters (a rounded distance of
// at most 254) is below 65,535.
constexpr std::int32_t kFarthestSquare = 254 * 255;

// The two nearest of `count` positions (xs[k], ys[k]) to (x, y), by rounded distance and then by k,
// leaving out k = skip (-1: none) and any farther than a rounded distance of 254. The arrays are
// read in whole vectors: each holds kPositionPadding readable bytes past count, and `scratch`
// room for count + kPositionPadding squares. k is -1 where fewer were found.
constexpr int kPositionPadding = 64;
struct TwoNearest {
    std::array<int, 2> k{-1, -1};
    std::array<std::int32_t, 2> square{0, 0};
};
TwoNearest FindTwoNearest(const std::uint8_t* xs, const std::uint8_t* ys, int count, int x, int y, int skip,
                          std::uint16_t* scratch);

}  // namespace sim::kernels

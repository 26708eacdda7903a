#include "sim/Bearings.h"

#include <array>

#include "geometry/AngleTables.h"
#include "sim/World.h"

namespace sim {
namespace {

// Every offset between two positions of the field: x 0..255, y 0..200.
constexpr int kMaxDx = kWorldWidth - 1;
constexpr int kMaxDy = kWorldHeight - 1;
constexpr int kTableWidth = 2 * kMaxDx + 1;

// The bearing depends on the offset alone, so one entry serves every pair of positions.
struct Codes {
    std::array<std::uint8_t, static_cast<std::size_t>(kTableWidth) * (2 * kMaxDy + 1)> at{};
    Codes() {
        for (int dy = -kMaxDy; dy <= kMaxDy; ++dy)
            for (int dx = -kMaxDx; dx <= kMaxDx; ++dx)
                at[static_cast<std::size_t>((dy + kMaxDy) * kTableWidth + dx + kMaxDx)] =
                    static_cast<std::uint8_t>(DegToCode(geometry::BearingDegrees(0, 0, dx, dy)));
    }
};

}  // namespace

int BearingCode(int dx, int dy) {
    if (dx < -kMaxDx || dx > kMaxDx || dy < -kMaxDy || dy > kMaxDy)
        return DegToCode(geometry::BearingDegrees(0, 0, dx, dy));
    static const Codes codes;  // built on first use: about 200 kB, once per run
    return codes.at[static_cast<std::size_t>((dy + kMaxDy) * kTableWidth + dx + kMaxDx)];
}

}  // namespace sim

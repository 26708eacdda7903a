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

// The bearing depends on the offset alone, so one entry serves every pair of positions. Entries are
// found as they are first asked for (the code with kKnown added; 0: not yet): a run asks for few of
// the 200,000 offsets, and finding them all at the start cost as much as a few dozen turns.
constexpr std::uint16_t kKnown = 0x100;
std::array<std::uint16_t, static_cast<std::size_t>(kTableWidth) * (2 * kMaxDy + 1)> codes{};

}  // namespace

int BearingCode(int dx, int dy) {
    if (dx < -kMaxDx || dx > kMaxDx || dy < -kMaxDy || dy > kMaxDy)
        return DegToCode(geometry::BearingDegrees(0, 0, dx, dy));
    const auto at = static_cast<std::size_t>((dy + kMaxDy) * kTableWidth + dx + kMaxDx);
    if (codes[at] == 0) codes[at] = static_cast<std::uint16_t>(kKnown | DegToCode(geometry::BearingDegrees(0, 0, dx, dy)));
    return codes[at] & 0xFF;
}

}  // namespace sim

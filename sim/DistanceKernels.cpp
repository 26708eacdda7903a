// Compiled once per SIMD target by Highway's foreach_target, as the brain kernels are.
#define HWY_COMPILE_ALL_ATTAINABLE
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sim/DistanceKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef SIM_DISTANCE_KERNELS_SHARED
#define SIM_DISTANCE_KERNELS_SHARED

#include <algorithm>
#include <cstdlib>

#include "sim/DistanceKernels.h"
#include "sim/World.h"

namespace sim::kernels::shared {

// The rounded distance is round(sqrt(n)); all n up to D * (D + 1) share the lowest D, so the
// first of the list at the lowest rounded distance is the first whose square is within that bound.
inline std::int32_t SameDistanceBound(std::int32_t n) {
    const std::int32_t d = SqrtLookup(n);
    return d * (d + 1);
}

}  // namespace sim::kernels::shared

#endif  // SIM_DISTANCE_KERNELS_SHARED

HWY_BEFORE_NAMESPACE();
namespace sim::kernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
TwoNearest FindTwoNearestImpl(const std::uint8_t* xs, const std::uint8_t* ys, int count, int x, int y, int skip,
                              std::uint16_t* scratch) {
    TwoNearest found;
    for (int k = 0; k < count; ++k) {
        const int dx = xs[k] - x, dy = ys[k] - y;
        scratch[k] = static_cast<std::uint16_t>(std::min(dx * dx + dy * dy, 65535));
    }
    if (skip >= 0) scratch[skip] = 65535;
    for (int r = 0; r < 2; ++r) {
        std::int32_t low = 65535;
        for (int k = 0; k < count; ++k) low = std::min<std::int32_t>(low, scratch[k]);
        if (low > kFarthestSquare) break;
        const std::int32_t bound = shared::SameDistanceBound(low);
        int k = 0;
        while (scratch[k] > bound) ++k;
        found.k[static_cast<std::size_t>(r)] = k;
        found.square[static_cast<std::size_t>(r)] = scratch[k];
        scratch[k] = 65535;
    }
    return found;
}
#else

// Squares in 16-bit lanes: |dx| and |dy| are at most 255, so each square fits, and their sum
// saturates at 65,535, beyond every square that matters.
TwoNearest FindTwoNearestImpl(const std::uint8_t* xs, const std::uint8_t* ys, int count, int x, int y, int skip,
                              std::uint16_t* scratch) {
    const hn::ScalableTag<std::uint16_t> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto vx = hn::Set(d, static_cast<std::uint16_t>(x));
    const auto vy = hn::Set(d, static_cast<std::uint16_t>(y));
    const auto none = hn::Set(d, 65535);
    const int whole = (count + lanes - 1) / lanes * lanes;
    auto low = none;
    for (int k = 0; k < whole; k += lanes) {
        const auto px = hn::PromoteTo(d, hn::LoadU(d8, xs + k));
        const auto py = hn::PromoteTo(d, hn::LoadU(d8, ys + k));
        const auto dx = hn::Or(hn::SaturatedSub(px, vx), hn::SaturatedSub(vx, px));
        const auto dy = hn::Or(hn::SaturatedSub(py, vy), hn::SaturatedSub(vy, py));
        auto n = hn::SaturatedAdd(hn::Mul(dx, dx), hn::Mul(dy, dy));
        if (k + lanes > count) n = hn::IfThenElse(hn::FirstN(d, static_cast<std::size_t>(count - k)), n, none);
        hn::StoreU(n, d, scratch + k);
        low = hn::Min(low, n);
    }
    TwoNearest found;
    // The left-out position, when it held the lowest square, was counted in `low`: look again.
    bool again = false;
    if (skip >= 0) {
        again = scratch[skip] == hn::GetLane(hn::MinOfLanes(d, low));
        scratch[skip] = 65535;
    }
    for (int r = 0; r < 2; ++r) {
        if (r > 0 || again) {
            low = none;
            for (int k = 0; k < whole; k += lanes) low = hn::Min(low, hn::LoadU(d, scratch + k));
        }
        const std::int32_t lowest = hn::GetLane(hn::MinOfLanes(d, low));
        if (lowest > kFarthestSquare) break;
        const auto bound = hn::Set(d, static_cast<std::uint16_t>(shared::SameDistanceBound(lowest)));
        for (int k = 0;; k += lanes) {
            const auto n = hn::LoadU(d, scratch + k);
            const intptr_t first = hn::FindFirstTrue(d, hn::Eq(hn::Min(n, bound), n));
            if (first >= 0) {
                const int at = k + static_cast<int>(first);
                found.k[static_cast<std::size_t>(r)] = at;
                found.square[static_cast<std::size_t>(r)] = scratch[at];
                scratch[at] = 65535;
                break;
            }
        }
    }
    return found;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace sim::kernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sim::kernels {

HWY_EXPORT(FindTwoNearestImpl);

TwoNearest FindTwoNearest(const std::uint8_t* xs, const std::uint8_t* ys, int count, int x, int y, int skip,
                          std::uint16_t* scratch) {
    return HWY_DYNAMIC_DISPATCH(FindTwoNearestImpl)(xs, ys, count, x, y, skip, scratch);
}

}  // namespace sim::kernels
#endif  // HWY_ONCE

// The one uniform generator of the world: SplitMix64, so that every run can be reproduced.
#pragma once

#include <cstdint>

namespace sim {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) : state_(seed) {}

    void Seed(std::uint64_t seed) { state_ = seed; }
    std::uint64_t State() const { return state_; }

    // Each draw steps the state by this constant, so draw k from a state is known in advance.
    static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;

    std::uint64_t Next() {
        state_ += kGamma;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A draw r in [0, 1).
    double Draw() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // floor(r x n): the truncation of r * n computed in double.
    int Below(int n) { return static_cast<int>(Draw() * static_cast<double>(n)); }

    // Below(2^bits) without the arithmetic: r x 2^bits is exact in double, so its floor is the
    // top bits of the draw.
    int BelowPowerOfTwo(int bits) { return static_cast<int>(Next() >> (64 - bits)); }

private:
    std::uint64_t state_;
};

}  // namespace sim

// The brain work as plain loops, written straight from the rules: the reference that every SIMD
// target of the kernels is held against, and the "before" of the benchmarks.
#pragma once

#include <cstdint>
#include <utility>

#include "sim/Brain.h"
#include "sim/Random.h"
#include "sim/World.h"

namespace plain {

// Neurons are visited in index order and every write lands in the brain at once, so a neuron
// visited later passes on a value the lower neurons have already changed.
inline void EvaluateBrain(std::uint8_t* brain) {
    for (int n = 0; n < sim::kNeurons; ++n) {
        std::uint8_t* neuron = brain + n * sim::kNeuronBytes;
        const int c = neuron[0];
        for (int k = 0; k < 4; ++k) {
            const int code = neuron[2 + 2 * k];
            // A code with zero low four bits marks an unused connection, and its target byte is
            // not read.
            if ((code & 15) == 0) continue;
            std::uint8_t& target = brain[neuron[1 + 2 * k] * sim::kNeuronBytes];
            target = sim::ApplyConnection(c, target, code);
        }
    }
}

inline void Recombine(sim::Random& random, const std::uint8_t* parent, const std::uint8_t* mate, std::uint8_t* child) {
    for (int p = 0; p < sim::kBrainBytes; ++p) {
        // One draw of 0..7 per byte: bit 1 picks the parent's copy, bit 0 the mate's, and bit 2
        // swaps them. For example, 6 puts mate[p] into the child's first copy and
        // parent[kBrainBytes + p] into its second.
        const int r8 = random.Below(8);
        std::uint8_t a = (r8 & 2) ? parent[sim::kBrainBytes + p] : parent[p];
        std::uint8_t b = (r8 & 1) ? mate[sim::kBrainBytes + p] : mate[p];
        if (r8 > 3) std::swap(a, b);
        child[p] = a;
        child[sim::kBrainBytes + p] = b;
    }
}

inline std::uint8_t BrainDifference(const std::uint8_t* pa, const std::uint8_t* pb) {
    int n = 0;
    for (int k = 0; k < sim::kNeurons; ++k) {
        const std::uint8_t* na = pa + k * sim::kNeuronBytes;
        const std::uint8_t* nb = pb + k * sim::kNeuronBytes;
        // Only the output neurons 252..255 compare their values. For a connection that is live in
        // either brain, a different target and a different code byte each add one.
        if (k >= 252 && na[0] != nb[0]) ++n;
        for (int c = 0; c < 4; ++c) {
            const int ca = na[2 + 2 * c];
            const int cb = nb[2 + 2 * c];
            if ((ca & 15) == 0 && (cb & 15) == 0) continue;
            if (na[1 + 2 * c] != nb[1 + 2 * c]) ++n;
            if (ca != cb) ++n;
        }
        // The count is checked once per neuron and saturates at 255.
        if (n > 255) return 255;
    }
    return static_cast<std::uint8_t>(n);
}

}  // namespace plain

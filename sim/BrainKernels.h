// The brain work of the turn in SIMD form, chosen at run time for the processor at hand (Google
// Highway's dynamic dispatch): every target gives the same bytes as the plain loops.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/Brain.h"

namespace sim::kernels {

// Differences between the primary brains of two whole records (4,608 bytes each), 0..255.
std::uint8_t BrainDifference(const std::uint8_t* a, const std::uint8_t* b);
// The child record from the two parent records; draws 2,304 numbers from the generator whose
// state is given, in the same order and with the same values as one draw per byte.
void Recombine(std::uint64_t& randomState, const std::uint8_t* parent, const std::uint8_t* mate,
               std::uint8_t* child);
// One evaluation pass over a primary brain, visiting only the connections that are on.
void EvaluateBrain(std::uint8_t* brain);

// One connection in integers only: the same byte as ApplyConnection, without its real arithmetic.
inline std::uint8_t Connect(int c, int f, int code) {
    const int op = code & 15;
    if (op == 0) return static_cast<std::uint8_t>(f);
    int a = ApplyOperator(op, c, f);
    switch (code >> 4) {
        case 1: a = 255 - a; break;
        case 2: a = a < 128 ? 0 : 255; break;
        case 3: a = a == 0 ? 0 : 255; break;
        case 4: a = a < 254 ? 0 : a; break;
        case 5: a = a != 255 ? 0 : 255; break;
        case 6: {  // a x 1.5, halves to even: 3a / 2 is a half only for odd a
            const int t = 3 * a;
            int q = t >> 1;
            if ((t & 1) && (q & 1)) ++q;
            a = std::min(q, 255);
            break;
        }
        case 7: a = std::min(a * 2, 255); break;
        case 8: a = std::min(a * 4, 255); break;
        case 9: a = std::min(a * 8, 255); break;
        case 10: a = a == 0 ? 0 : f; break;
        case 11: a = (2 * a) / 3 + ((2 * a) % 3 == 2 ? 1 : 0); break;  // thirds never tie
        case 12: a = a / 2; break;
        case 13: a = a / 4; break;
        case 14: a = a / 8; break;
        case 15: a = a == 255 ? 255 : f; break;
        default: break;
    }
    return static_cast<std::uint8_t>(a);
}

// For the tests and benchmarks: the targets built into this program that the processor runs,
// best first, each with its name; Use() makes the kernels run one of them (0: the best again).
std::vector<std::int64_t> Targets();
std::string TargetName(std::int64_t target);
void Use(std::int64_t target);

}  // namespace sim::kernels

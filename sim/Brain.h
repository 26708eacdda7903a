// The neural brain: 256 byte neurons wired by operator and filter codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace sim {

// Integers only, and inline: the SIMD kernels' connection step uses it too.
inline std::uint8_t ApplyOperator(int op, int c, int f) {
    int a = f;
    switch (op) {
        case 0: a = f; break;
        case 1: a = c; break;
        case 2: a = std::min(c + f, 255); break;
        case 3: a = c + f <= 255 ? c + f : c + f - 255; break;
        case 4: a = std::max(c, f); break;
        case 5: a = f - c >= 0 ? f - c : 0; break;
        case 6: a = f - c >= 0 ? f - c : f - c + 255; break;
        case 7: a = std::min(c, f); break;
        case 8: a = c == f ? 255 : 0; break;
        case 9: a = c != f ? 255 : 0; break;
        case 10: a = c < f ? 255 : 0; break;
        case 11: a = c > f ? 255 : 0; break;
        case 12: a = (c != 0 && f != 0) ? 255 : 0; break;
        case 13: a = (c != 0 || f != 0) ? 255 : 0; break;
        case 14: a = ((c == 0) != (f == 0)) ? 255 : 0; break;
        case 15: a = (c + f) / 2; break;
        default: break;
    }
    return static_cast<std::uint8_t>(a);
}

// Integers only, and inline like the operators; the real halves of "AmpX1.5" and "lvr/1.5"
// are reproduced exactly.
inline std::uint8_t ApplyFilter(int filter, int a, int f) {
    switch (filter) {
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
// The byte to store into the target: equals f when the connection is off or the filter keeps it.
std::uint8_t ApplyConnection(int c, int f, int code);
// One in-place evaluation pass over a primary brain of 2,304 bytes.
void EvaluateBrain(std::uint8_t* brain);

std::string OperatorName(int i);
std::string FilterName(int i);

}  // namespace sim

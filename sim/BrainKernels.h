// The brain work of the turn in SIMD form, chosen at run time for the processor at hand (Google
// Highway's dynamic dispatch): every target gives the same bytes as the plain loops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Brain.h"
#include "sim/Connections.h"
#include "sim/World.h"

namespace sim::kernels {

// Differences between the primary brains of two whole records (4,608 bytes each), 0..255: the
// wiring part plus the outputs that differ.
std::uint8_t BrainDifference(const std::uint8_t* a, const std::uint8_t* b);
// Connection targets and codes that differ where the connection is on in either brain, 0..2,048.
int WiringDifference(const std::uint8_t* a, const std::uint8_t* b);
// The output neurons whose values differ.
inline int OutputDifferences(const std::uint8_t* a, const std::uint8_t* b) {
    int n = 0;
    for (int k = OutputAttack; k < OutputAttack + kOutputNeurons; ++k) n += NeuronValue(a, k) != NeuronValue(b, k);
    return n;
}
// The child record from the two parent records; draws 2,304 numbers from the generator whose
// state is given, in the same order and with the same values as one draw per byte.
void Recombine(std::uint64_t& randomState, const std::uint8_t* parent, const std::uint8_t* mate,
               std::uint8_t* child);
// One evaluation pass over a primary brain, visiting only the connections that are on.
void EvaluateBrain(std::uint8_t* brain);
// The same pass in two halves: which connections are on (bit p for the code byte p, 36 words),
// which only a write of the record changes, and the pass over them.
void FindConnections(const std::uint8_t* brain, std::uint64_t* bits);
void RunConnections(std::uint8_t* brain, const std::uint64_t* bits);
// Both halves again, kept as bits and as a list (Connections.h).
void FindConnections(const std::uint8_t* brain, ActiveConnections& active);
void RunConnections(std::uint8_t* brain, const ActiveConnections& active);

// One connection, inline for the evaluation loop: the same byte as ApplyConnection.
inline std::uint8_t Connect(int c, int f, int code) {
    const int op = code & 15;
    if (op == 0) return static_cast<std::uint8_t>(f);
    return ApplyFilter(code >> 4, ApplyOperator(op, c, f), f);
}

// For the tests and benchmarks: the targets built into this program that the processor runs,
// best first, each with its name; Use() makes the kernels run one of them (0: the best again).
std::vector<std::int64_t> Targets();
std::string TargetName(std::int64_t target);
void Use(std::int64_t target);

}  // namespace sim::kernels

// Which connections of a brain are on: found again only when its record is written.
#pragma once

#include <array>
#include <cstdint>

namespace sim::kernels {

// Bit p stands for the code byte p of the primary brain.
constexpr int kConnectionWords = 36;

// The connections that are on, as bits, and, for a brain with no more than kListedConnections of
// them (an evolved brain has a few dozen), as a list of their code bytes in order, each marked with
// kFirstOfNeuron where its neuron's value is to be read. The pass over a list has one loop end to
// guess, where the pass over the bits has one for every word that holds any.
constexpr int kListedConnections = 64;
constexpr std::uint16_t kFirstOfNeuron = 0x8000;
struct ActiveConnections {
    std::array<std::uint64_t, kConnectionWords> bits{};
    std::array<std::uint16_t, kListedConnections> list{};
    int listed = -1;  // -1: more than the list holds
};

}  // namespace sim::kernels

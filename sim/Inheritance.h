// Brains as genome: recombination, mutation, founder brains and brain difference.
#pragma once

#include <cstdint>

#include "sim/World.h"

namespace sim {

void Recombine(Random& random, const BrainRecord& parent, const BrainRecord& mate, BrainRecord& child);
void MutateBrain(Random& random, std::uint8_t* primary, int count);
int MutateOnce(Random& random, std::uint8_t* primary);
std::uint8_t BrainDifference(const BrainRecord& a, const BrainRecord& b);
// Builds the starter brain in the acting buffer and writes it as the slot's record.
void MakeFounderEgg(World& world, int slot);
// The adult animal in slot i lays an egg next to a mate, if its lay-egg output, a mate, a free
// slot and its energy allow.
void TryLayEgg(World& world, int i);
// The same with the parent's record given (wherever the turn holds it) instead of the acting buffer.
void TryLayEgg(World& world, int i, const std::uint8_t* parentRecord);

// Single-precision constants, used as their float values in double arithmetic.
constexpr double kEggShare = static_cast<double>(0.3f);
constexpr double kKeptShare = static_cast<double>(0.7f);
constexpr double kEnergyPerHatchStep = static_cast<double>(8.7f);

}  // namespace sim

// The neural brain: 256 byte neurons wired by operator and filter codes.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

std::uint8_t ApplyOperator(int op, int c, int f);
std::uint8_t ApplyFilter(int filter, int a, int f);
// The byte to store into the target: equals f when the connection is off or the filter keeps it.
std::uint8_t ApplyConnection(int c, int f, int code);
// One in-place evaluation pass over a primary brain of 2,304 bytes.
void EvaluateBrain(std::uint8_t* brain);

std::string OperatorName(int i);
std::string FilterName(int i);

}  // namespace sim

// A primary brain as a Graphviz graph: the neurons that take part in an active connection, sensor
// and output neurons marked by their role, and one edge a connection labelled with its operator
// and filter, in the order the evaluation runs them.
#pragma once

#include <cstdint>
#include <string>

namespace lab {

// `primary` holds 2,304 bytes; `title` becomes the graph's label.
std::string BrainDot(const std::uint8_t* primary, const std::string& title);

// What a neuron does ("" for an internal one), e.g. "nearest autotroph: distance", "output: speed".
std::string NeuronRole(int neuron);

}  // namespace lab

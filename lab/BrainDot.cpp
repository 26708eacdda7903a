/*
 * Turns the bytes of a primary brain into Graphviz DOT text. BrainDot makes two passes: the first
 * walks every neuron's four connections, keeps one edge for each connection whose operator is
 * nonzero and marks both of its ends as used; the second writes only the used neurons, with
 * sensors ranked at the source and outputs at the sink, and then the edges. NeuronRole derives a
 * neuron's role from its index through the sim sensor ranges. Quoted builds DOT string literals
 * and Trimmed strips padding from the sim's names.
 */
#include "lab/BrainDot.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "sim/Brain.h"
#include "sim/World.h"

namespace lab {
namespace {


// Only trailing spaces go, so "AB  " becomes "AB"; a name of spaces alone becomes empty and is
// then skipped by Quoted.
std::string Trimmed(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// A quoted DOT string of one or more lines; inside it only the quote and the backslash need care.
std::string Quoted(std::initializer_list<std::string> lines) {
    std::string out = "\"";
    bool first = true;
    for (const std::string& line : lines) {
        // A line left empty, such as a missing filter name or the role of an internal neuron, adds
        // no blank line to the label; with no lines left the result is the empty literal "".
        if (line.empty()) continue;
        // The separator is the two characters backslash and n, which DOT reads as a line break
        // inside a label, not a real line feed.
        if (!first) out += "\\n";
        first = false;
        for (char c : line) {
            // Only these two characters are escaped: a"b becomes a\"b.
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out + '"';
}

}  // namespace

// Each range test relies on the ones before it: the first block end that n lies below picks the
// block, and the offset k inside the block picks nearest or second-nearest and the input. Internal
// neurons, from kSensorNeurons up to OutputAttack, fall through to the empty string.
std::string NeuronRole(int n) {
    static const std::array<const char*, 4> kAnimalInputs = {"direction", "distance", "energy", "brain difference"};
    static const std::array<const char*, 4> kEggInputs = {"direction", "distance", "energy", "variety"};
    static const std::array<const char*, 4> kOutputs = {"attack", "direction", "speed", "lay egg"};
    auto nth = [](int which) { return std::string(which == 0 ? "nearest " : "second-nearest "); };
    using namespace sim;
    if (n == SensorEnergy) return "own energy";
    if (n < SensorAutotrophs) {
        // Offset 0 is the high byte, 1 the middle byte and any other offset the low byte.
        const int byte = n - SensorAge;
        return std::string("own age: ") + (byte == 0 ? "high" : byte == 1 ? "middle" : "low") + " byte";
    }
    if (n < SensorAnimals) {
        // Each autotroph has two inputs, so k = 3 gives "second-nearest autotroph: distance".
        const int k = n - SensorAutotrophs;
        return nth(k / 2) + "autotroph: " + (k % 2 == 0 ? "direction" : "distance");
    }
    if (n < SensorEggs) {
        // Each animal has four inputs, so k = 5 gives "second-nearest animal: distance".
        const int k = n - SensorAnimals;
        return nth(k / 4) + "animal: " + kAnimalInputs[static_cast<std::size_t>(k % 4)];
    }
    if (n < SensorAutotrophEnergy) {
        const int k = n - SensorEggs;
        return nth(k / 4) + "egg: " + kEggInputs[static_cast<std::size_t>(k % 4)];
    }
    // Each autotroph has one energy sensor; nth treats any nonzero offset as second-nearest.
    if (n < SensorAnimalOutputs) return nth(n - SensorAutotrophEnergy) + "autotroph: energy";
    if (n < kSensorNeurons) {
        const int k = n - SensorAnimalOutputs;
        // The same four output names label the sensors that read the outputs of the nearest
        // animals.
        return nth(k / 4) + "animal's " + kOutputs[static_cast<std::size_t>(k % 4)];
    }
    if (n >= OutputAttack && n <= kLastNeuron)
        return std::string("output: ") + kOutputs[static_cast<std::size_t>(n - OutputAttack)];
    return {};
}

std::string BrainDot(const std::uint8_t* primary, const std::string& title) {
    std::vector<bool> used(sim::kNeurons, false);
    std::string edges;
    int active = 0;
    for (int n = 0; n < sim::kNeurons; ++n) {
        // Neuron n's record starts at n * kNeuronBytes: byte 0 is its value, then bytes 1..8 hold
        // four (target, code) pairs.
        const std::uint8_t* neuron = primary + n * sim::kNeuronBytes;
        for (int k = 0; k < 4; ++k) {
            const int target = neuron[1 + 2 * k];
            const int code = neuron[2 + 2 * k];
            // The low nibble is the operator and the high nibble the filter, so code 0x35 gives
            // operator 5 and filter 3.
            const int op = code & 15, filter = code >> 4;
            if (op == 0) continue;  // an operator of 0 switches the connection off, whatever its filter
            ++active;
            // Both ends are marked, so a neuron whose only link is incoming still appears as a
            // node.
            used[static_cast<std::size_t>(n)] = used[static_cast<std::size_t>(target)] = true;
            // A filter of 0 becomes an empty line, which Quoted drops, so the edge label shows
            // only the operator.
            const std::string filterName = filter != 0 ? Trimmed(sim::FilterName(filter)) : "";
            // Edges follow neuron order and then connection order; the tooltip numbers the
            // connections 1..4.
            edges += "  n" + std::to_string(n) + " -> n" + std::to_string(target) +
                     " [label=" + Quoted({Trimmed(sim::OperatorName(op)), filterName}) +
                     ", tooltip=\"connection " + std::to_string(k + 1) + "\"];\n";
        }
    }

    // The header is written only after the first pass because the graph label needs the active
    // count.
    std::string dot = "digraph brain {\n";
    dot += "  graph [rankdir=LR, labelloc=t, fontname=\"Helvetica\", label=" +
           Quoted({title + " - " + std::to_string(active) + " active connection" + (active == 1 ? "" : "s")}) + "];\n";
    dot += "  node [fontname=\"Helvetica\", fontsize=10];\n  edge [fontname=\"Helvetica\", fontsize=9];\n";
    std::string sensors, outputs, internal;
    for (int n = 0; n < sim::kNeurons; ++n) {
        if (!used[static_cast<std::size_t>(n)]) continue;
        const int value = primary[n * sim::kNeuronBytes];
        const std::string role = NeuronRole(n);
        std::string line = "  n" + std::to_string(n) + " [label=" +
                           Quoted({std::to_string(n), role, "value " + std::to_string(value)});
        // Indexes below kSensorNeurons become sensor boxes and indexes from OutputAttack become
        // output octagons; everything between is an internal ellipse.
        if (n < sim::kSensorNeurons) {
            line += ", shape=box, style=filled, fillcolor=\"#cfe3ff\", class=sensor];\n";
            sensors += line;
        } else if (n >= sim::OutputAttack) {
            line += ", shape=doubleoctagon, style=filled, fillcolor=\"#ffd9b3\", class=output];\n";
            outputs += line;
        } else {
            line += ", shape=ellipse];\n";
            internal += line;
        }
    }
    // Sensors on the left, outputs on the right.
    if (!sensors.empty()) dot += "  subgraph sensors {\n    rank=source;\n" + sensors + "  }\n";
    // Internal nodes stay outside both subgraphs, so their rank is left to Graphviz.
    dot += internal;
    if (!outputs.empty()) dot += "  subgraph outputs {\n    rank=sink;\n" + outputs + "  }\n";
    dot += edges;
    dot += "}\n";
    return dot;
}

}  // namespace lab

// Options for running experiments: the run directory, the statistics log and the exports that
// read a stored world and exit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {
class World;
}

namespace lab {

// Why a unit named by an option (--implant, --brain-dot) has no brain to give, as the end of the
// option's one line ("there is no unit 900 (...)", "unit 5 holds no brain (it is an autotroph)");
// empty when it is an animal or an egg.
std::string UnitWithoutBrain(const sim::World& world, long long unit);

// --brain-dot without a unit: the units that hold a brain are listed instead.
constexpr long long kListBrainUnits = -1;

struct ExperimentOptions {
    std::string dir;                 // the world's directory (empty: the current one)
    std::string log;                 // CSV that gets one row every logEvery turns
    std::int64_t logEvery = 100;
    bool logEveryGiven = false;
    std::string historyCsv;          // export HISTORY.DAT and exit
    std::optional<long long> brainDotUnit;  // export that unit's primary brain and exit (kListBrainUnits: list them)
    std::string braDot;              // export a saved .BRA and exit
    std::string dotOut = "-";        // where a brain graph goes ("-": standard output)
    bool lineage = false;            // keep the genealogy in LINEAGE.DAT
    std::optional<int> speciesThreshold;
    std::string phylogenyCsv;        // export the genealogy and exit
    std::string newick;              // export the living population's maternal tree and exit
    std::string implant;             // a saved brain to bring into the world
    std::optional<long long> implantUnit;  // into this animal or egg; none: a new egg

    // One of the exports that read and exit instead of running the world.
    bool Export() const {
        return !historyCsv.empty() || brainDotUnit || !braDot.empty() || !phylogenyCsv.empty() || !newick.empty();
    }
};

// Reads the experiment option at args[i] (with its value, as "--log F" or "--log=F"). Returns how
// many arguments it took, 0 when args[i] is none of them; error is set for a bad or missing value.
int ConsumeExperimentOption(const std::vector<std::string>& args, int i, ExperimentOptions& options,
                            std::string& error);
// Options that cannot go together; the one line naming them, or empty.
std::string CheckExperimentOptions(const ExperimentOptions& options);
std::string ExperimentOptionsUsage();

}  // namespace lab

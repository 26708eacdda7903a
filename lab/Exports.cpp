#include "lab/Exports.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "lab/BrainDot.h"
#include "app/ErrorLine.h"
#include "app/WorldFiles.h"
#include "lab/Lineage.h"
#include "lab/Phylogeny.h"
#include "platform/FileRead.h"

namespace lab {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kLargestBrainFile = 1u << 20;

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "-" is standard output; a file is written beside itself and renamed, so a failed export leaves
// no half file (nor harms an older one).
void WriteOutput(const std::string& file, const std::string& text) {
    if (file == "-") {
        std::cout << text << std::flush;
        if (!std::cout) throw ExportError("standard output: cannot write");
        return;
    }
    const fs::path target = file;
    std::error_code ignored;
    const fs::file_status kind = fs::status(target, ignored);
    if (fs::is_directory(kind)) throw ExportError(file + ": is a folder, not a file name");
    // A link, a device or a pipe (/dev/stdout, a FIFO) is written through as a shell's > writes:
    // renaming a file over its name would put a plain file in its place.
    if (fs::is_symlink(fs::symlink_status(target, ignored)) || (fs::exists(kind) && !fs::is_regular_file(kind))) {
        std::ofstream out(target, std::ios::binary);
        out << text << std::flush;
        if (!out) throw ExportError(file + ": cannot write: " + std::strerror(errno));
        return;
    }
    const fs::path temp = target.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw ExportError(file + ": cannot write: " + std::strerror(errno));
        out << text;
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw ExportError(file + ": cannot write: " + std::strerror(errno));
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw ExportError(file + ": cannot write: " + ec.message());
    }
}

sim::World LoadStoredWorld() {
    if (!app::WorldExists(".")) {
        std::error_code ec;
        throw ExportError("no stored world in " + fs::current_path(ec).string() +
                          " (BRAINS.DAT, BIOSTAT.DAT and ENVIRON.DAT)");
    }
    sim::World world;
    app::LoadWorld(world, ".");
    return world;
}

std::string UnitTitle(const sim::World& world, int unit) {
    return "Unit " + std::to_string(unit) + " (" + sim::KindName(world.units[static_cast<std::size_t>(unit)].kind) +
           "), turn " + std::to_string(world.turn) + ", primary brain";
}

sim::BrainRecord ReadBrainRecord(int unit) {
    // Read-only: an export never extends or touches BRAINS.DAT.
    std::ifstream in(app::kBrainsFile, std::ios::binary);
    if (!in) throw ExportError(std::string(app::kBrainsFile) + ": cannot read: " + std::strerror(errno));
    sim::BrainRecord record;
    in.seekg(static_cast<std::streamoff>(unit) * sim::kRecordBytes);
    in.read(reinterpret_cast<char*>(record.bytes.data()), sim::kRecordBytes);
    if (in.gcount() != sim::kRecordBytes)
        throw ExportError(std::string(app::kBrainsFile) + ": holds no brain record for unit " + std::to_string(unit) +
                          " (the file ends before it)");
    return record;
}

int BrainDotOfUnit(long long unit, const std::string& out) {
    const sim::World world = LoadStoredWorld();
    if (const std::string problem = UnitWithoutBrain(world, unit); !problem.empty())
        throw ExportError("option --brain-dot: " + problem);
    const int slot = static_cast<int>(unit);
    const sim::BrainRecord record = ReadBrainRecord(slot);
    WriteOutput(out, BrainDot(record.Primary(), UnitTitle(world, slot)));
    return 0;
}

// The units --brain-dot can draw, one a line, so that a user finds an animal to look at.
int ListBrainUnits() {
    const sim::World world = LoadStoredWorld();
    std::string text = " unit  kind      x    y        age\n";
    int listed = 0;
    for (int slot = 0; slot <= world.maxUnit; ++slot) {
        const sim::BioUnit& u = world.units[static_cast<std::size_t>(slot)];
        if (u.kind != sim::AdultAnimal && u.kind != sim::AnimalEgg) continue;
        char line[80];
        std::snprintf(line, sizeof line, "%5d  %-6s  %3d  %3d  %9d\n", slot, u.kind == sim::AdultAnimal ? "animal" : "egg",
                      u.x, u.y, static_cast<int>(u.Age()));
        text += line;
        ++listed;
    }
    if (listed == 0) text = "no animal or egg in this world at turn " + std::to_string(world.turn) + "\n";
    WriteOutput("-", text);
    return 0;
}

int BrainDotOfFile(const std::string& file, const std::string& out) {
    std::string bytes;
    try {
        // A pipe serves; a folder, a device or a FIFO nobody writes get their line. Anything
        // much larger than a brain is not read whole to be refused.
        bytes = platform::ReadSmallFile(file, kLargestBrainFile, platform::FileKinds::AlsoPipes);
    } catch (const platform::FileReadError& e) {
        throw ExportError(e.what());
    }
    if (bytes.size() != static_cast<std::size_t>(sim::kRecordBytes))
        throw ExportError(file + ": " + std::to_string(bytes.size()) + " bytes; a saved brain has " +
                          std::to_string(sim::kRecordBytes));
    const std::string title = fs::path(file).filename().string() + ", primary brain";
    WriteOutput(out, BrainDot(reinterpret_cast<const std::uint8_t*>(bytes.data()), title));
    return 0;
}

}  // namespace

std::string HistoryCsv(const sim::World& world) {
    // The table as saved after a turn has been shifted: row 2549 holds the last turn counted (two
    // before the stored turn number, as the counts of the turn just run are stored at the start
    // of the next) and row 2550 repeats it until then. Rows older than the world are left out.
    std::string csv = "turn,autotrophs,adult_animals,eggs,founder_egg\n";
    for (int r = 0; r < sim::kNewestRow; ++r) {
        const std::int64_t turn = static_cast<std::int64_t>(world.turn) - 2 - (sim::kNewestRow - 1 - r);
        if (turn < 0) continue;
        const sim::HistoryRow& row = world.history[static_cast<std::size_t>(r)];
        // An adult count of -1 marks a turn that ended with a founder egg; its count is not kept.
        const bool founder = row[2] == -1;
        csv += std::to_string(turn) + ',' + std::to_string(row[1]) + ',' + (founder ? "" : std::to_string(row[2])) +
               ',' + std::to_string(row[3]) + ',' + (founder ? "1" : "0") + '\n';
    }
    return csv;
}

std::optional<int> RunExport(const app::Options& options) {
    const ExperimentOptions& x = options.experiments;
    if (!x.Export()) return std::nullopt;
    try {
        if (!x.historyCsv.empty()) {
            WriteOutput(x.historyCsv, HistoryCsv(LoadStoredWorld()));
            return 0;
        }
        if (!x.phylogenyCsv.empty() || !x.newick.empty()) {
            const lab::Genealogy genealogy = lab::ReadGenealogy(lab::kLineageFile);
            for (const std::string& note : genealogy.notes) app::PrintErrorLine(note);
            if (!x.phylogenyCsv.empty()) WriteOutput(x.phylogenyCsv, lab::PhylogenyCsv(genealogy));
            else {
                const std::string tree = lab::NewickTree(genealogy);
                if (tree.empty())
                    throw ExportError(std::string(lab::kLineageFile) + ": no animal or egg lives: there is no tree");
                WriteOutput(x.newick, tree);
            }
            return 0;
        }
        if (x.brainDotUnit == kListBrainUnits) return ListBrainUnits();
        if (x.brainDotUnit) return BrainDotOfUnit(*x.brainDotUnit, x.dotOut);
        return BrainDotOfFile(x.braDot, x.dotOut);
    } catch (const ExportError& e) {
        app::PrintErrorLine(e.what());
    } catch (const app::WorldFileError& e) {
        app::PrintErrorLine(e.what());
    } catch (const lab::LineageError& e) {
        app::PrintErrorLine(e.what());
    }
    return 1;
}

}  // namespace lab

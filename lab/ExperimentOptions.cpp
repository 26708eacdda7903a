/*
 * Parses and checks the experiment command-line options. ConsumeExperimentOption reads one option
 * at args[i], given either as a separate word or inline after '=', stores it in ExperimentOptions
 * and returns how many words it used. It reports a problem through the error string instead of
 * throwing. The caller offers it each position in turn and then calls CheckExperimentOptions once
 * to refuse combinations. WholeNumber and TakeOptionalFile serve the numeric values and the
 * optional trailing words of --brain-dot, --bra-dot and --implant, and UnitWithoutBrain checks a
 * unit number against a loaded world.
 */
#include "lab/ExperimentOptions.h"

#include <charconv>

#include "sim/World.h"

namespace lab {
namespace {

// One leading '+' is accepted here, since from_chars rejects it, and the whole text must be
// consumed. "+12" gives 12, while "12x", "" and "+" fail. "-3" parses as -3 and is left to each
// caller's range test, and a value too large for long long makes from_chars report an error, so
// the result is false.
bool WholeNumber(const std::string& text, long long& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end;
}

// An optional file name after the required value: taken when the next word is no option.
bool TakeOptionalFile(const std::vector<std::string>& args, int next, std::string& into) {
    if (next >= static_cast<int>(args.size())) return false;
    const std::string& word = args[static_cast<std::size_t>(next)];
    // A lone "-" is taken, since it stands for standard output; any other word starting with '-'
    // is treated as an option, and an empty word is refused.
    if (word.empty() || (word[0] == '-' && word != "-")) return false;
    into = word;
    return true;
}

}  // namespace

int ConsumeExperimentOption(const std::vector<std::string>& args, int i, ExperimentOptions& options,
                            std::string& error) {
    // The copy can be cut at the first '=': "--log=a.csv" gives name "--log" and value "a.csv",
    // and "--dir=" gives an empty inline value, which the empty-value checks below catch.
    std::string name = args[static_cast<std::size_t>(i)];
    std::string value;
    bool inline_ = false;
    if (const auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        inline_ = true;
    }
    if (name == "--lineage") {
        if (inline_) {
            error = "option --lineage takes no value";
            // Even on an error the count is 1, so the caller can step past the word.
            return 1;
        }
        options.lineage = true;
        return 1;
    }
    if (name != "--dir" && name != "--log" && name != "--log-every" && name != "--history-csv" &&
        name != "--brain-dot" && name != "--bra-dot" && name != "--species-threshold" && name != "--phylogeny-csv" &&
        name != "--newick" && name != "--implant")
        return 0;
    int taken = 1;
    if (!inline_) {
        // A separate value that is itself an option ("--dir --units 600") is a value left out.
        const bool missing = i + 1 >= static_cast<int>(args.size()) ||
                             (args[static_cast<std::size_t>(i + 1)].size() > 2 && args[static_cast<std::size_t>(i + 1)].rfind("--", 0) == 0);
        // Without a unit, --brain-dot lists the units that hold a brain.
        if (missing && name == "--brain-dot") {
            options.brainDotUnit = kListBrainUnits;
            return 1;
        }
        if (missing) {
            error = "option " + name +
                    (name == "--log-every" || name == "--brain-dot" || name == "--species-threshold" ? " needs a number"
                                                                                                    : " needs a file name");
            // --dir replaces the generic file-name message.
            if (name == "--dir") error = "option --dir needs a directory";
            return 1;
        }
        value = args[static_cast<std::size_t>(i + 1)];
        taken = 2;
    }
    if (name == "--species-threshold") {
        long long n = 0;
        // Only 0..255 is accepted: "256" and "-1" are refused, as is any text that is not a
        // number.
        if (!WholeNumber(value, n) || n < 0 || n > 255) {
            error = "option --species-threshold: \"" + value + "\" is not a brain difference 0..255";
            return taken;
        }
        options.speciesThreshold = static_cast<int>(n);
        return taken;
    }
    if (name == "--implant") {
        if (value.empty()) {
            error = "option --implant needs a file name";
            return taken;
        }
        options.implant = value;
        // A unit number may follow the file; any other word is not the option's.
        std::string unit;
        long long n = 0;
        // The unit is taken only when the next word exists, is not an option and is a whole number
        // of at least 0. So "--implant a.BRA 7" uses three words, while "--implant a.BRA x" uses
        // two and leaves "x" to the caller.
        if (TakeOptionalFile(args, i + taken, unit) && WholeNumber(unit, n) && n >= 0) {
            options.implantUnit = n;
            ++taken;
        }
        return taken;
    }
    if (name == "--log-every" || name == "--brain-dot") {
        long long n = 0;
        if (name == "--log-every") {
            // 0, negative numbers and values above 99999999 are refused.
            if (!WholeNumber(value, n) || n < 1 || n > 99'999'999) {
                error = "option --log-every: \"" + value + "\" is not a whole number 1..99999999";
                return taken;
            }
            options.logEvery = n;
            options.logEveryGiven = true;
            return taken;
        }
        // Negative numbers are refused here, so a given unit can never equal kListBrainUnits.
        if (!WholeNumber(value, n) || n < 0) {
            error = "option --brain-dot: \"" + value + "\" is not a unit number";
            return taken;
        }
        options.brainDotUnit = n;
        // An optional output file may follow; without one, dotOut keeps its "-".
        if (TakeOptionalFile(args, i + taken, options.dotOut)) ++taken;
        return taken;
    }
    // All the names left need a non-empty value, which only the inline form can leave empty at
    // this point.
    if (value.empty()) {
        error = "option " + name + (name == "--dir" ? " needs a directory" : " needs a file name");
        return taken;
    }
    if (name == "--dir") {
        options.dir = value;
    } else if (name == "--log") {
        options.log = value;
    } else if (name == "--history-csv") {
        options.historyCsv = value;
    } else if (name == "--phylogeny-csv") {
        options.phylogenyCsv = value;
    } else if (name == "--newick") {
        options.newick = value;
    } else {
        // Only --bra-dot is left for this branch, and it may take an output file like --brain-dot.
        options.braDot = value;
        if (TakeOptionalFile(args, i + taken, options.dotOut)) ++taken;
    }
    return taken;
}

// The first conflict found wins, in the order of these tests. When there are several exports, the
// message names the first two in the order they are listed.
std::string CheckExperimentOptions(const ExperimentOptions& options) {
    std::vector<std::string> exports;
    if (!options.historyCsv.empty()) exports.push_back("--history-csv");
    // The test is for a value being present, so list mode (kListBrainUnits) also counts as an
    // export.
    if (options.brainDotUnit) exports.push_back("--brain-dot");
    if (!options.braDot.empty()) exports.push_back("--bra-dot");
    if (!options.phylogenyCsv.empty()) exports.push_back("--phylogeny-csv");
    if (!options.newick.empty()) exports.push_back("--newick");
    if (exports.size() > 1) return "options " + exports[0] + " and " + exports[1] + " cannot be used together";
    // logEveryGiven is tested rather than the value, so even an explicit "--log-every 100" without
    // --log is refused.
    if (options.logEveryGiven && options.log.empty()) return "option --log-every needs --log FILE.csv";
    if (!exports.empty() && !options.log.empty())
        return "option --log runs with the world; " + exports[0] + " only reads it and exits";
    if (!exports.empty() && (options.lineage || !options.implant.empty()))
        return std::string("option ") + (options.lineage ? "--lineage" : "--implant") + " runs with the world; " +
               exports[0] + " only reads it and exits";
    // Presence is tested, so a threshold of 0 also needs --lineage.
    if (options.speciesThreshold && !options.lineage) return "option --species-threshold needs --lineage";
    return {};
}

std::string ExperimentOptionsUsage() {
    return "  --dir DIR                  run the world kept in DIR (made if missing); data files are\n"
           "                             still found as before\n"
           "  --log FILE.csv             append a row of statistics every --log-every turns (default 100)\n"
           "  --log-every N              turns between two log rows, 1..99999999\n"
           "  --history-csv FILE.csv     write HISTORY.DAT as CSV and exit\n"
           "  --brain-dot UNIT [FILE]    write the unit's primary brain as a Graphviz graph and exit\n"
           "  --brain-dot                list the animals and eggs (unit, kind, position, age) and exit\n"
           "                             (FILE omitted or \"-\": standard output)\n"
           "  --bra-dot FILE.BRA [FILE]  the same for a saved .BRA brain\n"
           "  --lineage                  keep the genealogy in LINEAGE.DAT beside the world files\n"
           "  --species-threshold D      brain difference (0..255) past which a newborn founds a new\n"
           "                             species (default 24; needs --lineage)\n"
           "  --phylogeny-csv FILE.csv   write the genealogy as CSV and exit\n"
           "  --newick FILE.nwk          write the living population's maternal tree and exit\n"
           "  --implant FILE.BRA [UNIT]  write a saved brain into UNIT, or place a new egg carrying it,\n"
           "                             then run (exit when neither --headless, --script nor --turns)\n";
}

// The only bound tested is maxUnit, so the caller must pass a unit of at least 0.
std::string UnitWithoutBrain(const sim::World& world, long long unit) {
    // Option values are never negative.
    if (unit > world.maxUnit)
        return "there is no unit " + std::to_string(unit) + " (this world has units 0.." + std::to_string(world.maxUnit) +
               ")";
    const int kind = world.units[static_cast<std::size_t>(unit)].kind;
    // An empty result means the unit's brain can be read or replaced.
    if (kind == sim::AdultAnimal || kind == sim::AnimalEgg) return "";
    return "unit " + std::to_string(unit) + " holds no brain (it is " +
           (kind == sim::Free       ? std::string("a free slot")
            : kind == sim::Autotroph ? std::string("an autotroph")
                                     : "of unknown kind " + std::to_string(kind)) +
           ")";
}

}  // namespace lab

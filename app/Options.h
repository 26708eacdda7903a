// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lab/ExperimentOptions.h"
#include "platform/Backend.h"

namespace app {

constexpr int kDefaultUnits = 199;

// A time-lapse of the run: a frame every `every` turns, written to `file` as it goes.
struct MovieOptions {
    std::string file;  // empty: no movie
    std::int64_t every = 10;
    int fps = 30;
    int scale = 0;  // each pixel scale x scale; 0: the format's own
};

struct Options {
    std::optional<int> units;  // the set-up question answered beforehand, 80..3600
    std::optional<std::uint64_t> seed;
    std::optional<std::int64_t> turns;
    std::string tail;  // the words that are not options, joined by blanks
    bool rdMode = false;
    std::string shot;  // PNG of the world view after the run
    bool help = false;
    bool noIntro = false;  // start without the library's intro
    platform::Options platform;  // window or headless machine, script, clock
    lab::ExperimentOptions experiments;  // run directory, statistics log, exports
    MovieOptions movie;

    bool Headless() const { return platform.headless; }
    // Headless without a script: the fast unattended run, no screen at all.
    bool Batch() const { return platform.headless && platform.scriptFile.empty(); }
    // Whether the run draws its screens: always but in the batch run, which draws only for a
    // picture or a movie of the world view.
    bool DrawsScreens() const { return !Batch() || !shot.empty() || !movie.file.empty(); }
};

struct OptionsResult {
    Options options;
    std::string error;  // one line naming the option, when the command line is wrong
};

OptionsResult ParseOptions(const std::vector<std::string>& args);
// RAM-disk mode: the tail, leading blanks skipped and upper-cased, is exactly "RDMODE".
bool IsRdModeTail(const std::string& tail);
std::string UsageText();
// The line that says --units does nothing to a stored world that is continued (empty without
// --units, or with the world's own number). --seed needs none: it seeds the stored world's
// turns to come.
std::string StoredWorldNote(const Options& options, int units);
// One line naming --shot when its folder does not exist or cannot be written; empty when fine.
std::string CheckShotTarget(const std::string& shot);
// The same for --movie, and an encoder the installed FFmpeg lacks.
std::string CheckMovieTarget(const MovieOptions& movie);

}  // namespace app

// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    int units = 199;
    std::optional<std::uint64_t> seed;
    std::optional<std::int64_t> turns;
    std::string tail;  // the words that are not options, joined by blanks
    bool rdMode = false;
    int scale = 0;       // 0: the largest whole factor that fits
    bool aspect = true;  // show 320 x 200 at 4:3
    std::string shot;    // PNG of the world view after the run
    std::string script;  // headless input script
    bool help = false;
};

struct OptionsResult {
    Options options;
    std::string error;  // one line naming the option, when the command line is wrong
};

OptionsResult ParseOptions(const std::vector<std::string>& args);
// RAM-disk mode: the tail, leading blanks skipped and upper-cased, is exactly "RDMODE".
bool IsRdModeTail(const std::string& tail);
std::string UsageText();

}  // namespace app

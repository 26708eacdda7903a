/*
 * Parses the platform command-line options and builds the machine they select. ConsumeOption reads
 * argv[i] in either "--name value" or "--name=value" form and stores the result in Options. It
 * returns how many arguments it used, or 0 for a name it does not know, which it leaves for the
 * caller. A bad or missing value throws Error prefixed with the option name. CreateMachine makes a
 * headless or a window machine and only then installs quit-signal handling.
 */
#include "platform/Backend.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>


namespace platform {

namespace {

// This is the lower bound for --clock-step, since a zero step would leave the virtual clock
// standing still.
constexpr double kShortestClockStep = 0.001;

[[noreturn]] void Bad(std::string_view option, const std::string& what) {
    throw Error(std::string(option) + ": " + what);
}

// from_chars accepts no leading '+' or spaces, and the whole value must be consumed: "3x" fails,
// while "08" gives 8.
long WholeNumber(std::string_view option, std::string_view value, long low, long high) {
    long n = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() || n < low ||
        n > high) {
        Bad(option, "'" + std::string(value) + "' is not a whole number " + std::to_string(low) +
                        ".." + std::to_string(high));
    }
    return n;
}

double Seconds(std::string_view option, std::string_view value, double low, double high) {
    std::string text(value);
    char* end = nullptr;
    // strtod also takes exponents and "inf". isfinite rejects infinity and NaN, and the end check
    // rejects trailing text, so "1e-3" is accepted as 0.001.
    double s = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(s) || s < low || s > high) {
        Bad(option, "'" + text + "' is not a number of seconds in range");
    }
    return s;
}

// "HH:MM", "HH:MM:SS" or seconds since midnight in plain decimals ("600.5"; no sign, exponent or
// hexadecimal, which strtod would take). Whatever is wrong, the message names the time form.
double TimeOfDayValue(std::string_view option, std::string_view value) {
    const std::string bad = "'" + std::string(value) + "' is not a time HH:MM[:SS]";
    if (value.find(':') == std::string_view::npos) {
        const std::size_t dot = value.find('.');
        // Only digits and at most one dot, not leading, are allowed: "600." gives 600, while ".5"
        // and "1.2.3" are refused.
        const bool plain = !value.empty() && value.front() != '.' &&
                           value.find_first_not_of("0123456789.") == std::string_view::npos &&
                           (dot == std::string_view::npos || value.find('.', dot + 1) == std::string_view::npos);
        if (!plain) Bad(option, bad);
        const double s = std::strtod(std::string(value).c_str(), nullptr);
        // This is written as a negated range so that NaN would also fail. 86400 is the number of
        // seconds in a day.
        if (!(s >= 0 && s < 86400)) Bad(option, bad);
        return s;
    }
    std::vector<std::string_view> parts;
    // A trailing or doubled colon yields an empty part, which the digit check below refuses:
    // "10:00:" has three parts, the last one empty.
    for (std::string_view rest = value;;) {
        std::size_t colon = rest.find(':');
        parts.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest = rest.substr(colon + 1);
    }
    if (parts.size() < 2 || parts.size() > 3) Bad(option, bad);
    double seconds = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].empty() || parts[k].size() > 2 ||
            parts[k].find_first_not_of("0123456789") != std::string_view::npos)
            Bad(option, bad);
        long n = 0;
        auto [end, error] = std::from_chars(parts[k].data(), parts[k].data() + parts[k].size(), n);
        // The hour may be at most 23, and minutes and seconds at most 59. Each part is at most two
        // digits, so "7:5" is accepted.
        if (error != std::errc{} || end != parts[k].data() + parts[k].size() || n > (k == 0 ? 23 : 59)) {
            Bad(option, bad);
        }
        seconds = seconds * 60 + static_cast<double>(n);
    }
    // With two parts the value so far counts minutes. For example, "10:30" gives 10*60+30 = 630,
    // then times 60 is 37800 seconds. "10:30:15" gives (630)*60+15 = 37815.
    if (parts.size() == 2) seconds *= 60;
    return seconds;
}

}  // namespace

int ConsumeOption(int argc, const char* const argv[], int i, Options& options) {
    // An index outside argv, or a null entry, is treated as an unknown option.
    if (i < 0 || i >= argc || argv[i] == nullptr) return 0;
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    // Only arguments starting with "--" are split at '=', so "--scale=3" yields the name "--scale"
    // and the value "3".
    if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
    }
    auto flag = [&](bool& target, bool value) {
        // A flag given with "=", such as "--headless=1", is refused rather than ignored.
        if (inlineValue) Bad(name, "takes no value");
        target = value;
        return 1;
    };
    int taken = 1;
    auto value = [&]() -> std::string_view {
        if (inlineValue) return *inlineValue;
        // A separate value that is itself an option ("--script --clock 10:00") is a value left out.
        if (i + 1 >= argc || argv[i + 1] == nullptr ||
            (std::string_view(argv[i + 1]).size() > 2 && std::string_view(argv[i + 1]).starts_with("--"))) {
            Bad(name, "needs a value");
        }
        // Set only when the value comes from the next argument, so the caller skips both.
        taken = 2;
        return argv[i + 1];
    };

    if (name == "--headless") return flag(options.headless, true);
    if (name == "--fullscreen") return flag(options.fullScreen, true);
    // This flag clears quitAtScriptEnd rather than setting a field of its own.
    if (name == "--keep-running") return flag(options.quitAtScriptEnd, false);
    if (name == "--scale") {
        options.scale = static_cast<int>(WholeNumber(name, value(), 1, 16));
    } else if (name == "--aspect") {
        std::string_view v = value();
        if (v == "on") options.aspect = true;
        else if (v == "off") options.aspect = false;
        else Bad(name, "'" + std::string(v) + "' is neither on nor off");
    } else if (name == "--script") {
        std::string_view v = value();
        if (v.empty()) Bad(name, "needs a file name");
        options.scriptFile = std::string(v);
        // A script always runs headless, whatever order the options came in.
        options.headless = true;
    } else if (name == "--clock") {
        options.clockStart = TimeOfDayValue(name, value());
        // Each of the three clock options switches the virtual clock on by itself; unset fields
        // keep their Options defaults.
        options.virtualClock = true;
    } else if (name == "--clock-step") {
        // A clock that stands still (or all but) would make every timed wait endless.
        options.clockStep = Seconds(name, value(), kShortestClockStep, 3600);
        options.virtualClock = true;
    } else if (name == "--clock-per") {
        std::string_view v = value();
        if (v == "frame") options.clockAdvance = ClockAdvance::Frame;
        else if (v == "poll") options.clockAdvance = ClockAdvance::Poll;
        else Bad(name, "'" + std::string(v) + "' is neither frame nor poll");
        options.virtualClock = true;
    } else if (name == "--text") {
        std::string_view v = value();
        if (v == "auto") options.textStyle = TextStyle::Auto;
        else if (v == "ansi") options.textStyle = TextStyle::Terminal;
        else if (v == "plain") options.textStyle = TextStyle::Plain;
        else Bad(name, "'" + std::string(v) + "' is not auto, ansi or plain");
    } else {
        // An unknown name consumes nothing, and value() is never called for it, so a following
        // argument stays for the caller.
        return 0;
    }
    return taken;
}

std::string_view OptionsUsage() {
    return "  --headless                 run without a window\n"
           "  --scale N                  window scale 1..16 (default: the largest that fits)\n"
           "  --aspect on|off            show 320 x 200 at 4:3 (on, default) or with square pixels\n"
           "  --fullscreen               start full screen (Alt+Enter toggles)\n"
           "  --script FILE              headless input script (implies --headless)\n"
           "  --keep-running             go on when the script has run\n"
           "  --clock HH:MM[:SS]         virtual clock starting at this time of day\n"
           "  --clock-step SECONDS       virtual clock step, 0.001..3600 (default 1/70 s)\n"
           "  --clock-per frame|poll     virtual clock steps per presented frame or per poll\n"
           "  --text auto|ansi|plain     how text mode is written to standard output\n";
}

std::unique_ptr<HeadlessMachine> CreateHeadlessMachine(const Options& options) {
    HeadlessOptions h;
    if (!options.scriptFile.empty()) h.script = LoadScript(options.scriptFile);
    h.quitAtScriptEnd = options.quitAtScriptEnd;
    h.virtualClock = options.virtualClock;
    h.clockStart = options.clockStart;
    h.clockStep = options.clockStep;
    h.clockAdvance = options.clockAdvance;
    h.textStyle = options.textStyle;
    return std::make_unique<HeadlessMachine>(std::move(h));
}

std::unique_ptr<Machine> CreateMachine(const Options& options) {
    std::unique_ptr<Machine> machine;
    if (options.headless) {
        machine = CreateHeadlessMachine(options);
    } else {
        machine = CreateWindowMachine(options);
    }
    // Installed only after a machine was created, so a throw from either Create call returns
    // before quit signals are caught.
    CatchQuitSignals();
    return machine;
}

}  // namespace platform

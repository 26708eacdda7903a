/*
 * Turns the command line into Options and checks the files a run will write. ParseOptions reads
 * the arguments in one pass. Experiment options are tried first, then the options known here, then
 * the platform's. Bare words are collected and checked against RDMODE at the end. After the loop,
 * the combinations are checked: movie settings without --movie, the movie format, GIF frame rate,
 * and export. Every error returns at once as one line in OptionsResult::error, and the options are
 * left as far as they were read. The Check functions are separate because they touch the file
 * system.
 */
#include "app/Options.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "movie/Movie.h"
#include "sim/World.h"

namespace app {
namespace {

// TooLarge is kept apart from NotANumber so that each option chooses its own answer: --units
// saturates, --turns names the size, and the others refuse.
enum class Number { Read, NotANumber, TooLarge };

// A whole number in the type's range, an optional '+' first and nothing else around it.
template <typename T>
Number ParseNumber(const std::string& text, T& value) {
    // Examples: "+12" reads 12. "12x" stops short of the end and is NotANumber. "+" alone leaves
    // from_chars at the end with an invalid_argument error, so it is NotANumber too.
    if (text.empty()) return Number::NotANumber;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ptr != end) return Number::NotANumber;
    // Out of range, from_chars still consumes every digit, so the end check above passes and the
    // size is told apart here.
    if (ec == std::errc::result_out_of_range) return Number::TooLarge;
    return ec == std::errc() ? Number::Read : Number::NotANumber;
}

// A separate value that is itself an option ("--shot --units 600") is a value left out.
bool LooksLikeOption(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

}  // namespace

// Only the leading blanks are skipped: "RDMODE " with a trailing blank is not RDMODE.
bool IsRdModeTail(const std::string& tail) {
    std::size_t start = 0;
    while (start < tail.size() && tail[start] == ' ') ++start;
    std::string word = tail.substr(start);
    // Hand-written ASCII upper-casing, so the result does not depend on the locale.
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return word == "RDMODE";
}

std::string UsageText() {
    return std::string(
               "Usage: terravox [options] [RDMODE]\n"
               "Runs the Terravox world kept in the current directory (BRAINS.DAT, BIOSTAT.DAT, ENVIRON.DAT,\n"
               "HISTORY.DAT), or makes a new one.\n"
               "\n"
               "  --units N                  units of a new world, held to 80..3600 (default: asked, 199 headless)\n"
               "  --seed S                   seed of the random generator (default: the time of day)\n"
               "  --turns T                  stop after T turns (default: run until ended)\n"
               "  --shot FILE.png            write the world view as a PNG after the run\n"
               "  --movie FILE               record a time-lapse as it runs: .gif (exact colours), .mp4 (H.264)\n"
               "                             or .webm (VP9); a continued world goes on in the same GIF\n"
               "  --movie-every N            turns between two frames, 1..99999999 (default 10)\n"
               "  --movie-fps F              frames a second, 1..60, a GIF at most 50 (default 30)\n"
               "  --movie-scale K            each pixel K x K, 1..8 (default 1 for GIF, 2 for MP4 and WebM)\n"
               "  --no-intro                 start without the intro\n"
               "  --help                     show this text\n") +
           lab::ExperimentOptionsUsage() +
           std::string(platform::OptionsUsage()) +
           "  RDMODE                     RAM-disk mode: no intro, ends every hour, leaves QUIT.TMP on exit\n";
}

OptionsResult ParseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    Options& o = result.options;
    std::vector<std::string> words;
    std::vector<const char*> argv;
    // platform::ConsumeOption takes C-style arguments. The pointers stay valid because args is not
    // changed while they are used.
    for (const std::string& a : args) argv.push_back(a.c_str());
    const int argc = static_cast<int>(argv.size());
    // Returns the whole result with error set, so each check can end parsing with a single return.
    auto fail = [&](const std::string& message) {
        result.error = message;
        return result;
    };
    bool movieGiven = false;
    // Only the last one is kept; it is enough to name one option in the error when --movie is
    // missing.
    std::string movieSetting;  // the last --movie-* option given
    for (int i = 0; i < argc; ++i) {
        std::string arg = args[static_cast<std::size_t>(i)];
        // Anything not starting with "--", including "-turns" and a lone "-", becomes a word
        // checked after the loop.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            words.push_back(arg);
            continue;
        }
        // A nonzero count means the experiment code owns the option, even when it set an error.
        // The loop's own ++i adds the last word it took.
        if (const int taken = lab::ConsumeExperimentOption(args, i, o.experiments, result.error)) {
            if (!result.error.empty()) return result;
            i += taken - 1;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // The "--name=value" form; the value may be empty, and each option then judges it.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto needValue = [&]() -> bool {
            if (hasValue) return true;
            // "--shot --units 600" fails as a missing value instead of taking "--units" as the
            // file name.
            if (i + 1 >= argc || LooksLikeOption(args[static_cast<std::size_t>(i + 1)])) return false;
            value = args[static_cast<std::size_t>(++i)];
            return true;
        };
        if (arg == "--help") {
            o.help = true;
        } else if (arg == "--no-intro") {
            // Only the '=' form can give it a value: a following word is never read as one.
            if (hasValue) return fail("option --no-intro takes no value");
            o.noIntro = true;
        } else if (arg == "--units") {
            long long n = 0;
            if (!needValue()) return fail("option --units needs a number");
            const Number read = ParseNumber(value, n);
            if (read == Number::NotANumber) return fail("option --units: \"" + value + "\" is not a whole number");
            // A number too large keeps its sign, so that ClampUnits maps it to the matching end of
            // its range instead of rejecting it.
            if (read == Number::TooLarge)
                n = value[0] == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
            // The set-up question answered beforehand, so taken as that answer is: 5 makes the
            // smallest world, 5000 the largest.
            o.units = sim::ClampUnits(n);
        } else if (arg == "--seed") {
            std::uint64_t s = 0;
            if (!needValue()) return fail("option --seed needs a number");
            // The unsigned parse refuses a leading '-', so "-1" fails instead of wrapping.
            if (ParseNumber(value, s) != Number::Read) return fail("option --seed: \"" + value + "\" is not a number 0..18446744073709551615");
            o.seed = s;
        } else if (arg == "--turns") {
            std::int64_t t = 0;
            if (!needValue()) return fail("option --turns needs a number");
            const Number read = ParseNumber(value, t);
            // Size is judged before sign: "-99999999999999999999" is reported as too large.
            if (read == Number::TooLarge) return fail("option --turns: " + value + " is too large");
            if (read != Number::Read || t < 0) return fail("option --turns: \"" + value + "\" is not a number 0 or more");
            o.turns = t;
        } else if (arg == "--movie") {
            if (!needValue() || value.empty()) return fail("option --movie needs a file name");
            o.movie.file = value;
            movieGiven = true;
        } else if (arg == "--movie-every" || arg == "--movie-fps" || arg == "--movie-scale") {
            const bool every = arg == "--movie-every";
            // Each of the three options has its own upper bound, while the lower bound is 1 for
            // all of them.
            const long long most = every ? 99'999'999 : arg == "--movie-fps" ? movie::kMaxFps : movie::kMaxScale;
            long long n = 0;
            if (!needValue()) return fail("option " + arg + " needs a number");
            if (ParseNumber(value, n) != Number::Read || n < 1 || n > most)
                return fail("option " + arg + ": \"" + value + "\" is not a whole number 1.." + std::to_string(most));
            if (every) o.movie.every = n;
            else if (arg == "--movie-fps") o.movie.fps = static_cast<int>(n);
            else o.movie.scale = static_cast<int>(n);
            movieSetting = arg;
        } else if (arg == "--shot") {
            if (!needValue() || value.empty()) return fail("option --shot needs a file name");
            o.shot = value;
        } else {
            try {
                // The platform sees the same argument list and index. A platform::Error there
                // becomes this function's one-line error.
                const int taken = platform::ConsumeOption(argc, argv.data(), i, o.platform);
                if (taken == 0) return fail("unknown option " + arg + " (see --help)");
                i += taken - 1;
            } catch (const platform::Error& e) {
                return fail(e.what());
            }
        }
    }
    // These checks need every option read, so they come after the loop, in this order.
    if (std::string clash = lab::CheckExperimentOptions(o.experiments); !clash.empty()) return fail(clash);
    if (!movieSetting.empty() && !movieGiven) return fail("option " + movieSetting + " needs --movie FILE");
    if (movieGiven) {
        const auto format = movie::FormatOfFile(o.movie.file);
        // --movie is checked here as well as by CheckMovieTarget: an unknown extension is refused
        // before anything runs.
        if (!format)
            return fail("option --movie: " + o.movie.file + ": the extension picks the format: .gif, .mp4 or .webm");
        // The GIF limit is checked only after the loop, because --movie-fps may come before
        // --movie.
        if (*format == movie::Format::Gif && o.movie.fps > movie::kMaxGifFps)
            return fail("option --movie-fps: a GIF plays at most " + std::to_string(movie::kMaxGifFps) +
                        " frames a second, not " + std::to_string(o.movie.fps));
        if (o.experiments.Export()) return fail("option --movie runs with the world; an export only reads it and exits");
    }
    // The words are joined with single blanks, so "RDMODE" alone gives a tail of exactly that
    // word.
    for (std::size_t i = 0; i < words.size(); ++i) o.tail += (i ? " " : "") + words[i];
    o.rdMode = IsRdModeTail(o.tail);
    // A mistyped option ("-turns 2") must not run a world the user did not ask for.
    if (!o.tail.empty() && !o.rdMode) {
        // The first word that is not RDMODE is named. If every word is RDMODE on its own, as in
        // "RDMODE RDMODE", only the joined tail fails, and the line after the loop says so.
        for (const std::string& word : words)
            if (!IsRdModeTail(word)) {
                // A word such as "-turns" gets the hint about the double dash; any other word gets
                // the RDMODE hint.
                const bool looksLikeOption = !word.empty() && word[0] == '-';
                return fail("unexpected word \"" + word + "\" on the command line (" +
                            (looksLikeOption ? "options start with --; " : "the only word taken is RDMODE; ") +
                            "see --help)");
            }
        return fail("RDMODE must stand alone on the command line (see --help)");
    }
    return result;
}

namespace {

// One line naming the option when its file's folder does not exist or cannot be written.
std::string CheckOutputTarget(const std::string& option, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string& shot = name;
    const fs::path file(shot);
    // A bare name such as "out.png" has no parent, so its folder is the current directory.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    if (fs::is_directory(file, ec)) return option + ": " + shot + " is a folder, not a file name";
    // A link or a device (/dev/stdout) is written through: it is the one that must take the picture.
    // (A movie is written in place and refuses a device when it opens it.)
    const fs::file_status kind = fs::status(file, ec);
    // The error code is not looked at in this test. A path that cannot be examined counts as not
    // existing and goes on to the folder checks.
    if (fs::is_symlink(fs::symlink_status(file, ec)) || (fs::exists(kind) && !fs::is_regular_file(kind))) {
        if (::access(shot.c_str(), W_OK) != 0) return option + ": " + shot + " cannot be written";
        return "";
    }
    if (!fs::is_directory(folder, ec)) return option + ": the folder " + folder.string() + " does not exist";
    // Only a real file tells: permissions, a read-only disk, a full one.
    std::string probe = (folder / ".terravox-shot-XXXXXX").string();
    // A probe file is really created in the folder and then removed, so every reason a write could
    // fail shows here. The X's make the name unique, so no existing file is touched.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return option + ": the folder " + folder.string() + " cannot be written";
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

}  // namespace

std::string CheckShotTarget(const std::string& shot) { return CheckOutputTarget("option --shot", shot); }

std::string CheckMovieTarget(const MovieOptions& options) {
    // The common file checks run first, so a bad path is reported before any encoder.
    if (const std::string problem = CheckOutputTarget("option --movie", options.file); !problem.empty())
        return problem;
    const auto format = movie::FormatOfFile(options.file);
    // Only MP4 and WebM need the video libraries; a GIF is checked for its encoder alone, on the
    // next line.
    if (format && *format != movie::Format::Gif) {
        if (const std::string problem = movie::VideoModuleProblem(); !problem.empty())
            return "option --movie: " + std::string(movie::FormatName(*format)) + " movies need FFmpeg's libraries: " +
                   problem;
    }
    // A name with no known extension passes both checks here; ParseOptions has already refused it.
    if (format && !movie::HasEncoder(*format))
        return std::string("option --movie: the installed FFmpeg has no ") + movie::EncoderName(*format) +
               " encoder for " + movie::FormatName(*format);
    return "";
}

std::string StoredWorldNote(const Options& options, int units) {
    // The same number is no news: the world does hold that many.
    if (!options.units || *options.units == units) return {};
    return "--units " + std::to_string(*options.units) + " is ignored: the stored world is continued with its " +
           std::to_string(units) + " units";
}

}  // namespace app

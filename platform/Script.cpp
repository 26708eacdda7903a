/*
 * Turns script text into ScriptSteps. LineParser moves a cursor through one line, taking words,
 * numbers, quoted texts and button names, and throws an Error prefixed with source:line at the
 * first problem. ParseLine dispatches on the first word and appends the line's steps. ParseScript
 * runs a ScriptReader over the whole text once, only to check every line, and the run later makes
 * the steps line by line with a reader of its own. LoadScript bounds the file's size before
 * parsing it.
 */
#include "platform/Script.h"

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cmath>

#include "platform/FileRead.h"
#include "platform/Keys.h"
#include "platform/Platform.h"

namespace platform {

namespace {

// Picture coordinates are 0..1023 on both axes.
constexpr int kMaxCoordinate = 1023;  // the largest picture is 1024 x 768
constexpr long kMaxWait = 100'000'000;
// At most one day, in seconds.
constexpr double kMaxSleep = 86400;
// Far more than any script a hand or a program writes; what is larger is no script.
constexpr std::size_t kLargestScript = 16u << 20;
// Each line is made into steps as the run reaches it; a bounded line keeps that small.
constexpr std::size_t kLongestLine = 65536;

// A word of the line as a message shows it: a long one is cut, so the message stays one short line.
std::string Shown(std::string_view word) {
    // A word of 50 characters is shown as its first 40 followed by "...".
    constexpr std::size_t kLongest = 40;
    if (word.size() <= kLongest) return std::string(word);
    return std::string(word.substr(0, kLongest)) + "...";
}

// pos_ only moves forward, and each reading method skips spaces and tabs first, so callers take
// the words of a line in order.
class LineParser {
public:
    LineParser(std::string_view line, std::string_view source, int number)
        : line_(line), source_(source), number_(number) {}

    // Every byte outside 32..126 (tab, a UTF-8 byte) becomes '?'; [[noreturn]] lets Quoted and
    // Button end in Fail without a return.
    [[noreturn]] void Fail(std::string what) const {
        for (char& c : what) {  // the line may hold anything; the message stays one clean line
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
        }
        throw Error(std::string(source_) + ":" + std::to_string(number_) + ": " + what);
    }

    bool AtEnd() {
        SkipSpaces();
        return pos_ >= line_.size();
    }

    // At the end of the line the word is empty, which callers treat as missing.
    std::string_view Word() {
        SkipSpaces();
        std::size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t') ++pos_;
        return line_.substr(start, pos_ - start);
    }

    // The whole word must be a number, so "12x" fails; an overflow is reported as out of range,
    // and so is "1024" for x with 0..1023.
    long Integer(std::string_view what, long low, long high) {
        std::string_view w = Word();
        if (w.empty()) Fail("missing " + std::string(what));
        long value = 0;
        auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value);
        if (end != w.data() + w.size() || (error != std::errc{} && error != std::errc::result_out_of_range)) {
            Fail(std::string(what) + " '" + Shown(w) + "' is not a whole number");
        }
        if (error == std::errc::result_out_of_range || value < low || value > high) {
            Fail(std::string(what) + " " + Shown(w) + " is out of range " +
                 std::to_string(low) + ".." + std::to_string(high));
        }
        return value;
    }

    // strtod needs a terminated string, hence the copy; errno is cleared so an old value is not
    // read.
    double Real(std::string_view what, double low, double high) {
        std::string_view w = Word();
        if (w.empty()) Fail("missing " + std::string(what));
        std::string text(w);
        char* end = nullptr;
        errno = 0;
        double value = std::strtod(text.c_str(), &end);
        const bool tooLarge = errno == ERANGE && std::isinf(value);
        // An underflow such as "1e-400" sets ERANGE with a finite result and counts as not a
        // number; "nan" fails here too.
        if (end != text.c_str() + text.size() || (errno != 0 && !tooLarge) || std::isnan(value)) {
            Fail(std::string(what) + " '" + Shown(text) + "' is not a number");
        }
        // "1e999" overflows and "inf" is not finite; both are out of range.
        if (tooLarge || !std::isfinite(value) || value < low || value > high) {
            Fail(std::string(what) + " " + Shown(text) + " is out of range");
        }
        return value;
    }

    // A "quoted text" with \" and \\ inside.
    std::string Quoted() {
        SkipSpaces();
        if (pos_ >= line_.size() || line_[pos_] != '"') Fail("text must be in double quotes");
        std::string text;
        for (++pos_; pos_ < line_.size(); ++pos_) {
            char c = line_[pos_];
            if (c == '"') {
                ++pos_;
                return text;
            }
            if (c == '\\') {
                // Only two escapes exist: "a\"b" gives a"b and "a\\b" gives a\b.
                if (pos_ + 1 >= line_.size() || (line_[pos_ + 1] != '"' && line_[pos_ + 1] != '\\')) {
                    Fail("only \\\" and \\\\ may follow a backslash");
                }
                c = line_[++pos_];
            }
            unsigned char u = static_cast<unsigned char>(c);
            // Only printable ASCII is accepted, since each character becomes one key.
            if (u < 32 || u > 126) Fail("text holds a character that no key types");
            text += c;
        }
        // Reached when the line ends inside the quotes.
        Fail("text has no closing quote");
    }

    // The rest of the line, or a quoted text.
    std::string Rest() {
        SkipSpaces();
        // Quotes let a name keep its spaces at the ends; an unquoted rest loses trailing spaces
        // and tabs but keeps the inner ones.
        if (pos_ < line_.size() && line_[pos_] == '"') return Quoted();
        std::string_view rest = line_.substr(pos_);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
        pos_ = line_.size();
        return std::string(rest);
    }

    int Button(bool optional) {
        std::string_view w = Word();
        // An empty word means the left button only when the button is optional; otherwise it
        // reaches Fail.
        if (w.empty() && optional) return kLeftButton;
        if (w == "left") return kLeftButton;
        if (w == "right") return kRightButton;
        if (w == "middle") return kMiddleButton;
        Fail("unknown button '" + Shown(w) + "' (left, right or middle)");
    }

    void End() {
        if (!AtEnd()) Fail("unexpected '" + Shown(line_.substr(pos_)) + "'");
    }

private:
    void SkipSpaces() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    }

    std::string_view line_;
    std::string_view source_;
    int number_;
    std::size_t pos_ = 0;
};

}  // namespace

namespace {

// Appends the steps of one line (none for a blank line or a comment).
void ParseLine(std::string_view line, std::string_view source, int number, std::vector<ScriptStep>& steps) {
    // Removing the carriage return lets files with CRLF line ends parse.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineParser p(line, source, number);
    // The parser exists before this check because Fail needs its source and line number.
    if (line.size() > kLongestLine) p.Fail("line longer than " + std::to_string(kLongestLine) + " characters");
    if (p.AtEnd()) return;
    std::string_view command = p.Word();
    // The word is not empty because AtEnd was false; only a first word starting with '#' makes a
    // comment.
    if (command.front() == '#') return;
    ScriptStep step;
    step.line = number;
    // add pushes a copy, so the loops below push one step per key with the same line number.
    auto add = [&](ScriptStep s) { steps.push_back(std::move(s)); };
    if (command == "key") {
        if (p.AtEnd()) p.Fail("key needs a key name");
        while (!p.AtEnd()) {
            std::string_view name = p.Word();
            auto key = KeyFromName(name);
            if (!key) p.Fail("unknown key '" + Shown(name) + "'");
            step.kind = ScriptStep::Kind::Key;
            step.key = *key;
            add(step);
        }
        return;
    } else if (command == "text") {
        // text "ab" becomes two Key steps, "a" and "b".
        std::string typed = p.Quoted();
        p.End();
        for (char c : typed) {
            step.kind = ScriptStep::Kind::Key;
            step.key = std::string(1, c);
            add(step);
        }
        return;
    } else if (command == "move" || command == "click") {
        // move goes on to the End and add at the bottom; click adds the move and then its own
        // press, a two-frame wait and a release.
        step.kind = ScriptStep::Kind::Move;
        step.x = static_cast<int>(p.Integer("x", 0, kMaxCoordinate));
        step.y = static_cast<int>(p.Integer("y", 0, kMaxCoordinate));
        if (command == "click") {
            int button = p.Button(true);
            p.End();
            add(step);
            auto part = [&](ScriptStep::Kind kind) {
                ScriptStep s;
                s.kind = kind;
                s.button = button;
                s.frames = 2;  // a click held for two frames, as a hand does
                s.line = number;
                add(std::move(s));
            };
            part(ScriptStep::Kind::Press);
            part(ScriptStep::Kind::Wait);
            part(ScriptStep::Kind::Release);
            return;
        }
    } else if (command == "press" || command == "release") {
        step.kind = command == "press" ? ScriptStep::Kind::Press : ScriptStep::Kind::Release;
        step.button = p.Button(true);
    } else if (command == "wait") {
        step.kind = ScriptStep::Kind::Wait;
        step.frames = p.Integer("frame count", 0, kMaxWait);
    } else if (command == "sleep") {
        step.kind = ScriptStep::Kind::Sleep;
        step.seconds = p.Real("seconds", 0, kMaxSleep);
    } else if (command == "shot") {
        step.kind = ScriptStep::Kind::Shot;
        // Rest takes the whole line, so the End below always passes.
        step.file = p.Rest();
        if (step.file.empty()) p.Fail("shot needs a file name");
    } else if (command == "quit") {
        // quit takes no words; End rejects any that follow.
        step.kind = ScriptStep::Kind::Quit;
    } else {
        p.Fail("unknown command '" + Shown(command) +
               "' (key, text, move, press, release, click, wait, sleep, shot, quit)");
    }
    p.End();
    add(step);
}

}  // namespace

Script ParseScript(std::string text, std::string_view source) {
    // The mark some editors put before UTF-8 text is no part of the first command.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    Script script{std::string(source), std::move(text)};
    // Every line is checked now, so that a bad one is named before the run starts; the steps are
    // made again line by line as the run reaches them.
    ScriptReader reader;
    std::vector<ScriptStep> steps;
    // The steps are thrown away; the loop only lets a bad line throw.
    while (reader.NextLine(script, steps)) {
    }
    return script;
}

// Lines without steps (blank or comment) are passed over, so one call can read several lines;
// steps is cleared first, so false leaves it empty.
bool ScriptReader::NextLine(const Script& script, std::vector<ScriptStep>& steps) {
    steps.clear();
    const std::string_view text = script.text;
    while (steps.empty() && offset_ < text.size()) {
        // The last line may lack '\n': find then gives npos and min makes it the end. For "a\nb"
        // the first line ends at 1 and offset_ becomes 2; the second ends at 3, and offset_ 4 ends
        // the loop.
        const std::size_t end = std::min(text.find('\n', offset_), text.size());
        ParseLine(text.substr(offset_, end - offset_), script.source, ++line_, steps);
        offset_ = end + 1;
    }
    return !steps.empty();
}

std::vector<ScriptStep> AllSteps(const Script& script) {
    std::vector<ScriptStep> all, line;
    // One vector is reused for each line's steps.
    for (ScriptReader reader; reader.NextLine(script, line);) all.insert(all.end(), line.begin(), line.end());
    return all;
}

Script LoadScript(const std::filesystem::path& file) {
    std::string text;
    try {
        // A pipe serves (--script <(...)); a folder, a device or a FIFO nobody writes do not.
        text = ReadSmallFile(file, kLargestScript, FileKinds::AlsoPipes);
    } catch (const FileReadError& e) {
        // A read failure becomes an Error naming the file, as ParseScript's errors do.
        throw Error(file.string() + ": cannot read script: " + e.Problem());
    }
    return ParseScript(std::move(text), file.string());
}

}  // namespace platform

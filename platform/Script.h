// The input script of the headless machine.
//
// One command a line; blank lines and lines starting with '#' are skipped.
//   key NAME...        keys into the type-ahead buffer (names as KeyFromName takes them:
//                      Enter, Esc, F1, Up, Ctrl+Y, Alt+A, a, scan:72, code:13, ...)
//   text "..."         each character as a key; \" and \\ stand for " and \ inside
//   move X Y           pointer to pixel X, Y of the picture (320 x 200: driver column 2X, row Y):
//                      the point the program acts on, the arrow's tip or the cross-hair's centre
//   (a line holds at most 65,536 characters)
//   press [BUTTON]     button down: left (the default), right or middle
//   release [BUTTON]   button up
//   click X Y [BUTTON] move, press, wait 2, release
//   wait N             let N frames be presented
//   sleep S            let S seconds pass on the clock (on the virtual clock: jump ahead)
//   shot FILE          save what is displayed as a PNG file
//   quit               ask the program to end, as closing the window does
// A press or release is read by the program at least once before the script goes on, so no
// click is lost between two reads of the mouse.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptStep {
    enum class Kind { Key, Move, Press, Release, Wait, Sleep, Shot, Quit };
    Kind kind = Kind::Wait;
    std::string key;        // Key: the key text
    int x = 0, y = 0;       // Move: picture pixel
    int button = 0;         // Press, Release: kLeftButton, kRightButton or kMiddleButton
    long frames = 0;        // Wait
    double seconds = 0;     // Sleep
    std::string file;       // Shot
    int line = 0;           // line of the script it came from
};

// The script's text, every line of it checked; the steps are made a line at a time as the run
// reaches them, so a long script takes little more memory than its text.
struct Script {
    std::string source;  // file name (or a label) for messages
    std::string text;
};

// Throws Error "SOURCE:LINE: what is wrong" for the first bad line.
Script ParseScript(std::string text, std::string_view source);
// Reads and parses a script file; throws Error naming the file when it cannot be read.
Script LoadScript(const std::filesystem::path& file);

// Walks a script line by line.
class ScriptReader {
public:
    // Replaces steps with those of the next line that holds a command; false at the end.
    bool NextLine(const Script& script, std::vector<ScriptStep>& steps);

private:
    std::size_t offset_ = 0;  // start of the next line in the text
    int line_ = 0;            // number of the line read last
};

// Every step of the script at once.
std::vector<ScriptStep> AllSteps(const Script& script);

}  // namespace platform

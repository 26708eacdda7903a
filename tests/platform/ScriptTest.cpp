/*
 * Checks that ParseScript turns script text into steps, which AllSteps lists in order, each with
 * its kind, its source line and the fields its command sets (key, x and y, button, frames,
 * seconds, file). The cases cover every command, the expansion of click, a leading byte order
 * mark, empty scripts, and the one-line "file:line: fault" messages thrown as Error for bad input.
 * LoadScript is run on a real file, a missing path and paths that are no regular file, inside a
 * per-process folder under the temporary directory that each test removes at its end.
 */
#include "platform/Script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/Keys.h"
#include "platform/Platform.h"

namespace platform {
namespace {

using Kind = ScriptStep::Kind;

TEST(ParseScript, ReadsEveryCommand) {
    Script s = ParseScript(
        "# a comment\n"
        "\n"
        "key Enter F5 a\n"
        "text \"Hi \\\"x\\\" \\\\\"\n"
        "move 10 20\n"
        "press\n"
        "release right\r\n"
        "  wait 3  \n"
        "sleep 0.5\n"
        "shot out/screen one.png\n"
        "shot \"quoted name.png\"\n"
        "quit\n",
        "test.script");
    const std::vector<ScriptStep> steps = AllSteps(s);
    std::vector<std::pair<Kind, int>> kinds;
    for (const auto& step : steps) kinds.emplace_back(step.kind, step.line);
    const std::vector<std::pair<Kind, int>> expected{
        {Kind::Key, 3},  {Kind::Key, 3},     {Kind::Key, 3},     {Kind::Key, 4},   {Kind::Key, 4},
        {Kind::Key, 4},  {Kind::Key, 4},     {Kind::Key, 4},     {Kind::Key, 4},   {Kind::Key, 4},
        {Kind::Key, 4},  {Kind::Move, 5},    {Kind::Press, 6},   {Kind::Release, 7},
        {Kind::Wait, 8}, {Kind::Sleep, 9},   {Kind::Shot, 10},   {Kind::Shot, 11}, {Kind::Quit, 12}};
    ASSERT_EQ(kinds, expected);
    // Key names become the strings the program reads: Enter is a carriage return, F5 an extended
    // key, and a plain letter is itself.
    EXPECT_EQ(steps[0].key, "\r");
    EXPECT_EQ(steps[1].key, ExtendedKey(63));
    EXPECT_EQ(steps[2].key, "a");
    std::string typed;
    // Steps 3 to 10 are the eight characters of the text, with the backslash escapes already
    // resolved.
    for (int i = 3; i <= 10; ++i) typed += steps[i].key;
    EXPECT_EQ(typed, "Hi \"x\" \\");
    EXPECT_EQ(steps[11].x, 10);
    EXPECT_EQ(steps[11].y, 20);
    // A press with no button name presses the left button.
    EXPECT_EQ(steps[12].button, kLeftButton);
    EXPECT_EQ(steps[13].button, kRightButton);
    EXPECT_EQ(steps[14].frames, 3);
    EXPECT_DOUBLE_EQ(steps[15].seconds, 0.5);
    // Without quotes the file name is the rest of the line, inner space included; with quotes, the
    // quotes are removed.
    EXPECT_EQ(steps[16].file, "out/screen one.png");
    EXPECT_EQ(steps[17].file, "quoted name.png");
    EXPECT_EQ(s.source, "test.script");
}

TEST(ParseScript, ClickIsMovePressHoldRelease) {
    // Click expands to four steps in this order, and the button it names is used for both the
    // press and the release.
    const std::vector<ScriptStep> steps = AllSteps(ParseScript("click 5 6 middle", "c"));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, Kind::Move);
    EXPECT_EQ(steps[1].kind, Kind::Press);
    EXPECT_EQ(steps[1].button, kMiddleButton);
    EXPECT_EQ(steps[2].kind, Kind::Wait);
    // The hold between press and release lasts two frames.
    EXPECT_EQ(steps[2].frames, 2);
    EXPECT_EQ(steps[3].kind, Kind::Release);
    EXPECT_EQ(steps[3].button, kMiddleButton);
}

// Saved by an editor that marks UTF-8 text: the mark is not read as part of the first command,
// and the lines keep their numbers.
TEST(ParseScript, AByteOrderMarkIsNoPartOfTheFirstCommand) {
    const std::vector<ScriptStep> steps = AllSteps(ParseScript("\xEF\xBB\xBFkey Esc\r\nwait 2\r\n", "bom"));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].key, "\x1b");
    EXPECT_EQ(steps[1].line, 2);
    // Only at the very start.
    EXPECT_THROW(ParseScript("key Esc\n\xEF\xBB\xBFwait 2\n", "bom"), Error);
}

TEST(ParseScript, EmptyScriptHasNoSteps) {
    EXPECT_TRUE(AllSteps(ParseScript("", "e")).empty());
    // Comment lines, blank lines and lines of spaces alone give no steps.
    EXPECT_TRUE(AllSteps(ParseScript("# only\n\n   \n", "e")).empty());
}

struct BadCase {
    const char* text;
    const char* message;  // the whole line of the error
};

// Every message starts with the script's name and the 1-based line of the fault; a long word is
// cut and ended with "...", and a control byte in a word shows as '?', so the message stays one
// line.
TEST(ParseScript, BadLinesGiveOneLineNamingFileLineAndFault) {
    const BadCase cases[] = {
        {"jump 1", "s.txt:1: unknown command 'jump' (key, text, move, press, release, click, wait, "
                   "sleep, shot, quit)"},
        {"key", "s.txt:1: key needs a key name"},
        {"\nkey Enter Flurb", "s.txt:2: unknown key 'Flurb'"},
        {"text abc", "s.txt:1: text must be in double quotes"},
        {"text \"abc", "s.txt:1: text has no closing quote"},
        {"text \"a\\nb\"", "s.txt:1: only \\\" and \\\\ may follow a backslash"},
        {"text \"\xc3\xa4\"", "s.txt:1: text holds a character that no key types"},
        {"text \"a\" b", "s.txt:1: unexpected 'b'"},
        {"move 10", "s.txt:1: missing y"},
        {"move -1 5", "s.txt:1: x -1 is out of range 0..1023"},
        {"move 5 x5", "s.txt:1: y 'x5' is not a whole number"},
        {"move 1 2 3", "s.txt:1: unexpected '3'"},
        {"press up", "s.txt:1: unknown button 'up' (left, right or middle)"},
        {"click 1 2 left 4", "s.txt:1: unexpected '4'"},
        {"wait", "s.txt:1: missing frame count"},
        {"wait 2.5", "s.txt:1: frame count '2.5' is not a whole number"},
        {"wait 99999999999999999999", "s.txt:1: frame count 99999999999999999999 is out of range 0..100000000"},
        {"sleep -1", "s.txt:1: seconds -1 is out of range"},
        {"sleep nan", "s.txt:1: seconds 'nan' is not a number"},
        {"sleep 1e400", "s.txt:1: seconds 1e400 is out of range"},
        // A line of junk is named, not repeated whole.
        {"key AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         "s.txt:1: unknown key 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...'"},
        {"shot", "s.txt:1: shot needs a file name"},
        {"quit now", "s.txt:1: unexpected 'now'"},
        {"key a\n\n\nwait 1\nfrobnicate\x01", "s.txt:5: unknown command 'frobnicate?' (key, text, "
                                            "move, press, release, click, wait, sleep, shot, quit)"},
    };
    for (const auto& c : cases) {
        try {
            ParseScript(c.text, "s.txt");
            // Reaching this line means ParseScript accepted the text, which no case here may be.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

TEST(LoadScript, ReadsAFileAndNamesAMissingOne) {
    // The process id in the name keeps test runs that overlap out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() / ("tv_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "run.script";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // LoadScript reads it.
    std::ofstream(file) << "key Esc\nwait x\n";
    try {
        LoadScript(file);
        ADD_FAILURE() << "bad script accepted";
    } catch (const Error& e) {
        // Errors from a loaded file name it by the path given, in the place ParseScript's messages
        // give the source name.
        EXPECT_EQ(std::string(e.what()), file.string() + ":2: frame count 'x' is not a whole number");
    }
    // Opening the file again truncates it, so it now holds only the good line.
    std::ofstream(file) << "key Esc\n";
    EXPECT_EQ(AllSteps(LoadScript(file)).size(), 1u);
    try {
        LoadScript(dir / "missing.script");
        ADD_FAILURE() << "missing script accepted";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  (dir / "missing.script").string() + ": cannot read script: file not found");
    }
    std::filesystem::remove_all(dir);
}

// Whatever stands under the script's name, one line and no wait: a folder, a FIFO nobody writes,
// a device without end. A pipe with a writer is read as a script.
TEST(LoadScript, NamesWhatIsNoScriptFile) {
    auto dir = std::filesystem::temp_directory_path() / ("tv_script_kinds_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder");
    // Nothing opens this FIFO for writing, so the case passes only if LoadScript returns without
    // waiting for a writer.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The link to /dev/zero stands for a device whose reads never end.
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    const struct {
        std::filesystem::path file;
        const char* problem;
    } cases[] = {
        {dir / "folder", "is a directory, not a file"},
        {dir / "fifo", ""},  // read as empty: no steps, no wait
        {dir / "zero", "is not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            const Script script = LoadScript(c.file);
            // Loading is expected to succeed only for the case with an empty problem; a throw in
            // any case is checked against its message instead.
            EXPECT_STREQ(c.problem, "") << c.file;
            EXPECT_TRUE(AllSteps(script).empty()) << c.file;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.file.string() + ": cannot read script: " + c.problem);
        }
    }

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text = "key Esc\nwait 3\n";
    // The text is short enough to sit in the pipe whole, and closing the writing end lets the
    // reader see the end of it.
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    // /dev/fd/N gives the pipe's reading end a path that LoadScript can open.
    EXPECT_EQ(AllSteps(LoadScript("/dev/fd/" + std::to_string(ends[0]))).size(), 2u);
    ::close(ends[0]);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform

// What a user meets when the program starts: the set-up question when there is no world yet, the
// stored-world box when there is one. Driven by scripts on the virtual clock, as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/SetUp.h"
#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

using testing_support::CountIndex;
using testing_support::Environ;
using testing_support::kWorldFiles;
using testing_support::PixelAt;
using testing_support::ReadFile;
using testing_support::RunTerravox;
using testing_support::TestDir;
using testing_support::WriteFile;

std::map<std::string, std::string> WorldBytes(const TestDir& dir) {
    std::map<std::string, std::string> bytes;
    for (const char* name : kWorldFiles)
        if (std::filesystem::exists(dir / name)) bytes[name] = ReadFile(dir / name);
    return bytes;
}

// A stored world of 100 units after 3 turns.
void MakeWorld(const TestDir& dir) {
    ASSERT_EQ(RunTerravox(dir, "--headless --units 100 --turns 3 --seed 1"), 0);
    ASSERT_EQ(Environ(dir)[0], 3);
}

// The program with a script, without the intro.
int RunScript(const TestDir& dir, const std::string& script, std::string* out, const std::string& more = "") {
    WriteFile(dir / "s.txt", script);
    return RunTerravox(dir, "--script s.txt --no-intro --clock 10:00 --seed 5 " + more, out);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- the next start: a stored world is found ----

enum class Outcome { Continued, Left, Erased };

TEST(FoundBox, EveryChoiceEndsAsTheUserChose) {
    struct Case {
        const char* name;
        const char* script;
        Outcome outcome;
    } cases[] = {
        {"nothing done: continued after five seconds", "wait 500\nkey Esc\n", Outcome::Continued},
        {"Enter at once", "key Enter\nwait 10\nkey Esc\n", Outcome::Continued},
        {"Down three times comes back to continue", "key Down Down Down Enter\nwait 10\nkey Esc\n",
         Outcome::Continued},
        {"Down and Enter leave", "key Down Enter\nwait 10\n", Outcome::Left},
        {"the pointer on Exit, then Enter", "move 100 74\nwait 3\nkey Enter\nwait 10\n", Outcome::Left},
        {"a click on Exit", "click 100 74\nwait 10\n", Outcome::Left},
        {"Up to erase, confirmed with y", "key Up Enter\nwait 10\nkey y\nwait 10\n", Outcome::Erased},
        {"a click on erase, confirmed with a click on Ok", "click 100 84\nwait 10\nclick 100 105\nwait 10\n",
         Outcome::Erased},
        {"closed while the box waits", "wait 30\n", Outcome::Left},
        {"closed at the confirmation", "key Up Enter\nwait 30\n", Outcome::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        MakeWorld(dir);
        const auto before = WorldBytes(dir);
        std::string out;
        ASSERT_EQ(RunScript(dir, c.script, &out), 0) << out;
        EXPECT_TRUE(Has(out, "Thank you for let live this life")) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "IMGUNDO.TMP"));
        switch (c.outcome) {
            case Outcome::Continued:
                EXPECT_GT(Environ(dir)[0], 3);
                break;
            case Outcome::Left:
                EXPECT_EQ(WorldBytes(dir), before);
                EXPECT_FALSE(Has(out, "ERASING"));
                break;
            case Outcome::Erased:
                EXPECT_TRUE(WorldBytes(dir).empty());
                EXPECT_TRUE(Has(out, "ERASING SIMULATION...DONE")) << out;
                break;
        }
    }
}

TEST(FoundBox, CountdownShowsTheSecondsLeftUntilTouched) {
    TestDir dir;
    MakeWorld(dir);
    std::string out;
    // 70 frames a second on the virtual clock: the count at about 4.3 s left, then a key stops it.
    ASSERT_EQ(RunScript(dir, "wait 50\nshot early.png\nwait 140\nshot later.png\nkey Left\nwait 10\nshot stopped.png\n"
                             "wait 400\nshot still.png\nkey Enter\nwait 5\nkey Esc\n",
                        &out),
              0)
        << out;
    const auto early = platform::ReadPng(dir / "early.png");
    const auto later = platform::ReadPng(dir / "later.png");
    const auto stopped = platform::ReadPng(dir / "stopped.png");
    const auto still = platform::ReadPng(dir / "still.png");
    auto countCell = [](const platform::PngPicture& p) {
        std::vector<int> cell;
        for (int y = 92; y < 100; ++y)
            for (int x = 65; x < 72; ++x) cell.push_back(PixelAt(p, x, y));
        return cell;
    };
    EXPECT_NE(countCell(early), countCell(later));  // the digit changes
    EXPECT_NE(countCell(later), countCell(stopped));  // and is gone once a key was pressed
    EXPECT_EQ(countCell(stopped), countCell(still));
    EXPECT_GT(Environ(dir)[0], 3);  // Enter continued the world long after the five seconds
}

TEST(FoundBox, NoToTheConfirmationKeepsTheEraseChoice) {
    TestDir dir;
    MakeWorld(dir);
    const auto before = WorldBytes(dir);
    std::string out;
    ASSERT_EQ(RunScript(dir,
                        "wait 3\nshot choice.png\nkey Up Enter\nwait 10\nshot confirm.png\nkey n\nwait 10\n"
                        "shot back.png\nkey Up Enter\nwait 10\n",
                        &out),
              0)
        << out;
    EXPECT_EQ(WorldBytes(dir), before);  // declined, then left
    EXPECT_FALSE(std::filesystem::exists(dir / "IMGUNDO.TMP"));
    const auto choice = platform::ReadPng(dir / "choice.png");
    const auto back = platform::ReadPng(dir / "back.png");
    // The highlighted choice's face turns from 0 into colour 3.
    EXPECT_EQ(PixelAt(choice, 62, 62), 3);
    EXPECT_EQ(PixelAt(choice, 62, 82), 0);
    EXPECT_EQ(PixelAt(back, 62, 62), 0);
    EXPECT_EQ(PixelAt(back, 62, 82), 3);
    // The confirmation tints the screen behind it into hue 1.
    const auto confirm = platform::ReadPng(dir / "confirm.png");
    EXPECT_EQ(CountIndex(confirm, 3, 0, 0, 320, 200), 0);
}

TEST(FoundBox, TheConfirmationCanBeDraggedAndClosedWithItsCloseBox) {
    TestDir dir;
    MakeWorld(dir);
    const auto before = WorldBytes(dir);
    std::string out;
    ASSERT_EQ(RunScript(dir,
                        "key Up Enter\nwait 10\nshot opened.png\n"
                        "move 150 93\npress\nwait 3\nmove 150 133\nwait 3\nrelease\nwait 3\nshot dragged.png\n"
                        "click 56 134\nwait 10\nshot closed.png\nkey Up Enter\nwait 10\n",
                        &out),
              0)
        << out;
    EXPECT_EQ(WorldBytes(dir), before);
    const auto opened = platform::ReadPng(dir / "opened.png");
    const auto dragged = platform::ReadPng(dir / "dragged.png");
    const auto closed = platform::ReadPng(dir / "closed.png");
    // Colour 16 (the window's frame and title bar) cannot occur in the tinted picture behind it.
    EXPECT_GT(CountIndex(opened, 16, 0, 88, 256, 100), 100);
    EXPECT_EQ(CountIndex(dragged, 16, 0, 88, 256, 100), 0);
    EXPECT_GT(CountIndex(dragged, 16, 0, 128, 256, 140), 100);
    // Closed: the choice is back, untinted, erase still highlighted.
    EXPECT_EQ(PixelAt(closed, 62, 82), 3);
    EXPECT_EQ(CountIndex(closed, 16, 0, 128, 256, 140), 0);
}

TEST(FoundBox, ASignalWhileTheBoxWaitsEndsTheRunWithTheFarewell) {
    TestDir dir;
    MakeWorld(dir);
    const auto before = WorldBytes(dir);
    // A key stops the countdown: the box waits for the user until the signal comes. (SIGINT takes
    // the same way; a shell starts its background commands with SIGINT ignored.) The signal goes
    // only once the shot shows the box up: a loaded machine may take seconds to start the program.
    // timeout passes the signal on and sends it to its process group as well, so the program gets
    // it twice in a moment; a watchdog ends a run that would not stop.
    WriteFile(dir / "s.txt", "key Down\nwait 2\nshot up.png\n");
    const std::string command =
        "cd '" + dir.path().string() + "' && (timeout 60 '" TERRAVOX_BINARY
        "' --script s.txt --keep-running --no-intro --clock 10:00 >out.txt 2>&1 & "
        "pid=$!; (sleep 90; kill -KILL $pid) >/dev/null 2>&1 & dog=$!; "
        "i=0; while [ ! -e up.png ] && [ $i -lt 500 ]; do sleep 0.1; i=$((i+1)); done; sleep 0.2; "
        "kill -TERM $pid; wait $pid; rc=$?; kill $dog; exit $rc)";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const std::string out = ReadFile(dir / "out.txt");
    EXPECT_TRUE(Has(out, "Thank you for let live this life")) << out;
    EXPECT_EQ(WorldBytes(dir), before);
}

TEST(FoundBox, RamDiskModeShowsTheNoticeAndContinues) {
    TestDir dir;
    MakeWorld(dir);
    std::string out;
    ASSERT_EQ(RunScript(dir, "wait 20\nkey Esc\n", &out, "RDMODE"), 0) << out;
    EXPECT_GT(Environ(dir)[0], 3);
    EXPECT_TRUE(std::filesystem::exists(dir / app::kQuitFile));
}

TEST(FoundBox, UnattendedRunContinuesWithoutAsking) {
    TestDir dir;
    MakeWorld(dir);
    ASSERT_EQ(RunTerravox(dir, "--headless --turns 2 --shot world.png"), 0);
    EXPECT_EQ(Environ(dir)[0], 5);
}

TEST(FoundBox, ASaveUnderThatCannotBeWrittenEndsTheRunWithOneLine) {
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "at the confirmation" : "at the set-up question");
        TestDir dir;
        if (stored) MakeWorld(dir);
        const auto before = WorldBytes(dir);
        // A folder with something in it where the file should go: it can be neither replaced nor written.
        std::filesystem::create_directory(dir / "IMGUNDO.TMP");
        WriteFile(dir / "IMGUNDO.TMP" / "keep", "x");
        std::string out;
        EXPECT_EQ(RunScript(dir, "key Up Enter\nwait 30\n", &out), 1) << out;
        EXPECT_TRUE(Has(out, "IMGUNDO.TMP")) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(WorldBytes(dir), before);
        EXPECT_EQ(ReadFile(dir / "IMGUNDO.TMP" / "keep"), "x");
    }
}

// ---- the first start: the set-up question ----

TEST(SetUp, TheAnswerSetsTheWorldsSize) {
    struct Case {
        const char* name;
        const char* keys;
        int maxUnit;
    } cases[] = {
        {"typed over the default", "text \"600\"\nkey Enter\n", 600},
        {"the default", "key Enter\n", 199},
        {"below 80", "key Ctrl+Y\ntext \"5\"\nkey Enter\n", 80},
        {"above 3600", "key Ctrl+Y\ntext \"99999\"\nkey Enter\n", 3600},
        {"empty", "key Ctrl+Y\nkey Enter\n", 80},
        {"cancelled, read as no number", "key Esc\n", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        std::string out;
        ASSERT_EQ(RunScript(dir, std::string("wait 5\n") + c.keys + "wait 20\nkey Esc\n", &out), 0) << out;
        EXPECT_EQ(Environ(dir)[2], c.maxUnit);
        EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), (c.maxUnit + 1) * 9u);
        EXPECT_FALSE(std::filesystem::exists(dir / "IMGUNDO.TMP"));
    }
}

TEST(SetUp, ClosedAtTheQuestionLeavesNothingAndTheNextStartAsksAgain) {
    TestDir dir;
    std::string out;
    ASSERT_EQ(RunScript(dir, "wait 30\n", &out), 0) << out;
    EXPECT_TRUE(Has(out, "Thank you for let live this life")) << out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "s.txt" || entry.path().filename() == "out.txt") << entry.path();
    ASSERT_EQ(RunScript(dir, "wait 5\ntext \"321\"\nkey Enter\nwait 20\nkey Esc\n", &out), 0) << out;
    EXPECT_EQ(Environ(dir)[2], 321);
}

TEST(SetUp, TheCountRunsAtTheBottomWhileTheWorldIsMade) {
    TestDir dir;
    std::string out;
    // One count a slot, each shown: 100 frames into a world of 3001 slots.
    ASSERT_EQ(RunScript(dir, "wait 5\nkey Ctrl+Y\ntext \"3000\"\nkey Enter\nwait 100\nshot progress.png\nwait 3000\nkey Esc\n",
                        &out),
              0)
        << out;
    EXPECT_EQ(Environ(dir)[2], 3000);
    const auto progress = platform::ReadPng(dir / "progress.png");
    // The count at text row 24, column 1, in the display's own 8 x 8 characters; nothing left of it.
    EXPECT_GT(CountIndex(progress, 15, 8, 192, 40, 200), 10);
    EXPECT_EQ(CountIndex(progress, 15, 0, 192, 8, 200), 0);
    // "File structure for 3000 units in creation..." under the set-up text, over the main screen.
    EXPECT_GT(CountIndex(progress, 15, 0, 50, 200, 60), 50);
    EXPECT_GT(CountIndex(progress, 26, 256, 0, 320, 200), 100);
}

TEST(SetUp, UnitsOnTheCommandLineAnswerBeforehand) {
    TestDir dir;
    std::string out;
    // No box takes the first key: it reaches the world at once.
    ASSERT_EQ(RunScript(dir, "key Esc\nwait 100\n", &out, "--units 150"), 0) << out;
    EXPECT_EQ(Environ(dir)[0], 1);
    EXPECT_EQ(Environ(dir)[2], 150);
}

TEST(SetUp, AnswerIsReadAsANumber) {
    struct Case {
        const char* answer;
        int units;
    } cases[] = {
        {"600", 600},    {"  600", 600},  {"600 units", 600}, {"", 80},          {"\x01", 80},
        {"abc", 80},     {"-500", 80},    {"79.5", 80},       {"150.5", 150},    {"151.5", 152},
        {"1e3", 1000},   {"2.5E2", 250},  {"3600.4", 3600},   {"3600.6", 3600},  {"1e400", 3600},
        {"nan", 80},     {"inf", 80},     {"0x200", 80},      {"99999999999999999999", 3600},
    };
    for (const Case& c : cases) EXPECT_EQ(app::UnitsFromAnswer(c.answer), c.units) << '"' << c.answer << '"';
}

}  // namespace

// The program on the headless machine, driven by a script as a user would drive it: keys and
// panel buttons change the world and its view, and what is shown can be checked as a picture.
#include <gtest/gtest.h>

#include <fstream>

#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

using testing_support::CountIndex;
using testing_support::Environ;
using testing_support::ReadFile;
using testing_support::RunTerravox;
using testing_support::TestDir;
using testing_support::WriteFile;

TEST(Screen, KeysAndButtonsChangeTheMutationCount) {
    TestDir dir;
    WriteFile(dir / "keys.txt",
              "wait 3\n"
              "key r r r\nwait 3\n"      // +1 three times: 4
              "key R\nwait 3\n"          // +10: 14
              "key t\nwait 3\n"          // -1: 13
              "click 294 171\nwait 3\n"  // the "+" button: 14
              "click 257 168\nwait 3\n"  // the "<" button: 4
              "key Esc\n");
    std::string out;
    ASSERT_EQ(RunTerravox(dir, "--script keys.txt --no-intro --clock 10:00 --units 120 --seed 2", &out), 0) << out;
    auto env = Environ(dir);
    ASSERT_EQ(env.size(), 5u);
    EXPECT_EQ(env[1], 4);
    EXPECT_NE(out.find("Thank you for let live this life"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir / app::kQuitFile));

    // The count stays within 0..255. (Enter continues the stored world at once.)
    WriteFile(dir / "keys.txt", "key Enter\nwait 3\nkey T\nwait 3\nkey t\nwait 3\nkey Esc\n");
    ASSERT_EQ(RunTerravox(dir, "--script keys.txt --no-intro --clock 10:00"), 0);
    EXPECT_EQ(Environ(dir)[1], 0);
    std::string text = ReadFile(dir / app::kEnvironFile);
    text.replace(text.find("\n 0 \r\n") + 1, 3, " 250");
    WriteFile(dir / app::kEnvironFile, text);
    WriteFile(dir / "keys.txt", "wait 3\nkey R\nwait 3\nkey Esc\n");  // RAM-disk mode asks nothing
    ASSERT_EQ(RunTerravox(dir, "--script keys.txt --no-intro --clock 10:00 rdmode"), 0);
    EXPECT_EQ(Environ(dir)[1], 255);
    EXPECT_TRUE(std::filesystem::exists(dir / app::kQuitFile));  // the exit command in RAM-disk mode
}

TEST(Screen, AHeldButtonLooksPressedAndActsOnce) {
    TestDir dir;
    WriteFile(dir / "keys.txt",
              "wait 5\nshot up.png\n"
              "move 294 171\npress\nwait 40\nshot down.png\nrelease\nwait 5\n"  // "+" held a while: one step
              "move 261 124\npress\nwait 40\nshot view.png\nrelease\nwait 5\n"  // "View" held: the world stands
              "key Esc\n");
    std::string out;
    ASSERT_EQ(RunTerravox(dir, "--script keys.txt --no-intro --clock 10:00 --units 120 --seed 2", &out), 0) << out;
    EXPECT_EQ(Environ(dir)[1], 2);
    const platform::PngPicture up = platform::ReadPng(dir / "up.png");
    const platform::PngPicture down = platform::ReadPng(dir / "down.png");
    const platform::PngPicture view = platform::ReadPng(dir / "view.png");
    auto at = [](const platform::PngPicture& p, int x, int y) { return p.pixels[static_cast<std::size_t>(y * 320 + x)]; };
    // Raised: light edge at the top left, outline around. Pressed: the dark edge moves to the top left.
    EXPECT_EQ(at(up, 290, 169), 26);
    EXPECT_EQ(at(up, 289, 168), 16);
    EXPECT_EQ(at(down, 290, 169), 21);
    EXPECT_EQ(at(view, 258, 121), 21);
    EXPECT_EQ(at(view, 290, 169), 26);  // the "+" was let go
}

TEST(Screen, PauseKeepsTheFilesAndGraphViewIsStored) {
    TestDir dir;
    WriteFile(dir / "keys.txt",
              "wait 5\nkey P\nwait 5\nshot paused.png\nwait 10\nkey Esc\n");
    ASSERT_EQ(RunTerravox(dir, "--script keys.txt --no-intro --clock 10:00 --units 120 --seed 2"), 0);
    const long pausedAt = Environ(dir)[0];
    EXPECT_EQ(Environ(dir)[3], -1);  // the pause itself is never saved: the files hold the last turn
    // Continued, still paused: nothing changes until a view is chosen again.
    WriteFile(dir / "keys.txt", "key Enter\nwait 10\nkey g\nwait 25\nshot graph.png\nkey Esc\n");
    ASSERT_EQ(RunTerravox(dir, "--script keys.txt --no-intro --clock 10:00"), 0);
    const auto env = Environ(dir);
    EXPECT_GT(env[0], pausedAt);
    EXPECT_EQ(env[3], 0);  // graph view

    const platform::PngPicture graph = platform::ReadPng(dir / "graph.png");
    ASSERT_EQ(graph.width, 320);
    // The world area is the graph's background; the panel is not.
    EXPECT_GT(CountIndex(graph, 36, 0, 100, 256, 200), 20000);
    EXPECT_EQ(CountIndex(graph, 36, 257, 0, 319, 200), 0);
}

TEST(Screen, ShotOfAHeadlessRunShowsTheWorldAndChangesNoResult) {
    TestDir shot, plain;
    ASSERT_EQ(RunTerravox(shot, "--headless --units 400 --turns 30 --seed 8 --shot world.png"), 0);
    ASSERT_EQ(RunTerravox(plain, "--headless --units 400 --turns 30 --seed 8"), 0);
    EXPECT_EQ(testing_support::WorldFilesThatDiffer(shot, plain), std::vector<std::string>{});
    const platform::PngPicture picture = platform::ReadPng(shot / "world.png");
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    // Plants (hue 4) grow over the ground, and the panel keeps its blue band.
    int plants = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) plants += (picture.pixels[i] >> 4) == 4;
    EXPECT_GT(plants, 100);
    EXPECT_GT(CountIndex(picture, 26, 256, 0, 320, 200), 100);
}

TEST(Screen, RamDiskModeEndsByItselfAfterAnHour) {
    struct Case {
        const char* clock;
        const char* script;
        bool shotTaken;  // still running when the shot was due
    } cases[] = {
        // Just under an hour it runs on; just over, it ends.
        {"10:00", "wait 5\nsleep 3599\nwait 5\nshot alive.png\nsleep 2\nwait 200\n", true},
        // Across midnight the difference of the two times of day is large at once.
        {"23:59", "wait 5\nsleep 120\nwait 5\nshot alive.png\nwait 200\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        TestDir dir;
        WriteFile(dir / "keys.txt", c.script);
        std::string out;
        ASSERT_EQ(RunTerravox(dir, std::string("--script keys.txt --no-intro --keep-running --clock ") + c.clock +
                                       " --units 100 --seed 4 RDMODE", &out), 0) << out;
        EXPECT_EQ(std::filesystem::exists(dir / "alive.png"), c.shotTaken);
        EXPECT_FALSE(std::filesystem::exists(dir / app::kQuitFile));  // not the exit command
        EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
        EXPECT_NE(out.find("Thank you"), std::string::npos);
    }
}

TEST(Screen, MissingDataFileStopsWithOneLine) {
    TestDir dir;
    WriteFile(dir / "COLORS.PAL", std::string(100, '\0'));  // found first, in the current directory
    std::string out;
    EXPECT_EQ(RunTerravox(dir, "--headless --turns 1 --shot x.png", &out), 1);
    EXPECT_NE(out.find("COLORS.PAL"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
}

}  // namespace

// The intro at the start of a run: shown to a user, cut short by a key that goes no further, and
// left out where nobody watches or the user asked.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

using testing_support::CountIndex;
using testing_support::Environ;
using testing_support::RunTerravox;
using testing_support::TestDir;
using testing_support::WriteFile;

TEST(Intro, ShownAtTheStartAndCutShortByAKeyThatGoesNoFurther) {
    struct Case {
        const char* name;
        const char* script;
        const char* args;
        bool mainScreenUp;  // at the shot, 40 frames after the start: the panel's light colour shows
    } cases[] = {
        {"left alone", "wait 40\nshot s.png\nwait 400\nkey Esc\n", "", false},
        // Esc cuts the intro short and is used up: the world then runs until the second one.
        {"cut short by Esc", "key Esc\nwait 40\nshot s.png\nwait 5\nkey Esc\n", "", true},
        {"a click", "click 100 100\nwait 40\nshot s.png\nwait 5\nkey Esc\n", "", true},
        {"--no-intro", "wait 40\nshot s.png\nkey Esc\n", "--no-intro", true},
        {"RAM-disk mode", "wait 40\nshot s.png\nkey Esc\n", "RDMODE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        WriteFile(dir / "s.txt", c.script);
        std::string out;
        ASSERT_EQ(RunTerravox(dir, std::string("--script s.txt --clock 10:00 --units 100 --seed 3 ") + c.args, &out), 0)
            << out;
        const platform::PngPicture shot = platform::ReadPng(dir / "s.png");
        const int panel = CountIndex(shot, 26, 256, 0, 320, 200);
        EXPECT_EQ(panel > 100, c.mainScreenUp) << panel;
        EXPECT_GT(Environ(dir)[0], 1);  // the world ran after it
    }
}

TEST(Intro, ClosedDuringTheIntroEndsTheRunWithTheFarewellAndMakesNothing) {
    TestDir dir;
    WriteFile(dir / "s.txt", "wait 20\n");  // the script ends, as a closed window
    std::string out;
    ASSERT_EQ(RunTerravox(dir, "--script s.txt --clock 10:00", &out), 0) << out;
    EXPECT_NE(out.find("Thank you for let live this life"), std::string::npos) << out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "s.txt" || entry.path().filename() == "out.txt") << entry.path();
}

}  // namespace

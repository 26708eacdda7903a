// The program as started from a shell with a wrong or unusual command line: one line naming the
// problem, a status that says so, and no world file made or changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/WorldFiles.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunTerravox;
using testing_support::TestDir;
using testing_support::WriteFile;

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(CommandLine, RefusedBeforeAnythingIsMade) {
    struct Case {
        const char* args;
        int status;
        const char* mention;
    } cases[] = {
        {"--headless --units five --turns 3", 2, "--units"},
        {"--headless -turns 2", 2, "-turns"},
        {"--headless --turns 2 quickly", 2, "quickly"},
        {"--headless --turns 2 --shot nowhere/world.png", 2, "nowhere"},
        {"--headless --turns 2 --shot out.txt/world.png", 2, "--shot"},
        {"--script scripts --clock 10:00 --units 100", 1, "scripts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TestDir dir;
        std::filesystem::create_directory(dir / "scripts");
        std::string out;
        EXPECT_EQ(RunTerravox(dir, c.args, &out), c.status);
        EXPECT_NE(out.find(c.mention), std::string::npos) << out;
        EXPECT_EQ(Lines(out), 1) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
    }
}

TEST(CommandLine, NoTurnsRunNoPassEvenWithAShotOrAScript) {
    for (const char* args : {"--headless --units 100 --turns 0 --shot world.png --seed 3",
                             "--script keys.txt --clock 10:00 --units 100 --turns 0 --seed 3"}) {
        SCOPED_TRACE(args);
        TestDir dir;
        WriteFile(dir / "keys.txt", "wait 50\nkey Esc\n");
        std::string out;
        ASSERT_EQ(RunTerravox(dir, args, &out), 0) << out;
        // No pass runs: the new world is saved whole as made, at turn 0.
        EXPECT_EQ(testing_support::Environ(dir).at(0), 0);
        EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), 101u * 9);
        EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
    }
}

// --units answers the set-up question beforehand, and an answer outside 80..3600 is held to it.
TEST(CommandLine, UnitsOutsideTheRangeAreHeldToIt) {
    struct Case {
        const char* units;
        std::uintmax_t slots;
    } cases[] = {{"5", 81}, {"5000", 3601}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        TestDir dir;
        ASSERT_EQ(RunTerravox(dir, std::string("--headless --turns 1 --seed 2 --units ") + c.units), 0);
        EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), 9 * c.slots);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include "app/Options.h"
#include "TestDir.h"

namespace {

using app::ParseOptions;

TEST(Options, DefaultsAndValues) {
    auto r = ParseOptions({});
    ASSERT_TRUE(r.error.empty());
    EXPECT_FALSE(r.options.Headless());
    EXPECT_FALSE(r.options.units);  // the set-up asks
    EXPECT_FALSE(r.options.seed);
    EXPECT_FALSE(r.options.turns);
    EXPECT_FALSE(r.options.noIntro);

    r = ParseOptions({"--headless", "--units", "600", "--seed=18446744073709551615", "--turns", "0", "--no-intro"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.options.Headless());
    EXPECT_EQ(*r.options.units, 600);
    EXPECT_EQ(*r.options.seed, 18446744073709551615ULL);
    EXPECT_EQ(*r.options.turns, 0);
    EXPECT_TRUE(r.options.noIntro);
    for (const char* units : {"80", "3600", "+80"}) EXPECT_TRUE(ParseOptions({"--units", units}).error.empty()) << units;
}

// --units answers the set-up question beforehand; an answer out of range is held to 80..3600 as
// the set-up holds it.
TEST(Options, UnitsOutOfRangeAreHeldToTheRange) {
    struct Case {
        const char* units;
        int expected;
    } cases[] = {{"79", 80}, {"0", 80}, {"-5", 80}, {"1", 80}, {"3601", 3600}, {"99999999999", 3600},
                 {"99999999999999999999", 3600}, {"-99999999999999999999", 80}};
    for (const Case& c : cases) {
        const auto r = ParseOptions({"--units", c.units});
        ASSERT_TRUE(r.error.empty()) << c.units << ": " << r.error;
        EXPECT_EQ(*r.options.units, c.expected) << c.units;
    }
}

TEST(Options, BadOptionsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"--units"}, "--units"},
        {{"--units", "many"}, "--units"},
        {{"--seed", "-1"}, "--seed"},
        {{"--turns", "-5"}, "--turns"},
        {{"--turns", "12x"}, "--turns"},
        {{"--scale", "0"}, "--scale"},
        {{"--aspect", "maybe"}, "--aspect"},
        {{"--shot"}, "--shot"},
        {{"--units", "1.5"}, "--units"},
        {{"--no-intro=yes"}, "--no-intro"},
        // A stray word is a mistyped option, not something to ignore.
        {{"-turns", "2"}, "-turns"},
        {{"--turns", "2", "fast"}, "fast"},
        {{"rdmode", "now"}, "now"},
        {{"RDMODE", "RDMODE"}, "RDMODE"},
    };
    for (const Case& c : cases) {
        const auto r = ParseOptions(c.args);
        EXPECT_NE(r.error.find(c.mention), std::string::npos) << c.args[0] << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// The value of an option forgotten before the next option: the next option is not taken as the
// value (a folder or a picture named "--units"), and the option left without one is named.
TEST(Options, AnOptionIsNoValueOfTheOneBefore) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--shot", "--units", "600"}, "option --shot needs a file name"},
        {{"--dir", "--units", "600"}, "option --dir needs a directory"},
        {{"--log", "--log-every", "5"}, "option --log needs a file name"},
        {{"--history-csv", "--dir", "x"}, "option --history-csv needs a file name"},
        {{"--bra-dot", "--dir", "x"}, "option --bra-dot needs a file name"},
        {{"--units", "--seed", "3"}, "option --units needs a number"},
        {{"--turns", "--headless"}, "option --turns needs a number"},
        {{"--script", "--clock", "10:00"}, "--script: needs a value"},
        {{"--clock", "--script", "s.txt"}, "--clock: needs a value"},
        // Numbers past any range say so, not that they are no numbers.
        {{"--turns", "99999999999999999999"}, "option --turns: 99999999999999999999 is too large"},
    };
    for (const Case& c : cases) {
        const auto r = ParseOptions(c.args);
        EXPECT_EQ(r.error, c.error) << c.args[0];
    }
    // Written with '=', a value may be anything.
    const auto r = ParseOptions({"--shot=--odd.png", "--headless"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.shot, "--odd.png");
}

TEST(Options, CommandTailSelectsRamDiskMode) {
    struct Case {
        std::string tail;
        bool rdMode;
    } cases[] = {
        {"RDMODE", true}, {"rdmode", true}, {"   rdMode", true}, {"", false},
        {"RDMODE x", false}, {"RDMODE ", false}, {"RD MODE", false}, {"XRDMODE", false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::IsRdModeTail(c.tail), c.rdMode) << '"' << c.tail << '"';

    EXPECT_TRUE(ParseOptions({"--headless", "rdmode"}).options.rdMode);
    EXPECT_TRUE(ParseOptions({"  rdMode", "--turns", "3"}).error.empty());
}

TEST(Options, ShotFolderMustExistAndBeWritable) {
    testing_support::TestDir dir;
    EXPECT_EQ(app::CheckShotTarget((dir / "world.png").string()), "");
    testing_support::WriteFile(dir / "file", "x");
    struct Case {
        std::string shot;
        const char* mention;
    } cases[] = {
        {(dir / "missing" / "world.png").string(), "does not exist"},
        {(dir / "file" / "world.png").string(), "does not exist"},  // a file where the folder should be
        {dir.path().string(), "is a folder"},
    };
    for (const Case& c : cases) {
        const std::string error = app::CheckShotTarget(c.shot);
        EXPECT_NE(error.find("--shot"), std::string::npos) << c.shot << ": " << error;
        EXPECT_NE(error.find(c.mention), std::string::npos) << c.shot << ": " << error;
    }
    // A device is written through, whatever the folder it stands in (/dev is not ours to write).
    EXPECT_EQ(app::CheckShotTarget("/dev/null"), "");
    // Nothing is left behind by the check.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace

#include <gtest/gtest.h>

#include "app/Options.h"

namespace {

using app::ParseOptions;

TEST(Options, DefaultsAndValues) {
    auto r = ParseOptions({});
    ASSERT_TRUE(r.error.empty());
    EXPECT_FALSE(r.options.Headless());
    EXPECT_EQ(r.options.units, 199);
    EXPECT_FALSE(r.options.seed);
    EXPECT_FALSE(r.options.turns);

    r = ParseOptions({"--headless", "--units", "600", "--seed=18446744073709551615", "--turns", "0"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.options.Headless());
    EXPECT_EQ(r.options.units, 600);
    EXPECT_EQ(*r.options.seed, 18446744073709551615ULL);
    EXPECT_EQ(*r.options.turns, 0);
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
    };
    for (const Case& c : cases) {
        const auto r = ParseOptions(c.args);
        EXPECT_NE(r.error.find(c.mention), std::string::npos) << c.args[0] << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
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
    EXPECT_FALSE(ParseOptions({"rdmode", "now"}).options.rdMode);
}

TEST(Options, UnitsAreClampedLaterNotRejected) {
    EXPECT_EQ(ParseOptions({"--units", "5"}).options.units, 5);
    EXPECT_TRUE(ParseOptions({"--units", "99999999999"}).error.empty());
}

}  // namespace

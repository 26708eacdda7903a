// The main loop's key table and panel buttons, compared exactly.
#include <gtest/gtest.h>

#include <string>

#include "app/MainScreen.h"

namespace {

using app::Command;

// A key gives a command only when its whole string matches: a letter in either case gives the same
// view or pause command, lower-case t and r step the mutation rate by 1 and upper case by 10, and
// a longer, shorter or otherwise near string gives None.
TEST(Commands, KeysAreComparedExactly) {
    const struct {
        std::string key;
        Command command;
    } cases[] = {
        {"V", Command::WorldView},       {"v", Command::WorldView},     {"G", Command::GraphView},
        {"g", Command::GraphView},       {"P", Command::Pause},         {"p", Command::Pause},
        {"T", Command::MutationDown10},  {"t", Command::MutationDown1}, {"r", Command::MutationUp1},
        {"R", Command::MutationUp10},    {std::string("\0;", 2), Command::Help},
        {"\x1b", Command::Exit},
        // Near misses: no command.
        {"", Command::None},             {"x", Command::None},          {"VV", Command::None},
        {";", Command::None},            {std::string("\0<", 2), Command::None},
        {std::string("\0", 1), Command::None}, {"\x1b\x1b", Command::None},
    };
    // The failure message gives the key's length, not its text, because several keys hold NUL or
    // escape bytes.
    for (const auto& c : cases) EXPECT_EQ(app::CommandForKey(c.key), c.command) << "key of " << c.key.size() << " bytes";
}

TEST(Commands, EachPanelButtonStandsForItsKey) {
    const struct {
        int button;
        std::string key;
    } cases[] = {{0, "V"}, {1, "G"}, {3, "\x1b"}, {4, "T"}, {5, "t"}, {6, "r"}, {7, "R"}, {8, "P"},
                 {9, std::string("\0;", 2)}};
    // Each button is checked against the command of its key, so a change to the key table carries
    // over to the buttons.
    for (const auto& c : cases) EXPECT_EQ(app::CommandForButton(c.button), app::CommandForKey(c.key)) << c.button;
    // -1 and 10 lie outside the numbered buttons and 2 has no key here; each must give None.
    for (int button : {-1, 2, 10}) EXPECT_EQ(app::CommandForButton(button), Command::None) << button;
}

}  // namespace

#include "platform/TextScreen.h"

#include <gtest/gtest.h>

#include <sstream>

namespace platform {
namespace {

struct Write {
    int row, column;
    const char* text;
    int attribute;
};

std::string Show(TextStyle style, std::initializer_list<Write> writes, bool enter = true) {
    std::ostringstream out;
    {
        TextScreen screen(out, style);
        if (enter) screen.Enter();
        for (const auto& w : writes) screen.Write(w.row, w.column, w.text, w.attribute);
    }
    return out.str();
}

TEST(TextScreen, PlainOutputFollowsRowsAndColumnsInReadingOrder) {
    struct Case {
        std::initializer_list<Write> writes;
        const char* expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{{0, 0, "Hello", 7}}, "Hello\n"},
        {{{0, 0, "A", 7}, {2, 3, "B", 7}}, "A\n\n   B\n"},
        {{{0, 0, "ab", 7}, {0, 5, "c", 7}}, "ab   c\n"},
        {{{0, 0, "abc", 7}, {0, 1, "X", 7}}, "abc\n X\n"},  // cannot go back: a new line
        {{{3, 0, "x", 7}, {1, 0, "y", 7}}, "\n\n\nx\ny\n"},
        {{{0, 0, "one\ntwo", 7}}, "one\ntwo\n"},
        {{{0, 0, "tab\there", 7}}, "tab?here\n"},
        {{{0, 0, "ERASING...", 7}, {-1, -1, "DONE", 7}}, "ERASING...DONE\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(TextStyle::Plain, c.writes), c.expected);
    }
    // The 80-column screen runs on at the start of the next row.
    EXPECT_EQ(Show(TextStyle::Plain, {{0, 78, "wrap", 7}}), std::string(78, ' ') + "wr\nap\n");
}

TEST(TextScreen, TerminalIsClearedAndTextPlacedInItsColours) {
    std::string out = Show(TextStyle::Terminal, {{0, 0, "Hi", 0x1F}, {1, 2, "ok", 7}, {2, 0, "r", 0x4E}});
    EXPECT_EQ(out,
              "\x1b[0m\x1b[H\x1b[2J"
              "\x1b[0;97;44mHi\x1b[0m"  // bright white on blue
              "\x1b[2;3H\x1b[0mok\x1b[0m"  // light grey on black: the terminal's own colours
              "\x1b[3;1H\x1b[0;93;41mr\x1b[0m"  // yellow on red
              "\x1b[0m\x1b[4;1H");  // the prompt comes below the text
}

TEST(TextScreen, TerminalWithoutColourPlacesTextOnly) {
    std::string out = Show(TextStyle::TerminalNoColour, {{0, 0, "Hi", 0x1F}, {4, 0, "x", 0x1F}});
    EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2JHi\x1b[5;1Hx\x1b[0m\x1b[6;1H");
}

TEST(TextScreen, TerminalTextBeforeAnyModeSwitchFlowsWithoutClearing) {
    // The program may report something before it ever switched modes: the user's screen stays.
    std::string out = Show(TextStyle::Terminal, {{0, 0, "a", 7}, {1, 0, "b", 7}}, false);
    EXPECT_EQ(out, "\x1b[0ma\x1b[0m\n\x1b[0mb\x1b[0m\n");
}

TEST(TextScreen, AutoIsPlainWhenOutputIsNoTerminal) {
    EXPECT_EQ(ResolveTextStyle(TextStyle::Auto, -1), TextStyle::Plain);
    EXPECT_EQ(ResolveTextStyle(TextStyle::Terminal, -1), TextStyle::Terminal);
}

}  // namespace
}  // namespace platform

/*
 * Tests the key names used by scripts. KeyFromName turns a name into the key text the program
 * compares, and KeyName turns key text back into a name. ExtendedKey builds the two-byte form of a
 * key that has no character: a zero byte, then the scan code. Names ignore case, single printable
 * characters stand for themselves, and "code:N" and "scan:N" give any character or scan code
 * directly.
 */
#include "platform/Keys.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A short name for ExtendedKey, to keep the table below readable.
std::string Ext(int scan) { return ExtendedKey(scan); }

struct NamedCase {
    const char* name;
    std::string key;
};

TEST(KeyFromName, GivesTheKeyTextsTheProgramCompares) {
    const NamedCase cases[] = {
        {"Enter", "\r"},           {"Esc", "\x1b"},           {"Backspace", "\b"},
        {"Tab", "\t"},             {"Space", " "},            {"Ctrl+Y", "\x19"},
        {"a", "a"},                {"Z", "Z"},                {"#", "#"},
        {"F1", Ext(59)},           {"F5", Ext(63)},           {"F7", Ext(65)},
        {"F10", Ext(68)},          {"F11", Ext(133)},         {"F12", Ext(134)},
        {"Up", Ext(72)},           {"Left", Ext(75)},         {"Right", Ext(77)},
        {"Down", Ext(80)},         {"Home", Ext(71)},         {"End", Ext(79)},
        {"PgUp", Ext(73)},         {"PgDn", Ext(81)},         {"Insert", Ext(82)},
        {"Del", Ext(83)},          {"Ctrl+PgUp", Ext(132)},   {"Ctrl+PgDn", Ext(118)},
        {"Ctrl+Home", Ext(119)},   {"Alt+A", Ext(30)},        {"Alt+z", Ext(44)},
        {"Alt+1", Ext(120)},       {"Alt+0", Ext(129)},       {"Shift+F1", Ext(84)},
        {"Ctrl+F10", Ext(103)},    {"Alt+F4", Ext(107)},      {"Shift+Tab", Ext(15)},
        {"enter", "\r"},           {"ctrl+pgup", Ext(132)},   {"code:13", "\r"},
        {"code:255", "\xff"},      {"scan:72", Ext(72)},      {"scan:0", Ext(0)},
    };
    // Each name must parse and give exactly the listed text; "enter" and "ctrl+pgup" show that
    // case is ignored.
    for (const auto& c : cases) {
        auto key = KeyFromName(c.name);
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(*key, c.key) << c.name;
    }
}

TEST(KeyFromName, RejectsWhatNamesNoKey) {
    for (const char* name : {"", "Foo", "F0", "F13", "code:0", "code:256", "code:x", "scan:-1",
                             "scan:256", "Ctrl+", "Alt+", "ab", "Ctrl+1", "\x7f", "Shift+A"}) {
        // The rejected names include function keys outside F1 to F12, code values outside 1 to
        // 255, scan values outside 0 to 255, modifiers with nothing after them, two-letter words,
        // and modifier pairs the table does not hold, such as Ctrl+1 and Shift+A.
        EXPECT_FALSE(KeyFromName(name).has_value()) << name;
    }
}

TEST(KeyName, NamesKeysSoThatTheNameGivesTheKeyBack) {
    for (const char* name : {"Enter", "Esc", "F1", "F12", "Up", "Ctrl+PgUp", "Ctrl+Home", "Alt+A",
                             "Alt+0", "Shift+F3", "Ctrl+F2", "Alt+F9", "Ctrl+Y", "q", "scan:250",
                             "code:200", "Shift+Tab"}) {
        auto key = KeyFromName(name);
        ASSERT_TRUE(key.has_value()) << name;
        // KeyName need not return the same spelling; parsing the name it gives must yield the same
        // key again.
        EXPECT_EQ(KeyFromName(KeyName(*key)), key) << name << " named " << KeyName(*key);
    }
    // The empty string, meaning no key, is named "(none)".
    EXPECT_EQ(KeyName(""), "(none)");
}

TEST(ExtendedKey, IsAZeroCharacterAndTheScanCode) {
    std::string up = ExtendedKey(scan::kUp);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], '\0');
    EXPECT_EQ(up[1], 72);
    EXPECT_TRUE(IsExtendedKey(up, 72));
    EXPECT_FALSE(IsExtendedKey(up, 80));
    EXPECT_FALSE(IsExtendedKey("H", 72));  // 'H' is 72 too, but not extended
    // Scan codes above 127 fit in the second byte too.
    EXPECT_TRUE(IsExtendedKey(ExtendedKey(scan::kCtrlPgUp), 132));
}

}  // namespace
}  // namespace platform

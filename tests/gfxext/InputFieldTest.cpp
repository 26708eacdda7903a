#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "gfx/Display.h"
#include "gfx/Quit.h"
#include "gfxext/InputField.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "tests/gfx/FakeMachine.h"

namespace {

// A machine whose keyboard hands out a list of keys, one a read; once they are used up it asks
// to end the run, so that a field waiting for more raises QuitRequest instead of hanging.
class KeyMachine : public testing_gfx::FakeMachine {
public:
    std::string ReadKey() override {
        if (keys.empty()) {
            quit = true;
            return {};
        }
        std::string key = keys.front();
        keys.pop_front();
        return key;
    }
    std::deque<std::string> keys;
};

// Frames of 6 x 8 (pen advance 5, glyphs 7 high) for codes 32..126. Every glyph is a box of the
// colour equal to its code, so what the field shows can be read back from the screen.
gfx::Font CodeFont() {
    gfx::Font font;
    font.Reset(95, 6, 8);
    for (int f = 1; f < font.FrameCount(); ++f) {
        for (auto& p : font.FramePixels(f)) p = static_cast<std::uint8_t>(32 + f);
    }
    return font;
}

constexpr int kX = 100;
constexpr int kY = 50;
constexpr int kBackground = 0x33;

std::vector<std::string> Keys(std::initializer_list<const char*> names) {
    std::vector<std::string> keys;
    for (const char* name : names) {
        auto key = platform::KeyFromName(name);
        EXPECT_TRUE(key.has_value()) << name;
        if (key) keys.push_back(*key);
    }
    return keys;
}

// An initial text, the field's limit and width, the keys typed, and the text returned.
struct KeyCase {
    const char* text;
    int limit, width;
    std::vector<std::string> keys;
    const char* result;
};

struct FieldFixture : ::testing::Test {
    FieldFixture() : font(CodeFont()), background(320, 200) {
        context.machine = &machine;
        gfx::SetDisplayMode(context, 320);
        background.At(kX, kY) = kBackground;
        machine.clockStep = 0;
        machine.clock = 36000.0;  // blink phase 0: no cursor
    }

    std::string Run(std::string_view text, int limit, int width, const std::vector<std::string>& keys,
                    int& position) {
        machine.keys.assign(keys.begin(), keys.end());
        machine.quit = false;
        return gfxext::InputField(context, kX, kY, limit, width, text, position, font, background);
    }
    std::string Run(std::string_view text, int limit, int width, const std::vector<std::string>& keys) {
        int position = 0;
        return Run(text, limit, width, keys, position);
    }

    // The characters shown in the field's cells, read back from the screen.
    std::string Shown(int width) const {
        std::string shown;
        for (int cell = 0; cell < width; ++cell) {
            const int pixel = machine.Screen(kX + 5 * cell + 2, kY + 3);
            shown.push_back(pixel == kBackground ? ' ' : static_cast<char>(pixel));
        }
        return shown;
    }

    KeyMachine machine;
    gfx::GraphicsContext context;
    gfx::Font font;
    gfx::Image background;
};

TEST_F(FieldFixture, KeySequencesGiveTheEditedText) {
    const KeyCase cases[] = {
        // Overwrite from cell 0.
        {"[7#1]199", 256, 42, Keys({"5", "Enter"}), "599"},
        {"[7#1]", 256, 42, Keys({"Enter"}), ""},
        {"[7#1]abc", 20, 10, Keys({"Right", "Right", "Z", "Enter"}), "abZ"},
        {"[7#1]abc", 20, 10, Keys({"Left", "Z", "Enter"}), "Zbc"},
        {"[7#1]abc", 20, 10, Keys({"End", "X", "Enter"}), "abcX"},
        // Upper case, insert, after the text.
        {"[7#2]abc", 20, 10, Keys({"x", "Enter"}), "abcX"},
        {"[7#2]abc", 20, 10, Keys({"Home", "q", "7", "Enter"}), "Q7abc"},
        {"[7#3]world", 20, 10, Keys({"Home", "a", "B", "Enter"}), "aBworld"},
        // No prefix: overwrite after the text; Insert toggles the mode.
        {"hello", 10, 10, Keys({"!", "Enter"}), "hello!"},
        {"hello", 10, 10, Keys({"Home", "J", "Enter"}), "Jello"},
        {"hello", 10, 10, Keys({"Home", "Insert", "X", "Enter"}), "Xhello"},
        {"[7#3]hello", 10, 10, Keys({"Home", "Insert", "X", "Enter"}), "Xello"},
        // A text shorter than 5 characters carries no prefix.
        {"[7#", 10, 10, Keys({"Enter"}), "[7#"},
        // Clearing and deleting.
        {"hello", 10, 10, Keys({"Ctrl+Y", "a", "b", "Enter"}), "ab"},
        {"hello", 10, 10, Keys({"Home", "Del", "Enter"}), "ello"},
        {"hello", 10, 10, Keys({"Backspace", "Enter"}), "hell"},
        {"hello", 10, 10, Keys({"Backspace", "Backspace", "y", "Enter"}), "hely"},
        {"hello", 10, 10, Keys({"Home", "Backspace", "Enter"}), "ello"},
        {"[7#1]a b c", 10, 10, Keys({"Right", "Del", "Del", "Enter"}), "a c"},
        // Spaces around the text are removed from the result.
        {"  ab  ", 10, 10, Keys({"c", "Enter"}), "abc"},
        // Keys the field ignores.
        {"[7#1]abc", 20, 10, Keys({"}", "~", "Tab", "F1", "Up", "Down", "PgUp", "code:200", "Enter"}), "abc"},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(Run(c.text, c.limit, c.width, c.keys), c.result) << c.text << " then " << c.keys.size() << " keys";
    }
}

TEST_F(FieldFixture, EscOrAltACancelsWhateverWasTyped) {
    for (const char* cancel : {"Esc", "Alt+A"}) {
        const std::string result = Run("[7#1]abc", 20, 10, Keys({"x", "y", cancel}));
        EXPECT_EQ(result, std::string(1, '\x01')) << cancel;
        EXPECT_TRUE(gfxext::InputCancelled(result));
    }
    // An empty answer is not a cancel.
    EXPECT_FALSE(gfxext::InputCancelled(Run("[7#1]", 20, 10, Keys({"Enter"}))));
}

TEST_F(FieldFixture, TheTextNeverOutgrowsTheLimit) {
    const KeyCase cases[] = {
        // The brain editor's three-digit field: typing on at the last cell replaces its digit.
        {"[7#1]17", 3, 3, Keys({"1", "2", "3", "4", "Enter"}), "124"},
        // Insert mode pushes the last character out; at the last cell it replaces it.
        {"[7#3]abcd", 4, 4, Keys({"Home", "x", "Enter"}), "xabc"},
        {"[7#3]abc", 4, 4, Keys({"d", "e", "Enter"}), "abce"},
        // The absolute value of the limit counts.
        {"[7#1]", -3, 3, Keys({"a", "b", "c", "d", "Enter"}), "abd"},
        // An initial text longer than the limit is cut to it.
        {"abcdefgh", 5, 5, Keys({"Enter"}), "abcde"},
        // A field wider than its limit takes no character past the limit.
        {"[7#1]", 3, 6, Keys({"Right", "Right", "Right", "Right", "Right", "x", "Left", "Left", "Left", "y", "Enter"}),
         "y"},
        {"[7#1]", 0, 4, Keys({"a", "Del", "Backspace", "Ctrl+Y", "Enter"}), ""},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(Run(c.text, c.limit, c.width, c.keys), c.result) << c.text;
    }
}

TEST_F(FieldFixture, RightAtTheLastCellScrollsUntilTheEndOfTheLimit) {
    std::vector<std::string> keys = Keys({"Right", "Right", "Right"});  // to the last cell
    for (int i = 0; i < 10; ++i) keys.push_back(platform::ExtendedKey(platform::scan::kRight));
    for (const auto& k : Keys({"Z", "Enter"})) keys.push_back(k);
    EXPECT_EQ(Run("[7#1]abcdefghij", 10, 4, keys), "abcdefghiZ");
    EXPECT_EQ(Shown(4), "ghiZ");  // scrolled by six, no further
    // Home brings the view back to the start; Left at cell 0 scrolls back by one.
    EXPECT_EQ(Run("[7#1]abcdefghij", 10, 4, Keys({"End", "Home", "Enter"})), "abcdefghij");
    EXPECT_EQ(Shown(4), "abcd");
    EXPECT_EQ(Run("[7#1]abcdefghij", 10, 4, Keys({"End", "Left", "Left", "Left", "Left", "Enter"})), "abcdefghij");
    EXPECT_EQ(Shown(4), "fghi");
}

TEST_F(FieldFixture, PositionMinusOnePutsTheCursorAfterTheText) {
    int position = -1;
    // Long text: the view ends with the text, the cursor on its last character.
    EXPECT_EQ(Run("abcdefghijkl", 20, 5, Keys({"Z", "Enter"}), position), "abcdefghijkZ");
    EXPECT_EQ(Shown(5), "ijkZ ");
    position = -1;
    EXPECT_EQ(Run("[7#3]abc", 20, 10, Keys({"d", "Enter"}), position), "abcd");
    // Overwrite from the start ignores it.
    position = -1;
    EXPECT_EQ(Run("[7#1]abc", 20, 10, Keys({"d", "Enter"}), position), "dbc");
    EXPECT_EQ(position, -1);  // only the multi-line form writes it back
}

TEST_F(FieldFixture, MultiLineFormEndsWithATagAndThePosition) {
    struct Case {
        const char* text;
        int position;
        std::vector<std::string> keys;
        const char* result;
        int positionAfter;
    };
    const Case cases[] = {
        {"[7#4]abc", 3 * 256 + 5, Keys({"Down"}), "[A#DW]abc", 4 * 256 + 5},
        {"[7#4]abc", 3 * 256 + 5, Keys({"Up"}), "[A#UP]abc", 2 * 256 + 5},
        {"[7#4]abc", 3 * 256 + 5, Keys({"Left", "Enter"}), "[A#13]abc", 3 * 256 + 4},
        {"[7#4]  abc  ", 0, Keys({"Enter"}), "[A#13]abc", 0},
        // Typing inserts at the column of the position word.
        {"[7#4]abc", 7 * 256 + 1, Keys({"x", "Down"}), "[A#DW]axbc", 8 * 256 + 2},
        // -1: after the text, on line 0.
        {"[7#4]abc", -1, Keys({"d", "Enter"}), "[A#13]abcd", 4},
        // The prefix alone: one space; nothing typed gives the tag alone.
        {"[7#4]", 2 * 256, Keys({"Up"}), "[A#UP]", 1 * 256},
        // A cancel carries no tag.
        {"[7#4]abc", 3 * 256 + 1, Keys({"Esc"}), "\x01", 3 * 256 + 1},
        // A column past the field's cells starts at its last cell.
        {"[7#4]abc", 255, Keys({"Enter"}), "[A#13]abc", 9},
    };
    for (const Case& c : cases) {
        int position = c.position;
        EXPECT_EQ(Run(c.text, 20, 10, c.keys, position), c.result) << c.text << " at " << c.position;
        EXPECT_EQ(position, c.positionAfter) << c.text << " at " << c.position;
    }
}

TEST_F(FieldFixture, RightButtonIsEnterAndLeftButtonIsIgnored) {
    machine.mouse.buttons = platform::kRightButton;
    EXPECT_EQ(Run("[7#1]42", 20, 10, {}), "42");
    machine.mouse.buttons = platform::kLeftButton;
    EXPECT_EQ(Run("[7#1]42", 20, 10, Keys({"7", "Enter"})), "72");
}

TEST_F(FieldFixture, ClosingTheProgramUnwindsTheField) {
    machine.quit = true;
    EXPECT_THROW(gfxext::InputField(context, kX, kY, 20, 10, "abc", font, background), gfx::QuitRequest);
    EXPECT_THROW(Run("abc", 20, 10, Keys({"x", "y"})), gfx::QuitRequest);  // keys used up, never Enter
}

TEST_F(FieldFixture, DrawsTheTextOnTheBackgroundStraightToTheScreen) {
    Run("[7#1]Hi", 20, 4, Keys({"Enter"}));
    // The field covers 4 x 5 + 1 columns and 8 rows of the screen, and nothing else.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= kX && x < kX + 21 && y >= kY && y < kY + 8;
            if (!inside) {
                ASSERT_EQ(machine.Screen(x, y), 0) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(Shown(4), "Hi  ");
    EXPECT_EQ(machine.Screen(kX, kY + 7), kBackground);        // the glyphs' bottom row is not drawn
    EXPECT_EQ(machine.Screen(kX + 20, kY + 6), kBackground);   // the field's last column
    EXPECT_GT(machine.framesPresented, 0);
}

TEST_F(FieldFixture, TheCursorBlinksAsAnUnderlineOrABar) {
    struct Case {
        const char* text;
        double clock;  // fraction x 6 rounded: odd shows the cursor
        bool shown;
    };
    const int inverted = kBackground ^ 15;
    for (const Case& c : {Case{"[7#1]ab", 36000.0, false}, Case{"[7#1]ab", 36000.2, true}, Case{"[7#1]ab", 36000.3, false},
                          Case{"[7#1]ab", 36000.49, true}, Case{"[7#3]ab", 36000.2, true}, Case{"[7#3]ab", 36000.95, false}}) {
        machine.clock = c.clock;
        Run(c.text, 20, 4, Keys({"Right", "Enter"}));
        const bool overwrite = c.text[3] == '1';
        // Overwrite: cell 1 underlined on the row below the glyphs; insert: a bar left of cell 3.
        const int underline = machine.Screen(kX + 5 + 2, kY + 7);
        const int bar = machine.Screen(kX + 15, kY + 3);
        EXPECT_EQ(underline, overwrite && c.shown ? inverted : kBackground) << c.text << " at " << c.clock;
        EXPECT_EQ(bar, !overwrite && c.shown ? inverted : kBackground) << c.text << " at " << c.clock;
        EXPECT_EQ(Shown(4), "ab  ");  // the cursor never hides the text
    }
}

// The blink follows the machine's clock, so a scripted run on the virtual clock shows the same
// picture every time.
TEST(InputFieldHeadless, BlinkIsRepeatableOnTheVirtualClock) {
    const gfx::Font font = CodeFont();
    const gfx::Image background(320, 200, kBackground);
    auto run = [&](int frames) {
        platform::HeadlessOptions options;
        options.virtualClock = true;
        options.clockStart = 10 * 3600;
        options.quitAtScriptEnd = false;
        options.script = platform::ParseScript("wait " + std::to_string(frames) + "\nkey Enter\n", "blink");
        platform::HeadlessMachine machine(std::move(options));
        gfx::GraphicsContext context;
        context.machine = &machine;
        gfx::SetDisplayMode(context, 320);
        EXPECT_EQ(gfxext::InputField(context, kX, kY, 20, 4, "[7#1]ab", font, background), "ab");
        return machine.VideoMemory()[(kY + 7) * 320 + kX + 2] != kBackground;
    };
    std::vector<bool> first, second;
    for (int frames = 1; frames <= 30; ++frames) first.push_back(run(frames));
    for (int frames = 1; frames <= 30; ++frames) second.push_back(run(frames));
    EXPECT_EQ(first, second);
    // Both phases occur within half a second.
    EXPECT_NE(std::count(first.begin(), first.end(), true), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), false), 0);
}

}  // namespace

/*
 * Checks TranslateKeyDown, which turns an SDL keycode and modifier mask into a KeyDown: the PC key
 * string to deliver, a dropText flag and a toggleFullScreen flag. Keys that type characters give
 * an empty key, since their characters arrive through text input, which TextInputKeys filters to
 * printable ASCII.
 */
#include "platform/SdlKeys.h"

#include <gtest/gtest.h>

#include "platform/Keys.h"

namespace platform {
namespace {

struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    std::string key;
    bool dropText;
};

TEST(TranslateKeyDown, MapsWindowKeysToPcKeys) {
    auto ext = [](int s) { return ExtendedKey(s); };
    const Uint16 num = KMOD_NUM;
    // In these cases dropText is set where left Alt or Ctrl makes the key; the window typing test
    // shows Alt+a then arrives only as ExtendedKey(30), not also as a.
    const Case cases[] = {
        {SDLK_RETURN, 0, "\r", false},
        {SDLK_KP_ENTER, num, "\r", false},
        {SDLK_ESCAPE, 0, "\x1b", false},
        {SDLK_BACKSPACE, 0, "\b", false},
        {SDLK_TAB, 0, "\t", false},
        {SDLK_TAB, KMOD_LSHIFT, ext(15), false},
        {SDLK_F1, 0, ext(59), false},
        {SDLK_F5, 0, ext(63), false},
        {SDLK_F7, 0, ext(65), false},
        {SDLK_F5, KMOD_RSHIFT, ext(88), false},
        {SDLK_F1, KMOD_LALT, ext(104), true},
        {SDLK_F12, 0, ext(134), false},
        {SDLK_UP, 0, ext(72), false},
        {SDLK_UP, KMOD_LSHIFT, ext(72), false},
        {SDLK_LEFT, num, ext(75), false},
        {SDLK_RIGHT, 0, ext(77), false},
        {SDLK_DOWN, 0, ext(80), false},
        {SDLK_HOME, 0, ext(71), false},
        {SDLK_END, 0, ext(79), false},
        {SDLK_PAGEUP, 0, ext(73), false},
        {SDLK_PAGEDOWN, 0, ext(81), false},
        {SDLK_INSERT, 0, ext(82), false},
        {SDLK_DELETE, 0, ext(83), false},
        {SDLK_PAGEUP, KMOD_LCTRL, ext(132), true},
        {SDLK_PAGEDOWN, KMOD_RCTRL, ext(118), true},
        {SDLK_HOME, KMOD_LCTRL, ext(119), true},
        {SDLK_KP_8, 0, ext(72), false},      // keypad without Num Lock: the cursor block
        {SDLK_KP_3, 0, ext(81), false},
        {SDLK_KP_PERIOD, 0, ext(83), false},
        {SDLK_KP_8, num, "", false},         // with Num Lock it types '8' as text input
        {SDLK_a, KMOD_LALT, ext(30), true},
        {SDLK_y, KMOD_LCTRL, "\x19", true},
        {SDLK_a, 0, "", false},              // characters come as text input
        {SDLK_a, KMOD_LSHIFT, "", false},
        {SDLK_a, KMOD_RALT, "", false},      // AltGr types characters
        {SDLK_q, KMOD_LCTRL | KMOD_LALT, "", false},
        {SDLK_1, KMOD_LALT, ext(120), true},
        {SDLK_0, KMOD_LALT, ext(129), true},
        {SDLK_LSHIFT, KMOD_LSHIFT, "", false},
    };
    for (const auto& c : cases) {
        KeyDown down = TranslateKeyDown(c.sym, c.mod);
        // The key name and modifier mask are printed with a failure, so the failing case can be
        // told from the others.
        EXPECT_EQ(down.key, c.key) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
        EXPECT_EQ(down.dropText, c.dropText) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
        // None of these keys asks for full screen; Alt+Enter, checked next, does.
        EXPECT_FALSE(down.toggleFullScreen);
    }
}

TEST(TranslateKeyDown, AltEnterTogglesFullScreenInsteadOfTypingEnter) {
    for (SDL_Keycode sym : {SDLK_RETURN, SDLK_KP_ENTER}) {
        // Num Lock is set too, so the keypad Enter is shown to behave like the main one.
        KeyDown down = TranslateKeyDown(sym, KMOD_LALT | KMOD_NUM);
        EXPECT_TRUE(down.toggleFullScreen);
        EXPECT_TRUE(down.key.empty());
        // The Enter is swallowed whole: no key, and its text input is dropped as well.
        EXPECT_TRUE(down.dropText);
    }
}

TEST(TextInputKeys, KeepsPrintableAsciiOnly) {
    EXPECT_EQ(TextInputKeys("a"), "a");
    EXPECT_EQ(TextInputKeys("Hi 5!"), "Hi 5!");
    // The bytes of a multi-byte UTF-8 character are dropped while the ASCII after them stays.
    EXPECT_EQ(TextInputKeys("\xc3\xa4x"), "x");  // 'ä' has no glyph in the program's fonts
    EXPECT_EQ(TextInputKeys(""), "");
}

}  // namespace
}  // namespace platform

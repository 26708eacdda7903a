// How a key press of a window system (SDL, a browser) becomes a key text: the same for every
// backend, so that a key means the same in the window and in the page.
#pragma once

#include <string>

namespace platform {

// The keys that mean something beyond the character they type. Navigation keys of the keypad
// without Num Lock are reported as the cursor block keys they stand for.
enum class WindowKey {
    Other, Enter, Escape, Backspace, Tab, Function, Letter, Digit, Minus, Equals,
    Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
};

struct KeyEvent {
    WindowKey key = WindowKey::Other;
    int number = 0;     // Function: 1..12; Letter: 'a'..'z'; Digit: '0'..'9'
    bool ctrl = false;
    bool alt = false;   // the left Alt only: the right one is AltGr on many layouts and types characters
    bool shift = false;
};

struct KeyDown {
    std::string key;               // the key text, "" when the key types a character (which
                                   // then comes as text input) or means nothing to the program
    bool dropText = false;         // drop the text input this press may still produce (Alt+A)
    bool toggleFullScreen = false; // Alt+Enter
};

KeyDown TranslateKey(const KeyEvent& event);

// Text input (UTF-8) to keys: every printable ASCII character is one key; others are dropped,
// since the program's fonts and files have none.
std::string TextInputKeys(const char* utf8);

}  // namespace platform

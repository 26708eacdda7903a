// How the window's key presses become key texts. Part of the SDL backend; only platform/ and
// its tests include it.
#pragma once

#include <SDL_keyboard.h>

#include <string>

namespace platform {

struct KeyDown {
    std::string key;               // the key text, "" when the key types a character (which
                                   // then comes as text input) or means nothing to the program
    bool dropText = false;         // drop the text input this press may still produce (Alt+A)
    bool toggleFullScreen = false; // Alt+Enter
};

KeyDown TranslateKeyDown(SDL_Keycode sym, Uint16 modifiers);

// Text input (UTF-8) to keys: every printable ASCII character is one key; others are dropped,
// since the program's fonts and files have none.
std::string TextInputKeys(const char* utf8);

}  // namespace platform

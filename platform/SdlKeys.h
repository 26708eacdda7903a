// How the window's key presses become key texts. Part of the SDL backend; only platform/ and
// its tests include it.
#pragma once

#include <SDL_keyboard.h>

#include "platform/KeyMap.h"

namespace platform {

KeyDown TranslateKeyDown(SDL_Keycode sym, Uint16 modifiers);

}  // namespace platform

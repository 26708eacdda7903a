/*
 * Turns one SDL key press and its modifier mask into the program's key event and passes it to
 * TranslateKey for the final result. The Ctrl, Alt and Shift flags are read first. With Num Lock
 * off, keypad keys are then remapped to the cursor block, so the range checks below see them as
 * navigation keys. Function keys, letters and digits carry a number; every other key goes through
 * a fixed table to a WindowKey and falls to Other when it is not listed.
 */
#include "platform/SdlKeys.h"

namespace platform {

namespace {

// The keypad without Num Lock is the cursor block.
SDL_Keycode KeypadAsNavigation(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_7: return SDLK_HOME;
        case SDLK_KP_8: return SDLK_UP;
        case SDLK_KP_9: return SDLK_PAGEUP;
        case SDLK_KP_4: return SDLK_LEFT;
        case SDLK_KP_6: return SDLK_RIGHT;
        case SDLK_KP_1: return SDLK_END;
        case SDLK_KP_2: return SDLK_DOWN;
        case SDLK_KP_3: return SDLK_PAGEDOWN;
        case SDLK_KP_0: return SDLK_INSERT;
        case SDLK_KP_PERIOD: return SDLK_DELETE;
        default: return sym;
    }
}

// Return and keypad Enter both give Enter. With Num Lock on, keypad digits reach this table
// unchanged and so come out as Other.
WindowKey KeyOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return WindowKey::Enter;
        case SDLK_ESCAPE: return WindowKey::Escape;
        case SDLK_BACKSPACE: return WindowKey::Backspace;
        case SDLK_TAB: return WindowKey::Tab;
        case SDLK_MINUS: return WindowKey::Minus;
        case SDLK_EQUALS: return WindowKey::Equals;
        case SDLK_HOME: return WindowKey::Home;
        case SDLK_UP: return WindowKey::Up;
        case SDLK_PAGEUP: return WindowKey::PageUp;
        case SDLK_LEFT: return WindowKey::Left;
        case SDLK_RIGHT: return WindowKey::Right;
        case SDLK_END: return WindowKey::End;
        case SDLK_DOWN: return WindowKey::Down;
        case SDLK_PAGEDOWN: return WindowKey::PageDown;
        case SDLK_INSERT: return WindowKey::Insert;
        case SDLK_DELETE: return WindowKey::Delete;
        default: return WindowKey::Other;
    }
}

}  // namespace

KeyDown TranslateKeyDown(SDL_Keycode sym, Uint16 modifiers) {
    KeyEvent event;
    event.ctrl = (modifiers & KMOD_CTRL) != 0;
    // Only left Alt is tested, so right Alt alone leaves alt false.
    event.alt = (modifiers & KMOD_LALT) != 0;
    event.shift = (modifiers & KMOD_SHIFT) != 0;
    // This must run before the range checks: keypad 8 without Num Lock becomes SDLK_UP and is
    // classified as Up, not as a digit.
    if (!(modifiers & KMOD_NUM)) sym = KeypadAsNavigation(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        event.key = WindowKey::Function;
        // The number is the offset from F1 plus one, so F1 gives 1 and F12 gives 12.
        event.number = static_cast<int>(sym - SDLK_F1) + 1;
    } else if (sym >= SDLK_a && sym <= SDLK_z) {
        event.key = WindowKey::Letter;
        // SDL letter keycodes equal the lowercase characters, so the number is that character
        // whatever Shift is; Shift is only reported in the shift flag.
        event.number = static_cast<int>(sym);
    } else if (sym >= SDLK_0 && sym <= SDLK_9) {
        event.key = WindowKey::Digit;
        event.number = static_cast<int>(sym);
    } else {
        event.key = KeyOf(sym);
    }
    return TranslateKey(event);
}

}  // namespace platform

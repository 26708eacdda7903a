#include "platform/SdlKeys.h"

#include "platform/Keys.h"

namespace platform {

namespace {

struct Navigation {
    SDL_Keycode sym;
    int plain, ctrl, alt;
};

constexpr Navigation kNavigation[] = {
    {SDLK_HOME, scan::kHome, scan::kCtrlHome, 151},  {SDLK_UP, scan::kUp, 141, 152},
    {SDLK_PAGEUP, scan::kPgUp, scan::kCtrlPgUp, 153}, {SDLK_LEFT, scan::kLeft, scan::kCtrlLeft, 155},
    {SDLK_RIGHT, scan::kRight, scan::kCtrlRight, 157}, {SDLK_END, scan::kEnd, scan::kCtrlEnd, 159},
    {SDLK_DOWN, scan::kDown, 145, 160},              {SDLK_PAGEDOWN, scan::kPgDn, scan::kCtrlPgDn, 161},
    {SDLK_INSERT, scan::kInsert, 146, 162},          {SDLK_DELETE, scan::kDel, 147, 163},
};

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

}  // namespace

KeyDown TranslateKeyDown(SDL_Keycode sym, Uint16 modifiers) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    // Only the left Alt: the right one is AltGr on many layouts and types characters.
    const bool alt = (modifiers & KMOD_LALT) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    KeyDown result;
    if (!(modifiers & KMOD_NUM)) sym = KeypadAsNavigation(sym);

    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        if (alt) {
            result.toggleFullScreen = true;
            result.dropText = true;
            return result;
        }
        result.key = std::string(1, ctrl ? '\n' : kEnter);
    } else if (sym == SDLK_ESCAPE) {
        result.key = alt ? ExtendedKey(1) : std::string(1, kEsc);
    } else if (sym == SDLK_BACKSPACE) {
        result.key = alt ? ExtendedKey(14) : std::string(1, ctrl ? '\x7f' : kBackspace);
    } else if (sym == SDLK_TAB) {
        if (shift) result.key = ExtendedKey(scan::kShiftTab);
        else if (ctrl) result.key = ExtendedKey(148);
        else if (!alt) result.key = std::string(1, kTab);
    } else if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        int i = sym - SDLK_F1;
        int base = alt ? scan::kAltF1 : ctrl ? scan::kCtrlF1 : shift ? scan::kShiftF1 : scan::kF1;
        result.key = ExtendedKey(base + i);
    } else if (sym == SDLK_F11 || sym == SDLK_F12) {
        int i = sym == SDLK_F11 ? 0 : 1;
        int base = alt ? 139 : ctrl ? 137 : shift ? 135 : scan::kF11;
        result.key = ExtendedKey(base + i);
    } else if (sym >= SDLK_a && sym <= SDLK_z) {
        if (ctrl && alt) return result;  // AltGr on some systems: the text input has the character
        if (alt) result.key = ExtendedKey(AltLetterScan(static_cast<char>(sym)));
        else if (ctrl) result.key = std::string(1, static_cast<char>(sym - SDLK_a + 1));
    } else if (sym >= SDLK_0 && sym <= SDLK_9) {
        if (alt && !ctrl) result.key = ExtendedKey(sym == SDLK_0 ? scan::kAlt1 + 9 : scan::kAlt1 + (sym - SDLK_1));
    } else if (sym == SDLK_MINUS || sym == SDLK_EQUALS) {
        if (alt && !ctrl) result.key = ExtendedKey(sym == SDLK_MINUS ? 130 : 131);
    } else {
        for (const auto& n : kNavigation) {
            if (n.sym == sym) {
                result.key = ExtendedKey(alt ? n.alt : ctrl ? n.ctrl : n.plain);
                break;
            }
        }
    }
    result.dropText = !result.key.empty() && (ctrl || alt);
    return result;
}

std::string TextInputKeys(const char* utf8) {
    std::string keys;
    for (const char* p = utf8; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) keys += static_cast<char>(c);
    }
    return keys;
}

}  // namespace platform

/*
 * Turns a window system's key event into the program's key text and filters typed text to the
 * characters the program takes. A key text is one character or ExtendedKey's nul-plus-scan-code
 * pair. TranslateKey chooses the text from the kind of key and its modifiers; for most keys Alt
 * wins over Ctrl and Ctrl over Shift. It sets dropText whenever a Ctrl or Alt key text came out,
 * so the backend discards the character the same press may also type. Presses that give no key
 * text, such as plain letters, reach the program through TextInputKeys instead.
 */
#include "platform/KeyMap.h"

#include "platform/Keys.h"

namespace platform {

namespace {

// The extended scan code of each cursor-block key when pressed plain, with Ctrl and with Alt;
// Shift gets no code of its own.
struct Navigation {
    WindowKey key;
    int plain, ctrl, alt;
};

// The bare numbers are the same codes that Keys.cpp names "Ctrl+Up", "Alt+Home" and so on, so
// KeyName gives the right name for them.
constexpr Navigation kNavigation[] = {
    {WindowKey::Home, scan::kHome, scan::kCtrlHome, 151},    {WindowKey::Up, scan::kUp, 141, 152},
    {WindowKey::PageUp, scan::kPgUp, scan::kCtrlPgUp, 153},  {WindowKey::Left, scan::kLeft, scan::kCtrlLeft, 155},
    {WindowKey::Right, scan::kRight, scan::kCtrlRight, 157}, {WindowKey::End, scan::kEnd, scan::kCtrlEnd, 159},
    {WindowKey::Down, scan::kDown, 145, 160},                {WindowKey::PageDown, scan::kPgDn, scan::kCtrlPgDn, 161},
    {WindowKey::Insert, scan::kInsert, 146, 162},            {WindowKey::Delete, scan::kDel, 147, 163},
};

}  // namespace

KeyDown TranslateKey(const KeyEvent& event) {
    const bool ctrl = event.ctrl;
    const bool alt = event.alt;
    const bool shift = event.shift;
    KeyDown result;
    switch (event.key) {
        case WindowKey::Enter:
            // Alt+Enter gives no key text, only the full-screen toggle. It returns early because
            // the rule at the end would otherwise clear dropText for an empty key.
            if (alt) {
                result.toggleFullScreen = true;
                result.dropText = true;
                return result;
            }
            // Ctrl+Enter gives line feed 10 and plain Enter gives kEnter (13); KeyFromName calls
            // these "Ctrl+Enter" and "Enter".
            result.key = std::string(1, ctrl ? '\n' : kEnter);
            break;
        case WindowKey::Escape:
            result.key = alt ? ExtendedKey(1) : std::string(1, kEsc);
            break;
        case WindowKey::Backspace:
            result.key = alt ? ExtendedKey(14) : std::string(1, ctrl ? '\x7f' : kBackspace);
            break;
        case WindowKey::Tab:
            // Shift wins over Ctrl. Alt+Tab gives no key text, and therefore drops no text.
            if (shift) result.key = ExtendedKey(scan::kShiftTab);
            else if (ctrl) result.key = ExtendedKey(148);
            else if (!alt) result.key = std::string(1, kTab);
            break;
        case WindowKey::Function:
            // Example: Ctrl+F3 gives kCtrlF1 + 3 - 1 = 96. A number outside 1..12 leaves the key
            // text empty.
            if (event.number >= 1 && event.number <= 10) {
                int base = alt ? scan::kAltF1 : ctrl ? scan::kCtrlF1 : shift ? scan::kShiftF1 : scan::kF1;
                result.key = ExtendedKey(base + event.number - 1);
            } else if (event.number == 11 || event.number == 12) {
                // F11 and F12 have their own bases. Example: Alt+F12 gives 139 + 12 - 11 = 140,
                // the code Keys.cpp names "Alt+F12".
                int base = alt ? 139 : ctrl ? 137 : shift ? 135 : scan::kF11;
                result.key = ExtendedKey(base + event.number - 11);
            }
            break;
        case WindowKey::Letter:
            // A plain or Shift letter gives no key text here; its character comes through
            // TextInputKeys.
            if (event.number < 'a' || event.number > 'z') break;
            if (ctrl && alt) return result;  // AltGr on some systems: the text input has the character
            if (alt) result.key = ExtendedKey(AltLetterScan(static_cast<char>(event.number)));
            else if (ctrl) result.key = std::string(1, static_cast<char>(event.number - 'a' + 1));
            break;
        case WindowKey::Digit:
            if (event.number < '0' || event.number > '9') break;
            if (alt && !ctrl)
                result.key = ExtendedKey(event.number == '0' ? scan::kAlt1 + 9 : scan::kAlt1 + (event.number - '1'));
            break;
        case WindowKey::Minus:
        case WindowKey::Equals:
            if (alt && !ctrl) result.key = ExtendedKey(event.key == WindowKey::Minus ? 130 : 131);
            break;
        default:
            // A key missing from the table, such as WindowKey::Other, leaves the key text empty.
            for (const auto& n : kNavigation) {
                if (n.key == event.key) {
                    result.key = ExtendedKey(alt ? n.alt : ctrl ? n.ctrl : n.plain);
                    break;
                }
            }
            break;
    }
    // Example: Ctrl+A gives "\x01" with dropText true; plain Enter gives kEnter with dropText
    // false.
    result.dropText = !result.key.empty() && (ctrl || alt);
    return result;
}

std::string TextInputKeys(const char* utf8) {
    std::string keys;
    // utf8 must be nul-terminated. Each byte of a multi-byte UTF-8 sequence is 128 or more, so
    // each is dropped on its own, as are control bytes and 127.
    for (const char* p = utf8; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) keys += static_cast<char>(c);
    }
    return keys;
}

}  // namespace platform

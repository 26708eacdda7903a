/*
 * Converts between key texts and the names scripts and messages use for them. A key text is a
 * single character, or a nul byte followed by a scan code. KeyFromName tries these forms in order:
 * a single printable character, the fixed tables kPlain and kExtended, the raw forms code: and
 * scan:, plain F1..F10, then the Shift+, Ctrl+ and Alt+ prefixes. KeyName goes the other way
 * through the same tables and code ranges. kLetterScan and the scan constants are shared with
 * TranslateKey, so a typed name and a pressed key give the same text. Names are compared
 * case-blind through EqualIgnoringCase.
 */
#include "platform/Keys.h"
#include "platform/Platform.h"

#include <array>
#include <charconv>
#include <cctype>

namespace platform {

namespace {

// KeyName returns the first kExtended entry whose code matches, so the order of the entries
// decides which name is shown for a code.
struct NamedKey {
    std::string_view name;
    int scan;  // extended key
};

// Extended keys with names of their own; Shift/Ctrl/Alt with F-keys and letters are built below.
constexpr std::array kExtended{
    NamedKey{"F1", scan::kF1},           NamedKey{"F2", scan::kF2},
    NamedKey{"F3", scan::kF3},           NamedKey{"F4", scan::kF4},
    NamedKey{"F5", scan::kF5},           NamedKey{"F6", scan::kF6},
    NamedKey{"F7", scan::kF7},           NamedKey{"F8", scan::kF8},
    NamedKey{"F9", scan::kF9},           NamedKey{"F10", scan::kF10},
    NamedKey{"F11", scan::kF11},         NamedKey{"F12", scan::kF12},
    NamedKey{"Home", scan::kHome},       NamedKey{"Up", scan::kUp},
    NamedKey{"PgUp", scan::kPgUp},       NamedKey{"Left", scan::kLeft},
    NamedKey{"Right", scan::kRight},     NamedKey{"End", scan::kEnd},
    NamedKey{"Down", scan::kDown},       NamedKey{"PgDn", scan::kPgDn},
    NamedKey{"Insert", scan::kInsert},   NamedKey{"Del", scan::kDel},
    NamedKey{"Shift+Tab", scan::kShiftTab},
    NamedKey{"Ctrl+Left", scan::kCtrlLeft},   NamedKey{"Ctrl+Right", scan::kCtrlRight},
    NamedKey{"Ctrl+End", scan::kCtrlEnd},     NamedKey{"Ctrl+PgDn", scan::kCtrlPgDn},
    NamedKey{"Ctrl+Home", scan::kCtrlHome},   NamedKey{"Ctrl+PgUp", scan::kCtrlPgUp},
    NamedKey{"Ctrl+Up", 141},            NamedKey{"Ctrl+Down", 145},
    NamedKey{"Ctrl+Insert", 146},        NamedKey{"Ctrl+Del", 147},
    NamedKey{"Alt+Home", 151},           NamedKey{"Alt+Up", 152},
    NamedKey{"Alt+PgUp", 153},           NamedKey{"Alt+Left", 155},
    NamedKey{"Alt+Right", 157},          NamedKey{"Alt+End", 159},
    NamedKey{"Alt+Down", 160},           NamedKey{"Alt+PgDn", 161},
    NamedKey{"Alt+Insert", 162},         NamedKey{"Alt+Del", 163},
    NamedKey{"Alt+Esc", 1},              NamedKey{"Alt+Backspace", 14},
    NamedKey{"Alt+-", 130},              NamedKey{"Alt+=", 131},
    NamedKey{"Shift+F11", 135},          NamedKey{"Shift+F12", 136},
    NamedKey{"Ctrl+F11", 137},           NamedKey{"Ctrl+F12", 138},
    NamedKey{"Alt+F11", 139},            NamedKey{"Alt+F12", 140},
};

// KeyName skips the "Space" entry, so a space is shown as " " itself.
struct NamedChar {
    std::string_view name;
    char code;
};

// "Ctrl+Enter" (10) and "Ctrl+Backspace" (127) are the texts TranslateKey gives for those presses.
constexpr std::array kPlain{
    NamedChar{"Enter", kEnter}, NamedChar{"Esc", kEsc},   NamedChar{"Backspace", kBackspace},
    NamedChar{"Tab", kTab},     NamedChar{"Space", ' '},  NamedChar{"Ctrl+Enter", 10},
    NamedChar{"Ctrl+Backspace", 127},
};

// Alt with a letter gives the letter key's scan code on the PC keyboard.
constexpr std::array<int, 26> kLetterScan{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};


// Case-blind. A text shorter than the prefix never matches.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The whole text must be a decimal int. from_chars rejects an empty text, a leading '+' or a
// space, and reports out-of-range values; trailing characters fail the end check.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "F1".."F10" -> 0..9
std::optional<int> FunctionIndex(std::string_view name) {
    // Example: "f7" gives Number("7") = 7, so index 6. "F11" is out of range here; it is already
    // found by name in kExtended.
    if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return std::nullopt;
    auto n = Number(name.substr(1));
    if (!n || *n < 1 || *n > 10) return std::nullopt;
    return *n - 1;
}

}  // namespace

int AltLetterScan(char letter) {
    // letter must be a..z in either case. Example: 'Q' lowers to 'q', which reads index 16 of the
    // table.
    return kLetterScan[std::tolower(static_cast<unsigned char>(letter)) - 'a'];
}

// The first byte stays nul and only the low eight bits of the scan code are kept.
std::string ExtendedKey(int scanCode) {
    std::string key(2, '\0');
    key[1] = static_cast<char>(scanCode & 0xFF);
    return key;
}

// Masks the scan code the same way, so IsExtendedKey(ExtendedKey(n), n) holds for any n.
bool IsExtendedKey(std::string_view key, int scanCode) {
    return key.size() == 2 && key[0] == '\0' &&
           static_cast<unsigned char>(key[1]) == static_cast<unsigned>(scanCode & 0xFF);
}

std::optional<std::string> KeyFromName(std::string_view name) {
    // A single character counts only if it is printable ASCII; a control character has to go by
    // name or as "code:N".
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (c >= 32 && c < 127) return std::string(1, name[0]);
        return std::nullopt;
    }
    // kPlain is tried before kExtended. Both compare case-blind, so "enter" and "ENTER" both
    // match.
    for (const auto& k : kPlain) {
        if (EqualIgnoringCase(name, k.name)) return std::string(1, k.code);
    }
    for (const auto& k : kExtended) {
        if (EqualIgnoringCase(name, k.name)) return ExtendedKey(k.scan);
    }
    // Accepts N in 1..255 as one raw character.
    if (StartsWith(name, "code:")) {
        auto n = Number(name.substr(5));
        if (n && *n >= 1 && *n <= 255) return std::string(1, static_cast<char>(*n));
        return std::nullopt;
    }
    // Accepts N in 0..255, so "scan:0" gives a nul followed by another nul.
    if (StartsWith(name, "scan:")) {
        auto n = Number(name.substr(5));
        if (n && *n >= 0 && *n <= 255) return ExtendedKey(*n);
        return std::nullopt;
    }
    // Plain F1..F10; F11 and F12 were matched earlier through kExtended.
    if (auto f = FunctionIndex(name)) return ExtendedKey(scan::kF1 + *f);
    // Each prefix brings its own F-key base. Example: "Ctrl+F3" gives kCtrlF1 + 2 = 96.
    for (auto [prefix, base] : {std::pair{std::string_view("Shift+"), scan::kShiftF1},
                                std::pair{std::string_view("Ctrl+"), scan::kCtrlF1},
                                std::pair{std::string_view("Alt+"), scan::kAltF1}}) {
        if (!StartsWith(name, prefix)) continue;
        std::string_view rest = name.substr(prefix.size());
        if (auto f = FunctionIndex(rest)) return ExtendedKey(base + *f);
        // Ctrl+letter gives the control code, for example "Ctrl+c" gives 3; Alt+letter gives the
        // kLetterScan code; Shift+letter matches nothing and falls through.
        if (rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
            int letter = std::tolower(static_cast<unsigned char>(rest[0])) - 'a';
            if (base == scan::kCtrlF1) return std::string(1, static_cast<char>(letter + 1));
            if (base == scan::kAltF1) return ExtendedKey(kLetterScan[letter]);
        }
        // Alt+digit follows TranslateKey, with '0' after '9' at kAlt1 + 9.
        if (base == scan::kAltF1 && rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') {
            return ExtendedKey(rest[0] == '0' ? scan::kAlt1 + 9 : scan::kAlt1 + (rest[0] - '1'));
        }
    }
    return std::nullopt;
}

std::string KeyName(std::string_view key) {
    // An empty text, which is what ReadKey returns when no key waits, is shown as "(none)".
    if (key.empty()) return "(none)";
    // An extended key is looked up in kExtended first, then in the computed ranges, then in
    // kLetterScan in reverse. What is left becomes "scan:N", which KeyFromName reads back.
    if (key.size() == 2 && key[0] == '\0') {
        int code = static_cast<unsigned char>(key[1]);
        for (const auto& k : kExtended) {
            if (k.scan == code) return std::string(k.name);
        }
        for (int i = 0; i < 10; ++i) {
            if (code == scan::kShiftF1 + i) return "Shift+F" + std::to_string(i + 1);
            if (code == scan::kCtrlF1 + i) return "Ctrl+F" + std::to_string(i + 1);
            if (code == scan::kAltF1 + i) return "Alt+F" + std::to_string(i + 1);
            // Example: code 129 is kAlt1 + 9, so i = 9 and (9 + 1) % 10 = 0, giving "Alt+0".
            if (code == scan::kAlt1 + i) return "Alt+" + std::to_string((i + 1) % 10);
        }
        for (int i = 0; i < 26; ++i) {
            if (kLetterScan[i] == code) return std::string("Alt+") + static_cast<char>('A' + i);
        }
        return "scan:" + std::to_string(code);
    }
    if (key.size() == 1) {
        unsigned char c = static_cast<unsigned char>(key[0]);
        for (const auto& k : kPlain) {
            // kPlain is checked before the Ctrl+ range, so 9 is shown as "Tab" rather than
            // "Ctrl+I", and 8 as "Backspace".
            if (k.code == key[0] && k.name != "Space") return std::string(k.name);
        }
        // Other codes 1..26 are shown as Ctrl+letter, for example 3 as "Ctrl+C", the reverse of
        // KeyFromName's Ctrl+ letter rule.
        if (c >= 1 && c <= 26) return std::string("Ctrl+") + static_cast<char>('A' + c - 1);
        if (c >= 32 && c < 127) return std::string(1, key[0]);
        return "code:" + std::to_string(c);
    }
    // A text of any other shape, such as several characters, is shown with a leading "?".
    return "?" + std::string(key);
}

}  // namespace platform

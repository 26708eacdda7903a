// Key texts as ReadKey returns them, and the names the headless script uses for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Scan codes of extended keys (ReadKey gives "\0" followed by one of these).
namespace scan {
constexpr int kShiftTab = 15;
constexpr int kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20, kAltY = 21, kAltU = 22,
              kAltI = 23, kAltO = 24, kAltP = 25;
constexpr int kAltA = 30, kAltS = 31, kAltD = 32, kAltF = 33, kAltG = 34, kAltH = 35, kAltJ = 36,
              kAltK = 37, kAltL = 38;
constexpr int kAltZ = 44, kAltX = 45, kAltC = 46, kAltV = 47, kAltB = 48, kAltN = 49, kAltM = 50;
constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
              kF9 = 67, kF10 = 68;
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
              kPgDn = 81, kInsert = 82, kDel = 83;
constexpr int kShiftF1 = 84;   // .. Shift+F10 93
constexpr int kCtrlF1 = 94;    // .. Ctrl+F10 103
constexpr int kAltF1 = 104;    // .. Alt+F10 113
constexpr int kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119;
constexpr int kAlt1 = 120;     // .. Alt+9 128, Alt+0 129
constexpr int kCtrlPgUp = 132;
constexpr int kF11 = 133, kF12 = 134;
}  // namespace scan

// Plain key codes.
constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kCtrlY = 25;

// Scan code of Alt with a letter a..z (either case): the letter key's place on the PC keyboard.
int AltLetterScan(char letter);

// "\0" + scan code.
std::string ExtendedKey(int scanCode);
// True if key is the extended key with this scan code.
bool IsExtendedKey(std::string_view key, int scanCode);

// A key from its name: a single printable character ("a", "#"), a name ("Enter", "Esc",
// "Backspace", "Tab", "Space", "F1".."F12", "Up", "Down", "Left", "Right", "Home", "End",
// "PgUp", "PgDn", "Insert", "Del"), "Shift+Tab", "Shift+F1".., "Ctrl+" with a letter or with
// PgUp, PgDn, Home, End, Left, Right, F1.., "Alt+" with a letter, digit or F1.., or a raw
// code: "code:N" (one character, N 1..255) or "scan:N" (extended key, N 0..255). Names are
// matched without regard to case. Nothing for an unknown name.
std::optional<std::string> KeyFromName(std::string_view name);

// A readable name for a key text (the inverse of KeyFromName where one exists), for messages.
std::string KeyName(std::string_view key);

}  // namespace platform

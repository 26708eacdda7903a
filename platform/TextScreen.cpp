/*
 * Shows the 80-column text screen on an output stream in one of two ways. After Enter on an ANSI
 * terminal, text is placed by cursor-position escapes at its row and column. In Plain style, or
 * before Enter, text goes out in reading order, with newlines and spaces standing in for moves.
 * row_ and column_ track where the next character falls, and text wraps at 80 columns. lowestRow_
 * and dirty_ let Finish leave the cursor below everything written.
 */
#include "platform/TextScreen.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kColumns = 80;

// The PC's colour order (blue first) against ANSI's (red first).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// For example, attribute 0x1E has foreground 14 and background 1, giving 90 + kAnsiOf[6] = 93 and
// 40 + kAnsiOf[1] = 44, so the result is "\x1b[0;93;44m". Bright colours (8 to 15) use 90 and 100.
std::string Sgr(int attribute) {
    int fg = attribute & 15;
    int bg = (attribute >> 4) & 15;
    if (fg == 7 && bg == 0) return "\x1b[0m";  // the PC's default: keep the terminal's own
    std::string s = "\x1b[0;";
    s += std::to_string((fg < 8 ? 30 : 90) + kAnsiOf[fg & 7]);
    s += ';';
    s += std::to_string((bg < 8 ? 40 : 100) + kAnsiOf[bg & 7]);
    s += 'm';
    return s;
}

// Control characters and every byte from 127 up show as '?'.
char Shown(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 32 && u < 127) ? c : '?';
}

}  // namespace

// An explicit style wins. A non-terminal gives Plain, and so does TERM=dumb even with NO_COLOR
// set; a non-empty NO_COLOR gives TerminalNoColour.
TextStyle ResolveTextStyle(TextStyle style, int fd) {
    if (style != TextStyle::Auto) return style;
    if (!isatty(fd)) return TextStyle::Plain;
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    if (term && std::string_view(term) == "dumb") return TextStyle::Plain;
    return (noColour && *noColour) ? TextStyle::TerminalNoColour : TextStyle::Terminal;
}

// Auto is resolved against standard output, whatever stream out is.
TextScreen::TextScreen(std::ostream& out, TextStyle style)
    : out_(out), style_(ResolveTextStyle(style, STDOUT_FILENO)) {}

TextScreen::~TextScreen() { Finish(); }

void TextScreen::Enter() {
    if (style_ == TextStyle::Plain) {
        // Plain output only ends a partial line; nothing is cleared.
        if (column_ > 0) out_ << '\n';
    } else {
        // Resets the attributes, homes the cursor and clears the screen.
        out_ << "\x1b[0m\x1b[H\x1b[2J";
        entered_ = true;
    }
    row_ = 0;
    column_ = 0;
    lowestRow_ = -1;
    out_.flush();
}

bool TextScreen::Positioned() const { return style_ != TextStyle::Plain && entered_; }

// On a stream, moving from (3, 10) to (3, 5) starts a new line, counts it still as row 3 and
// writes five spaces; moving from (3, 10) to (5, 2) writes two newlines and two spaces.
void TextScreen::MoveTo(int row, int column) {
    if (Positioned()) {
        // ANSI rows and columns count from 1.
        out_ << "\x1b[" << row + 1 << ';' << column + 1 << 'H';
        row_ = row;
        column_ = column;
        return;
    }
    // A stream cannot go back: an earlier place starts a new line there.
    if (row < row_ || (row == row_ && column < column_)) {
        out_ << '\n';
        row_ = row;
        column_ = 0;
    }
    for (; row_ < row; ++row_) {
        out_ << '\n';
        column_ = 0;
    }
    for (; column_ < column; ++column_) out_ << ' ';
}

void TextScreen::NewLine(bool colour, int attribute) {
    // The colour is reset before the move and set again after it, so the attribute carries on into
    // the next row.
    if (colour) out_ << "\x1b[0m";
    if (Positioned()) {
        out_ << "\x1b[" << row_ + 2 << ";1H";
    } else {
        out_ << '\n';
    }
    ++row_;
    column_ = 0;
    if (colour) out_ << Sgr(attribute);
}

void TextScreen::Write(int row, int column, std::string_view text, int attribute) {
    if (row < 0) row = row_;
    if (column < 0) column = column_;
    if (row != row_ || column != column_) MoveTo(row, column);
    // TerminalNoColour still places text by position but writes no colour codes.
    const bool colour = style_ == TextStyle::Terminal;
    if (colour) out_ << Sgr(attribute);
    for (char c : text) {
        if (c == '\n') {
            NewLine(colour, attribute);
            continue;
        }
        // The 81st character of a row wraps to the start of the next row.
        if (column_ >= kColumns) NewLine(colour, attribute);
        out_ << Shown(c);
        ++column_;
        if (row_ > lowestRow_) lowestRow_ = row_;
        dirty_ = true;
    }
    if (colour) out_ << "\x1b[0m";
    out_.flush();
}

void TextScreen::Finish() {
    if (!dirty_) return;
    if (Positioned()) {
        // For example, with row 24 as the lowest written, this moves to 1-based row 26, the line
        // below it; row_ becomes 25.
        out_ << "\x1b[0m\x1b[" << lowestRow_ + 2 << ";1H";
        row_ = lowestRow_ + 1;
        column_ = 0;
    } else if (column_ > 0) {
        out_ << '\n';
        ++row_;
        column_ = 0;
    }
    dirty_ = false;
    out_.flush();
}

}  // namespace platform

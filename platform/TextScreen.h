// The 80 x 25 text screen of text mode: the terminal the program was started from.
#pragma once

#include <ostream>
#include <string_view>

namespace platform {

enum class TextStyle {
    Auto,      // Terminal when standard output is a terminal (without colours if NO_COLOR is set)
    Terminal,  // ANSI: cleared on entry, text placed at its row and column, in its colours
    TerminalNoColour,
    Plain,     // text only, in reading order, for pipes and files
};

// Resolves Auto for the given file descriptor.
TextStyle ResolveTextStyle(TextStyle style, int fd);

class TextScreen {
public:
    TextScreen(std::ostream& out, TextStyle style);
    ~TextScreen();
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;

    // The display switched to text mode: the screen is cleared (on a terminal).
    void Enter();
    // Text at row 0..24, column 0..79 with the attribute (low 4 bits foreground, high 4 bits
    // background); a negative row or column continues after the last text. "\n" starts the next
    // row; other control characters show as '?'.
    void Write(int row, int column, std::string_view text, int attribute);
    // Leaves the cursor on a fresh line below everything written, so that the shell's prompt
    // comes after it. Called by the destructor too.
    void Finish();

    TextStyle Style() const { return style_; }

private:
    void MoveTo(int row, int column);
    void NewLine(bool colour, int attribute);
    bool Positioned() const;

    std::ostream& out_;
    TextStyle style_;
    int row_ = 0;        // where the next character goes
    int column_ = 0;
    int lowestRow_ = -1; // lowest row written since Enter
    bool dirty_ = false; // something written since the last Finish
    bool entered_ = false; // a terminal is placed by row and column only once cleared by Enter
};

}  // namespace platform

// The help and summary viewer: a plain text file of CR LF lines, divided into chapters by title
// lines that start with the character of code 1, shown full screen or in a window. It opens on
// the summary (the chapter titles, each a button that opens its chapter).
// Only the chapter index is kept: every pass reads the file again from its start up to the
// page shown, so the text on screen is always the file as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/GraphicsContext.h"
#include "gfx/ImageSet.h"
#include "gfx/Text.h"
#include "gui/Rect.h"

namespace gui {

constexpr int kHelpChapters = 50;
constexpr char kChapterMark = '\x01';

// Entry 0 holds the number of chapters, entry c (1 .. 50) the line, counted from 0, of chapter
// c's title line. Title lines past the 50th are not indexed: they show, but open nothing.
struct ChapterIndex {
    std::array<std::int32_t, kHelpChapters + 1> entry{};

    int Count() const noexcept { return entry[0]; }
    // Where chapter c starts: its title line; chapter 0 (and a chapter not in the index) at line 0.
    int StartLine(int chapter) const noexcept {
        return chapter >= 1 && chapter <= kHelpChapters ? entry[static_cast<std::size_t>(chapter)] : 0;
    }
};

// Reads one line: up to LF, the CR before it dropped; the last line may lack its CR LF.
// False at the end of the text. Only the first kLargestHelpText bytes of a line are kept (the
// text is read again on every pass and may have grown meanwhile); the rest is skipped.
bool ReadHelpLine(std::istream& in, std::string& line);

// Indexes the text from its start. Raises gfx::DataError naming `name` for a text that is not
// one: a NUL byte, or more than kLargestHelpText bytes.
ChapterIndex IndexChapters(std::istream& in, const std::string& name);
constexpr std::int64_t kLargestHelpText = 1 << 20;
// Longer lines are no help text: the page scrolls across one character a key.
constexpr std::size_t kLongestHelpLine = 255;

// Where the viewer stands: its rectangle, page size and place in the text.
struct HelpView {
    int x = 0, y = 0, w = 0, h = 0;  // the viewer's rectangle
    int cols = 0, rows = 0;          // characters a line, lines a page
    int top = 0;                     // lines of the file above the page
    int hScroll = 0;                 // characters cut from the left of every line
    int chapter = 1;                 // 0 .. number of chapters
    bool summary = true;             // the chapter titles instead of the text
    bool atEnd = false;              // the end of the file was reached filling the page
};

// The two layouts, with their columns and rows from the font's pen advance and glyph height:
// full screen leaves a column and a row for the scroll tracks, the normal window does not.
void SetFullScreen(HelpView& view, const gfx::GraphicsContext& context, const gfx::Font& font);
void SetNormalWindow(HelpView& view, const Rect& window, const gfx::Font& font);

// One row of a page.
struct HelpRow {
    std::string text;     // what is drawn: cut by hScroll and to the page's width
    bool title = false;   // a chapter title: drawn in the title colour and underlined
    int titleLength = 0;  // characters of the whole title (the underline and the button)
    int chapter = 0;      // 1 .. 50 when the title opens a chapter, else 0
};

// Reads the page from the start of the text (the stream is rewound); sets view.atEnd. Short
// lines (not longer than hScroll + 1) show as empty rows; the summary shows only title lines.
std::vector<HelpRow> ReadPage(std::istream& in, HelpView& view, const ChapterIndex& index);

// What a key or a button asks of the viewer.
enum class HelpAction {
    None, PreviousChapter, NextChapter, FullScreen, NormalWindow, ToggleSummary,
    Left, Right, Up, Down, OpenChapter, PageUp, PageDown, FirstLine, LeftMargin, Close
};

// The buttons of the viewer's table: 0 close, 1 full screen, 2 normal window, 3 summary,
// 4 .. 7 up, down, left, right, 8 .. 57 the titles of chapters 1 .. 50.
constexpr int kFirstTitleButton = 8;
constexpr int kLastHelpButton = kFirstTitleButton + kHelpChapters - 1;

HelpAction ActionForKey(std::string_view key);
HelpAction ActionForButton(int index);
// Moves the view as the action says (not the layout changes, which redraw the frame);
// OpenChapter opens `chapter`.
void ApplyHelpAction(HelpView& view, const ChapterIndex& index, HelpAction action, int chapter = 0);

// Shows the text file `fileName` (found as the data files are) until the user closes the
// viewer with Esc or the close button. It starts full screen; normalWindow is the rectangle of the
// normal window, frameHue the colour family of the frame and titles. With keepScene the scene
// image is given back as it was, else it is left cleared. The font is drawn in two recoloured
// copies (body and titles); the caller's font is never changed.
// Raises gfx::DataError naming the file when it is missing or is not a text, and
// gfx::QuitRequest when the user closes the program meanwhile.
// Opens and indexes the text as the viewer does, raising the same gfx::DataError for a text it
// could not show, and for one it would show blank or garbled: no chapter title, a line longer
// than kLongestHelpLine, a byte the fonts hold no glyph for (anything but printable ASCII, the
// chapter mark opening a line and the CR ending it). A run checks its help text this way before
// it changes anything.
void CheckHelpFile(std::string_view fileName);

void HelpViewer(gfx::GraphicsContext& context, std::string_view fileName, const Rect& normalWindow, int frameHue,
                bool keepScene, const gfx::Font& font, const gfx::ImageSet& cursorSet);

}  // namespace gui

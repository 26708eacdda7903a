/*
 * Runs a text editor in place on the screen. Field holds a buffer of exactly limit characters
 * padded with spaces, a view offset, a cursor cell inside the view and the mode flags, so the edit
 * point is always offset + cursor. InputField loops: it draws the visible part into a small
 * picture, polls keys and the mouse, and feeds each key to Field::Handle until Handle reports the
 * end. The result is the trimmed buffer, with a multi-line tag in front when the multi-line form
 * ends by a key.
 */
#include "gfxext/InputField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/Display.h"
#include "gfx/Draw.h"
#include "gfx/Mouse.h"
#include "gfx/Quit.h"
#include "platform/Keys.h"

namespace gfxext {

namespace {

// Characters the field takes as typed: space to the vertical bar.
constexpr int kFirstTyped = 32;
constexpr int kLastTyped = 124;
constexpr int kCursorColour = 15;
// Blink phases a second: the cursor shows in the odd ones.
constexpr double kBlinkPhases = 6.0;

std::string_view TrimRight(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Only spaces are stripped, and an all-blank text gives an empty view, so a cleared field returns
// "".
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : TrimRight(text.substr(first));
}

int Length(std::string_view text) { return static_cast<int>(text.size()); }

class Field {
public:
    // A negative limit counts by its size, and a width below 1 counts as 1.
    Field(int limit, int width, std::string_view text, int position) : limit_(std::abs(limit)), width_(std::max(1, width)) {
        // position packs row times 256 plus column; 1283 is row 5, column 3.
        const int row = position / 256;
        const int column = position % 256;
        // Mode 0 means no prefix; modes 1 to 4 follow the four prefixes in order. A prefix with
        // nothing after it leaves a text of one space.
        int mode = 0;
        if (text.size() >= 5) {
            const std::string_view prefix = text.substr(0, 5);
            if (prefix == kFieldFromStart) mode = 1;
            if (prefix == kFieldUpperCase) mode = 2;
            if (prefix == kFieldInsert) mode = 3;
            if (prefix == kFieldMultiLine) mode = 4;
            if (mode != 0) {
                text.remove_prefix(5);
                if (text.empty()) text = " ";
            }
        }
        // Only the plain form and "[7#1]" start in overwrite mode, and only "[7#2]" turns letters
        // upper case.
        overwrite_ = mode <= 1;
        keepCase_ = mode != 2;
        multiLine_ = mode == 4;
        line_ = row;
        // The buffer holds exactly limit characters, so that no key can reach past it.
        text = text.substr(0, static_cast<std::size_t>(limit_));
        buffer_ = std::string(text);
        buffer_.resize(static_cast<std::size_t>(limit_), ' ');
        if (multiLine_) cursor_ = std::clamp(column, 0, width_ - 1);
        // Every mode but "[7#1]" and the multi-line one puts the cursor after the trimmed text
        // when that fits the view, and in cell 0 otherwise; "ab  " with width 10 starts in cell 2.
        if (mode == 0 || mode == 2 || mode == 3) {
            const int used = Length(TrimRight(text));
            cursor_ = used < width_ ? used : 0;
        }
        // With -1 the view scrolls to the text's end: 15 characters in width 10 give offset 5 and
        // cell 9, while 4 characters give offset 0 and cell 4.
        if (position == -1 && mode != 1) {
            offset_ = Length(text) - width_;
            cursor_ = width_ - 1;
            if (offset_ < 0) {
                offset_ = 0;
                cursor_ = Length(text);
            }
        }
    }

    int Width() const { return width_; }
    int Cursor() const { return cursor_; }
    bool Overwrite() const { return overwrite_; }
    bool MultiLine() const { return multiLine_; }
    int Line() const { return line_; }

    std::string_view Visible() const {
        const std::string_view all(buffer_);
        // substr shortens the last view when fewer than width characters remain.
        if (offset_ >= Length(all)) return {};
        return all.substr(static_cast<std::size_t>(offset_), static_cast<std::size_t>(width_));
    }

    // Applies one key; true when the field ends.
    bool Handle(const std::string& key) {
        if (key.empty()) return false;
        // A zero byte followed by a scan code is an extended key.
        if (key.size() >= 2 && key[0] == '\0') return HandleExtended(static_cast<unsigned char>(key[1]));
        const int code = static_cast<unsigned char>(key[0]);
        if (code == platform::kEsc) return Cancel();
        if (code == platform::kCtrlY) {
            // Ctrl+Y blanks the whole buffer but leaves the view offset where it was.
            buffer_.assign(static_cast<std::size_t>(limit_), ' ');
            cursor_ = 0;
            return false;
        }
        if (code == platform::kBackspace) {
            // Backspace steps left and then deletes there; at offset 0, cell 0, it deletes the
            // first character.
            MoveLeft();
            DeleteAtCursor();
            return false;
        }
        if (code >= kFirstTyped && code <= kLastTyped) {
            Type(static_cast<char>(code));
            return false;
        }
        if (code == platform::kEnter) {
            // Enter ends every form, but only the multi-line form tags it.
            if (multiLine_) tag_ = kLineEnter;
            return true;
        }
        return false;
    }

    // A cancelled field yields kInputCancelled, because Cancel replaced the buffer and set no tag.
    std::string Result() const { return std::string(tag_) + std::string(Trim(buffer_)); }

private:
    bool HandleExtended(int scanCode) {
        switch (scanCode) {
            case platform::scan::kAltA:
                return Cancel();
            case platform::scan::kHome:
                cursor_ = 0;
                offset_ = 0;
                return false;
            case platform::scan::kEnd: {
                const int used = Length(TrimRight(buffer_));
                // Like the -1 start, but it measures the trimmed buffer.
                offset_ = used - width_;
                cursor_ = width_ - 1;
                if (offset_ < 0) {
                    offset_ = 0;
                    cursor_ = used;
                }
                return false;
            }
            case platform::scan::kDel:
                DeleteAtCursor();
                return false;
            case platform::scan::kInsert:
                overwrite_ = !overwrite_;
                return false;
            case platform::scan::kUp:
            case platform::scan::kDown:
                if (!multiLine_) return false;
                // Up and Down end only the multi-line form, and they move the line count that
                // InputField writes back into position.
                tag_ = scanCode == platform::scan::kUp ? kLineUp : kLineDown;
                line_ += scanCode == platform::scan::kUp ? -1 : 1;
                return true;
            case platform::scan::kRight:
                MoveRight();
                return false;
            case platform::scan::kLeft:
                MoveLeft();
                return false;
            default:
                return false;
        }
    }

    bool Cancel() {
        buffer_ = std::string(kInputCancelled);
        return true;
    }

    int Place() const { return offset_ + cursor_; }

    void MoveRight() {
        // Within the view only the cell moves. At the last cell the view scrolls by one, up to
        // limit - width, so limit 20 with width 10 stops at offset 10, and place 19 is the
        // furthest reachable.
        if (++cursor_ < width_) return;
        cursor_ = width_ - 1;
        // A field wider than its limit never scrolls; the view cannot start before the text.
        offset_ = std::max(0, std::min(offset_ + 1, limit_ - width_));
    }

    void MoveLeft() {
        if (--cursor_ >= 0) return;
        cursor_ = 0;
        // At cell 0 Left scrolls the view back one, stopping at offset 0.
        offset_ = std::max(0, offset_ - 1);
    }

    void DeleteAtCursor() {
        const int p = Place();
        // The rest of the buffer shifts left and a trailing space keeps it limit long.
        if (p >= Length(buffer_)) return;
        buffer_.erase(static_cast<std::size_t>(p), 1);
        buffer_.push_back(' ');
    }

    void Type(char c) {
        const int p = Place();
        // A cursor past the limit (a field wider than its limit) has no character to take it.
        if (p >= limit_) return;
        if (!overwrite_) {
            // Insert shifts the tail right and drops the last character to keep the length at
            // limit.
            buffer_.insert(static_cast<std::size_t>(p), 1, ' ');
            buffer_.resize(static_cast<std::size_t>(limit_));
        }
        // Only ASCII letters are raised, and only in the "[7#2]" form.
        if (!keepCase_ && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        buffer_[static_cast<std::size_t>(p)] = c;
        MoveRight();
    }

    int limit_;
    int width_;
    std::string buffer_;
    int offset_ = 0;
    int cursor_ = 0;
    bool overwrite_ = true;
    bool keepCase_ = true;
    bool multiLine_ = false;
    int line_ = 0;
    std::string_view tag_;
};

bool CursorShown(double timeOfDay) {
    // The fraction of a second times 6, rounded, gives the phase: at 0.5 s it is 3, so the cursor
    // shows, and at 0.4 s it is 2, so it is hidden.
    const double phase = std::nearbyint((timeOfDay - std::floor(timeOfDay)) * kBlinkPhases);
    return static_cast<long>(phase) % 2 != 0;
}

}  // namespace

std::string InputField(gfx::GraphicsContext& context, int x, int y, int limit, int width, std::string_view text,
                       int& position, const gfx::Font& font, const gfx::Image& image) {
    platform::Machine& machine = gfx::MachineOf(context);
    Field field(limit, width, text, position);
    // A negative advance or height is clamped to 0, so the picture's sizes stay at least 1.
    const int cw = std::max(0, gfx::CharAdvance(font));
    const int ch = std::max(0, gfx::CharHeight(font));
    const int background = gfx::GetPixel(x, y, image);
    // The spare row holds the overwrite underline, drawn at row ch below the glyphs.
    gfx::Image picture(cw * field.Width() + 1, ch + 1);

    bool ended = false;
    while (!ended) {
        std::string key;
        do {
            // A pending quit raises QuitRequest before any key is read on each pass.
            gfx::CheckQuit(machine);
            // The whole picture is redrawn on each pass, so the blink phase and the edits show at
            // once.
            picture.Fill(static_cast<std::uint8_t>(background));
            gfx::DrawText(field.Visible(), 0, 0, font, picture);
            if (CursorShown(machine.TimeOfDay())) {
                // Overwrite: a line under the character; insert: a bar left of it.
                if (field.Overwrite()) {
                    gfx::FillBox(gfx::DrawMode::Invert, cw * field.Cursor(), ch, kCursorColour, 0, cw, 1, picture);
                } else {
                    gfx::FillBox(gfx::DrawMode::Invert, cw * field.Cursor(), 0, kCursorColour, 0, 1, ch, picture);
                }
            }
            key = machine.ReadKey();
            // The right button turns into Enter. A left press with no key also leaves the wait,
            // passing an empty key that Handle ignores.
            gfx::ReadMouseScaled(context, 2, 1, 0);
            if (context.rightButton != 0) key = std::string(1, platform::kEnter);
            gfx::PresentImage(context, x, y, picture);
            // The loop idles only while neither a key nor a left press has come.
            if (key.empty() && context.leftButton == 0) machine.Idle();
        } while (key.empty() && context.leftButton == 0);
        ended = field.Handle(key);
    }
    if (field.MultiLine()) position = field.Line() * 256 + field.Cursor();
    return field.Result();
}

std::string InputField(gfx::GraphicsContext& context, int x, int y, int limit, int width, std::string_view text,
                       const gfx::Font& font, const gfx::Image& image) {
    // A position of 0 starts in row 0, column 0 and never asks for the end-of-text start that -1
    // gives.
    int position = 0;
    return InputField(context, x, y, limit, width, text, position, font, image);
}

}  // namespace gfxext

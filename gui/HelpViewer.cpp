/*
 * Shows a text file in a scrollable help window with a chapter summary, driven by the mouse and
 * the keyboard. The file stays open while the viewer runs. IndexChapters records the line on which
 * each chapter title stands. On every frame, ReadPage re-reads the file from its start up to the
 * view's top line, so the view state holds only line numbers and never the text. DrawHelpFrame
 * draws the window's frame into the scene when the viewer opens or changes size, while DrawPage
 * draws the rows and the chapter title buttons into the frame on every frame. Keys and clicks
 * become HelpActions, which ApplyHelpAction turns into view changes; HelpViewer handles the
 * closing and resizing actions itself.
 */
#include "gui/HelpViewer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "gfx/DataError.h"
#include "gfx/Draw.h"
#include "gfx/Quit.h"
#include "gfxext/Format.h"
#include "gfxext/Recolor.h"
#include "gui/Buttons.h"
#include "gui/DialogFrames.h"
#include "platform/Keys.h"
#include "platform/Platform.h"

namespace gui {
namespace {

using gfx::DrawMode;

// Fixed button indices in the viewer's table. Chapter title buttons follow from kFirstTitleButton
// onwards. The four scroll buttons must stay consecutive, because IsScrollButton tests them as a
// range.
constexpr int kCloseButton = 0;
constexpr int kFullScreenButton = 1;
constexpr int kNormalWindowButton = 2;
constexpr int kSummaryButton = 3;
constexpr int kUpButton = 4;
constexpr int kDownButton = 5;
constexpr int kLeftButton = 6;
constexpr int kRightButton = 7;
constexpr float kRepeatSeconds = 0.1f;  // a held scroll button steps ten times a second
// hScroll has no limit of its own; this one only keeps the arithmetic far from overflow.
constexpr int kLargestHScroll = 1 << 24;

constexpr std::string_view kTitleText = "X Summary Crtl+Page = Change chapter";

// Hue 0 shades 1 to 15 become hue 1 with shade clamp(s - 15) = 0, so every glyph pixel turns into
// colour 16. Colour 0 stays transparent.
constexpr gfxext::RecolorRule kBodyText{0, 15, 1};  // glyphs become colour 16

bool IsScrollButton(int index) { return index >= kUpButton && index <= kRightButton; }

// The viewer's frame, drawn into the scene: text area, title bar with its three buttons and the
// two scroll tracks with their four buttons.
void DrawHelpFrame(const HelpView& v, int hue, const gfx::Image* keptScene, const gfx::Font& font, ButtonTable& buttons,
                   gfx::Image& scene) {
    const int cw = gfx::CharAdvance(font), ch = gfx::CharHeight(font);
    const int X = v.x, Y = v.y, W = v.w, H = v.h;
    const int R = X + W - cw - 2;  // left edge of the vertical scroll track
    const int B = Y + H - ch - 4;  // top of the horizontal scroll track
    // Every colour is a shade of one hue: with hue 3, face is 56, light 63, shadow 51 and track
    // 53.
    const int face = hue * 16 + 8, light = hue * 16 + 15, shadow = hue * 16 + 3, track = hue * 16 + 5;

    // Each redraw stores the real colours; HelpViewer replaces them with -1 on every frame, so
    // they count only while the frame is being drawn.
    SetButtonColors(face, light, shadow, buttons);
    // A kept scene restores the saved background before each redraw, so a change of window size
    // leaves no old frame behind. Without a kept scene the background is cleared to 0.
    if (keptScene) scene = *keptScene;
    else scene.Fill(0);

    gfx::FillBox(DrawMode::Solid, X, Y + ch + 4, 15, 0, W + 1, H - 2 * ch + 1, scene);
    gfx::DrawFrame(DrawMode::Solid, X, Y + ch + 4, light, 0, W + 1, H - 2 * ch + 1, scene);
    gfx::FillBox(DrawMode::Solid, X + 1, Y + 1, face, 0, W, ch + 1, scene);

    // These DrawButton calls also store the rectangles that later hit tests find, so the drawing
    // and the clicking places always agree.
    DrawButton(buttons, X, Y, cw + 5, ch + 5, kCloseButton, scene);
    DrawButton(buttons, X + cw + 6, Y, 8 * cw, ch + 5, kSummaryButton, scene);
    DrawButton(buttons, X + W - (cw + 3), Y, cw + 4, ch + 4, kFullScreenButton, scene);
    DrawButton(buttons, X + W - 2 * (cw + 3), Y, cw + 4, ch + 4, kNormalWindowButton, scene);
    gfx::DrawFrame(DrawMode::Solid, X, Y, light, 0, W + 1, ch + 4, scene);
    gfx::DrawVLine(DrawMode::Solid, X + W - 1, Y + 1, face, 0, ch + 2, scene);
    gfx::DrawHLine(DrawMode::Solid, X + 1, Y + ch + 2, face, 0, W - 1, scene);
    gfx::DrawText(kTitleText, X + 3, Y + 2, font, scene);

    // Icons: a small box (full screen) and a dot (window).
    gfx::DrawFrame(DrawMode::Solid, X + W - cw, Y + 3, 15, 0, cw - 2, ch - 2, scene);
    gfx::PutPixel(X + W - 2 * cw + cw / 2 - 5, Y + cw / 2 + 1, 15, scene);

    gfx::FillBox(DrawMode::Solid, R, Y + ch + 4, track, 0, cw + 2, H - 2 * ch, scene);
    gfx::FillBox(DrawMode::Solid, X + 1, B, track, 0, W - 4, ch + 2, scene);

    struct ScrollButton {
        int index, x, y;
        const char* label;
        int labelX, labelY;
    };
    // Each scroll button is cw + 4 by ch + 4, and its label is inset 2 or 3 pixels inside it.
    const ScrollButton scroll[] = {
        {kUpButton, R - 1, Y + ch + 4, "^", R + 2, Y + ch + 6},
        {kDownButton, R - 1, B - ch, "V", R + 2, B - ch + 2},
        {kLeftButton, X, B - 1, "<", X + 2, B + 2},
        {kRightButton, R - cw - 5, B - 1, ">", R - cw - 3, B + 2},
    };
    for (const ScrollButton& b : scroll) {
        DrawButton(buttons, b.x, b.y, cw + 4, ch + 4, b.index, scene);
        gfx::DrawText(b.label, b.labelX, b.labelY, font, scene);
    }
}

// The rows of a page drawn into the frame; each title that opens a chapter becomes its button.
void DrawPage(const std::vector<HelpRow>& rows, const HelpView& v, int hue, const gfx::Font& body,
              const gfx::Font& title, ButtonTable& buttons, gfx::Image& frame) {
    const int cw = gfx::CharAdvance(body), ch = gfx::CharHeight(body);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HelpRow& row = rows[i];
        // k starts at 1, so the first row sits one text line below the title bar.
        const int k = static_cast<int>(i) + 1;
        if (row.title) {
            // The button table holds 16-bit values; no title needs more than the screen.
            const int width = static_cast<int>(std::min<std::int64_t>(std::int64_t{row.titleLength} * cw, 32767));
            // The underline lies one text line below the title, in shade 10 of the frame's hue.
            gfx::DrawHLine(DrawMode::Solid, v.x + 1, v.y + 5 + (k + 1) * ch, hue * 16 + 10, 0, width, frame);
            // Only titles matched to an index entry get a button. Chapter 1 maps to
            // kFirstTitleButton; HelpViewer reverses this with button - kFirstTitleButton + 1.
            if (row.chapter > 0)
                DrawButton(buttons, v.x + 1, v.y + 4 + k * ch, width, ch + 3, row.chapter + kFirstTitleButton - 1, frame);
        }
        gfx::DrawText(row.text, v.x + 1, v.y + 5 + k * ch, row.title ? title : body, frame);
    }
}

// The text file, open for the viewer's whole run.
struct HelpFile {
    std::string name;  // as found, for messages
    std::ifstream in;
};

void OpenHelpFile(std::string_view fileName, HelpFile& file) {
    const std::filesystem::path path = platform::DataFile(fileName);
    file.name = path.string();
    std::error_code error;
    // The error_code overload does not throw for a missing path; exists() on the resulting status
    // is then false.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) throw gfx::DataError(file.name, "file not found");
    if (std::filesystem::is_directory(status)) throw gfx::DataError(file.name, "is a directory, not a file");
    // It is read again from its start on every pass: a FIFO or a device cannot serve, and opening
    // a FIFO nobody writes would wait for ever.
    if (!std::filesystem::is_regular_file(status)) throw gfx::DataError(file.name, "is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // When the size cannot be read, this test is skipped; IndexChapters still stops the file at
    // kLargestHelpText bytes.
    if (!error && size > static_cast<std::uintmax_t>(kLargestHelpText))
        throw gfx::DataError(file.name, "file too large (" + std::to_string(size) + " bytes), not a help text");
    file.in.open(path, std::ios::binary);
    if (!file.in) throw gfx::DataError(file.name, std::string("cannot be opened: ") + std::strerror(errno));
}

// Gives the scene back as it was when the viewer started, however the viewer ends.
class SceneKeeper {
public:
    // A copy is taken only when keep is true. Saved() is otherwise null, and DrawHelpFrame then
    // clears the scene.
    SceneKeeper(gfx::Image& scene, bool keep) : scene_(scene) {
        if (keep) saved_ = scene;
    }
    // Because this restores in the destructor, a DataError or a quit request raised later still
    // leaves the scene as it was found.
    ~SceneKeeper() {
        if (saved_) scene_ = *saved_;
    }
    SceneKeeper(const SceneKeeper&) = delete;
    SceneKeeper& operator=(const SceneKeeper&) = delete;
    const gfx::Image* Saved() const { return saved_ ? &*saved_ : nullptr; }

private:
    gfx::Image& scene_;
    std::optional<gfx::Image> saved_;
};

}  // namespace

// Reads one line straight from the stream buffer, one byte at a time. A line longer than
// kLargestHelpText bytes is cut to that length, but its rest is still consumed. Example: "ab\r\n"
// gives "ab" and true. A last line without a newline also returns true but sets eofbit, so the
// next call fails at once.
bool ReadHelpLine(std::istream& in, std::string& line) {
    line.clear();
    // A stream that is already failed or at its end reads nothing and is marked failed, like
    // std::getline.
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::streambuf& text = *in.rdbuf();
    using Traits = std::char_traits<char>;
    Traits::int_type c = Traits::eof();
    bool any = false;
    try {
        while (!Traits::eq_int_type(c = text.sbumpc(), Traits::eof())) {
            any = true;
            if (c == '\n') break;
            if (line.size() < static_cast<std::size_t>(kLargestHelpText)) line.push_back(Traits::to_char_type(c));
        }
    } catch (...) {
        in.setstate(std::ios::badbit);
        return false;
    }
    // Reaching the end after some bytes sets only eofbit, so that line still counts. Reaching it
    // with no bytes also sets failbit.
    if (Traits::eq_int_type(c, Traits::eof())) in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
    if (!any) return false;
    // A trailing carriage return is dropped, so CRLF files read the same as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

ChapterIndex IndexChapters(std::istream& in, const std::string& name) {
    ChapterIndex index;
    // Clearing and rewinding are needed because an earlier pass left the stream at its end with
    // eofbit set.
    in.clear();
    in.seekg(0);
    std::string line;
    std::int64_t bytes = 0;
    int count = 0;
    for (std::int32_t number = 0; ReadHelpLine(in, line); ++number) {
        // The + 1 counts the newline, so the limit bounds the file's length and not only its text.
        bytes += static_cast<std::int64_t>(line.size()) + 1;
        if (bytes > kLargestHelpText) throw gfx::DataError(name, "file too large, not a help text");
        if (line.find('\0') != std::string::npos)
            throw gfx::DataError(name, "line " + std::to_string(number + 1) + " holds a NUL byte: not a text file");
        if (!line.empty() && line[0] == kChapterMark && count < kHelpChapters)
            index.entry[static_cast<std::size_t>(++count)] = number;
    }
    // The loop stops on both the end of the file and a failure; only badbit means the read went
    // wrong.
    if (in.bad()) throw gfx::DataError(name, "read error");
    index.entry[0] = count;
    return index;
}

void SetFullScreen(HelpView& view, const gfx::GraphicsContext& context, const gfx::Font& font) {
    // max(1, ...) keeps a font with zero width or height from causing a division by zero.
    const int cw = std::max(1, gfx::CharAdvance(font)), ch = std::max(1, gfx::CharHeight(font));
    view.x = 0;
    view.y = 0;
    view.w = context.maxX;
    view.h = context.maxY;
    view.cols = std::max(0, view.w / cw - 1);
    // Example: maxX 319 and cw 8 give 38 columns; maxY 199 and ch 8 give (199 - 16) / 8 - 1 = 21
    // rows. The full screen leaves one column and one row fewer than the normal window does.
    view.rows = std::max(0, (view.h - 2 * ch) / ch - 1);
}

void SetNormalWindow(HelpView& view, const Rect& window, const gfx::Font& font) {
    const int cw = std::max(1, gfx::CharAdvance(font)), ch = std::max(1, gfx::CharHeight(font));
    view.x = window.x;
    view.y = window.y;
    view.w = window.width;
    view.h = window.height;
    view.cols = std::max(0, view.w / cw);
    view.rows = std::max(0, (view.h - 2 * ch) / ch);
}

// Re-reads from the file's start on every call. atEnd is set when the file runs out, either while
// skipping to top or before the page is full; ApplyHelpAction uses it to stop Down and PageDown.
std::vector<HelpRow> ReadPage(std::istream& in, HelpView& view, const ChapterIndex& index) {
    std::vector<HelpRow> rows;
    in.clear();
    in.seekg(0);
    view.atEnd = false;
    std::string line;
    int number = 0;
    for (; number < view.top; ++number) {
        if (!ReadHelpLine(in, line)) {
            view.atEnd = true;
            return rows;
        }
    }
    const std::size_t cut = static_cast<std::size_t>(view.hScroll);
    while (static_cast<int>(rows.size()) < view.rows) {
        if (!ReadHelpLine(in, line)) {
            view.atEnd = true;
            break;
        }
        const int lineNumber = number++;
        const bool isTitle = !line.empty() && line[0] == kChapterMark;
        // The summary shows only titles, but skipped lines still advance number, so lineNumber
        // stays the true line for matching chapters.
        if (view.summary && !isTitle) continue;
        HelpRow row;
        // A row whose line is not longer than cut + 1 characters stays empty but still takes a
        // place on the page.
        if (line.size() > cut + 1) {
            std::string_view shown = line;
            if (isTitle) {
                // The chapter mark is dropped before the horizontal cut, and titleLength keeps the
                // full length without the mark, whatever hScroll is.
                shown.remove_prefix(1);
                row.title = true;
                row.titleLength = static_cast<int>(shown.size());
                // A title not in the index keeps HelpRow's default chapter, and DrawPage gives it
                // no button.
                for (int c = 1; c <= index.Count(); ++c)
                    if (index.StartLine(c) == lineNumber) row.chapter = c;
            }
            shown.remove_prefix(std::min(cut, shown.size()));
            // At most view.cols characters are shown after the cut.
            row.text = std::string(shown.substr(0, static_cast<std::size_t>(view.cols)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

HelpAction ActionForKey(std::string_view key) {
    using platform::IsExtendedKey;
    namespace scan = platform::scan;
    // Single-byte keys are tested only for Enter and Esc; all others go through the table of
    // extended keys, and unknown keys give None.
    if (key.size() == 1) {
        if (key[0] == platform::kEnter) return HelpAction::ToggleSummary;
        if (key[0] == platform::kEsc) return HelpAction::Close;
        return HelpAction::None;
    }
    struct Extended {
        int code;
        HelpAction action;
    };
    static constexpr Extended kExtended[] = {
        {scan::kCtrlPgUp, HelpAction::PreviousChapter}, {scan::kCtrlPgDn, HelpAction::NextChapter},
        {scan::kLeft, HelpAction::Left},                {scan::kRight, HelpAction::Right},
        {scan::kUp, HelpAction::Up},                    {scan::kDown, HelpAction::Down},
        {scan::kPgUp, HelpAction::PageUp},              {scan::kPgDn, HelpAction::PageDown},
        {scan::kCtrlHome, HelpAction::FirstLine},       {scan::kHome, HelpAction::LeftMargin},
    };
    for (const Extended& e : kExtended)
        if (IsExtendedKey(key, e.code)) return e.action;
    return HelpAction::None;
}

HelpAction ActionForButton(int index) {
    switch (index) {
        case kCloseButton: return HelpAction::Close;
        case kFullScreenButton: return HelpAction::FullScreen;
        case kNormalWindowButton: return HelpAction::NormalWindow;
        case kSummaryButton: return HelpAction::ToggleSummary;
        case kUpButton: return HelpAction::Up;
        case kDownButton: return HelpAction::Down;
        case kLeftButton: return HelpAction::Left;
        case kRightButton: return HelpAction::Right;
        // Any index from kFirstTitleButton to kLastHelpButton opens a chapter, and the caller
        // derives the chapter from the index. -1 (no button) gives None.
        default: return index >= kFirstTitleButton && index <= kLastHelpButton ? HelpAction::OpenChapter : HelpAction::None;
    }
}

void ApplyHelpAction(HelpView& v, const ChapterIndex& index, HelpAction action, int chapter) {
    switch (action) {
        case HelpAction::PreviousChapter:
            // Chapter steps stop at 1 and at Count(), and the top always moves to the chapter's
            // start line.
            if (v.chapter > 1) --v.chapter;
            v.top = index.StartLine(v.chapter);
            break;
        case HelpAction::NextChapter:
            if (v.chapter < index.Count()) ++v.chapter;
            v.top = index.StartLine(v.chapter);
            break;
        case HelpAction::ToggleSummary:
            v.summary = !v.summary;
            // Entering the summary goes back to the first line. Leaving it keeps the top, so the
            // full text opens where the summary was.
            if (v.summary) {
                v.chapter = 0;
                v.top = 0;
            }
            break;
        case HelpAction::Left:
            if (v.hScroll > 0) --v.hScroll;
            break;
        case HelpAction::Right:
            // Example: with hScroll at kLargestHScroll, Right does nothing.
            if (v.hScroll < kLargestHScroll) ++v.hScroll;
            break;
        case HelpAction::Up:
            if (v.summary) {
                if (v.chapter > 1) --v.chapter;
                v.top = index.StartLine(v.chapter);
            } else if (v.top > 0) {
                --v.top;
            }
            break;
        case HelpAction::Down:
            if (v.summary) {
                if (v.chapter < index.Count()) ++v.chapter;
                v.top = index.StartLine(v.chapter);
            } else if (!v.atEnd) {
                ++v.top;
            }
            break;
        case HelpAction::OpenChapter:
            v.chapter = chapter;
            v.top = index.StartLine(chapter);
            v.summary = false;
            break;
        case HelpAction::PageUp:
            // Example: top 5 with 21 rows goes to 0, not -16.
            if (v.top > 0) v.top = std::max(0, v.top - v.rows);
            break;
        case HelpAction::PageDown:
            // The top may pass the last line; the next ReadPage then finds the end and shows a
            // short or empty page.
            if (!v.atEnd) v.top += v.rows;
            break;
        case HelpAction::FirstLine: v.top = 0; break;
        case HelpAction::LeftMargin: v.hScroll = 0; break;
        case HelpAction::None:
        case HelpAction::FullScreen:
        case HelpAction::NormalWindow:
        case HelpAction::Close: break;
    }
}

// Validates a help file ahead of time with the same open and index steps the viewer uses, and also
// checks the length and bytes of each line.
void CheckHelpFile(std::string_view fileName) {
    HelpFile file;
    OpenHelpFile(fileName, file);
    const ChapterIndex index = IndexChapters(file.in, file.name);
    // The viewer opens on the chapter titles and its fonts hold only printable ASCII: a text
    // without titles, or with bytes no glyph shows, would open on a blank or garbled window.
    file.in.clear();
    file.in.seekg(0);
    std::string line;
    int number = 0;
    while (ReadHelpLine(file.in, line)) {
        const std::string at = "line " + std::to_string(++number);
        if (line.size() > kLongestHelpLine)
            throw gfx::DataError(file.name, at + " is longer than " + std::to_string(kLongestHelpLine) +
                                                " characters, not a help text");
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            // Printable ASCII from 32 to 126 passes, and the chapter mark passes only as a line's
            // first byte.
            if ((c >= 32 && c <= 126) || (i == 0 && line[i] == kChapterMark)) continue;
            char hex[8];
            // The output is "0x" and two hex digits for a byte from 0 to 255, which fits in 8
            // characters with its terminating null.
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            throw gfx::DataError(file.name, at + " holds the byte " + hex + ", which the help cannot show");
        }
    }
    if (file.in.bad()) throw gfx::DataError(file.name, "read error");
    if (index.Count() == 0)
        throw gfx::DataError(file.name, std::string(number == 0 ? "empty" : "no chapter title") +
                                            " (a chapter title is a line starting with the byte 0x01), not a help text");
}

void HelpViewer(gfx::GraphicsContext& context, std::string_view fileName, const Rect& normalWindow, int frameHue,
                bool keepScene, const gfx::Font& font, const gfx::ImageSet& cursorSet) {
    platform::Machine& machine = gfx::MachineOf(context);
    gfx::Image& scene = *context.sceneImage;
    gfx::Image& frame = *context.frameImage;

    gfx::Font body = font;
    // The body font gets glyphs in colour 16. The title font is built from it: colour 16 (hue 1,
    // shade 0) becomes shade 0 + 10 of frameHue, so hue 3 gives 58.
    gfxext::RecolorImageSet(body, std::span(&kBodyText, 1));
    gfx::Font title = body;
    const gfxext::RecolorRule titleText{1, -10, frameHue};
    gfxext::RecolorImageSet(title, std::span(&titleText, 1));

    // The keeper is created before the file is opened, so an open or index error also restores the
    // scene.
    const SceneKeeper keeper(scene, keepScene);
    HelpFile file;
    OpenHelpFile(fileName, file);
    const ChapterIndex index = IndexChapters(file.in, file.name);

    HelpView view;
    ButtonTable buttons(kLastHelpButton);
    SetFullScreen(view, context, body);
    DrawHelpFrame(view, frameHue, keeper.Saved(), body, buttons, scene);
    // The viewer opens on the chapter summary at chapter 1.
    view.summary = true;
    view.chapter = 1;
    view.top = 0;

    bool pressed = false;  // a press waits for its release
    int lastHit = -1;      // the button under the pointer at the last test while pressed
    RunDialogFrames(context, cursorSet, [&]() -> std::optional<bool> {
        // Title buttons are moved off-screen on every frame. Only the titles that DrawPage draws
        // again become hittable, so buttons from an earlier page cannot be clicked.
        for (int b = kFirstTitleButton; b <= kLastHelpButton; ++b)
            buttons.At(b, ButtonTable::kX) = static_cast<std::int16_t>(context.maxX + 10);
        // With the colours at -1, DrawPage's DrawButton stores rectangles without drawing any
        // button.
        SetButtonColors(-1, -1, -1, buttons);  // no hover; pressed only moves a button's content

        const std::vector<HelpRow> rows = ReadPage(file.in, view, index);
        if (file.in.bad()) throw gfx::DataError(file.name, "read error");
        DrawPage(rows, view, frameHue, body, title, buttons, frame);

        const std::string key = machine.ReadKey();
        int button = -1;
        if (context.leftButton != 0) {
            // lastHit updates on every frame while the button is held. On release, the non-scroll
            // button last under the pointer acts, wherever the release happens.
            lastHit = HitTestButtons(ButtonLook::Pressed, context.mouseX, context.mouseY, buttons, frame);
            pressed = true;
            if (IsScrollButton(lastHit)) button = lastHit;  // acted on at once, and again while held
        } else if (pressed) {
            pressed = false;
            if (lastHit >= 0 && !IsScrollButton(lastHit)) button = lastHit;
        }
        if (IsScrollButton(button)) {
            // The wait paces a held scroll button at ten steps a second. Quit is checked again
            // because the wait may have seen a close request.
            gfxext::WaitSeconds(machine, kRepeatSeconds);
            gfx::CheckQuit(context);
        }

        // What is drawn into the scene now shows from the next frame on.
        for (const HelpAction action : {ActionForButton(button), ActionForKey(key)}) {
            switch (action) {
                case HelpAction::Close: return true;
                case HelpAction::FullScreen:
                    SetFullScreen(view, context, body);
                    DrawHelpFrame(view, frameHue, keeper.Saved(), body, buttons, scene);
                    break;
                case HelpAction::NormalWindow:
                    SetNormalWindow(view, normalWindow, body);
                    DrawHelpFrame(view, frameHue, keeper.Saved(), body, buttons, scene);
                    break;
                // The chapter argument matters only for OpenChapter; for other actions it is
                // ignored.
                default: ApplyHelpAction(view, index, action, button - kFirstTitleButton + 1); break;
            }
        }
        return std::nullopt;
    });
}

}  // namespace gui

/*
 * Builds the modal message box on ModalWindow. It sizes a window from the message and the font,
 * draws into its picture either the Ok and No buttons or the box of the input field, then runs
 * frames through RunDialogFrames until a frame yields an answer. Each frame first updates the
 * window, which draws it onto frameImage and decodes clicks. The input form then hands the frame
 * to gfxext::InputField, and the yes/no form reads a released button or a key. InputBox and
 * ConfirmBox are fixed forms of the same call.
 */
#include "gui/MessageBox.h"

#include <cstdlib>
#include <optional>

#include "gfx/Draw.h"
#include "gfx/Mouse.h"
#include "gfxext/InputField.h"
#include "gui/Buttons.h"
#include "gui/DialogFrames.h"
#include "gui/Window.h"

namespace gui {
namespace {

// Button indices in the table: 0 is the close box that OpenWindow draws itself, and 1 and 2 are
// the answer buttons.
constexpr int kOkButton = 1;
constexpr int kNoButton = 2;
constexpr int kCloseBox = 0;
constexpr int kInputLimit = 256;
constexpr int kFieldFallbackColor = 16;

// The field is a shade two steps darker than the face; a face too dark for that gets black.
int FieldColor(int faceColor) { return faceColor % 16 > 3 ? faceColor - 2 : kFieldFallbackColor; }

// Keys that answer the yes/no form; any other key yields nothing, so that frame gives no answer.
std::optional<std::string> AnswerOfKey(const std::string& key) {
    if (key == "Y" || key == "y" || key == "\r") return std::string(kAnswerYes);
    if (key == "N" || key == "n" || key == "\x1b") return std::string(kAnswerNo);
    return std::nullopt;
}

// cursorFrame -1 for one presented frame: the field that follows draws no pointer.
void PresentWithoutPointer(gfx::GraphicsContext& context, const gfx::ImageSet& cursorSet) {
    const int cursorFrame = context.cursorFrame;
    context.cursorFrame = -1;
    gfx::PresentWithCursor(context, cursorSet, *context.frameImage);
    context.cursorFrame = cursorFrame;
}

}  // namespace

std::string MessageBox(gfx::GraphicsContext& context, bool isInput, std::string_view defaultText,
                       std::string_view message, const WindowColours& colours, const gfx::ImageSet& cursorSet,
                       const gfx::Font& font) {
    const int cw = gfx::CharAdvance(font);
    const int ch = gfx::CharHeight(font);
    // The window is as wide as the message plus 15 pixels, and two text rows high plus borders: a
    // 20-character message in an 8 by 8 font gives 175 by 25.
    const int width = static_cast<int>(message.size()) * cw + 15;
    const int height = 2 * ch + 9;
    ButtonTable buttons(3);
    WindowImage windowImage = WindowImage::For(width, height);
    // A negative back colour only turns tinting off; its absolute value still paints the window.
    const bool tint = colours.back >= 0;
    WindowColours windowColours = colours;
    windowColours.back = std::abs(colours.back);
    ModalWindow modal(context, message, width, height, windowColours, tint, buttons, font, windowImage);
    gfx::Image& picture = modal.Picture();
    // With width 175, half is 86, so Ok starts at x 1 and No at x 87, each 87 pixels wide.
    const int half = (width - 2) / 2;
    // A font of one-pixel glyphs has no pen advance: its field gets no cells rather than a fault.
    const int fieldCells = cw > 0 ? width / cw - 2 : 0;
    if (!isInput) {
        DrawButton(buttons, 1, ch + 2, half + 1, ch + 6, kOkButton, picture);
        DrawButton(buttons, half + 1, ch + 2, half + 1, ch + 6, kNoButton, picture);
        gfx::DrawText("Ok", 4, ch + 5, font, picture);
        gfx::DrawText("No", half + 4, ch + 5, font, picture);
    } else {
        // The box lies one pixel round the cells that InputField fills from (cw, ch + 5); a
        // 175-wide window with 8-pixel cells gets 19 cells.
        gfx::FillBox(gfx::DrawMode::Solid, cw - 1, ch + 4, FieldColor(colours.face), 0, cw * fieldCells + 2, ch + 2,
                     picture);
    }

    platform::Machine& machine = gfx::MachineOf(context);
    std::string answer = RunDialogFrames(context, cursorSet, [&]() -> std::optional<std::string> {
        modal.Update();
        const WindowState& window = modal.State();
        if (isInput) {
            PresentWithoutPointer(context, cursorSet);
            return gfxext::InputField(context, window.x + cw, window.y + ch + 5, kInputLimit, fieldCells, defaultText,
                                      font, *context.frameImage);
        }
        // pressedButton names a button only on the frame its press is released (see UpdateWindow).
        if (window.pressedButton == kOkButton) return std::string(kAnswerYes);
        if (window.pressedButton == kCloseBox || window.pressedButton == kNoButton) return std::string(kAnswerNo);
        return AnswerOfKey(machine.ReadKey());
    });
    modal.Close();
    return answer;
}

std::string InputBox(gfx::GraphicsContext& context, std::string_view defaultText, std::string_view message,
                     const WindowColours& colours, const gfx::ImageSet& cursorSet, const gfx::Font& font) {
    return MessageBox(context, true, defaultText, message, colours, cursorSet, font);
}

int ConfirmBox(gfx::GraphicsContext& context, std::string_view message, const WindowColours& colours,
               const gfx::ImageSet& cursorSet, const gfx::Font& font) {
    const std::string answer = MessageBox(context, false, "", message, colours, cursorSet, font);
    return answer == kAnswerYes ? -1 : 0;
}

}  // namespace gui

// The modal message box: a window centred on the screen whose title is the message, holding two
// buttons for a yes/no question or a field for one line of input. The picture behind it is tinted
// into shades of hue 1 while it is open (unless colours.back is negative: then its absolute value is
// the background and nothing is tinted) and comes back exactly when it closes: sceneImage is kept
// in IMGUNDO.TMP meanwhile (see ModalWindow). Both forms draw into and show frameImage.
//
// Raises gfx::QuitRequest when the user closes the program while the box waits (the scene is put
// back and IMGUNDO.TMP deleted first), and SaveUnderError when IMGUNDO.TMP cannot be written or
// read back.
#pragma once

#include <string>
#include <string_view>

#include "gfx/GraphicsContext.h"
#include "gfx/ImageSet.h"
#include "gfx/Text.h"
#include "gui/Window.h"

namespace gui {

inline constexpr std::string_view kAnswerYes = "Yes";
inline constexpr std::string_view kAnswerNo = "No";

// isInput false: the yes/no form, buttons "Ok" and "No"; answers kAnswerYes (Ok, Y, y, Enter) or
// kAnswerNo (No, the close box, N, n, Esc); other keys and clicks beside the window are ignored.
// isInput true: the input form, as InputBox.
std::string MessageBox(gfx::GraphicsContext& context, bool isInput, std::string_view defaultText,
                       std::string_view message, const WindowColours& colours, const gfx::ImageSet& cursorSet,
                       const gfx::Font& font);

// The typed text (leading and trailing spaces removed), or gfxext::kInputCancelled after Esc.
// defaultText may begin with a mode prefix of the input field ("[7#1]199": overwrite from the first
// character). The window cannot be dragged while the field runs.
std::string InputBox(gfx::GraphicsContext& context, std::string_view defaultText, std::string_view message,
                     const WindowColours& colours, const gfx::ImageSet& cursorSet, const gfx::Font& font);

// -1 if the answer was yes, else 0.
int ConfirmBox(gfx::GraphicsContext& context, std::string_view message, const WindowColours& colours,
               const gfx::ImageSet& cursorSet, const gfx::Font& font);

}  // namespace gui

// One line of text edited in place on the screen, with a blinking cursor. The field draws
// straight to the display (not through frameImage) and never draws the mouse cursor: callers
// set cursorFrame to -1 while it runs.
#pragma once

#include <string>
#include <string_view>

#include "gfx/GraphicsContext.h"
#include "gfx/Image.h"
#include "gfx/Text.h"

namespace gfxext {

// What the field returns when the user cancelled (Esc or Alt+A): the one character of code 1.
inline constexpr std::string_view kInputCancelled = "\x01";
inline bool InputCancelled(std::string_view result) { return result == kInputCancelled; }

// Mode prefixes of the initial text (recognised when the text is at least 5 characters long).
inline constexpr std::string_view kFieldFromStart = "[7#1]";   // overwrite, cursor in cell 0
inline constexpr std::string_view kFieldUpperCase = "[7#2]";   // insert, letters upper case
inline constexpr std::string_view kFieldInsert = "[7#3]";      // insert
inline constexpr std::string_view kFieldMultiLine = "[7#4]";   // insert, one line of a multi-line editor

// Tags the multi-line form puts in front of its result: where the caller goes next.
inline constexpr std::string_view kLineUp = "[A#UP]";
inline constexpr std::string_view kLineDown = "[A#DW]";
inline constexpr std::string_view kLineEnter = "[A#13]";

// Edits text at screen position (x, y) through width character cells, at most |limit| characters,
// until Enter (or the right mouse button) or Esc. Returns the text with leading and trailing
// spaces removed, kInputCancelled when cancelled, and in the multi-line form a tag in front.
// position is row x 256 + column: its column is the starting cursor cell of the multi-line form,
// -1 puts the cursor after the text (any mode but "[7#1]"); the multi-line form writes
// line x 256 + cursor cell back when it ends. The pixel of image at (x, y) gives the field's
// background colour. Raises gfx::QuitRequest once the user asks to end the run.
std::string InputField(gfx::GraphicsContext& context, int x, int y, int limit, int width, std::string_view text,
                       int& position, const gfx::Font& font, const gfx::Image& image);
// The same for a caller without a position word (one-line fields).
std::string InputField(gfx::GraphicsContext& context, int x, int y, int limit, int width, std::string_view text,
                       const gfx::Font& font, const gfx::Image& image);

}  // namespace gfxext

// Text from bitmap fonts. A font is an image set whose frame n is the character 32 + n; glyphs keep
// their stored colours, colour 0 is transparent, and the pen advances by the frame width - 1 so that
// neighbouring glyphs share a column. The bottom row of each frame is not drawn.
#pragma once

#include <string_view>

#include "gfx/Image.h"
#include "gfx/ImageSet.h"

namespace gfx {

using Font = ImageSet;

// Draws text with the top-left corner of the first glyph at (x, y). No character is special:
// no line breaks, no wrapping. A character the font does not hold is left out, its place kept.
void DrawText(std::string_view text, int x, int y, const Font& font, Image& image);

// Pixels a line covers across: characters x advance + 1 (0 for an empty text).
int TextWidth(std::string_view text, const Font& font);
// Pen advance and drawn height of the font's glyphs.
inline int CharAdvance(const Font& font) { return font.WidthWord(); }
inline int CharHeight(const Font& font) { return font.HeightWord(); }

}  // namespace gfx

/*
 * Draws strings glyph by glyph from a font image set and measures them, using the frame width less
 * one as the pen advance.
 */
#include "gfx/Text.h"

#include "gfx/Draw.h"

namespace gfx {

void DrawText(std::string_view text, int x, int y, const Font& font, Image& image) {
    if (font.Empty()) return;
    const int advance = font.WidthWord();
    const int glyphWidth = font.FrameWidth();
    const int glyphHeight = font.HeightWord();
    for (const char c : text) {
        // Character 32 maps to frame 0; codes below 32 give negative frames, draw nothing, and
        // still advance the pen.
        const int frame = static_cast<unsigned char>(c) - 32;
        if (font.HasFrame(frame)) DrawSprite(x, y, font.FramePixels(frame), glyphWidth, glyphHeight, image);
        x += advance;
    }
}

int TextWidth(std::string_view text, const Font& font) {
    if (text.empty()) return 0;
    return static_cast<int>(text.size()) * font.WidthWord() + 1;
}

}  // namespace gfx

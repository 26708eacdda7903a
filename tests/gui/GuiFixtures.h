// Small fonts and pictures for the window library's tests.
#pragma once

#include <cstdint>

#include "gfx/Image.h"
#include "gfx/Text.h"

namespace testing_gui {

constexpr int kGlyphColor = 250;

// Characters 32..126 in frames of 4 x 6 pixels: pen advance 3, drawn height 5. Every glyph but the
// space is a 2 x 3 block of kGlyphColor at (1, 1), so a label is easy to find in a picture.
inline gfx::Font TinyFont() {
    gfx::Font font;
    font.Reset(95, 4, 6);
    for (int f = 1; f < font.FrameCount(); ++f) {
        auto pixels = font.FramePixels(f);
        for (int y = 1; y <= 3; ++y) {
            for (int x = 1; x <= 2; ++x) pixels[static_cast<std::size_t>(y * 4 + x)] = kGlyphColor;
        }
    }
    return font;
}

// A picture whose pixel (x, y) is (x + 3 y) mod 251 + 1: never 0, and a pixel moved by one place
// can be told from the one it replaced.
inline gfx::Image PatternImage(int width, int height) {
    gfx::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.At(x, y) = static_cast<std::uint8_t>((x + 3 * y) % 251 + 1);
    }
    return image;
}

}  // namespace testing_gui

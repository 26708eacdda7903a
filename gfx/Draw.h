// Drawing into images: pixels, lines, frames, boxes, darkening, fade-out and transparent sprites.
// Everything clips to the target image; nothing reports an error.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "gfx/GraphicsContext.h"
#include "gfx/Image.h"

namespace gfx {

enum class DrawMode : int {
    Solid = 0,      // colour 1
    Alternate = 1,  // colour 1 or colour 2 by position
    Invert = 2,     // old value XOR 15: shade mirrored, hue kept
    Tint = 3,       // hue colour 1, shade kept (raised to 4 when colour 2 >= 0)
};

void PutPixel(int x, int y, int colour, Image& image);
// Outside the image: 0.
int GetPixel(int x, int y, const Image& image);

void DrawHLine(DrawMode mode, int x, int y, int colour1, int colour2, int length, Image& image);
void DrawVLine(DrawMode mode, int x, int y, int colour1, int colour2, int length, Image& image);
// Both ends included. Sloped lines step along the longer axis in fixed point (factor 100).
void DrawLine(DrawMode mode, int x1, int y1, int x2, int y2, int colour1, int colour2, Image& image);
void DrawFrame(DrawMode mode, int x, int y, int colour1, int colour2, int width, int height, Image& image);
void FillBox(DrawMode mode, int x, int y, int colour1, int colour2, int width, int height, Image& image);
// Lowers the shade of every pixel in the rectangle by steps, stopping at shade 0.
void DarkenBox(int x, int y, int width, int height, int steps, Image& image);
// Darkens the whole image in 16 steps about 0.03 s apart, presenting each at (x1, y1).
// stop() is asked while waiting between steps; true ends the fade at once with every shade of
// the image 0 (not presented), as a finished fade leaves it. Returns false when cut so.
bool FadeOutImage(GraphicsContext& context, int x1, int y1, int x2, int y2, Image& image,
                  const std::function<bool()>& stop = {});

// Copies a width x height block of pixels (row after row) to (x, y); source bytes 0 leave the
// target as it is. Draws nothing if the source holds fewer than width x height bytes.
void DrawSprite(int x, int y, std::span<const std::uint8_t> source, int width, int height, Image& image);
// The whole of an image laid over another, colour 0 transparent.
void DrawSprite(int x, int y, const Image& source, Image& image);

// Fixed-point step of a sloped line: round(numerator / denominator x 100), halves to even, with
// the quotient formed in single precision (-46 / 80 gives -57, not the exact -57.5 rounded to -58).
int LineStep(int numerator, int denominator);

}  // namespace gfx

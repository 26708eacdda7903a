// The pointer: polled from the mouse driver into the context, drawn by the program itself.
#pragma once

#include "gfx/GraphicsContext.h"
#include "gfx/Image.h"
#include "gfx/ImageSet.h"

namespace gfx {

// mouseX = driver column div 2 (640 driver columns across 320 pixels), mouseY = driver row;
// leftButton -1 when down, rightButton -2 when down; middleButton untouched.
void ReadMouse(GraphicsContext& context);
// mouseX = column div xDivisor + addend, mouseY = row div yDivisor + addend; each button -1 when down.
void ReadMouseScaled(GraphicsContext& context, int xDivisor, int yDivisor, int addend);

// Draws frame cursorFrame of the cursor set at the pointer (unless it is -1) into the image,
// then presents the image at (displayX, displayY).
void PresentWithCursor(GraphicsContext& context, const ImageSet& cursorSet, Image& image);

// Shows the pointer at its new place over image (the last shown picture, free of the pointer)
// without composing a new frame. The image is left as it was.
void RepaintCursor(GraphicsContext& context, const ImageSet& cursorSet, Image& image);

}  // namespace gfx

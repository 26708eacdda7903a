/*
 * Reads the mouse through the context's machine into the context's pointer and button fields, and
 * shows the pointer by drawing a cursor-set frame into the picture before presenting it.
 * PresentWithCursor leaves the cursor drawn in the image. RepaintCursor saves the pixels under the
 * cursor, draws it, presents, then puts the pixels back, so its image stays free of the pointer.
 * Both draw at the mouseX and mouseY last read, so a read belongs before them.
 */
#include "gfx/Mouse.h"

#include <array>
#include <vector>

#include "gfx/Display.h"
#include "gfx/Draw.h"

namespace gfx {
namespace {
constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kMiddle = 4;
// The pointer's backing store: an image array of 1001 words less its head.
constexpr std::size_t kBackingBytes = 1998;
}  // namespace

void ReadMouse(GraphicsContext& context) {
    const platform::MouseState mouse = MachineOf(context).ReadMouse();
    // Driver columns are halved, so column 301 gives mouseX 150.
    context.mouseX = mouse.column / 2;
    context.mouseY = mouse.row;
    context.leftButton = (mouse.buttons & kLeft) != 0 ? -1 : 0;
    // Right reports -2 here, unlike the -1 of ReadMouseScaled, and middleButton keeps whatever
    // value it had.
    context.rightButton = (mouse.buttons & kRight) != 0 ? -2 : 0;
}

void ReadMouseScaled(GraphicsContext& context, int xDivisor, int yDivisor, int addend) {
    const platform::MouseState mouse = MachineOf(context).ReadMouse();
    // A divisor of 0 is taken as 1; column 300 with xDivisor 2 and addend 0 gives 150.
    context.mouseX = mouse.column / (xDivisor != 0 ? xDivisor : 1) + addend;
    context.mouseY = mouse.row / (yDivisor != 0 ? yDivisor : 1) + addend;
    context.leftButton = (mouse.buttons & kLeft) != 0 ? -1 : 0;
    context.rightButton = (mouse.buttons & kRight) != 0 ? -1 : 0;
    context.middleButton = (mouse.buttons & kMiddle) != 0 ? -1 : 0;
}

void PresentWithCursor(GraphicsContext& context, const ImageSet& cursorSet, Image& image) {
    if (context.cursorFrame >= 0) DrawImageFrame(context.mouseX, context.mouseY, context.cursorFrame, cursorSet, image);
    PresentImage(context, context.displayX, context.displayY, image);
}

void RepaintCursor(GraphicsContext& context, const ImageSet& cursorSet, Image& image) {
    const bool drawn = context.cursorFrame >= 0 && cursorSet.HasFrame(context.cursorFrame);
    const int width = cursorSet.FrameWidth();
    const int height = cursorSet.FrameHeight();
    const int x = context.mouseX;
    const int y = context.mouseY;
    // Saved pixels go here when they fit: a 16 x 16 cursor needs 256 bytes, while a 50 x 40 one
    // needs 2000 and goes to the heap buffer instead.
    std::array<std::uint8_t, kBackingBytes> small{};
    std::vector<std::uint8_t> large;
    std::uint8_t* saved = small.data();
    if (drawn) {
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (bytes > small.size()) {
            large.resize(bytes);
            saved = large.data();
        }
        for (int j = 0; j < height; ++j) {
            // Rows are saved width bytes apart and put back by the second loop in the same layout,
            // so both loops must use the same width and height.
            for (int i = 0; i < width; ++i) saved[j * width + i] = static_cast<std::uint8_t>(GetPixel(x + i, y + j, image));
        }
        DrawImageFrame(x, y, context.cursorFrame, cursorSet, image);
    }
    PresentImage(context, context.displayX, context.displayY, image);
    // Restoring after presenting leaves the image as it came in, so the next call again saves a
    // background without the pointer.
    if (drawn) {
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) PutPixel(x + i, y + j, saved[j * width + i], image);
        }
    }
}

}  // namespace gfx

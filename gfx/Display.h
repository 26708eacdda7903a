// Display set-up, palette, and presenting finished pictures on the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "gfx/GraphicsContext.h"
#include "gfx/Image.h"
#include "platform/Platform.h"

namespace gfx {

// "ZANTO SYSTEM 3.0R27-Vesa"
std::string_view LibraryBanner();

// Reads a 768-byte palette file (6-bit levels) found with the data-file search.
// A missing, short, long or out-of-range file raises DataError.
platform::Palette LoadPaletteFile(std::string_view fileName = "COLORS.PAL");
// The same check on bytes already read; fileName only names them in the error.
platform::Palette ParsePalette(std::span<const std::uint8_t> bytes, std::string_view fileName);

// Mode 0 is the 80 x 25 text screen (maxX/maxY unchanged); 320, 640, 800 and 1024 the graphics
// modes. Any value reloads the colour registers from context.palette.
void SetDisplayMode(GraphicsContext& context, int mode);
void LoadDacPalette(GraphicsContext& context);

// Copies the image to the screen with its top-left corner at (x, y), colour 0 included.
// Parts beyond the screen are cut off.
void PresentImage(GraphicsContext& context, int x, int y, const Image& image);

// Copies sceneImage whole into frameImage and reads the mouse: the first step of every shown frame.
void SnapshotScene(GraphicsContext& context);

// The graphics core's state for the whole run: the context, the two full-screen images and the
// row table. Not movable: the context refers to the two images.
struct Graphics {
    GraphicsContext context;
    Image sceneImage;
    Image frameImage;
    RowOffsetTable rowOffsets;

    Graphics() = default;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
};

// Start-up of the display: reads COLORS.PAL, switches to 320 x 200 x 256, makes both full-screen
// images (black) and the row table. Raises DataError for a missing or bad palette file.
std::unique_ptr<Graphics> StartGraphics(platform::Machine& machine);

}  // namespace gfx

/*
 * StartGraphics reads the palette, sets the 320-wide mode, and then sizes the scene and frame
 * images and the row offset table from the maxX and maxY that the mode set. Each routine reaches
 * the machine through MachineOf, which falls back to platform::Current() when the context names
 * none. PresentImage copies an image to video memory, cut to the screen. SnapshotScene copies the
 * scene into the frame image and reads the mouse.
 */
#include "gfx/Display.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gfx/DataError.h"
#include "gfx/DataFiles.h"
#include "gfx/Mouse.h"

namespace gfx {

platform::Machine& MachineOf(GraphicsContext& context) {
    return context.machine != nullptr ? *context.machine : platform::Current();
}

RowOffsetTable MakeRowOffsetTable(const GraphicsContext& context) {
    // There are maxY + 2 entries, each y times the row width; at 320 by 200 that is 201 entries,
    // the last of them, 64000, lying one past the final row.
    RowOffsetTable rows(static_cast<std::size_t>(context.maxY) + 2);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = static_cast<std::int32_t>(y) * (context.maxX + 1);
    }
    return rows;
}

std::string_view LibraryBanner() { return "ZANTO SYSTEM 3.0R27-Vesa"; }

platform::Palette ParsePalette(std::span<const std::uint8_t> bytes, std::string_view fileName) {
    platform::Palette palette{};
    const std::string name(fileName);
    if (bytes.size() != palette.size()) {
        throw DataError(name, "holds " + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes") + ", a palette has exactly " +
                                  std::to_string(palette.size()));
    }
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Levels run 0..63; every third byte starts a colour, so byte 7 is reported as colour 2.
        if (bytes[i] > 63) {
            throw DataError(name, "colour " + std::to_string(i / 3) + " has level " + std::to_string(bytes[i]) +
                                      ", above the largest level 63");
        }
        palette[i] = bytes[i];
    }
    return palette;
}

platform::Palette LoadPaletteFile(std::string_view fileName) {
    const DataFileBytes file = ReadDataFile(fileName);
    return ParsePalette(file.bytes, file.name);
}

void LoadDacPalette(GraphicsContext& context) { MachineOf(context).LoadPalette(context.palette); }

void SetDisplayMode(GraphicsContext& context, int mode) {
    platform::Machine& machine = MachineOf(context);
    switch (mode) {
        case 0:
            context.displayMode = 0;
            machine.SetVideoMode(0);
            break;
        case 320:
        case 640:
        case 800:
        case 1024: {
            context.displayMode = mode;
            machine.SetVideoMode(mode);
            const int height = mode == 320 ? 200 : mode == 640 ? 480 : mode == 800 ? 600 : 768;
            context.maxX = mode - 1;
            context.maxY = height - 1;
            break;
        }
        // Any other mode leaves the context and the video mode as they were, yet the palette below
        // is still sent.
        default:
            break;
    }
    LoadDacPalette(context);
}

void PresentImage(GraphicsContext& context, int x, int y, const Image& image) {
    platform::Machine& machine = MachineOf(context);
    if (machine.VideoMode() == 0) return;  // no picture in the text screen
    std::uint8_t* video = machine.VideoMemory();
    const int screenWidth = machine.VideoWidth();
    const int screenHeight = machine.VideoHeight();
    if (video == nullptr) return;
    // Cut to the screen, so that a picture placed partly off it cannot write past video memory.
    const int left = std::max(0, -x);
    const int right = std::min(image.Width(), screenWidth - x);
    const int top = std::max(0, -y);
    const int bottom = std::min(image.Height(), screenHeight - y);
    if (left < right) {
        for (int row = top; row < bottom; ++row) {
            std::memcpy(video + static_cast<std::ptrdiff_t>(y + row) * screenWidth + x + left, image.Row(row) + left,
                        static_cast<std::size_t>(right - left));
        }
    }
    machine.VideoChanged();
}

void SnapshotScene(GraphicsContext& context) {
    // The copy happens only when both images are attached; the mouse is read either way.
    if (context.sceneImage != nullptr && context.frameImage != nullptr) {
        *context.frameImage = *context.sceneImage;
    }
    ReadMouse(context);
}

std::unique_ptr<Graphics> StartGraphics(platform::Machine& machine) {
    auto graphics = std::make_unique<Graphics>();
    GraphicsContext& context = graphics->context;
    context.machine = &machine;
    // Read before the mode is set, because SetDisplayMode ends by sending context.palette to the
    // machine.
    context.palette = LoadPaletteFile("COLORS.PAL");
    SetDisplayMode(context, 320);
    graphics->sceneImage.Resize(context.maxX + 1, context.maxY + 1);
    graphics->frameImage.Resize(context.maxX + 1, context.maxY + 1);
    // These pointers stay valid while the returned Graphics lives, since it sits on the heap and
    // moving the unique_ptr does not move it.
    context.sceneImage = &graphics->sceneImage;
    context.frameImage = &graphics->frameImage;
    graphics->rowOffsets = MakeRowOffsetTable(context);
    return graphics;
}

}  // namespace gfx

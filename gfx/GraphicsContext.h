// The graphics library's shared record: pointer and buttons, cursor frame, screen size,
// the two full-screen images, display mode and palette. Almost every graphics call takes it first.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/Image.h"
#include "platform/Platform.h"

namespace gfx {

struct GraphicsContext {
    int mouseX = 0;         // pointer column in screen pixels
    int mouseY = 0;         // pointer row
    int leftButton = 0;     // -1 while down
    int middleButton = 0;   // -1 while down (only ReadMouseScaled sets it)
    int rightButton = 0;    // nonzero while down
    int cursorFrame = 0;    // frame of the cursor set drawn at the pointer; -1 = none
    int maxX = 319;         // last screen column
    int maxY = 199;         // last screen row
    Image* sceneImage = nullptr;  // where the application draws
    Image* frameImage = nullptr;  // the picture that is shown
    int reserved = 0;       // written by the window layer
    int dragLock = 0;       // set while a window is being dragged
    int displayMode = 0;    // 0 (text), 320, 640, 800 or 1024
    platform::Palette palette{};  // 256 x (red, green, blue), 6-bit levels
    int displayX = 0;       // where the shown picture is placed on the screen
    int displayY = 0;
    platform::Machine* machine = nullptr;  // the PC we draw on; nullptr = platform::Current()
};

// The machine a context draws on.
platform::Machine& MachineOf(GraphicsContext& context);

// Entry y = y x (maxX + 1), for y = 0 .. maxY + 1: where row y of a full-screen image starts.
using RowOffsetTable = std::vector<std::int32_t>;
RowOffsetTable MakeRowOffsetTable(const GraphicsContext& context);

}  // namespace gfx

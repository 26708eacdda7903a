// The screenshot key: F12 saves the picture as shown (video memory through the palette, in the
// size of the mode, 320 x 200 for the program's screens) as the next free TERRAVOX-NNNN.png of
// the current directory, and the terminal says where. It works on every screen, since the key
// is taken before it reaches the program.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "platform/Platform.h"

namespace platform {

// The lowest free name TERRAVOX-0001.png .. TERRAVOX-9999.png in dir (names compared without
// regard to case); nothing when every one is taken.
std::optional<std::filesystem::path> NextScreenshotPath(const std::filesystem::path& dir);

// Saves the picture and reports the file (or why it could not be written) in one line on `report`.
// Never throws: a failed screenshot must not end the run.
void TakeScreenshot(const Machine& machine, std::ostream& report);

}  // namespace platform

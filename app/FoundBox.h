// The box shown at start-up over the main screen when a stored world is found: continue it (the
// default, taken by itself after five seconds), leave, or erase it and leave. In RAM-disk mode
// it only shows a notice and continues.
#pragma once

#include <filesystem>

#include "app/MainScreen.h"

namespace app {

enum class FoundAnswer { Continue, Leave, Erase };

// On Erase the world files of dir are already gone, with the messages in text mode; on Continue
// the main screen is drawn again. Raises gfx::QuitRequest when the user closes the program.
FoundAnswer ShowFoundBox(Screen& screen, bool rdMode, const std::filesystem::path& dir);

}  // namespace app

// The farewell: the last thing the program shows, left on the text screen after it has ended.
#pragma once

#include "gfx/GraphicsContext.h"

namespace app {

// Leaves the graphics mode (which clears the screen, erase messages included) and prints the
// heading, the library's banner, the thanks and a rule.
void ShowExitScreen(gfx::GraphicsContext& context);

}  // namespace app

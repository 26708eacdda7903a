// The set-up of a new world: a short explanation over the main screen, the question how many bio
// units the world shall hold, and the new unit table filled with a progress count.
#pragma once

#include <string_view>

#include "app/MainScreen.h"
#include "app/WorldSession.h"

namespace app {

// Asks the user how many units the new world of the session shall hold and makes it. Raises
// gfx::QuitRequest when the user closes the program at the question, before any world file has
// been made.
void SetUpWorld(Screen& screen, WorldSession& session);

// The answer of the question read as a number, as the old BASIC read it: leading blanks skipped,
// then a sign, digits, a fraction and an exponent as far as they go; 0 when there is no number.
// Rounded half to even and clamped to the world's 80..3600 units.
int UnitsFromAnswer(std::string_view answer);

}  // namespace app

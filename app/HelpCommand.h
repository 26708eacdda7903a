// The help command (F1 or the panel's "Help" button): the history is saved first, so that a
// help text that cannot be shown stops the program with the world whole; then the help text in
// the viewer, and the main screen drawn again.
#pragma once

#include "app/MainScreen.h"
#include "app/WorldSession.h"

namespace app {

inline constexpr const char* kHelpFile = "TERRAVOX.TXT";

// The key that asks for help: F1.
bool IsHelpKey(const std::string& key);

// Raises gfx::DataError for a missing or damaged help text, gfx::QuitRequest when the user
// closes the program while reading.
void ShowHelp(Screen& screen, WorldSession& session);

}  // namespace app

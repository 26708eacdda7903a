// The user's wish to end the run (window closed, SIGINT, SIGTERM, end of a script) seen inside
// a wait: every wait loop of a screen or dialog raises QuitRequest, and the program's entry
// ends the run as the exit command does. Raising it unwinds the screens, so each one cleans up
// what it made (IMGUNDO.TMP, borrowed fonts) with RAII.
#pragma once

#include <exception>

#include "gfx/GraphicsContext.h"

namespace gfx {

class QuitRequest : public std::exception {
public:
    const char* what() const noexcept override { return "the user asked to end the run"; }
};

// Raises QuitRequest once the machine has been asked to end the run.
inline void CheckQuit(platform::Machine& machine) {
    if (machine.QuitRequested()) throw QuitRequest();
}
inline void CheckQuit(GraphicsContext& context) { CheckQuit(MachineOf(context)); }

}  // namespace gfx

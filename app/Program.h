// The program with its screen: in a window, or on the headless machine driven by a script.
#pragma once

#include "app/Options.h"
#include "app/RunLog.h"

namespace app {

// Runs the world of the current directory on the screen, logging to `log` if given; returns the
// exit status.
int RunProgram(const Options& options, RunLog* log = nullptr);

}  // namespace app

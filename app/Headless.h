// The program without a window: long unattended evolution at full speed.
#pragma once

#include "app/Options.h"
#include "app/RunLog.h"

namespace app {

// Runs the world of the current directory as the options say, logging to `log` if given;
// returns the exit status.
int RunHeadless(const Options& options, RunLog* log = nullptr);

}  // namespace app

// The program without a window: long unattended evolution at full speed.
#pragma once

#include "app/Options.h"

namespace app {

// Runs the world of the current directory as the options say; returns the exit status.
int RunHeadless(const Options& options);

}  // namespace app

// The program without a window: long unattended evolution at full speed.
#pragma once

#include "app/Options.h"
#include <vector>

#include "app/PassLoop.h"

namespace app {

// Runs the world of the current directory as the options say, keeping `duties` after every pass;
// returns the exit status.
int RunHeadless(const Options& options, const std::vector<PassDuty*>& duties = {});

}  // namespace app

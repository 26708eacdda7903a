// The program with its screen: in a window, or on the headless machine driven by a script.
#pragma once

#include "app/MovieRecorder.h"
#include "app/Options.h"
#include <vector>

#include "app/PassLoop.h"

namespace app {

// Runs the world of the current directory on the screen, keeping `duties` after every pass and
// recording `movie` if given; returns the exit status.
int RunProgram(const Options& options, const std::vector<PassDuty*>& duties = {}, MovieRecorder* movie = nullptr);

}  // namespace app

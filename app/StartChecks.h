// What a run needs from outside, checked before it makes or changes anything.
#pragma once

#include <string>

#include "app/Options.h"

namespace app {

// Reads every data file the run will load (palette, image sets, the ground picture, the intro's
// sets when it shows, the editor's font and the help text when someone can open them), with the
// loaders that will load them, and the --script file when it is a regular file. Returns the one
// line naming the first file that is missing or bad, empty when all is well. The unattended run
// without a picture reads no data file and checks none.
std::string CheckRunInputs(const Options& options);

}  // namespace app

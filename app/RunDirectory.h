// The directory a run keeps its world in (--dir). The program moves into it, so that everything
// the run writes by itself (world files, QUIT.TMP, IMGUNDO.TMP, saved brains, screenshots) lands
// there; files named on the command line are taken from where the program was started.
#pragma once

#include <string>

#include "app/Options.h"

namespace app {

// Makes the command line's file names absolute, then enters options.experiments.dir (made if
// missing, unless only an export reads it). Returns one line naming the problem, or empty.
std::string EnterRunDirectory(Options& options);

}  // namespace app

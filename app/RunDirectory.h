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

// In the run's directory: no file the run or export writes (--history-csv, the dot output,
// --log, --shot) is, or links to, a world file, a spare copy of one, or a file the same command
// reads. Returns one line naming the option and the file, or empty.
std::string CheckOutputsSpareTheWorld(const Options& options);

// One run at a time on a world: flock on the world's folder itself (the current directory), which
// every spelling of the folder and every link to it reaches, and which the kernel drops with the
// process however it ends.
class WorldLock {
public:
    WorldLock() = default;
    ~WorldLock();
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;

    // Locks the current directory for as long as this object lives; returns one line naming
    // shownFolder and the problem when another run holds it or it cannot be locked, else empty.
    std::string Take(const std::string& shownFolder);

private:
    int fd_ = -1;
};

}  // namespace app

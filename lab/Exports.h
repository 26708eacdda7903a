// The exports that read a stored world (or a saved brain), write what was asked and exit:
// --history-csv, --brain-dot, --bra-dot. They change no world file.
#pragma once

#include <optional>
#include <string>

#include "app/Options.h"
#include "sim/World.h"

namespace lab {

// The exit status of the export the options ask for; nothing when they ask for none.
std::optional<int> RunExport(const app::Options& options);

// HISTORY.DAT of a loaded world as CSV: a header, then one line a stored turn, oldest first.
std::string HistoryCsv(const sim::World& world);

}  // namespace lab

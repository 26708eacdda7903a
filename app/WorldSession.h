// The world of one run: chosen or made at start-up, saved after every pass, ended by the exit
// command or the hourly end of RAM-disk mode.
#pragma once

#include <filesystem>
#include <memory>

#include "app/WorldFiles.h"
#include "sim/Turn.h"
#include "sim/World.h"

namespace app {

// The part of the turn's host that belongs to the files: every tenth turn the history goes to
// HISTORY.DAT. Screens derive from it to draw.
class FileHost : public sim::TurnHost {
public:
    explicit FileHost(std::filesystem::path dir) : dir_(std::move(dir)) {}
    void WriteHistory(const sim::HistoryTable& history) override { SaveHistory(history, dir_); }
    bool Watched() override { return false; }
    bool DrawsUnits() override { return false; }

private:
    std::filesystem::path dir_;
};

class WorldSession {
public:
    explicit WorldSession(std::filesystem::path dir = ".");

    sim::World& World() { return world_; }
    const std::filesystem::path& Dir() const { return dir_; }

    // Continues the stored world, if there is one (returns true; graphView tells whether it was
    // saved in the graph view), else makes a new one of `units`.
    bool ContinueStored(bool& graphView);
    void CreateNew(int units, sim::CreateProgress* progress = nullptr);

    // Step 4 of a pass: unless paused, advance walk phase and turn, and save.
    void CompletePass();
    // The unit table and scalars saved as they stand, the turn not advanced (after a change made
    // between passes that must not wait for the next one).
    void SaveAsItStands();
    // The exit command: history saved, QUIT.TMP in RAM-disk mode, everything flushed.
    void Exit(bool rdMode);
    // The hourly end of RAM-disk mode: history saved, no QUIT.TMP.
    void HourlyEnd();
    void Flush();
    // The spare copies of the saved files removed (at the end of a run); the world files stay.
    void RemoveSpares();

private:
    std::filesystem::path dir_;
    TurnFiles turnFiles_;
    sim::World world_;
    std::unique_ptr<BrainFile> brains_;
};

}  // namespace app

#include "app/WorldSession.h"

#include "platform/FileSystem.h"
#include "platform/PageTurn.h"

namespace app {

WorldSession::WorldSession(std::filesystem::path dir) : dir_(std::move(dir)), turnFiles_(dir_) { sim::BuildLookupTables(); }

bool WorldSession::ContinueStored(bool& graphView) {
    if (!WorldExists(dir_)) return false;
    // Checked in full before anything is opened for writing: a bad world changes no file.
    graphView = LoadWorld(world_, dir_);
    CheckWorldFolder(dir_);
    brains_ = std::make_unique<BrainFile>(dir_ / kBrainsFile, sim::kMaxUnits + 1, false);
    world_.brains = brains_.get();
    return true;
}

void WorldSession::CreateNew(int units, sim::CreateProgress* progress) {
    CheckWorldFolder(dir_);
    RefuseLostWorld(dir_);
    turnFiles_.Forget();
    ForgetOldWorld(dir_);
    brains_ = std::make_unique<BrainFile>(dir_ / kBrainsFile, sim::kMaxUnits + 1, true);
    world_.brains = brains_.get();
    {
        const platform::PageTurnsHeld held;
        sim::CreateWorld(world_, units, progress);
    }
    // Saved whole at once, in the order of every first save (BIOSTAT.DAT last): a run that ends
    // before its first turn leaves this world at turn 0, and a log's row 0 is a turn the files hold.
    brains_->WriteBack();
    SaveHistory(world_.history, dir_);
    turnFiles_.Save(world_);
    platform::FolderSaved(dir_);
}

void WorldSession::CompletePass() {
    if (world_.Paused()) return;
    sim::AdvanceTurnNumber(world_);
    brains_->WriteBack();
    turnFiles_.Save(world_);
    platform::FolderSaved(dir_);
}

void WorldSession::SaveAsItStands() {
    if (brains_) brains_->WriteBack();
    turnFiles_.Save(world_);
}

void WorldSession::Exit(bool rdMode) {
    SaveHistory(world_.history, dir_);
    if (rdMode) CreateQuitMarker(dir_);
    Flush();
    RemoveSpares();
    platform::FolderSaved(dir_);
}

void WorldSession::HourlyEnd() {
    SaveHistory(world_.history, dir_);
    Flush();
    RemoveSpares();
    platform::FolderSaved(dir_);
}

void WorldSession::Flush() {
    if (brains_) brains_->Flush();
    SyncWorldFiles(dir_);
}

void WorldSession::RemoveSpares() {
    turnFiles_.Forget();
    RemoveSpareFiles(dir_);
}

}  // namespace app

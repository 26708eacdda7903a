/*
 * Runs the passes of a run in one fixed order: the turn, the front end's reading of its command,
 * the duties' BeforeSave, the save, the duties' Record, then the front end's carrying out of the
 * command. Every end of the run goes through End, which lets the duties finish before the world's
 * last save.
 */
#include "app/PassLoop.h"

#include <cmath>

#include "platform/PageTurn.h"

namespace app {

PassLoop::PassLoop(WorldSession& session, sim::TurnHost& host, PassFrontEnd& frontEnd, PassLimits limits,
                   std::vector<PassDuty*> duties)
    : session_(session), host_(host), frontEnd_(frontEnd), limits_(limits), duties_(std::move(duties)) {}

void PassLoop::StartDuties() {
    for (PassDuty* duty : duties_) duty->Open(session_);
    for (PassDuty* duty : duties_) duty->Start(session_.World());
}

PassOutcome PassLoop::RunPass() {
    // Checked before the pass, so that --turns 0 runs none.
    if (limits_.turns && passes_ >= *limits_.turns) return End(PassOutcome::Exited);
    if (!frontEnd_.MayRunTurn()) return End(PassOutcome::Exited);
    bool stopped = false;
    {
        // The hold lasts only while the turn runs, and ends before the front end and the save.
        const platform::PageTurnsHeld held;
        stopped = sim::RunTurn(session_.World(), host_);
    }
    frontEnd_.AfterTurn(stopped);
    for (PassDuty* duty : duties_) duty->BeforeSave(session_.World());
    // BeforeSave comes before this save and Record after it, so a duty's file is never behind the
    // world it describes.
    session_.CompletePass();
    for (PassDuty* duty : duties_) duty->Record(session_.World());
    // Counted before AfterSave, so a pass whose front end then ends the run still counts toward
    // --turns.
    ++passes_;
    if (!frontEnd_.AfterSave()) return End(PassOutcome::Exited);
    if (limits_.rdMode && HourIsUp(host_.Clock())) return End(PassOutcome::HourUp);
    return PassOutcome::Continue;
}

PassOutcome PassLoop::Run() {
    for (;;) {
        const PassOutcome outcome = RunPass();
        if (outcome != PassOutcome::Continue) return outcome;
    }
}

void EndAfterDutyError(WorldSession& session, const PassDutyError& error) {
    if (error.PassSaved()) {
        // The pass reached the world files, so the run ends as the hourly end leaves it.
        session.HourlyEnd();  // it goes on when the duty's file can be written again
        return;
    }
    session.Flush();
    session.RemoveSpares();
}

// Example: starting at 84600 (23:30), a time of 86000 gives 1400 and goes on; 100 seconds after
// midnight gives 84500 and ends the run.
bool PassLoop::HourIsUp(double timeOfDay) const { return std::abs(timeOfDay - limits_.runStart) > 3600; }

PassOutcome PassLoop::End(PassOutcome outcome) {
    // Every duty ends before the session's final save and flush, as PassDuty::End promises.
    for (PassDuty* duty : duties_) duty->End();
    if (outcome == PassOutcome::HourUp) session_.HourlyEnd();
    else session_.Exit(limits_.rdMode);
    return outcome;
}

}  // namespace app

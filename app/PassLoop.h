// One pass of the main loop, written once for every front end: the turn, the front end's own
// steps around it, the save, the duties kept beside the world, and the two ends of a run (the
// exit command and the hourly end of RAM-disk mode). A front end that must give control back
// between passes (a browser page, one pass per animation frame) calls RunPass itself.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/WorldSession.h"
#include "sim/Turn.h"
#include "sim/World.h"

namespace app {

// A duty that cannot go on: what() is one line naming its file and the problem. The run ends with
// the world as last saved; PassSaved() tells whether the pass under way reached the world files.
class PassDutyError : public std::runtime_error {
public:
    explicit PassDutyError(const std::string& what, bool passSaved = true)
        : std::runtime_error(what), passSaved_(passSaved) {}
    bool PassSaved() const { return passSaved_; }

private:
    bool passSaved_;
};

// Something kept beside the world, brought up to date after every pass (the statistics log). A
// new one is added to the list the run is given, and every front end keeps it alike.
class PassDuty {
public:
    virtual ~PassDuty() = default;
    // Once, before every duty's Start: a duty that changes the world before the first pass (and
    // saves it) or listens to its turns.
    virtual void Open(WorldSession& /*session*/) {}
    // Once, before the first pass, on the world as chosen or made.
    virtual void Start(const sim::World& /*world*/) {}
    // After the turn, before the save: what must reach its file before the world that holds it.
    virtual void BeforeSave(const sim::World& /*world*/) {}
    // After every pass, on the world as saved (a paused pass leaves the turn number as it was).
    virtual void Record(const sim::World& world) = 0;
    // The run ends: before the world's last save and flush. Throws nothing.
    virtual void End() {}
};

// What a front end does around the turn. The do-nothing defaults are the unattended run.
class PassFrontEnd {
public:
    virtual ~PassFrontEnd() = default;
    // Before the turn: false ends the run as the exit command does, with no turn run.
    virtual bool MayRunTurn() { return true; }
    // After the turn, before the save: the pass's command is read (stopped: a click cut the turn
    // short).
    virtual void AfterTurn(bool /*stopped*/) {}
    // After the save and the duties: the command is carried out and the frame shown; false ends
    // the run as the exit command does.
    virtual bool AfterSave() { return true; }
};

enum class PassOutcome {
    Continue,  // another pass may follow
    Exited,    // the run ended as the exit command ends it
    HourUp,    // RAM-disk mode's hour is over: the run ended without QUIT.TMP
};

struct PassLimits {
    std::optional<std::int64_t> turns;  // passes to run at most
    bool rdMode = false;
    double runStart = 0;  // the time of day at start-up, in seconds since midnight
};

// The end of a run whose duty failed: the world as whole as at the hourly end when the pass was
// saved, else as a kill at that moment leaves it (the turn files as last saved).
void EndAfterDutyError(WorldSession& session, const PassDutyError& error);

class PassLoop {
public:
    PassLoop(WorldSession& session, sim::TurnHost& host, PassFrontEnd& frontEnd, PassLimits limits,
             std::vector<PassDuty*> duties = {});

    // Before the first pass: every duty's Open, then every duty's Start.
    void StartDuties();
    // One pass; when it ends the run, the world is saved as that end saves it.
    PassOutcome RunPass();
    // Passes until the run ends.
    PassOutcome Run();

    // RAM-disk mode's hour: the absolute difference of two times of day, so a run that passes
    // midnight also ends.
    bool HourIsUp(double timeOfDay) const;
    std::int64_t Passes() const { return passes_; }

private:
    PassOutcome End(PassOutcome outcome);

    WorldSession& session_;
    sim::TurnHost& host_;
    PassFrontEnd& frontEnd_;
    PassLimits limits_;
    std::vector<PassDuty*> duties_;
    std::int64_t passes_ = 0;
};

}  // namespace app

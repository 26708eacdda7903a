// The genealogy kept beside the world (--lineage) and a brain brought into it (--implant), as one
// duty of the pass loop. Made before the world is chosen, so that a bad brain file is refused
// before anything is made.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/Options.h"
#include "app/PassLoop.h"
#include "app/WorldSession.h"
#include "lab/Lineage.h"
#include "sim/World.h"

namespace lab {

// What() is one line naming the file or option and the problem.
class ImplantError : public app::PassDutyError {
public:
    explicit ImplantError(const std::string& what) : app::PassDutyError(what, false) {}
};

class ExperimentRun : public app::PassDuty {
public:
    // Reads the brain to implant; throws ImplantError.
    explicit ExperimentRun(const ExperimentOptions& options);

    // Opens the lineage (its notes go to standard error), then implants the brain and saves the
    // world with it. Throws ImplantError (a lineage that cannot be kept included) and changes no
    // world file.
    void Open(app::WorldSession& session) override;
    // The pass's lineage reaches its file before the world is saved; a lineage that cannot be
    // written is an app::PassDutyError with the pass not saved.
    void BeforeSave(const sim::World& world) override;
    void Record(const sim::World& /*world*/) override {}

    // Species with a living member; nothing without a lineage.
    std::optional<int> SpeciesAlive() const;

private:
    ExperimentOptions options_;
    std::unique_ptr<lab::LineageTracker> lineage_;
    std::optional<sim::BrainRecord> implant_;
};

}  // namespace lab

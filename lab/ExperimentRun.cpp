/*
 * Carries the experiment options through a run that keeps the world. The constructor reads and
 * size-checks the --implant brain before any world is touched. Open, called with the session's
 * world, creates the lineage tracker and then applies the implant, either into a named animal or
 * egg or as a new egg, and saves the world. BeforeSave ends a lineage pass before each save, and
 * SpeciesAlive reports the tracker's count. Failures become ImplantError or PassDutyError carrying
 * the underlying message.
 */
#include "lab/ExperimentRun.h"

#include <filesystem>

#include "app/ErrorLine.h"
#include "platform/FileRead.h"

namespace lab {

ExperimentRun::ExperimentRun(const ExperimentOptions& options) : options_(options) {
    const ExperimentOptions& x = options_;
    if (x.implant.empty()) return;
    std::string bytes;
    try {
        // Reading is capped at 1 << 20 bytes and pipes are allowed; a read failure is raised again
        // as ImplantError with the same message.
        bytes = platform::ReadSmallFile(x.implant, 1u << 20, platform::FileKinds::AlsoPipes);
    } catch (const platform::FileReadError& e) {
        throw ImplantError(e.what());
    }
    // Only exactly kRecordBytes bytes are accepted, and the message gives both sizes.
    if (bytes.size() != static_cast<std::size_t>(sim::kRecordBytes))
        throw ImplantError(x.implant + ": " + std::to_string(bytes.size()) + " bytes; a saved brain has " +
                           std::to_string(sim::kRecordBytes));
    // implant_ is set only after every check has passed, so Open can use its presence as the sign
    // that a brain is waiting.
    implant_.emplace();
    std::copy(bytes.begin(), bytes.end(), implant_->bytes.begin());
}

void ExperimentRun::Open(app::WorldSession& session) {
    const ExperimentOptions& x = options_;
    sim::World& world = session.World();
    if (x.lineage) {
        try {
            // The tracker is made before the implant, so a new egg can be recorded through
            // Implanted; without --species-threshold the default threshold is used.
            lineage_ = std::make_unique<lab::LineageTracker>(
                lab::kLineageFile, world, x.speciesThreshold.value_or(lab::kDefaultSpeciesThreshold));
        } catch (const lab::LineageError& e) {
            throw ImplantError(e.what());
        }
        for (const std::string& note : lineage_->Notes()) app::PrintErrorLine(note);
    }
    if (implant_) {
        const std::string from = std::filesystem::path(x.implant).filename().string();
        if (x.implantUnit) {
            const long long unit = *x.implantUnit;
            // A named unit must already be an animal or an egg.
            if (const std::string problem = UnitWithoutBrain(world, unit); !problem.empty())
                throw ImplantError("option --implant: " + problem);
            world.WriteBrain(static_cast<int>(unit), *implant_);
        } else {
            // Placed as the founder rule places an egg, with the world's own draws.
            const int slot = sim::FindFreeSlot(world);
            // A negative slot means no slot is free; the message counts maxUnit + 1 slots.
            if (slot < 0)
                throw ImplantError("option --implant: the world's " + std::to_string(world.maxUnit + 1) +
                                   " slots are all taken; no room for an egg");
            sim::BioUnit& u = world.units[static_cast<std::size_t>(slot)];
            // The position comes from the world's generator, x below 255 and y below 200; the egg
            // starts with timer 10, energy 128 and age 0.
            u.x = static_cast<std::uint8_t>(world.random.Below(255));
            u.y = static_cast<std::uint8_t>(world.random.Below(200));
            u.headingOrTimer = 10;
            u.energy = 128;
            u.kind = sim::AnimalEgg;
            u.SetAge(0);
            world.WriteBrain(slot, *implant_);
            // Only a new egg is passed to the tracker; a brain written into an existing unit is
            // not recorded.
            if (lineage_) {
                try {
                    lineage_->Implanted(slot, implant_->bytes.data(), from);
                } catch (const lab::LineageError& e) {
                    throw ImplantError(e.what());
                }
            }
        }
        // The world is saved at once, so the implant is on disk before the run continues.
        session.SaveAsItStands();
    }
}

void ExperimentRun::BeforeSave(const sim::World& /*world*/) {
    if (!lineage_) return;
    try {
        lineage_->EndPass();
    } catch (const lab::LineageError& e) {
        // A failure to end the pass is raised as PassDutyError during saving.
        throw app::PassDutyError(e.what(), false);
    }
}

std::optional<int> ExperimentRun::SpeciesAlive() const {
    // Without --lineage there is no count, and nullopt is returned.
    if (!lineage_) return std::nullopt;
    return lineage_->SpeciesAlive();
}

}  // namespace lab

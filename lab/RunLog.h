// The statistics log of a run (--log): a CSV that gets one row every N turns, describing the
// world as saved after that turn. Appending goes on across restarts: a continued world never
// repeats or skips a logged turn, and each row reaches the file in one append, so a killed run
// leaves whole lines (a line torn by a power cut is dropped at the next start).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "lab/ExperimentRun.h"
#include "app/PassLoop.h"
#include "sim/World.h"


namespace lab {

// What() is one line naming the log file and the problem.
class RunLogError : public app::PassDutyError {
public:
    using app::PassDutyError::PassDutyError;
};

inline constexpr const char* kRunLogHeader =
    "turn,autotrophs,adult_animals,eggs,eldest_age,mean_age,mean_growth,turns_since_extinction,mutation_count,"
    "species_alive";
// The header of logs begun before the species column; they go on without it.
inline constexpr const char* kRunLogHeaderWithoutSpecies =
    "turn,autotrophs,adult_animals,eggs,eldest_age,mean_age,mean_growth,turns_since_extinction,mutation_count";

// The row of the world as it stands (turn = the turns completed), without the line end.
std::string RunLogRow(const sim::World& world);

class RunLog : public app::PassDuty {
public:
    // Opens or makes the log (header line first), drops a torn last line and takes the turn of
    // the last row. Throws RunLogError when the file cannot be written, is in use by another run or
    // is no such log.
    RunLog(std::filesystem::path file, std::int64_t every);
    ~RunLog() override;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Before the first turn: refuses a log that is not this world's (one ahead of it, one whose
    // row of the world's turn differs from the world, one with rows missing up to the world's
    // turn), then writes the row of the current turn if it is due and missing (a run cut off between
    // saving a turn and logging it).
    void Start(const sim::World& world) override;
    // The refusal of Start for a world at `turn`, before that world is made or opened.
    void CheckNotAhead(std::int64_t turn) const;
    // After a pass: the row of the new turn, when it is a multiple of N not logged yet.
    void Record(const sim::World& world) override;

    std::optional<std::int64_t> LastTurn() const { return lastTurn_; }
    // Where the species column's count comes from; without a lineage the column stays empty.
    void CountSpecies(const ExperimentRun* experiments) { experiments_ = experiments; }

private:
    void Append(const std::string& line);
    bool PastTheWrap(std::int64_t turn) const;

    std::filesystem::path file_;
    std::int64_t every_;
    int fd_ = -1;
    std::optional<std::int64_t> lastTurn_;
    bool speciesColumn_ = true;
    const ExperimentRun* experiments_ = nullptr;
    std::string lastRow_;            // the last row as read at the start
    std::int64_t loggedEvery_ = 0;   // turns between its last two rows, 0 with one row
};

}  // namespace lab

#include "lab/RunLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "lab/SideFile.h"
#include "platform/FileWrite.h"

namespace lab {
namespace {

constexpr std::size_t kTailBytes = 1 << 16;  // far more than a row

std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Reads up to `count` bytes at `offset`.
std::string ReadAt(int fd, off_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes.data() + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::string RunLogRow(const sim::World& world) {
    std::int64_t autotrophs = 0, animals = 0, eggs = 0, eldest = 0, ageSum = 0, growthSum = 0;
    for (const sim::BioUnit& u : world.units) {
        if (u.kind == sim::Autotroph) {
            ++autotrophs;
            growthSum += u.variety;
        } else if (u.kind == sim::AdultAnimal) {
            ++animals;
            eldest = std::max<std::int64_t>(eldest, u.Age());
            ageSum += u.Age();
        } else if (u.kind == sim::AnimalEgg) {
            ++eggs;
        }
    }
    // Figures that do not exist (no animal, no autotroph, no extinction yet) stay empty, as the
    // graph view leaves them out.
    const std::int64_t last = world.worldStats[sim::LastExtinction];
    std::string row = std::to_string(world.turn) + ',' + std::to_string(autotrophs) + ',' + std::to_string(animals) +
                      ',' + std::to_string(eggs) + ',';
    if (animals > 0) row += std::to_string(eldest) + ',' + Decimal(static_cast<double>(ageSum) / animals);
    else row += ',';
    row += ',';
    if (autotrophs > 0) row += Decimal(static_cast<double>(growthSum) / autotrophs);
    row += ',';
    if (last > 2) row += std::to_string(world.turn - last);
    row += ',' + std::to_string(world.mutationCount);
    return row;
}

RunLog::RunLog(std::filesystem::path file, std::int64_t every) : file_(std::move(file)), every_(every) {
    const std::string name = file_.string();
    auto fail = [&](const std::string& what) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        throw RunLogError(name + ": " + what);
    };
    const SideFile opened = OpenSideFile(file_, "log");
    if (opened.fd < 0) fail(opened.problem);
    fd_ = opened.fd;

    // Nothing is changed in a file that is not a log; a header cut off before its line end is
    // taken as an empty log.
    const std::string header = std::string(kRunLogHeader) + '\n';
    const std::string olderHeader = std::string(kRunLogHeaderWithoutSpecies) + '\n';
    off_t size = static_cast<off_t>(opened.size);
    const std::string head = ReadAt(fd_, 0, header.size());
    if (head.compare(0, olderHeader.size(), olderHeader) == 0) {
        speciesColumn_ = false;
    } else if (head != header) {
        if (size >= static_cast<off_t>(header.size()) || header.compare(0, head.size(), head) != 0)
            fail("not a terravox log (its first line is not the log's header)");
        size = 0;
        if (::ftruncate(fd_, 0) != 0) fail(std::string("cannot repair its torn header: ") + std::strerror(errno));
    }
    if (size == 0) {
        Append(header);
        return;
    }

    // A row cut off by a power failure (or bytes of nothing after one) is dropped.
    auto readTail = [&] {
        const off_t from = std::max<off_t>(size - static_cast<off_t>(kTailBytes), 0);
        return ReadAt(fd_, from, static_cast<std::size_t>(size - from));
    };
    std::string tail = readTail();
    if (tail.back() != '\n') {
        const std::size_t lineEnd = tail.rfind('\n');  // the header's at least
        size -= static_cast<off_t>(lineEnd == std::string::npos ? tail.size() : tail.size() - lineEnd - 1);
        if (::ftruncate(fd_, size) != 0) fail(std::string("cannot repair its torn last line: ") + std::strerror(errno));
        tail = readTail();
    }

    // The turn of the last row; the header alone means nothing is logged yet.
    tail.pop_back();
    const std::size_t start = tail.rfind('\n');
    const std::string last = start == std::string::npos ? tail : tail.substr(start + 1);
    if (last == kRunLogHeader || last == kRunLogHeaderWithoutSpecies) return;
    std::int64_t turn = 0;
    const char* end = last.data() + last.size();
    auto [ptr, ec] = std::from_chars(last.data(), end, turn);
    if (ec != std::errc() || ptr == end || *ptr != ',' || turn < 0)
        fail("its last line is not a log row: \"" + last.substr(0, 40) + "\"");
    lastTurn_ = turn;
    lastRow_ = last;
    // The turn of the row before it tells how often the log was written.
    if (start != std::string::npos) {
        const std::string before = tail.substr(0, start);
        const std::size_t from = before.rfind('\n');
        const std::string previous = from == std::string::npos ? before : before.substr(from + 1);
        std::int64_t previousTurn = 0;
        auto [p, e] = std::from_chars(previous.data(), previous.data() + previous.size(), previousTurn);
        if (e == std::errc() && p != previous.data() + previous.size() && *p == ',' && previousTurn < turn)
            loggedEvery_ = turn - previousTurn;
    }
}

RunLog::~RunLog() {
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

bool RunLog::PastTheWrap(std::int64_t turn) const {
    // After turn 99,999,999 the world starts again at 0; the log goes on with the new numbers.
    return lastTurn_ && turn < *lastTurn_ && turn < every_ && *lastTurn_ > sim::kTurnLimit - every_;
}

void RunLog::CheckNotAhead(std::int64_t turn) const {
    if (lastTurn_ && *lastTurn_ > turn && !PastTheWrap(turn))
        throw RunLogError(file_.string() + ": holds turns up to " + std::to_string(*lastTurn_) +
                          ", past this world's turn " + std::to_string(turn) + " (a log of another world?)");
}

void RunLog::Start(const sim::World& world) {
    CheckNotAhead(world.turn);
    if (lastTurn_ && !PastTheWrap(world.turn)) {
        const std::string name = file_.string(), last = std::to_string(*lastTurn_);
        // The row of the turn the world holds must describe it: its figures up to the turns since
        // the extinction (the mutation count changes by keys between saves, the species by the
        // lineage kept or not).
        auto figures = [](const std::string& row) {
            std::size_t end = 0;
            for (int comma = 0; comma < 8 && end != std::string::npos; ++comma) end = row.find(',', end + 1);
            return row.substr(0, end);
        };
        if (*lastTurn_ == world.turn && figures(lastRow_) != figures(RunLogRow(world)))
            throw RunLogError(name + ": its row for turn " + last +
                              " does not describe this world (a log of another world?)");
        // Rows missing between its last one and this world's turn: it was not written by the runs
        // of this world. The row of this very turn may be missing (a run killed before logging it).
        const std::int64_t every = std::max(every_, loggedEvery_);
        if (world.turn - *lastTurn_ > every)
            throw RunLogError(name + ": its last row is turn " + last + ", but this world is at turn " +
                              std::to_string(world.turn) + " with no rows between (a log of another world, or "
                              "of runs without it? give a new log file)");
    }
    Record(world);
}

void RunLog::Record(const sim::World& world) {
    if (world.turn % every_ != 0 || (lastTurn_ && world.turn <= *lastTurn_ && !PastTheWrap(world.turn))) return;
    std::string row = RunLogRow(world);
    if (speciesColumn_) {
        const std::optional<int> species = experiments_ ? experiments_->SpeciesAlive() : std::nullopt;
        row += ',' + (species ? std::to_string(*species) : std::string());
    }
    Append(row + '\n');
    lastTurn_ = world.turn;
}

void RunLog::Append(const std::string& line) {
    // One write a line: with O_APPEND the whole line lands at the end, or (disk full) the file is
    // cut back so that no partial line stays.
    const off_t before = ::lseek(fd_, 0, SEEK_END);
    const ssize_t n = platform::WriteOnce(fd_, line);
    if (n == static_cast<ssize_t>(line.size())) return;
    const std::string reason = n < 0 ? std::strerror(errno) : "the disk is full";
    if (n > 0 && before >= 0) (void)::ftruncate(fd_, before);
    throw RunLogError(file_.string() + ": cannot write the log: " + reason);
}

}  // namespace lab

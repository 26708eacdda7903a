// The experiment tools through the real program: run directories, the statistics log, the
// history and brain exports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "lab/RunLog.h"
#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kWorldFiles;
using testing_support::Lines;
using testing_support::Outcome;
using testing_support::ScriptInBoth;
using testing_support::ReadFile;
using testing_support::Terravox;
using testing_support::TestDir;
using testing_support::WorldFilesThatDiffer;
using testing_support::WriteFile;

// Splits a CSV line at every comma, keeping empty fields and honouring no quotes: "3,,5" gives
// {"3", "", "5"}, a line without commas gives one field, and a trailing comma gives a trailing
// empty field. Counting fields this way is how a torn row such as "30,99,1" shows as 3 fields
// instead of 10.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each pass takes the text from start up to the next comma and moves start just past it; the
    // piece after the last comma is added after the loop, so there is always at least one field.
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

// The turns of a log's rows, after checking that every line is whole.
std::vector<long> LoggedTurns(const fs::path& log) {
    // The checks are EXPECTs, so a damaged log is reported and its turns are still returned for
    // the caller's own comparison.
    const std::string text = ReadFile(log);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "a torn last line";
    const auto lines = Lines(text);
    EXPECT_EQ(lines.at(0), lab::kRunLogHeader);
    std::vector<long> turns;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Ten fields per row: the turn, then the nine statistics columns; a row cut short by a
        // crash has fewer.
        EXPECT_EQ(Fields(lines[i]).size(), 10u) << "line " << i + 1 << ": " << lines[i];
        // std::stol reads the leading digits and stops at the first comma, so this yields the
        // row's first field, its turn.
        turns.push_back(std::stol(lines[i]));
    }
    return turns;
}

// The environ file begins with the stored turn, after a space that std::stol skips; the rewrites
// below that put " 99999996" or " 100000" in front rely on this layout.
long StoredTurn(const fs::path& dir) { return std::stol(ReadFile(dir / app::kEnvironFile)); }

// The same world is run twice from the same seed, once with logging, to show that the log only
// reads the world.
TEST(RunLog, LeavesTheWorldFilesAsTheyWouldBe) {
    TestDir plain, logged;
    ASSERT_EQ(Terravox(plain.path(), "--headless --units 150 --turns 60 --seed 41").status, 0);
    // Same seed and unit count as the plain run, so any difference in the world files can only
    // come from logging every 7 turns.
    const Outcome r = Terravox(logged.path(), "--headless --units 150 --turns 60 --seed 41 --log run.csv --log-every 7");
    ASSERT_EQ(r.status, 0) << r.err;
    // An empty list means every world file came out byte for byte the same.
    EXPECT_EQ(WorldFilesThatDiffer(plain, logged), std::vector<std::string>{});

    // The new world, then every seventh turn up to the last one saved.
    EXPECT_EQ(LoggedTurns(logged / "run.csv"), (std::vector<long>{0, 7, 14, 21, 28, 35, 42, 49, 56}));
    // The row describes the world as saved: its counts are those of BIOSTAT.DAT.
    ASSERT_EQ(Terravox(logged.path(), "--headless --turns 3 --log run.csv --log-every 1").status, 0);
    // Three more turns logged every turn take the world from 60 to 63, so the last row must be
    // turn 63 and describe the world just saved.
    const auto rows = Lines(ReadFile(logged / "run.csv"));
    const auto last = Fields(rows.back());
    ASSERT_EQ(last[0], "63");
    const std::string biostat = ReadFile(logged / app::kBiostatFile);
    int counts[4] = {};
    // BIOSTAT.DAT holds 9-byte records with the kind in byte 4, so i starts at 4 and steps by 9;
    // masking with 3 keeps the index in 0..3 whatever the byte holds. Kinds 1, 2 and 3 must match
    // log fields 1 to 3.
    for (std::size_t i = 4; i < biostat.size(); i += 9) ++counts[static_cast<unsigned char>(biostat[i]) & 3];
    EXPECT_EQ(last[1], std::to_string(counts[1]));
    EXPECT_EQ(last[2], std::to_string(counts[2]));
    EXPECT_EQ(last[3], std::to_string(counts[3]));
    EXPECT_EQ(last[8], "1");  // mutation count
}

TEST(RunLog, OnTheScreenToo) {
    TestDir plain, logged;
    // ScriptInBoth runs the same script in both folders, the second with the extra log options;
    // the script waits, then Esc ends the run on the screen.
    const auto runs = ScriptInBoth(plain, logged, "wait 23\nkey Esc\n", "--log run.csv --log-every 5");
    ASSERT_EQ(runs.plain.status, 0) << runs.plain.err;
    ASSERT_EQ(runs.other.status, 0) << runs.other.err;
    EXPECT_EQ(WorldFilesThatDiffer(plain, logged), std::vector<std::string>{});
    const auto turns = LoggedTurns(logged / "run.csv");
    ASSERT_GE(turns.size(), 3u);
    // Rows must be exactly turns 0, 5, 10 and so on with none skipped, whatever number of turns
    // the screen run reached.
    for (std::size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i], static_cast<long>(5 * i));
    // The last row is the stored turn rounded down to a multiple of 5 by integer division: a
    // stored turn of 23 would give 23 / 5 * 5 = 20.
    EXPECT_EQ(turns.back(), StoredTurn(logged.path()) / 5 * 5);
}

TEST(RunLog, AppendsAcrossRestartsWithoutRepeatOrGap) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 100 --turns 30 --seed 5 --log run.csv --log-every 10").status, 0);
    // 30 turns logged every 10: the new world's turn 0, then 10, 20 and 30.
    EXPECT_EQ(LoggedTurns(dir / "run.csv"), (std::vector<long>{0, 10, 20, 30}));

    // Cut off between saving turn 30 and logging it: the next start writes the missing row first.
    std::string text = ReadFile(dir / "run.csv");
    // Searching from size() - 2 skips the final newline, so rfind finds the newline that ends the
    // next-to-last row; keeping one byte past it drops the turn-30 row whole. For
    // "...20,...\n30,...\n" the text ends after "20,...\n".
    text.resize(text.rfind('\n', text.size() - 2) + 1);
    // ... and a power cut tore a further line half-way.
    WriteFile(dir / "run.csv", text + "30,99,1");
    // From turn 30, 25 more turns reach 55: the restart first writes the lost row for 30 in place
    // of the fragment, then 40 and 50; 55 is not a multiple of 10.
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 25 --log run.csv --log-every 10").status, 0);
    EXPECT_EQ(LoggedTurns(dir / "run.csv"), (std::vector<long>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(ReadFile(dir / "run.csv").find("30,99,1"), std::string::npos);

    // A restart on a logged turn does not repeat it.
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 0 --log run.csv --log-every 5").status, 0);
    // No turn ran with --turns 0, but under the new interval the stored turn 55 is due and had no
    // row, so it alone is added.
    EXPECT_EQ(LoggedTurns(dir / "run.csv"), (std::vector<long>{0, 10, 20, 30, 40, 50, 55}));
}

// Turn numbers wrap to 0 after 99999999; the log must follow the wrap instead of taking turn 0 for
// a different world.
TEST(RunLog, GoesOnPastTheTurnWrap) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 5").status, 0);
    const std::string environ = ReadFile(dir / app::kEnvironFile);
    // Replaces the leading turn with 99999996, keeping everything from the first space after the
    // turn onward, so the rest of the world is unchanged.
    WriteFile(dir / app::kEnvironFile, " 99999996" + environ.substr(environ.find(' ', 1)));
    // Four turns: 99999997, 99999998, 99999999, then 0; logging every second one adds rows
    // 99999998 and 0 after the start row 99999996.
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 4 --log run.csv --log-every 2").status, 0);
    EXPECT_EQ(StoredTurn(dir.path()), 0);
    // Cut off after saving turn 0 and before logging it: not taken for the log of another world.
    std::string text = ReadFile(dir / "run.csv");
    // Same trimming as above: the row for turn 0 is dropped, as if the run died after saving it.
    WriteFile(dir / "run.csv", text.substr(0, text.rfind('\n', text.size() - 2) + 1));
    // A run of no turns must write the missing row 0; the next four turns add 2 and 4, giving the
    // full list below.
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 0 --log run.csv --log-every 2").status, 0);
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 4 --log run.csv --log-every 2").status, 0);
    EXPECT_EQ(LoggedTurns(dir / "run.csv"), (std::vector<long>{99999996, 99999998, 0, 2, 4}));
}

// The child runs without --turns, so only the SIGKILL stops it, at an arbitrary point while it
// logs every turn.
TEST(RunLog, KilledRunLeavesWholeLinesAndGoesOnWhereItStopped) {
    TestDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit rather than exit or an assertion, so the child never runs the test framework's
        // copied state; 99 and 98 mark a failed chdir and a failed exec, which the WIFSIGNALED
        // check then catches as a normal exit.
        if (chdir(dir.path().c_str()) != 0) _exit(99);
        execl(TERRAVOX_BINARY, TERRAVOX_BINARY, "--headless", "--units", "300", "--seed", "8", "--log", "run.csv",
              "--log-every", "1", nullptr);
        _exit(98);
    }
    // Polls every 5 ms, up to 1000 times (about 5 seconds), until the log holds at least 3000
    // bytes, i.e. many rows; the child is killed when the polling ends either way.
    for (int i = 0; i < 1000 && (!fs::exists(dir / "run.csv") || fs::file_size(dir / "run.csv") < 3000); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that the signal ended the child, not one of the _exit codes.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Only the whole-line checks matter here; the turns are compared after the restart.
    LoggedTurns(dir / "run.csv");

    // Four more turns from wherever the kill left the stored world; the log must then run 0, 1, 2,
    // ... up to the stored turn.
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 4 --log run.csv --log-every 1").status, 0);
    const auto turns = LoggedTurns(dir / "run.csv");
    ASSERT_FALSE(turns.empty());
    for (std::size_t i = 0; i < turns.size(); ++i) ASSERT_EQ(turns[i], static_cast<long>(i)) << "no repeat, no gap";
    EXPECT_EQ(turns.back(), StoredTurn(dir.path()));
}

// Each case runs in a fresh folder that also holds a notes file that is no log and a log whose
// only row is turn 500, far ahead of a new world's turn 0.
TEST(RunLog, BadLogsAndOptionsGetOneLineAndChangeNothing) {
    struct Case {
        const char* args;
        const char* mention;
    } cases[] = {
        {"--log missing/run.csv", "missing/run.csv"},
        {"--log notes.txt", "notes.txt: not a terravox log"},
        {"--log ahead.csv", "ahead.csv: holds turns up to 500"},
        {"--log run.csv --log-every 0", "--log-every"},
        {"--log run.csv --log-every ten", "--log-every"},
        {"--log-every 10", "--log-every needs --log"},
        {"--log", "--log"},
        {"--log run.csv --history-csv h.csv", "--log"},
    };
    for (const Case& c : cases) {
        TestDir dir;
        WriteFile(dir / "notes.txt", "my own notes\nkeep them\n");
        WriteFile(dir / "ahead.csv", std::string(lab::kRunLogHeader) + "\n500,1,2,3,4,5,6,7,8\n");
        const Outcome r = Terravox(dir.path(), std::string("--headless --units 80 --turns 3 --seed 1 ") + c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.args << ": " << r.err;
        // Exactly one newline on standard error: the whole report is one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadFile(dir / "notes.txt"), "my own notes\nkeep them\n");
        // No environ file means no world was made or saved: the options are refused before any
        // turn.
        EXPECT_FALSE(fs::exists(dir / app::kEnvironFile)) << c.args << ": no turn ran";
    }
}

// A control character in a file name would spoil the report: the unattended run's failures show it
// as '?', as every other failure does.
TEST(RunLog, AFailureOfTheUnattendedRunStaysOneCleanLine) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 1").status, 0);
    // A name holding the escape byte (octal 033).
    const std::string log = "ah\033ead.csv";
    WriteFile(dir / log, std::string(lab::kRunLogHeader) + "\n500,1,2,3,4,5,6,7,8\n");
    // The name is built with $(printf ...), so the program receives the real escape byte; the
    // stored world is at turn 3 while the log claims 500.
    const Outcome r = Terravox(dir.path(), "--headless --turns 3 --log \"$(printf 'ah\\033ead.csv')\"");
    EXPECT_EQ(r.status, 1);
    // The report must start at its first character with the program's prefix, with '?' where the
    // escape byte was.
    EXPECT_EQ(r.err.rfind("terravox: ah?ead.csv: holds turns up to 500", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The stored world stays at turn 3: the refusal comes before any turn.
    EXPECT_EQ(StoredTurn(dir.path()), 3);
}

// A log is this world's only when its rows agree with the world: its row of the world's turn
// describes it, and no rows are missing up to that turn. Otherwise one line, and nothing changes.
TEST(RunLog, ALogOfAnotherWorldIsRefusedAndLeftAsItWas) {
    TestDir dir;
    // World A ran 60 turns unlogged, world A20 20 turns; B's log holds turns 0, 10 and 20.
    ASSERT_EQ(Terravox(dir.path(), "--headless --dir a --units 100 --turns 60 --seed 1").status, 0);
    ASSERT_EQ(Terravox(dir.path(), "--headless --dir a20 --units 100 --turns 20 --seed 1").status, 0);
    ASSERT_EQ(Terravox(dir.path(), "--headless --dir b --units 100 --turns 20 --seed 2 --log b.csv --log-every 10").status, 0);
    ASSERT_EQ(LoggedTurns(dir / "b.csv"), (std::vector<long>{0, 10, 20}));
    // The log's bytes are kept to prove that neither refusal touches it.
    const std::string log = ReadFile(dir / "b.csv");
    const struct {
        const char* world;
        const char* mention;
    } cases[] = {
        {"a", "b.csv: its last row is turn 20, but this world is at turn 60 with no rows between"},
        {"a20", "b.csv: its row for turn 20 does not describe this world"},
    };
    // For world a the log lacks rows 30, 40 and 50, due every 10 turns before its turn 60; for a20
    // the turn-20 row exists but was written for world b.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        std::map<std::string, std::string> before;
        // Snapshot of every world file, compared after the refused run.
        for (const char* name : kWorldFiles) before[name] = ReadFile(dir / c.world / name);
        const Outcome r = Terravox(dir.path(), std::string("--headless --dir ") + c.world +
                                                   " --turns 30 --log b.csv --log-every 10");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadFile(dir / "b.csv"), log);
        for (const char* name : kWorldFiles) EXPECT_EQ(ReadFile(dir / c.world / name), before[name]) << name;
    }

    // Its own log, written every 50 turns, goes on every 10: no row was due in between.
    ASSERT_EQ(Terravox(dir.path(), "--headless --dir own --units 100 --turns 60 --seed 1 --log own.csv --log-every 50").status, 0);
    // Under --log-every 50 no row was due between 50 and 60, so the log is whole; under 10 the
    // stored turn 60 is due and unlogged, then 70 and 80 follow.
    const Outcome own = Terravox(dir.path(), "--headless --dir own --turns 20 --log own.csv --log-every 10");
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(LoggedTurns(dir / "own.csv"), (std::vector<long>{0, 50, 60, 70, 80}));
}

TEST(RunLog, OneLogServesOneRunAtATime) {
    TestDir dir;
    WriteFile(dir / "run.csv", std::string(lab::kRunLogHeader) + "\n");
    // The descriptor stays open, and so the lock held, for the whole program run; the close
    // afterwards releases it.
    const int fd = ::open((dir / "run.csv").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as a run that logs there holds it
    const Outcome r = Terravox(dir.path(), "--headless --units 80 --turns 2 --seed 1 --log run.csv");
    ::close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("run.csv: the log is in use by another run"), std::string::npos) << r.err;
    // Refused before any world was made.
    EXPECT_FALSE(fs::exists(dir / app::kEnvironFile));
}

TEST(RunDirectory, WorldLivesInTheDirectoryAndNamedFilesWhereTheRunStarted) {
    TestDir dir;
    // runs/a is not made beforehand, so the run creates it.
    const Outcome r = Terravox(dir.path(), "--headless --dir runs/a --units 80 --turns 4 --seed 2 --log a.csv rdmode");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : kWorldFiles) {
        EXPECT_TRUE(fs::exists(dir / "runs/a" / name)) << name;
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    // The quit file belongs to the world and so is in runs/a as well.
    EXPECT_TRUE(fs::exists(dir / "runs/a" / app::kQuitFile));
    EXPECT_TRUE(fs::exists(dir / "a.csv"));
    // The same world goes on from there.
    ASSERT_EQ(Terravox(dir.path(), "--headless --dir runs/a --turns 2").status, 0);
    // 4 turns earlier plus 2 now: turn 6, read from the world in runs/a.
    EXPECT_EQ(StoredTurn(dir / "runs/a"), 6);

    WriteFile(dir / "plain", "x");
    // A plain file where a folder is asked for: exit status 2 here, and the file keeps its single
    // byte.
    const Outcome bad = Terravox(dir.path(), "--headless --dir plain --turns 1");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--dir"), std::string::npos) << bad.err;
    EXPECT_EQ(ReadFile(dir / "plain"), "x");
}

TEST(HistoryCsv, OneRowATurnOldestFirstAndTheWorldUnchanged) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --turns 40 --seed 6").status, 0);
    std::map<std::string, std::string> before;
    for (const char* name : kWorldFiles) before[name] = ReadFile(dir / name);

    // No world options: the export reads the stored world without playing a turn.
    const Outcome r = Terravox(dir.path(), "--history-csv h.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(ReadFile(dir / "h.csv"));
    ASSERT_EQ(lines.at(0), "turn,autotrophs,adult_animals,eggs,founder_egg");
    // Turns 0..38: the counts of turn 39 are stored when the next turn starts.
    ASSERT_EQ(lines.size(), 40u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 5u);
        // Row i holds turn i - 1, since row 0 is the header.
        EXPECT_EQ(std::stol(f[0]), static_cast<long>(i - 1));
        // A new world has no animals: a founder egg ends each of its first eight turns.
        if (i <= 8) {
            EXPECT_EQ(f[4], "1") << lines[i];
        }
        // The adult_animals column is empty exactly on the rows flagged with a founder egg, and
        // filled on every other row.
        EXPECT_EQ(f[2].empty(), f[4] == "1") << lines[i];
    }
    // The export leaves every world file as it was.
    for (const char* name : kWorldFiles) EXPECT_EQ(ReadFile(dir / name), before[name]) << name;

    // An old world: the last 2,550 turns counted.
    std::string environ = before[app::kEnvironFile];
    // Sets the stored turn to 100000, keeping the rest of the environ file.
    WriteFile(dir / app::kEnvironFile, " 100000" + environ.substr(environ.find(' ', 1)));
    ASSERT_EQ(Terravox(dir.path(), "--history-csv h.csv").status, 0);
    const auto longer = Lines(ReadFile(dir / "h.csv"));
    ASSERT_EQ(longer.size(), 2551u);
    // 2550 rows end at turn 99998 (the stored turn minus 2, as 38 was for 40 above) and so start
    // at 99998 - 2549 = 97449, which is 100000 - 2551.
    EXPECT_EQ(std::stol(longer[1]), 100000 - 2551);
    EXPECT_EQ(std::stol(longer.back()), 100000 - 2);
}

TEST(HistoryCsv, NoWorldOrADamagedOneGetsOneLine) {
    TestDir dir;
    // An empty folder holds no world.
    Outcome r = Terravox(dir.path(), "--history-csv h.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no stored world"), std::string::npos) << r.err;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 2 --seed 1").status, 0);
    // The history file replaced by 99 zero bytes; the report must name it.
    WriteFile(dir / app::kHistoryFile, std::string(99, '\0'));
    r = Terravox(dir.path(), "--history-csv h.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HISTORY.DAT"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // A failed export leaves no output file behind.
    EXPECT_FALSE(fs::exists(dir / "h.csv"));
}

// An export to a device (/dev/stdout, /dev/null, through a link) is written to, as a shell's >
// writes: the link is not replaced by a plain file (as root, /dev/stdout itself would have been).
TEST(HistoryCsv, ADeviceIsWrittenToNotReplaced) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 2 --seed 1").status, 0);
    // /proc/self/fd/1 resolves in the program that opens it, to its own standard output, which
    // ends up in r.out.
    for (const char* device : {"/dev/null", "/proc/self/fd/1"}) {
        fs::remove(dir / "out.csv");
        fs::create_symlink(device, dir / "out.csv");
        const Outcome r = Terravox(dir.path(), "--history-csv out.csv");
        EXPECT_EQ(r.status, 0) << device << ": " << r.err;
        // The link survives: the export wrote through it instead of putting a new file in its
        // place.
        EXPECT_TRUE(fs::is_symlink(dir / "out.csv")) << device;
        // No partial file with the .part suffix is left beside it.
        EXPECT_FALSE(fs::exists(dir / "out.csv.part")) << device;
        if (std::string(device) == "/proc/self/fd/1") {
            EXPECT_EQ(r.out.rfind("turn,autotrophs,adult_animals,eggs,founder_egg\n", 0), 0u) << r.out;
        }
    }
}

// Graphviz's plain rendering of a DOT file: the nodes and edges it laid out.
struct Rendered {
    // -1 until dot's exit status is known, and kept when dot did not exit normally.
    int status = -1;
    std::set<std::string> nodes;
    std::vector<std::string> edges;  // "tail head label"
    // Everything dot printed, its errors included, for the failure message.
    std::string text;
};

Rendered RenderWithDot(const fs::path& dotFile) {
    Rendered r;
    // The plain rendering goes to a file beside the DOT file, with dot's standard error merged
    // into it.
    const fs::path plain = dotFile.string() + ".plain";
    const std::string command = "dot -Tplain '" + dotFile.string() + "' >'" + plain.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    // WEXITSTATUS only means something after a normal exit, so any other end gives -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.text = ReadFile(plain);
    // Plain output lines start with their kind: "node name ..." and "edge tail head n x1 y1 ... xn
    // yn label ...".
    for (const std::string& line : Lines(r.text)) {
        std::istringstream in(line);
        std::string kind, a, b;
        in >> kind >> a;
        if (kind == "node") r.nodes.insert(a);
        if (kind == "edge") {
            in >> b;
            int points = 0;
            in >> points;
            std::string skip;
            // Skips the n control points, two coordinates each, so the next token is the label. It
            // is read only up to the first space: a quoted label with a space, as expected below,
            // comes out cut there with its opening quote, "Add\nAmp.
            for (int i = 0; i < 2 * points; ++i) in >> skip;
            std::string label;
            in >> label;
            r.edges.push_back(a + " " + b + " " + label);
        }
    }
    return r;
}

// command -v exits 0 only when dot is found on the PATH.
bool HaveDot() { return std::system("command -v dot >/dev/null 2>&1") == 0; }

TEST(BrainDot, SavedBrainRendersWithItsActiveConnectionsOnly) {
    ASSERT_TRUE(HaveDot()) << "Graphviz's dot is missing (scripts/deps.sh installs it)";
    TestDir dir;
    // A brain record of 4608 bytes, two halves of 2304, i.e. 256 cells of 9 bytes each; zeroed so
    // that every connection starts off.
    std::string record(4608, '\0');
    // Each cell holds its value, then four two-byte connections: the target cell, then the
    // operation in the low four bits and the filter in the high four. For connect(40, 2, 252, 2,
    // 7) the target goes to byte 9*40+1+4 = 365 and 2 | 7 << 4 = 114 to byte 366; << binds tighter
    // than |.
    auto connect = [&](int from, int k, int to, int op, int filter) {
        record[static_cast<std::size_t>(9 * from + 1 + 2 * k)] = static_cast<char>(to);
        record[static_cast<std::size_t>(9 * from + 2 + 2 * k)] = static_cast<char>(op | filter << 4);
    };
    connect(0, 0, 40, 1, 0);     // energy -> 40, OverWrt
    connect(40, 2, 252, 2, 7);   // 40 -> attack, Add through Amp X2
    connect(253, 3, 253, 6, 0);  // direction into itself, ModSub
    connect(5, 1, 99, 0, 3);     // off: a filter alone does not switch it on
    // Cell 40's own value byte, expected back as "value 17".
    record[9 * 40] = 17;
    for (std::size_t i = 2304; i < record.size(); ++i) record[i] = 1;  // the secondary brain is not drawn
    WriteFile(dir / "Hunter.BRA", record);

    const Outcome r = Terravox(dir.path(), "--bra-dot Hunter.BRA hunter.dot");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dot = ReadFile(dir / "hunter.dot");
    EXPECT_NE(dot.find("own energy"), std::string::npos);
    EXPECT_NE(dot.find("output: attack"), std::string::npos);
    EXPECT_NE(dot.find("output: direction"), std::string::npos);
    EXPECT_NE(dot.find("value 17"), std::string::npos);
    EXPECT_NE(dot.find("Hunter.BRA"), std::string::npos);
    const Rendered g = RenderWithDot(dir / "hunter.dot");
    ASSERT_EQ(g.status, 0) << g.text;
    // Only cells at either end of an active connection appear: cells 5 and 99 are left out, since
    // that connection's operation is 0.
    EXPECT_EQ(g.nodes, (std::set<std::string>{"n0", "n40", "n252", "n253"}));
    // Edges come in cell order, each label being the first token RenderWithDot reads.
    EXPECT_EQ(g.edges, (std::vector<std::string>{"n0 n40 OverWrt", "n40 n252 \"Add\\nAmp", "n253 n253 ModSub"}));

    // Standard output when no file is named.
    const Outcome toStdout = Terravox(dir.path(), "--bra-dot Hunter.BRA");
    // The same DOT text, byte for byte, when written to standard output.
    EXPECT_EQ(toStdout.out, dot);
}

TEST(BrainDot, UnitOfAStoredWorldRenders) {
    ASSERT_TRUE(HaveDot()) << "Graphviz's dot is missing (scripts/deps.sh installs it)";
    TestDir dir;
    // The assertion below checks that this seed's world has an adult animal after 120 turns.
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 150 --turns 120 --seed 3").status, 0);
    const std::string biostat = ReadFile(dir / app::kBiostatFile);
    const std::string brains = ReadFile(dir / app::kBrainsFile);
    int animal = -1;
    // The first unit whose kind byte is 2, an adult animal.
    for (std::size_t i = 0; i * 9 < biostat.size() && animal < 0; ++i)
        if (biostat[i * 9 + 4] == 2) animal = static_cast<int>(i);
    ASSERT_GE(animal, 0);

    const Outcome r = Terravox(dir.path(), "--brain-dot " + std::to_string(animal) + " unit.dot");
    ASSERT_EQ(r.status, 0) << r.err;
    const Rendered g = RenderWithDot(dir / "unit.dot");
    ASSERT_EQ(g.status, 0) << g.text;
    std::size_t active = 0;
    // The brains file gives each unit 4608 bytes by unit number; a connection of the first 256
    // cells counts as active when its operation nibble is non-zero, and the edge count must match.
    for (int n = 0; n < 256; ++n)
        for (int k = 0; k < 4; ++k) active += (brains[static_cast<std::size_t>(animal * 4608 + 9 * n + 2 + 2 * k)] & 15) != 0;
    EXPECT_EQ(g.edges.size(), active);
    EXPECT_NE(ReadFile(dir / "unit.dot").find("Adult Animal"), std::string::npos);
    // Drawing reads the brains file without writing it.
    EXPECT_EQ(ReadFile(dir / app::kBrainsFile), brains);
}

// Without a unit, --brain-dot lists every animal and egg of the stored world with its place and
// age, exactly as BIOSTAT.DAT holds them, and each listed unit can be drawn.
TEST(BrainDot, WithoutAUnitListsTheAnimalsAndEggs) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 150 --turns 120 --seed 3").status, 0);
    const std::string biostat = ReadFile(dir / app::kBiostatFile);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i * 9 < biostat.size(); ++i) {
        // Record bytes used: 0 and 1 the place, 4 the kind (2 animal, 3 egg), 5 to 7 the age, high
        // byte first.
        const auto* u = reinterpret_cast<const unsigned char*>(biostat.data() + i * 9);
        if (u[4] != 2 && u[4] != 3) continue;
        // Example: age bytes 1, 2, 3 give 65536 + 512 + 3 = 66051.
        const long age = (long{u[5]} << 16) | (long{u[6]} << 8) | u[7];
        expected.push_back(std::to_string(i) + (u[4] == 2 ? " animal " : " egg ") + std::to_string(u[0]) + " " +
                           std::to_string(u[1]) + " " + std::to_string(age));
    }
    ASSERT_FALSE(expected.empty());
    // The listing must be the same with the stored world found by default and named by --dir.
    for (const char* args : {"--brain-dot", "--brain-dot --dir ."}) {
        SCOPED_TRACE(args);
        const Outcome r = Terravox(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Listing writes nothing to standard error.
        EXPECT_EQ(r.err, "");
        std::vector<std::string> listed;
        const auto lines = Lines(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find("unit"), std::string::npos) << lines[0];
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::istringstream in(lines[i]);
            std::string unit, kind, x, y, age;
            in >> unit >> kind >> x >> y >> age;
            listed.push_back(unit + " " + kind + " " + x + " " + y + " " + age);
        }
        EXPECT_EQ(listed, expected);
    }
    // The first listed unit number, drawn to prove that listed numbers are accepted.
    const std::string first = expected[0].substr(0, expected[0].find(' '));
    EXPECT_EQ(Terravox(dir.path(), "--brain-dot " + first + " first.dot").status, 0);
    EXPECT_EQ(ReadFile(dir / app::kBiostatFile), biostat);
    // No world: one line, as for a unit.
    TestDir empty;
    // An empty folder: no stored world to list.
    const Outcome none = Terravox(empty.path(), "--brain-dot");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
}

TEST(BrainDot, BadUnitsAndFilesGetOneLine) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 4").status, 0);
    const std::string biostat = ReadFile(dir / app::kBiostatFile);
    // The first autotroph (kind 1) and the first free slot (kind 0): both numbers of existing
    // slots, neither with a brain.
    int autotroph = -1, freeSlot = -1;
    for (std::size_t i = 0; i * 9 < biostat.size(); ++i) {
        if (biostat[i * 9 + 4] == 1 && autotroph < 0) autotroph = static_cast<int>(i);
        if (biostat[i * 9 + 4] == 0 && freeSlot < 0) freeSlot = static_cast<int>(i);
    }
    ASSERT_GE(autotroph, 0);
    ASSERT_GE(freeSlot, 0);
    // One byte short of and one byte over a brain record's 4608, each named with its size in the
    // report.
    WriteFile(dir / "short.BRA", std::string(4607, '\0'));
    WriteFile(dir / "long.BRA", std::string(4609, '\0'));
    // Things that are no brain file: none is waited on, read without end or crashed on.
    fs::create_directory(dir / "folder.BRA");
    // Reported as 0 bytes, like an empty file.
    ASSERT_EQ(::mkfifo((dir / "fifo.BRA").c_str(), 0600), 0);
    // Reported as not a regular file.
    fs::create_symlink("/dev/zero", dir / "zero.BRA");
    WriteFile(dir / "good.BRA", std::string(4608, '\0'));
    struct Case {
        std::string args;
        const char* mention;
    } cases[] = {
        {"--brain-dot 81", "no unit 81"},
        {"--brain-dot 70000", "no unit 70000"},
        {"--brain-dot -3", "--brain-dot"},
        {"--brain-dot many", "--brain-dot"},
        {"--brain-dot " + std::to_string(autotroph), "holds no brain"},
        {"--brain-dot " + std::to_string(freeSlot), "holds no brain"},
        {"--bra-dot short.BRA", "short.BRA: 4607 bytes"},
        {"--bra-dot long.BRA", "long.BRA: 4609 bytes"},
        {"--bra-dot none.BRA", "none.BRA"},
        {"--bra-dot short.BRA --brain-dot 3", "cannot be used together"},
        {"--bra-dot folder.BRA", "folder.BRA: is a directory"},
        {"--bra-dot fifo.BRA", "fifo.BRA: 0 bytes"},
        {"--bra-dot zero.BRA", "zero.BRA: is not a regular file"},
    };
    for (const Case& c : cases) {
        // Each case names out.dot as output, and none of them may create it.
        const Outcome r = Terravox(dir.path(), c.args + " out.dot");
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.dot")) << c.args;
    }
    // A valid brain, but the output name is an existing folder: refused with one line.
    const Outcome toFolder = Terravox(dir.path(), "--bra-dot good.BRA folder.BRA");
    EXPECT_EQ(toFolder.status, 1);
    EXPECT_NE(toFolder.err.find("folder.BRA: is a folder, not a file name"), std::string::npos) << toFolder.err;
    EXPECT_EQ(std::count(toFolder.err.begin(), toFolder.err.end(), '\n'), 1) << toFolder.err;
    // None of the failures touches the stored world.
    EXPECT_EQ(ReadFile(dir / app::kBiostatFile), biostat);
}

}  // namespace

namespace {

TEST(Screenshot, F12SavesThePictureAsShownUnderTheLowestFreeNumber) {
    TestDir dir;
    // "shot shown.png" comes right after the first F12, so the first saved picture can be compared
    // with what the script captured.
    WriteFile(dir / "keys.txt", "wait 5\nkey F12\nshot shown.png\nwait 3\nkey F12\nwait 2\nkey Esc\n");
    // Older shots: one in capitals, and the last number, which must not use up the names below it.
    WriteFile(dir / "TERRAVOX-0001.PNG", "");
    WriteFile(dir / "TERRAVOX-0003.png", "");
    WriteFile(dir / "TERRAVOX-9999.png", "");
    const Outcome r = Terravox(dir.path(), "--script keys.txt --clock 10:00 --units 120 --seed 2");
    ASSERT_EQ(r.status, 0) << r.err;
    // The lowest free numbers are 0002 and 0004: 0001 and 0003 are taken, and 9999 does not push
    // the numbering above itself.
    ASSERT_TRUE(fs::exists(dir / "TERRAVOX-0002.png"));
    ASSERT_TRUE(fs::exists(dir / "TERRAVOX-0004.png"));
    EXPECT_EQ(ReadFile(dir / "TERRAVOX-0002.png"), ReadFile(dir / "shown.png"));
    const platform::PngPicture picture = platform::ReadPng(dir / "TERRAVOX-0004.png");
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    // An existing shot is never written over.
    EXPECT_EQ(ReadFile(dir / "TERRAVOX-0003.png"), "");
    // The terminal says where, once a shot.
    EXPECT_NE(r.err.find((dir / "TERRAVOX-0002.png").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((dir / "TERRAVOX-0004.png").string()), std::string::npos) << r.err;

    // A run in a directory of its own keeps its shots there.
    const Outcome inDir = Terravox(dir.path(), "--dir run --script keys.txt --clock 10:00 --units 120 --seed 2");
    ASSERT_EQ(inDir.status, 0) << inDir.err;
    // The run folder starts without shots, so its numbering begins at 0001 there.
    EXPECT_TRUE(fs::exists(dir / "run" / "TERRAVOX-0001.png"));
    EXPECT_TRUE(fs::exists(dir / "run" / "shown.png"));
    // Nothing new appears in the starting folder.
    EXPECT_FALSE(fs::exists(dir / "TERRAVOX-0005.png"));

    // Every name taken: the terminal says so, and the run goes on to its end.
    fs::create_directory(dir / "full");
    // Creates all 9999 names, %04d giving TERRAVOX-0001.png up to TERRAVOX-9999.png.
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "TERRAVOX-%04d.png", n);
        WriteFile(dir / "full" / name, "");
    }
    const Outcome full = Terravox(dir.path(), "--dir full --script keys.txt --clock 10:00 --units 120 --seed 2");
    // A screenshot that cannot be saved does not fail the run.
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_NE(full.err.find("Screenshot not saved: every name from TERRAVOX-0001.png to TERRAVOX-9999.png is taken"),
              std::string::npos)
        << full.err;
    // The taken files keep their empty content.
    EXPECT_EQ(ReadFile(dir / "full" / "TERRAVOX-0001.png"), "");
}

}  // namespace

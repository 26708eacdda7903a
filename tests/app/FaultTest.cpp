// Faults injected into the headless program: kill -9 at system calls and at random moments, a file
// size limit, odd files in place of world files, a folder it cannot write, signals during start-up.
// After each, the next start continues the world, or starts afresh where it never saved whole:
// never a refusal, a hang or a death by signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include "app/WorldFiles.h"
#include "sim/Random.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::ReadFile;
using testing_support::TestDir;
using testing_support::WriteFile;

struct Launch {
    std::vector<std::string> prefix;   // e.g. strace and its options
    std::optional<rlim_t> fileSizeLimit;
    bool asNobody = false;             // drop root, so that file permissions hold
    int timeoutSeconds = 60;
    int killAfterMicroseconds = -1;    // kill -9 from outside after this long
};

// A copy of the program that the user nobody can reach: the build may lie in a folder only root
// can enter (a clone in root's home, or in a folder of mktemp -d). Empty when it cannot be made.
const std::string& ProgramForNobody() {
    static const struct Copy {
        std::string dir, program;
        Copy() {
            std::string pattern = (fs::temp_directory_path() / "terravox-nobody-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) return;
            dir = pattern;
            const fs::path target = fs::path(dir) / "terravox";
            std::error_code ec;
            fs::copy_file(TERRAVOX_BINARY, target, ec);
            if (ec || ::chmod(dir.c_str(), 0755) != 0 || ::chmod(target.c_str(), 0755) != 0) return;
            program = target.string();
        }
        ~Copy() {
            std::error_code ec;
            if (!dir.empty()) fs::remove_all(dir, ec);
        }
    } copy;
    return copy.program;
}

// Exit statuses of the child when it could not become nobody, or nobody could not start the program.
constexpr int kCannotDropRoot = 123;
constexpr int kCannotStart = 124;

Launch AsNobody() {
    Launch launch;
    launch.asNobody = true;
    return launch;
}

// Why a run as nobody did not happen at all (nullptr when it ran): the test is skipped, not failed.
const char* NobodyCouldNotRun(const Outcome& o) {
    if (o.exited && o.status == kCannotDropRoot) return "cannot drop root";
    if (o.exited && o.status == kCannotStart) return "the user nobody cannot start the program";
    return nullptr;
}

Outcome LaunchTerravox(const TestDir& dir, const std::string& args, const Launch& launch = {}) {
    std::vector<std::string> argv = launch.prefix;
    const bool dropRoot = launch.asNobody && ::geteuid() == 0;
    argv.push_back(dropRoot && !ProgramForNobody().empty() ? ProgramForNobody() : std::string(TERRAVOX_BINARY));
    for (std::size_t at = 0; at < args.size();) {
        const std::size_t end = std::min(args.find(' ', at), args.size());
        if (end > at) argv.push_back(args.substr(at, end - at));
        at = end + 1;
    }
    const fs::path errFile = dir.path().parent_path() / (dir.path().filename().string() + ".err");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0) ::_exit(121);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (launch.fileSizeLimit) {
            const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
        }
        if (!launch.prefix.empty()) {
            // The leak checker cannot work under a tracer.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        }
        // A shell's background commands start with SIGINT ignored, and the program keeps a
        // signal its starter ignores; these runs are about the program's own handling.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kCannotDropRoot);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execvp(raw[0], raw.data());
        ::_exit(kCannotStart);
    }
    Outcome o;
    int raw = 0;
    const auto start = std::chrono::steady_clock::now();
    bool killed = false;
    for (;;) {
        const pid_t done = ::waitpid(child, &raw, WNOHANG);
        if (done == child) break;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!killed && launch.killAfterMicroseconds >= 0 &&
            elapsed >= std::chrono::microseconds(launch.killAfterMicroseconds)) {
            ::kill(child, SIGKILL);
            killed = true;
        }
        if (elapsed > std::chrono::seconds(launch.timeoutSeconds)) {
            o.hung = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(launch.killAfterMicroseconds >= 0 && !killed ? 100 : 2000));
    }
    testing_support::SetEnd(o, raw);
    o.err = ReadFile(errFile);
    fs::remove(errFile);
    return o;
}

long TurnOf(const TestDir& dir) { return std::stol(ReadFile(dir / app::kEnvironFile)); }

// What the folder holds, short enough to show when it differs: each name with its size and hash.
std::map<std::string, std::string> Contents(const TestDir& dir) {
    auto files = testing_support::FolderFiles(dir.path());
    for (auto& [name, bytes] : files)
        bytes = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    return files;
}

bool StraceWorks() {
    static const bool works = std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

// Every world file of a stored world is whole: it loads.
void ExpectWhole(const TestDir& dir) {
    if (!app::WorldExists(dir.path())) return;
    sim::World world;
    try {
        app::LoadWorld(world, dir.path());
    } catch (const app::WorldFileError& e) {
        ADD_FAILURE() << "torn world file: " << e.what();
    }
}

// The start after a fault: the world continues where it saved whole, else a new one is made.
void ExpectNextStartContinues(const TestDir& dir, long minimumTurn) {
    const bool stored = app::WorldExists(dir.path());
    const long before = stored ? TurnOf(dir) : 0;
    if (stored) {
        EXPECT_GE(before, minimumTurn);
    }
    const Outcome next = LaunchTerravox(dir, "--headless --turns 3 --seed 4");
    ASSERT_TRUE(next.exited && next.status == 0 && next.err.empty()) << next.Describe();
    EXPECT_EQ(TurnOf(dir), before + 3) << (stored ? "continued" : "started afresh");
}

// kill -9 at chosen system calls of the saving (strace counts the calls, and kills at the chosen
// one); a stored world is given 5 turns first.
int KillAtSystemCalls(bool stored) {
    struct Points {
        const char* call;
        std::vector<int> whens;  // which calls of it are killed
    };
    // A new world's first save (at its set-up) makes each file with a rename; later saves exchange. Only the opens
    // of the spare copies are counted (the loader opens many files before). BRAINS.DAT grows by writes
    // (pwrite64) and reserves space for gaps and at its opening (fallocate).
    const std::vector<Points> first = {{"rename", {1, 2, 3}},          {"renameat2", {1, 2, 3, 4, 6, 9}},
                                       {"pwrite64", {1, 2, 3, 5, 8, 13, 21}},  {"openat", {1, 3, 4, 5, 6, 8}},
                                       {"fallocate", {1, 2, 3}},   {"unlink", {1, 2}}};
    const std::vector<Points> later = {{"renameat2", {1, 2, 3, 5, 8, 13}}, {"pwrite64", {1, 3, 7, 12}},
                                       {"openat", {2, 4, 5, 9}},           {"fallocate", {1}}};
    int freshStarts = 0;
    for (const Points& points : stored ? later : first) {
        const std::string call = points.call;
        for (const int when : points.whens) {
            SCOPED_TRACE(call + " #" + std::to_string(when));
            TestDir dir;
            if (stored) {
                EXPECT_EQ(LaunchTerravox(dir, "--headless --units 80 --turns 5 --seed 3").status, 0);
            }
            Launch strace;
            strace.prefix = {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                             "inject=" + call + ":signal=KILL:when=" + std::to_string(when)};
            if (call == "openat") {
                for (const char* name : {app::kEnvironFile, app::kBiostatFile, app::kHistoryFile}) {
                    strace.prefix.push_back("-P");
                    strace.prefix.push_back(app::SpareFile(fs::path(".") / name).string());
                }
            }
            const Outcome killed = LaunchTerravox(dir, "--headless --units 80 --turns 12 --seed 3", strace);
            EXPECT_FALSE(killed.hung);
            EXPECT_FALSE(killed.exited) << "the run passed its kill point: " << killed.Describe();
            ExpectWhole(dir);
            if (!app::WorldExists(dir.path())) ++freshStarts;
            ExpectNextStartContinues(dir, stored ? 5 : 0);
        }
    }
    return freshStarts;
}

// In a new world's first turns, only a finished first save makes a stored world; before it, the
// next start makes a new one.
TEST(Faults, KillAtSystemCallsOfTheFirstSaves) {
    if (!StraceWorks()) GTEST_SKIP() << "strace is not available";
    EXPECT_GT(KillAtSystemCalls(false), 0);  // some kill points came before the first whole save
}

TEST(Faults, KillAtSystemCallsOfAStoredWorld) {
    if (!StraceWorks()) GTEST_SKIP() << "strace is not available";
    EXPECT_EQ(KillAtSystemCalls(true), 0);
}

// kill -9 from outside at random moments of a busy run.
TEST(Faults, KillAtRandomMoments) {
    sim::Random random(11);
    TestDir dir;
    ASSERT_EQ(LaunchTerravox(dir, "--headless --units 600 --turns 20 --seed 8").status, 0);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const long turn = TurnOf(dir);
        Launch launch;
        launch.killAfterMicroseconds = 2000 + random.Below(60000);
        const Outcome killed = LaunchTerravox(dir, "--headless --seed " + std::to_string(round), launch);
        ASSERT_FALSE(killed.exited) << killed.Describe();
        ASSERT_TRUE(app::WorldExists(dir.path()));
        ExpectWhole(dir);
        EXPECT_GE(TurnOf(dir), turn);
        for (const char* name : {app::kEnvironFile, app::kBiostatFile, app::kHistoryFile}) {
            const fs::path spare = app::SpareFile(dir / name);
            EXPECT_TRUE(!fs::exists(spare) || fs::is_regular_file(spare)) << spare;
        }
    }
    ExpectNextStartContinues(dir, 20);
    // A clean end leaves the four files alone in the folder.
    EXPECT_EQ(Contents(dir).size(), 4u);
}

// A write that the file system refuses is one line naming the file, status 1, and the world as
// its last whole save. RLIMIT_FSIZE gives the refusal without a small disk.
TEST(Faults, RefusedWriteIsOneLineAndTheWorldStays) {
    struct Case {
        rlim_t limit;
        const char* message;
    };
    const Case cases[] = {
        {600 * 1024, "BRAINS\\.DAT: cannot grow"},  // the brains grow past it within the run
        {12 * 1024, "[A-Z]+\\.DAT: cannot (grow|write)"},  // the first save cannot be made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        for (const bool stored : {false, true}) {
            TestDir dir;
            if (stored) {
                ASSERT_EQ(LaunchTerravox(dir, "--headless --units 3600 --turns 2 --seed 1").status, 0);
            }
            Launch limited;
            limited.fileSizeLimit = c.limit;
            const Outcome o = LaunchTerravox(dir, "--headless --units 3600 --turns 400 --seed 1", limited);
            ASSERT_TRUE(o.exited) << o.Describe();
            EXPECT_EQ(o.status, 1) << o.Describe();
            EXPECT_TRUE(std::regex_match(o.err, std::regex(std::string("terravox: ") + c.message + ": File too large\n")))
                << o.err;
            ExpectWhole(dir);
            ExpectNextStartContinues(dir, stored ? 2 : 1);
        }
    }
}

// A FIFO in place of a world file would block a read for ever; /dev/zero would never end. Both are
// refused with one line at once, and nothing in the folder changes.
TEST(Faults, OddFilesAreRefusedAtOnceAndChangeNothing) {
    for (const char* name : {app::kEnvironFile, app::kBiostatFile, app::kHistoryFile, app::kBrainsFile}) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(name) + (fifo ? " as a FIFO" : " as a link to /dev/zero"));
            TestDir dir;
            ASSERT_EQ(LaunchTerravox(dir, "--headless --units 120 --turns 3 --seed 2").status, 0);
            fs::remove(dir / name);
            if (fifo) {
                ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
            } else {
                fs::create_symlink("/dev/zero", dir / name);
            }
            const auto before = Contents(dir);
            Launch launch;
            launch.timeoutSeconds = 20;
            const Outcome o = LaunchTerravox(dir, "--headless --turns 3", launch);
            ASSERT_FALSE(o.hung);
            EXPECT_TRUE(o.exited && o.status == 1) << o.Describe();
            EXPECT_EQ(o.err, std::string("terravox: ") + name + ": not a regular file\n");
            EXPECT_EQ(Contents(dir), before);
        }
    }
}

// A folder that takes no new file, though the world files in it are writable: refused before the
// first turn, so no brain record is changed for a turn that cannot be saved.
TEST(Faults, FolderThatCannotTakeTheSavesIsRefusedFirst) {
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored world" : "new world");
        TestDir dir;
        if (stored) {
            ASSERT_EQ(LaunchTerravox(dir, "--headless --units 120 --turns 3 --seed 2").status, 0);
        }
        for (const auto& entry : fs::directory_iterator(dir.path())) ::chmod(entry.path().c_str(), 0666);
        ::chmod(dir.path().c_str(), 0555);
        const auto before = Contents(dir);
        const Outcome o = LaunchTerravox(dir, "--headless --units 120 --turns 3 --seed 5", AsNobody());
        ::chmod(dir.path().c_str(), 0755);
        if (const char* why = NobodyCouldNotRun(o)) GTEST_SKIP() << why;
        EXPECT_TRUE(o.exited && o.status == 1) << o.Describe();
        EXPECT_EQ(o.err, "terravox: ENVIRON.DAT.spare: cannot create: Permission denied\n");
        EXPECT_EQ(Contents(dir), before);
    }
}

// The three saved files kept read-only in a folder that takes new files: saved as a rename over
// them would save them, on every turn.
TEST(Faults, ReadOnlyWorldFilesAreSavedTurnAfterTurn) {
    TestDir dir;
    ASSERT_EQ(LaunchTerravox(dir, "--headless --units 120 --turns 3 --seed 2").status, 0);
    for (const char* name : {app::kEnvironFile, app::kBiostatFile, app::kHistoryFile})
        ::chmod((dir / name).c_str(), 0444);
    ::chmod((dir / app::kBrainsFile).c_str(), 0666);  // written in place: it must stay writable
    ::chmod(dir.path().c_str(), 0777);
    const Outcome o = LaunchTerravox(dir, "--headless --turns 12 --seed 5", AsNobody());
    ::chmod(dir.path().c_str(), 0755);
    if (const char* why = NobodyCouldNotRun(o)) GTEST_SKIP() << why;
    EXPECT_TRUE(o.exited && o.status == 0 && o.err.empty()) << o.Describe();
    EXPECT_EQ(TurnOf(dir), 15);
}

// SIGINT or SIGTERM while the program starts: the run ends as the exit command ends it.
TEST(Faults, SignalDuringStartUpEndsTheRunCleanly) {
    if (!StraceWorks()) GTEST_SKIP() << "strace is not available";
    for (const char* signal : {"TERM", "INT"}) {
        for (const bool stored : {true, false}) {
            SCOPED_TRACE(std::string(signal) + (stored ? " while a stored world opens" : " while a new world is made"));
            TestDir dir;
            if (stored) {
                ASSERT_EQ(LaunchTerravox(dir, "--headless --units 120 --turns 3 --seed 2").status, 0);
            }
            const auto before = Contents(dir);
            // Set-up of a new world removes the mark of an old one first; a stored world reserves
            // its brains' space: both well inside start-up, before the first turn.
            const std::string call = stored ? "fallocate" : "unlink";
            Launch strace;
            strace.prefix = {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                             "inject=" + call + ":signal=" + signal + ":when=1"};
            const Outcome o = LaunchTerravox(dir, "--headless --units 120 --turns 50 --seed 2", strace);
            EXPECT_TRUE(o.exited && o.status == 0 && o.err.empty()) << o.Describe();
            if (stored) {
                EXPECT_EQ(Contents(dir), before);
            }
            ExpectNextStartContinues(dir, stored ? 3 : 0);
        }
    }
}

}  // namespace

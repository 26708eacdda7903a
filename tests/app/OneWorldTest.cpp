// The ways a world could be lost or spoilt without the program's own fault: a second run on the
// same world, an export written over a world file, a damaged or lost world file taken for a new
// world, links planted in the folder, a --dir that the file system cannot give. Each is refused
// with one line, and nothing in the folder changes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lab/RunLog.h"
#include "app/WorldFiles.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::ReadFile;
using testing_support::Terravox;
using testing_support::TestDir;
using testing_support::WriteFile;

// What a folder holds, links included (as the text they hold), so that a link made or followed shows.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) files[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) files[name] = ReadFile(entry.path());
        else files[name] = "(not a file)";
    }
    return files;
}

long TurnOf(const fs::path& dir) { return std::stol(ReadFile(dir / app::kEnvironFile)); }

bool OneLine(const std::string& err) { return err.rfind("terravox: ", 0) == 0 && err.find('\n') == err.size() - 1; }

// A run in the background, stopped and waited for when it goes out of scope.
class Background {
public:
    Background(const fs::path& cwd, std::vector<std::string> args) {
        args.insert(args.begin(), TERRAVOX_BINARY);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(cwd.c_str()) != 0) ::_exit(120);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(121);
        }
    }
    ~Background() {
        if (pid_ > 0) Stop(SIGKILL);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Waits until the run holds a lock on `folder` (as /proc/locks tells, without taking one that
    // could stand in its way); false when it ended first.
    bool WaitForLock(const fs::path& folder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return false;
        const std::string inode = ":" + std::to_string(st.st_ino) + " ";
        const std::string pid = " " + std::to_string(pid_) + " ";
        for (int tries = 0; tries < 2000; ++tries) {
            std::istringstream locks(ReadFile("/proc/locks"));
            for (std::string line; std::getline(locks, line);)
                if (line.find("FLOCK") != std::string::npos && line.find(pid) != std::string::npos &&
                    line.find(inode) != std::string::npos)
                    return true;
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Holds the run still (it keeps its lock), so that the folder changes only by another's doing.
    void Pause() { ::kill(pid_, SIGSTOP); }
    void Resume() { ::kill(pid_, SIGCONT); }

    // Sends the signal and returns the exit status (or 128 + the signal that ended it).
    int Stop(int signal) {
        ::kill(pid_, signal);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

private:
    pid_t pid_ = -1;
};

// A second run on a world in use is refused before it reads or writes anything, whichever way it
// names the folder; the first run goes on and ends as it would have.
TEST(OneWorld, ASecondRunOnAWorldInUseIsRefused) {
    TestDir top;
    const fs::path world = top / "world";
    fs::create_directory(world);
    fs::create_symlink(world, top / "link");
    WriteFile(top / "look.txt", "wait 1\nkey Esc\n");
    struct Case {
        const char* how;
        fs::path cwd;
        std::string args;
    };
    const Case cases[] = {
        {"same folder", world, "--headless --turns 3"},
        {"another spelling", top.path(), "--headless --turns 3 --dir ./world/../world/"},
        {"through a link", top.path(), "--headless --turns 3 --dir link"},
        {"from inside the link", top / "link", "--headless --turns 3"},
        {"a screen run", top.path(), "--script look.txt --dir world"},
    };
    ASSERT_EQ(Terravox(world, "--headless --units 80 --turns 2 --seed 1").status, 0);
    Background first(world, {"--headless", "--seed", "2"});
    ASSERT_TRUE(first.WaitForLock(world));
    first.Pause();
    const auto held = Contents(world);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const Outcome second = Terravox(c.cwd, c.args);
        EXPECT_EQ(second.status, 1);
        EXPECT_TRUE(OneLine(second.err)) << second.err;
        EXPECT_NE(second.err.find("is in use by another terravox run"), std::string::npos) << second.err;
        EXPECT_EQ(Contents(world), held);
    }
    first.Resume();
    EXPECT_EQ(first.Stop(SIGTERM), 0);
    // The world the first run left is whole and goes on.
    const long ended = TurnOf(world);
    EXPECT_EQ(Terravox(world, "--headless --turns 2").status, 0);
    EXPECT_EQ(TurnOf(world), ended + 2);
}

// However a run ends, even by kill -9, its lock goes with it, and no lock file stays behind.
TEST(OneWorld, AKilledRunLeavesNoLock) {
    TestDir dir;
    {
        Background killed(dir.path(), {"--headless", "--units", "80", "--seed", "3"});
        ASSERT_TRUE(killed.WaitForLock(dir.path()));
        EXPECT_EQ(killed.Stop(SIGKILL), 128 + SIGKILL);
    }
    const Outcome next = Terravox(dir.path(), "--headless --turns 2");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Contents(dir.path()).size(), 4u) << "only the four world files";
}

// An output named as (or linked to) a world file, a spare copy or the command's own input would
// destroy what the command reads: refused with one line naming the option, and nothing changes.
TEST(OneWorld, OutputsOverTheWorldAreRefused) {
    struct Case {
        std::string args;
        const char* option;
    };
    const Case cases[] = {
        {"--history-csv HISTORY.DAT", "--history-csv"},
        {"--history-csv ENVIRON.DAT", "--history-csv"},
        {"--history-csv ./BIOSTAT.DAT.spare", "--history-csv"},
        {"--history-csv to-biostat.csv", "--history-csv"},         // a link to BIOSTAT.DAT
        {"--history-csv dangling.csv", "--history-csv"},           // a link to ENVIRON.DAT.spare, not there
        {"--brain-dot 0 BRAINS.DAT", "--brain-dot"},
        {"--bra-dot A.BRA A.BRA", "--bra-dot"},
        {"--bra-dot A.BRA to-bra.dot", "--bra-dot"},               // a link to A.BRA
        {"--headless --turns 1 --shot BIOSTAT.DAT", "--shot"},
        {"--headless --turns 1 --script look.txt --shot look.txt", "--shot"},
        {"--headless --turns 1 --log HISTORY.DAT", "--log"},
        {"--headless --turns 1 --log run.csv --shot run.csv", "--shot"},
    };
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 1").status, 0);
    WriteFile(dir / "A.BRA", std::string(4608, '\x05'));
    WriteFile(dir / "look.txt", "wait 1\n");
    WriteFile(dir / "run.csv", std::string(lab::kRunLogHeader) + "\n");
    fs::create_symlink("BIOSTAT.DAT", dir / "to-biostat.csv");
    fs::create_symlink("ENVIRON.DAT.spare", dir / "dangling.csv");
    fs::create_symlink("A.BRA", dir / "to-bra.dot");
    const auto before = Contents(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = Terravox(dir.path(), c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(OneLine(o.err)) << o.err;
        EXPECT_EQ(o.err.rfind(std::string("terravox: option ") + c.option + ": ", 0), 0u) << o.err;
        EXPECT_EQ(Contents(dir.path()), before);
    }
    // From outside the world's folder, by the path through it.
    TestDir outside;
    const Outcome o = Terravox(outside.path(), "--dir " + dir.path().string() + " --history-csv " +
                                              (dir / app::kEnvironFile).string());
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(Contents(dir.path()), before);
}

// A world with animals and eggs, run long enough for the founder egg to hatch and lay.
void MakeWorldWithAnimals(const fs::path& dir) {
    ASSERT_EQ(Terravox(dir, "--headless --units 200 --turns 400 --seed 5").status, 0);
}

// The size BRAINS.DAT needs for the last animal or egg of the unit table.
std::int64_t BrainsNeeded(const fs::path& dir) {
    const std::string units = ReadFile(dir / app::kBiostatFile);
    std::int64_t needed = 0;
    for (std::size_t i = 0; i * 9 < units.size(); ++i)
        if (units[i * 9 + 4] == 2 || units[i * 9 + 4] == 3) needed = static_cast<std::int64_t>(i + 1) * 4608;
    return needed;
}

// BRAINS.DAT too short for the brains of the unit table's animals and eggs is damaged: refused,
// naming it, rather than run with zero brains from then on.
TEST(OneWorld, ShortBrainsAreRefused) {
    TestDir dir;
    MakeWorldWithAnimals(dir.path());
    const std::int64_t needed = BrainsNeeded(dir.path());
    ASSERT_GT(needed, 4608) << "the fixture needs an animal or egg past the first unit";
    const std::string brains = ReadFile(dir / app::kBrainsFile);
    for (const std::int64_t size : {std::int64_t{0}, std::int64_t{1000}, std::int64_t{4607}, needed - 1}) {
        SCOPED_TRACE(size);
        fs::resize_file(dir / app::kBrainsFile, static_cast<std::uintmax_t>(size));
        const auto before = Contents(dir.path());
        for (const char* args : {"--headless --turns 3", "--history-csv -"}) {
            const Outcome o = Terravox(dir.path(), args);
            EXPECT_EQ(o.status, 1) << args;
            EXPECT_TRUE(OneLine(o.err)) << o.err;
            EXPECT_EQ(o.err.rfind("terravox: BRAINS.DAT: " + std::to_string(size) + " bytes, missing the brains of ", 0),
                      0u)
                << o.err;
            EXPECT_EQ(Contents(dir.path()), before);
        }
        WriteFile(dir / app::kBrainsFile, brains);
    }
    EXPECT_EQ(Terravox(dir.path(), "--headless --turns 3").status, 0) << "the whole file serves";
}

// BRAINS.DAT without BIOSTAT.DAT: a set-up cut short (nothing saved past its first save) is
// replaced by a new world; a world that ran is refused naming BIOSTAT.DAT, and nothing changes.
TEST(OneWorld, AWorldThatLostBiostatIsNotReplaced) {
    struct Case {
        const char* what;
        int turns;                  // the world's turns before BIOSTAT.DAT goes
        std::vector<const char*> alsoGone;
        const char* environ;        // written over ENVIRON.DAT when set
        bool refused;
    };
    const Case cases[] = {
        {"a world that ran", 30, {}, nullptr, true},
        {"a world that ran, ENVIRON.DAT gone too", 30, {app::kEnvironFile}, nullptr, true},
        {"a world that ran, damaged ENVIRON.DAT", 30, {}, "garbage\r\n", true},
        {"a new world saved at turn 0", 0, {}, nullptr, false},
        {"a set-up cut short after turn 0", 0, {}, " 1 \r\n 0 \r\n 80 \r\n-1 \r\n 0 \r\n", false},
        {"only BRAINS.DAT", 0, {app::kEnvironFile, app::kHistoryFile}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --seed 1 --turns " + std::to_string(c.turns)).status, 0);
        fs::remove(dir / app::kBiostatFile);
        for (const char* name : c.alsoGone) fs::remove(dir / name);
        if (c.environ) WriteFile(dir / app::kEnvironFile, c.environ);
        const auto before = Contents(dir.path());
        for (const char* args : {"--headless --units 120 --turns 2 --seed 2", "--headless --units 120 --turns 2 "
                                                                               "--seed 2 --shot shot.png"}) {
            SCOPED_TRACE(args);
            const Outcome o = Terravox(dir.path(), args);
            if (c.refused) {
                EXPECT_EQ(o.status, 1);
                EXPECT_TRUE(OneLine(o.err)) << o.err;
                EXPECT_EQ(o.err.rfind("terravox: BIOSTAT.DAT: missing", 0), 0u) << o.err;
                EXPECT_EQ(Contents(dir.path()), before);
            } else {
                EXPECT_EQ(o.status, 0) << o.err;
                EXPECT_EQ(fs::file_size(dir / app::kBiostatFile), 121u * 9) << "a new world of 120 units";
                EXPECT_EQ(TurnOf(dir.path()), 2);
                break;
            }
        }
    }
}

// --turns 0 on a new world makes and saves it whole at turn 0; its log row 0 is that world's,
// and the next run continues it.
TEST(OneWorld, TurnsZeroSavesTheNewWorldWhole) {
    for (const char* run : {"--headless", "--headless --shot shot.png"}) {
        SCOPED_TRACE(run);
        TestDir dir;
        const Outcome made = Terravox(dir.path(), std::string(run) + " --units 80 --seed 1 --turns 0 --log run.csv --log-every 10");
        ASSERT_EQ(made.status, 0) << made.err;
        for (const char* name : testing_support::kWorldFiles)
            EXPECT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_EQ(TurnOf(dir.path()), 0);
        EXPECT_EQ(fs::file_size(dir / app::kBiostatFile), 81u * 9);
        EXPECT_EQ(ReadFile(dir / "run.csv").substr(std::string(lab::kRunLogHeader).size() + 1, 2), "0,");

        const Outcome next = Terravox(dir.path(), "--headless --seed 2 --turns 10 --log run.csv --log-every 10");
        ASSERT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(TurnOf(dir.path()), 10);
        EXPECT_EQ(fs::file_size(dir / app::kBiostatFile), 81u * 9) << "the same world of 80 units";
        const std::string log = ReadFile(dir / "run.csv");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;  // header, 0, 10
    }
}

// A link in place of a file the run writes is refused by name before any file changes, and
// neither it nor what it points at is touched.
TEST(OneWorld, PlantedLinksAreRefused) {
    const std::vector<std::string> names = {"QUIT.TMP",        "BRAINS.DAT",         "BIOSTAT.DAT",
                                            "ENVIRON.DAT",     "HISTORY.DAT",        "BIOSTAT.DAT.spare",
                                            "ENVIRON.DAT.spare", "HISTORY.DAT.spare"};
    for (const bool stored : {true, false}) {
        for (const std::string& name : names) {
            SCOPED_TRACE(name + (stored ? " in a stored world" : " in a new folder"));
            TestDir dir, elsewhere;
            if (stored) {
                ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 1").status, 0);
            }
            // The file moved away and linked to, as a user might keep it on another disk; or a
            // victim file the link would have the run write over.
            const fs::path target = elsewhere / name;
            if (fs::exists(dir / name)) fs::rename(dir / name, target);
            else WriteFile(target, "someone else's file\n");
            fs::create_symlink(target, dir / name);
            const auto before = Contents(dir.path());
            const auto beforeElsewhere = Contents(elsewhere.path());
            const Outcome o = Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 2 RDMODE");
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "terravox: " + name +
                                 ": a link where the run writes its own file; remove the link (or put the file itself "
                                 "there)\n");
            EXPECT_EQ(Contents(dir.path()), before);
            EXPECT_EQ(Contents(elsewhere.path()), beforeElsewhere);
        }
    }
}

// A dangling BRAINS.DAT link in a new folder makes no file where it points.
TEST(OneWorld, ADanglingBrainsLinkMakesNothingElsewhere) {
    TestDir dir, elsewhere;
    fs::create_symlink(elsewhere / "BRAINS.DAT", dir / app::kBrainsFile);
    const Outcome o = Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 2");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("terravox: BRAINS.DAT: a link", 0), 0u) << o.err;
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_EQ(Contents(dir.path()).size(), 1u);
}

// A --dir the file system cannot give (a link loop, a name or a path too long) is the option's one
// line and status 2, for a run and for an export alike, never an abort.
TEST(OneWorld, DirTheFileSystemCannotGiveIsOneLine) {
    TestDir top;
    fs::create_symlink("loop", top / "loop");
    std::string deep;
    for (int i = 0; i < 20; ++i) deep += std::string(250, 'd') + "/";
    const std::string cases[] = {"loop", "loop/world", std::string(300, 'n'), deep};
    for (const std::string& dir : cases) {
        for (const char* what : {"--headless --turns 1", "--history-csv -"}) {
            SCOPED_TRACE(dir.substr(0, 20) + " with " + what);
            const Outcome o = Terravox(top.path(), std::string(what) + " --dir " + dir);
            EXPECT_EQ(o.status, 2);
            EXPECT_TRUE(OneLine(o.err)) << o.err;
            EXPECT_EQ(o.err.rfind("terravox: option --dir: ", 0), 0u) << o.err;
        }
    }
    EXPECT_EQ(Contents(top.path()).size(), 1u) << "only the loop";
}

}  // namespace

// The headless program end to end, as a user or a batch script runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/WorldFiles.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

using testing_support::Outcome;
using testing_support::ReadFile;
using testing_support::Terravox;
using testing_support::TestDir;
using testing_support::WriteFile;

// Reads the environment file whole, so the tests below compare it as exact text, CR LF line ends
// included.
std::string EnvironText(const TestDir& dir) { return ReadFile(dir / app::kEnvironFile); }

TEST(Headless, NewWorldRunsAndSavesItsFiles) {
    TestDir dir;
    const Outcome r = Terravox(dir.path(), "--headless --units 80 --turns 12 --seed 9");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << "no progress line when stderr is not a terminal: " << r.err;
    // The biostat size is (units + 1) × 9 bytes: 81 × 9 = 729 here, as 401 × 9 = 3609 for 400
    // units in the signal test below.
    EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), 81u * 9);
    // The history file has the same size, 15306 bytes, for 80 units after 12 turns and for 400
    // units after an unknown number of turns.
    EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
    // The first line is the turn count (12) and the third the unit count (80); the "-1" line is
    // the one the pause test below overwrites.
    EXPECT_EQ(EnvironText(dir), " 12 \r\n 1 \r\n 80 \r\n-1 \r\n 7 \r\n");
    // Only a whole multiple of 4608 bytes is required, not a given size.
    EXPECT_EQ(std::filesystem::file_size(dir / app::kBrainsFile) % 4608, 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / app::kQuitFile));
}

TEST(Headless, SameSeedSameWorld) {
    TestDir a, b;
    ASSERT_EQ(Terravox(a.path(), "--headless --units 150 --turns 40 --seed 77").status, 0);
    ASSERT_EQ(Terravox(b.path(), "--headless --units 150 --turns 40 --seed 77").status, 0);
    // Same seed and options in two folders must give byte-equal world files; an empty list means
    // none differ.
    EXPECT_EQ(testing_support::WorldFilesThatDiffer(a, b), std::vector<std::string>{});
}

TEST(Headless, StoredWorldContinuesAndPausedOneResumes) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 100 --turns 5 --seed 1").status, 0);
    std::string env = EnvironText(dir);
    // Both strings are 5 characters long, so the file keeps its length and every other line stays
    // put.
    env.replace(env.find("-1 \r\n"), 5, " 2 \r\n");  // paused when it was left
    WriteFile(dir / app::kEnvironFile, env);
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 3 --seed 2").status, 0);
    // The run continued from turn 5: 5 + 3 turns = 8.
    EXPECT_EQ(EnvironText(dir).substr(0, 5), " 8 \r\n");
    // After 100 units the "-1" is back, so the run resumed and also left the world unpaused.
    EXPECT_NE(EnvironText(dir).find(" 100 \r\n-1 \r\n"), std::string::npos) << EnvironText(dir);
}

TEST(Headless, BrainsWithoutTheOtherFilesIsReplacedByANewWorld) {
    TestDir dir;
    // A brains file alone is not a stored world: the run starts at turn 1 and rewrites it to a
    // whole multiple of 4608 bytes.
    WriteFile(dir / app::kBrainsFile, std::string(10000, 'x'));
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 1 --seed 3").status, 0);
    EXPECT_EQ(EnvironText(dir).substr(0, 4), " 1 \r");
    EXPECT_EQ(std::filesystem::file_size(dir / app::kBrainsFile) % 4608, 0u);
}

TEST(Headless, DamagedWorldStopsWithOneLineAndChangesNothing) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 3 --seed 3").status, 0);
    // History is replaced by 100 zero bytes; the run must refuse with status 1, print one line
    // naming HISTORY.DAT, and leave all four files as they were.
    WriteFile(dir / app::kHistoryFile, std::string(100, '\0'));
    const std::string brains = ReadFile(dir / app::kBrainsFile);
    const std::string biostat = ReadFile(dir / app::kBiostatFile);
    const std::string environ = EnvironText(dir);
    const Outcome r = Terravox(dir.path(), "--headless --turns 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HISTORY.DAT"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFile(dir / app::kBrainsFile), brains);
    EXPECT_EQ(ReadFile(dir / app::kBiostatFile), biostat);
    EXPECT_EQ(EnvironText(dir), environ);
    EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 100u);
}

TEST(Headless, WrongOptionExitsWithStatus2) {
    TestDir dir;
    // A non-numeric turn count gives status 2 with a message naming the option, and no world is
    // made; --help alone still exits 0.
    const Outcome r = Terravox(dir.path(), "--headless --turns lots");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--turns"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
    EXPECT_EQ(Terravox(dir.path(), "--help").status, 0);
}

TEST(Headless, RamDiskModeLeavesQuitMarkerOnExit) {
    TestDir dir;
    // With rdmode, a clean end leaves an empty quit marker, where a plain run leaves none.
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --turns 2 --seed 1 rdmode").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / app::kQuitFile));
    EXPECT_EQ(std::filesystem::file_size(dir / app::kQuitFile), 0u);
}

TEST(Headless, SignalFinishesThePassAndSaves) {
    TestDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Without --turns the child runs until signalled; 99 or 98 mark a failed chdir or exec, and
    // the exit-status check below catches either.
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(99);
        execl(TERRAVOX_BINARY, TERRAVOX_BINARY, "--headless", "--units", "400", "--seed", "5", nullptr);
        _exit(98);
    }
    // Wait until the first turn has been saved, then ask it to stop.
    for (int i = 0; i < 500 && !std::filesystem::exists(dir / app::kBiostatFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 500 × 10 ms = 5 s if the biostat file never appears; SIGTERM then
    // follows 100 ms later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The sizes are those of a full save for 400 units, so the signal let the save finish.
    EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), 401u * 9);
    EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
    // The world it left continues.
    const Outcome r = Terravox(dir.path(), "--headless --turns 2");
    // Status 0 here shows the files left after SIGTERM load as a stored world.
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace

// The program as started from a shell with a wrong or unusual command line: one line naming the
// problem, a status that says so, and no world file made or changed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/WorldFiles.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunTerravox;
using testing_support::TestDir;
using testing_support::WriteFile;

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(CommandLine, RefusedBeforeAnythingIsMade) {
    struct Case {
        const char* args;
        int status;
        const char* mention;
    } cases[] = {
        {"--headless --units five --turns 3", 2, "--units"},
        {"--headless -turns 2", 2, "-turns"},
        {"--headless --turns 2 quickly", 2, "quickly"},
        {"--headless --turns 2 --shot nowhere/world.png", 2, "nowhere"},
        {"--headless --turns 2 --shot out.txt/world.png", 2, "--shot"},
        {"--script scripts --clock 10:00 --units 100", 1, "scripts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TestDir dir;
        std::filesystem::create_directory(dir / "scripts");
        std::string out;
        EXPECT_EQ(RunTerravox(dir, c.args, &out), c.status);
        EXPECT_NE(out.find(c.mention), std::string::npos) << out;
        EXPECT_EQ(Lines(out), 1) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
    }
}

TEST(CommandLine, NoTurnsRunNoPassEvenWithAShotOrAScript) {
    for (const char* args : {"--headless --units 100 --turns 0 --shot world.png --seed 3",
                             "--script keys.txt --clock 10:00 --units 100 --turns 0 --seed 3"}) {
        SCOPED_TRACE(args);
        TestDir dir;
        WriteFile(dir / "keys.txt", "wait 50\nkey Esc\n");
        std::string out;
        ASSERT_EQ(RunTerravox(dir, args, &out), 0) << out;
        // No pass runs: the new world is saved whole as made, at turn 0.
        EXPECT_EQ(testing_support::Environ(dir).at(0), 0);
        EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), 101u * 9);
        EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
    }
}

// --units answers the set-up question beforehand, and an answer outside 80..3600 is held to it.
TEST(CommandLine, UnitsOutsideTheRangeAreHeldToIt) {
    struct Case {
        const char* units;
        std::uintmax_t slots;
    } cases[] = {{"5", 81}, {"5000", 3601}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        TestDir dir;
        ASSERT_EQ(RunTerravox(dir, std::string("--headless --turns 1 --seed 2 --units ") + c.units), 0);
        EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), 9 * c.slots);
    }
}

// No display to show the window on: one line that says so and points to --headless, status 1,
// before a folder, a log or a world is made; never an unseen run.
TEST(CommandLine, WithoutADisplayTheWindowIsRefusedBeforeAnythingIsMade) {
    const struct {
        const char* environment;
        const char* mention;
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen", "SDL video driver 'offscreen'"},
        {"env DISPLAY=:99 SDL_VIDEODRIVER=dummy", "SDL video driver 'dummy'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        TestDir dir;
        // The system's display and bus libraries keep a few allocations until the process ends.
        const std::string command = "cd '" + dir.path().string() + "' && " + c.environment +
                                    " ASAN_OPTIONS=detect_leaks=0 timeout 20 '" TERRAVOX_BINARY
                                    "' --dir run --log run.csv --units 100 >out.txt 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        const std::string out = ReadFile(dir / "out.txt");
        EXPECT_EQ(out.rfind("terravox: cannot open the window: ", 0), 0u) << out;
        EXPECT_NE(out.find(c.mention), std::string::npos) << out;
        EXPECT_NE(out.find("--headless runs without one"), std::string::npos) << out;
        EXPECT_EQ(Lines(out), 1) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "run"));
        EXPECT_FALSE(std::filesystem::exists(dir / "run.csv"));
        EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
    }
}

// --clock takes a time of day (or plain seconds since midnight); what is neither is named as
// the time it should be.
TEST(CommandLine, ClockIsATimeOfDay) {
    const struct {
        const char* value;
        int status;
    } cases[] = {{"-1", 2}, {"1e3", 2}, {"0x10", 2}, {"86400", 2}, {"25:00", 2}, {"10:-5", 2}, {"nan", 2},
                 {"10:00", 0}, {"23:59:59", 0}, {"600.5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TestDir dir;
        WriteFile(dir / "s.txt", "wait 2\nkey Esc\n");
        std::string out;
        EXPECT_EQ(RunTerravox(dir, std::string("--script s.txt --no-intro --units 100 --seed 1 --clock ") + c.value, &out),
                  c.status)
            << out;
        if (c.status == 0) continue;
        EXPECT_EQ(out, std::string("terravox: --clock: '") + c.value + "' is not a time HH:MM[:SS]\n");
        EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
    }
}

// A stored world keeps its size: --units for it is said to be ignored, in one line. --seed seeds
// its turns to come, as a continued run needs to be repeatable, and is no news.
TEST(CommandLine, UnitsForAStoredWorldAreSaidToBeIgnored) {
    TestDir made;
    ASSERT_EQ(RunTerravox(made, "--headless --units 100 --turns 2 --seed 1"), 0);
    const struct {
        const char* args;
        const char* line;  // empty: none
    } cases[] = {
        {"--units 600", "terravox: --units 600 is ignored: the stored world is continued with its 100 units\n"},
        {"--units 80 --seed 0", "terravox: --units 80 is ignored: the stored world is continued with its 100 units\n"},
        {"--seed 7", ""},
        {"--units 100", ""},  // what it holds
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TestDir dir;
        for (const char* name : testing_support::kWorldFiles)
            std::filesystem::copy_file(made / name, dir / name);
        for (const char* front : {"--headless --turns 1 ", "--script s.txt --no-intro --clock 10:00 "}) {
            WriteFile(dir / "s.txt", "key Enter\nwait 3\nkey Esc\n");
            std::string out;
            ASSERT_EQ(RunTerravox(dir, std::string(front) + c.args, &out), 0) << out;
            if (*c.line) EXPECT_NE(out.find(c.line), std::string::npos) << front << out;
            else EXPECT_EQ(out.find("ignored"), std::string::npos) << front << out;
            EXPECT_EQ(std::filesystem::file_size(dir / app::kBiostatFile), 101u * 9);
        }
    }
}

// A shot the script asks for and cannot save ends the run as a failure, the world saved whole.
TEST(Script, AFailedShotEndsTheRunWithStatusOne) {
    const struct {
        const char* file;
        const char* problem;
    } cases[] = {{"nodir/x.png", "nodir/x.png"}, {".", ".: cannot write"}, {"/dev/full", "/dev/full"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TestDir dir;
        WriteFile(dir / "s.txt", std::string("wait 5\nshot ") + c.file + "\nwait 5\nshot after.png\nkey Esc\n");
        std::string out;
        EXPECT_EQ(RunTerravox(dir, "--script s.txt --no-intro --clock 10:00 --units 100 --seed 1", &out), 1) << out;
        EXPECT_NE(out.find(std::string("s.txt:2: ") + c.problem), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "after.png")) << "the script went on";
        // The run ended as a quit does: the world is whole and goes on.
        EXPECT_EQ(RunTerravox(dir, "--headless --turns 1"), 0);
    }
}

// Peak memory of the program (resident, kilobytes) on a script, measured in a child of its own.
long PeakKilobytes(const TestDir& dir, const std::string& script) {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const std::string command = "cd '" + dir.path().string() + "' && '" TERRAVOX_BINARY "' --script '" + script +
                                    "' --no-intro --clock 10:00 --units 100 --seed 1 >/dev/null 2>&1";
        const int raw = std::system(command.c_str());
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        const long peak = WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? usage.ru_maxrss : -1;
        (void)!::write(ends[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(ends[1]);
    long peak = -1;
    if (::read(ends[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) peak = -1;
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return peak;
}

// A script of the largest size takes a few times its size in memory, not a hundred.
TEST(Script, MemoryStaysInProportionToItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are no measure of the program's own";
#endif
    TestDir dir;
    WriteFile(dir / "small.txt", "quit\n");
    std::string big = "quit\n";
    while (big.size() + 20 <= (16u << 20)) big += "key a b c d e f g h\n";
    WriteFile(dir / "big.txt", big);
    const long small = PeakKilobytes(dir, "small.txt");
    const long large = PeakKilobytes(dir, "big.txt");
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    EXPECT_LT(large - small, static_cast<long>(4 * big.size() / 1024)) << small << " kB, then " << large << " kB";
}

TEST(Script, ALineLongerThanAScriptHoldsIsNamed) {
    TestDir dir;
    WriteFile(dir / "s.txt", "wait 1\ntext \"" + std::string(70000, 'a') + "\"\n");
    std::string out;
    EXPECT_EQ(RunTerravox(dir, "--script s.txt --no-intro --clock 10:00 --units 100 --seed 1", &out), 1);
    EXPECT_EQ(out, "terravox: s.txt:2: line longer than 65536 characters\n");
    EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
}

}  // namespace

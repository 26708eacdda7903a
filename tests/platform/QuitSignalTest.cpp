#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/MachineBase.h"

namespace platform {
namespace {

// The signal handlers, once installed, are the process's for good, and a forked child would inherit
// what earlier tests of this binary did to them. Each case runs in a fresh copy of the binary
// instead (a death test of the threadsafe style starts one and runs only this test in it).
TEST(QuitSignals, ARepeatInTheSameMomentAsksOnceAndALaterOneKills) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* label;
        int signal;
        std::chrono::milliseconds gap;  // between the two signals
        bool killed;
    } cases[] = {
        {"TERM twice at once, as timeout and group kills deliver it", SIGTERM, std::chrono::milliseconds(0), false},
        {"INT twice within the second", SIGINT, std::chrono::milliseconds(200), false},
        {"TERM again when the first did not end the run", SIGTERM, std::chrono::milliseconds(1100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto endedAsItShould = [&c](int status) {
            return c.killed ? WIFSIGNALED(status) && WTERMSIG(status) == c.signal
                            : WIFEXITED(status) && WEXITSTATUS(status) == 0;
        };
        EXPECT_EXIT(
            {
                // A shell starts background commands with SIGINT ignored, and ignored signals stay so.
                std::signal(SIGINT, SIG_DFL);
                std::signal(SIGTERM, SIG_DFL);
                CatchQuitSignals();
                if (QuitSignalled()) _exit(3);
                std::raise(c.signal);
                if (!QuitSignalled()) _exit(4);
                std::this_thread::sleep_for(c.gap);
                std::raise(c.signal);
                _exit(QuitSignalled() ? 0 : 5);
            },
            endedAsItShould, "");
    }
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/MachineBase.h"

namespace platform {
namespace {

// Each case runs in a child of its own: the handlers are the process's for good once installed.
TEST(QuitSignals, ARepeatInTheSameMomentAsksOnceAndALaterOneKills) {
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
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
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
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

}  // namespace
}  // namespace platform

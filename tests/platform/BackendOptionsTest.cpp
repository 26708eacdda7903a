/*
 * Tests how ConsumeOption reads the platform's command-line options into Options, and how
 * CreateMachine builds a machine from them. The Parse helper walks an argument list the way a
 * caller would: ConsumeOption gets the whole array and the current index, and returns how many
 * arguments it took. A return of zero means the argument is not one of its own. Fails turns a
 * thrown Error into its message, so each bad value can be checked against the exact text it
 * reports. The CreateMachine tests cover a headless run from a script file and the single-line
 * error given when no window can open.
 */
#include "platform/Backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Consumes all arguments; returns the options (or throws what ConsumeOption throws).
Options Parse(std::vector<const char*> args, int* unknown = nullptr) {
    Options o;
    int argc = static_cast<int>(args.size());
    // i moves on by ConsumeOption's count, so an option with a separate value ("--scale", "3")
    // moves it by two, while "--aspect=off" moves it by one.
    for (int i = 0; i < argc;) {
        int n = ConsumeOption(argc, args.data(), i, o);
        // Zero means the argument belongs to someone else; it is counted and stepped over singly,
        // since leaving i unchanged would loop forever.
        if (n == 0) {
            if (unknown) ++*unknown;
            n = 1;
        }
        i += n;
    }
    return o;
}

std::string Fails(std::vector<const char*> args) {
    try {
        Parse(args);
    } catch (const Error& e) {
        return e.what();
    }
    // This marker cannot equal any expected message, so a bad value that is accepted fails the
    // comparison visibly.
    return "(accepted)";
}

TEST(ConsumeOption, ReadsEveryPlatformOption) {
    Options o = Parse({"--scale", "3", "--aspect=off", "--fullscreen", "--text", "plain"});
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.scale, 3);
    EXPECT_FALSE(o.aspect);
    EXPECT_TRUE(o.fullScreen);
    EXPECT_EQ(o.textStyle, TextStyle::Plain);

    o = Parse({"--script", "run.script", "--keep-running", "--clock", "23:59:30", "--clock-step",
               "0.5", "--clock-per=poll"});
    EXPECT_TRUE(o.headless);  // a script means no window
    EXPECT_EQ(o.scriptFile, "run.script");
    EXPECT_FALSE(o.quitAtScriptEnd);
    EXPECT_TRUE(o.virtualClock);
    // 23:59:30 is 23*3600 + 59*60 + 30 = 86370 seconds after midnight.
    EXPECT_DOUBLE_EQ(o.clockStart, 86370);
    EXPECT_DOUBLE_EQ(o.clockStep, 0.5);
    EXPECT_EQ(o.clockAdvance, ClockAdvance::Poll);

    // Seconds may be left out: 7:05 is 25200 + 300 = 25500.
    EXPECT_DOUBLE_EQ(Parse({"--clock", "7:05"}).clockStart, 7 * 3600 + 5 * 60);
    EXPECT_DOUBLE_EQ(Parse({"--clock=600.5"}).clockStart, 600.5);
    EXPECT_TRUE(Parse({"--headless"}).headless);
}

TEST(ConsumeOption, LeavesOtherArgumentsAlone) {
    int unknown = 0;
    // Each of "--units", "200", "RDMODE", "--shot" and "x.png" gets a zero return and is stepped
    // over one at a time, which makes five; "--scale" then takes its value as usual.
    Options o = Parse({"--units", "200", "RDMODE", "--shot", "x.png", "--scale", "2"}, &unknown);
    EXPECT_EQ(unknown, 5);
    EXPECT_EQ(o.scale, 2);
}

TEST(ConsumeOption, BadValuesNameTheOption) {
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--scale"}, "--scale: needs a value"},
        {{"--scale", "0"}, "--scale: '0' is not a whole number 1..16"},
        {{"--scale", "17"}, "--scale: '17' is not a whole number 1..16"},
        {{"--scale=two"}, "--scale: 'two' is not a whole number 1..16"},
        {{"--aspect", "4:3"}, "--aspect: '4:3' is neither on nor off"},
        {{"--headless=yes"}, "--headless: takes no value"},
        {{"--script="}, "--script: needs a file name"},
        {{"--clock", "25:00"}, "--clock: '25:00' is not a time HH:MM[:SS]"},
        {{"--clock", "12:60"}, "--clock: '12:60' is not a time HH:MM[:SS]"},
        {{"--clock", "1:2:3:4"}, "--clock: '1:2:3:4' is not a time HH:MM[:SS]"},
        {{"--clock", "12:"}, "--clock: '12:' is not a time HH:MM[:SS]"},
        // Seconds since midnight are taken in plain decimals only; the message names the time form.
        {{"--clock", "90000"}, "--clock: '90000' is not a time HH:MM[:SS]"},
        {{"--clock", "-1"}, "--clock: '-1' is not a time HH:MM[:SS]"},
        {{"--clock", "1e3"}, "--clock: '1e3' is not a time HH:MM[:SS]"},
        {{"--clock", "0x10"}, "--clock: '0x10' is not a time HH:MM[:SS]"},
        {{"--clock", "1.2.3"}, "--clock: '1.2.3' is not a time HH:MM[:SS]"},
        {{"--clock", "+5"}, "--clock: '+5' is not a time HH:MM[:SS]"},
        {{"--clock", "10:-5"}, "--clock: '10:-5' is not a time HH:MM[:SS]"},
        {{"--clock-step", "-1"}, "--clock-step: '-1' is not a number of seconds in range"},
        // A clock standing still would make every timed wait (a held scroll button) endless.
        {{"--clock-step", "0"}, "--clock-step: '0' is not a number of seconds in range"},
        {{"--clock-step", "1e-300"}, "--clock-step: '1e-300' is not a number of seconds in range"},
        {{"--clock-per", "turn"}, "--clock-per: 'turn' is neither frame nor poll"},
        {{"--text", "html"}, "--text: 'html' is not auto, ansi or plain"},
    };
    // The whole message is compared, so it must start with the option's name and quote the
    // rejected value.
    for (const auto& [args, message] : cases) EXPECT_EQ(Fails(args), message);
}

TEST(CreateMachine, HeadlessWithAScriptFile) {
    // The process id keeps test runs that happen at the same time from sharing one script file.
    auto file = std::filesystem::temp_directory_path() / ("tv_opts_" + std::to_string(::getpid()));
    std::ofstream(file) << "key F1\n";
    Options o;
    o.headless = true;
    o.scriptFile = file.string();
    o.virtualClock = true;
    o.clockStart = 100;
    auto m = CreateMachine(o);
    // The script's one key arrives in two-byte extended form: a zero byte, then F1's scan code 59,
    // which is ';'.
    EXPECT_EQ(m->ReadKey(), std::string("\0;", 2));
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 100);
    // With the script's only key read and nothing left to run, the machine asks to quit.
    EXPECT_TRUE(m->QuitRequested());

    // The file is rewritten with a second line the parser rejects, so loading fails inside
    // CreateMachine.
    std::ofstream(file) << "key F1\nwait soon\n";
    try {
        CreateMachine(o);
        ADD_FAILURE() << "bad script accepted";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + ":2: frame count 'soon' is not a whole number");
    }
    std::filesystem::remove(file);
}

TEST(CreateMachine, NoDisplayForTheWindowIsOneClearLine) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // With both display variables unset and SDL told to use its X11 driver, opening the window is
    // made to fail; these environment changes stay for the rest of the process.
    try {
        CreateMachine(Options{});
        ADD_FAILURE() << "a window without a display";
    } catch (const Error& e) {
        std::string message = e.what();
        // rfind from position 0 only tests for a prefix.
        EXPECT_EQ(message.rfind("cannot open the window: ", 0), 0u) << message;
        // The message points the user at --headless as the way to run without a display.
        EXPECT_NE(message.find("--headless"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace platform

// Choosing and setting up the machine the program runs on, from the command line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Headless.h"
#include "platform/Platform.h"

namespace platform {

struct Options {
    bool headless = false;
    // Window: the picture scaled by a whole factor (0: the largest that fits the screen), 320 x 200
    // shown at 4:3 unless aspect is off, optionally full screen from the start.
    int scale = 0;
    bool aspect = true;
    bool fullScreen = false;
    std::string title = "Terravox";
    // Headless: script file (empty: none) and whether its end asks the program to end.
    std::string scriptFile;
    bool quitAtScriptEnd = true;
    bool virtualClock = false;
    double clockStart = 12 * 3600;
    double clockStep = 1.0 / 70;
    ClockAdvance clockAdvance = ClockAdvance::Frame;
    // Both: how text mode reaches standard output.
    TextStyle textStyle = TextStyle::Auto;
};

// Reads the platform option at argv[i] (with its value, as "--scale 3" or "--scale=3").
// Returns how many arguments it took, 0 when argv[i] is not a platform option. Throws Error
// naming the option for a bad or missing value.
//   --headless                 no window (also implied by --script)
//   --scale N                  window scale 1..16
//   --aspect on|off            4:3 picture or square pixels
//   --fullscreen               start full screen (Alt+Enter toggles)
//   --script FILE              headless input script
//   --keep-running             do not end when the script has run
//   --clock HH:MM[:SS]|SECONDS virtual clock starting at this time of day
//   --clock-step SECONDS       virtual clock step (default 1/70 s)
//   --clock-per frame|poll     what a step of the virtual clock is
//   --text auto|ansi|plain     text mode output on standard output
int ConsumeOption(int argc, const char* const argv[], int i, Options& options);

// The lines of the usage text that describe these options.
std::string_view OptionsUsage();

// Makes the machine the options ask for (and has SIGINT/SIGTERM request the quit). Throws Error
// with one line when the window cannot be opened or the script cannot be read.
std::unique_ptr<Machine> CreateMachine(const Options& options);

// Throws Error with one line when no window that a user could see can be opened (no display),
// before the program makes anything.
void CheckWindowCanOpen();

// The backends on their own. The window is SDL's on the desktop, the page's canvas in a browser.
std::unique_ptr<Machine> CreateWindowMachine(const Options& options);
std::unique_ptr<Machine> CreateSdlMachine(const Options& options);
std::unique_ptr<HeadlessMachine> CreateHeadlessMachine(const Options& options);

}  // namespace platform

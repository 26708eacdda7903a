// The headless machine: no window. Input comes from a script, time from the real clock or a
// virtual one, and what would be displayed can be saved as a PNG file.
#pragma once

#include <chrono>
#include <iostream>
#include <optional>
#include <vector>

#include "platform/MachineBase.h"
#include "platform/Script.h"

namespace platform {

enum class ClockAdvance {
    Frame,  // the virtual clock moves one step per presented frame
    Poll,   // one step per ReadKey, ReadMouse or TimeOfDay
};

struct HeadlessOptions {
    std::optional<Script> script;
    bool quitAtScriptEnd = true;  // once the script has run and its keys are read
    // Virtual clock: starts at clockStart seconds since midnight and moves clockStep a frame or a
    // poll; without it the real time of day is used.
    bool virtualClock = false;
    double clockStart = 12 * 3600;
    double clockStep = 1.0 / 70;  // the VGA's 70 frames a second
    ClockAdvance clockAdvance = ClockAdvance::Frame;
    // A program polling this often without presenting still sees the display refresh: the
    // polls count as one frame (for waits and the virtual clock), as a real screen keeps going.
    long idlePollsPerFrame = 100'000;
    std::ostream* textOut = nullptr;  // text mode output; standard output when null
    TextStyle textStyle = TextStyle::Auto;
    std::size_t keyCapacity = 16;  // keys waiting at most; the script pauses while it is full
};

class HeadlessMachine final : public MachineBase {
public:
    explicit HeadlessMachine(HeadlessOptions options = {});

    void VideoChanged() override;
    std::string ReadKey() override;
    MouseState ReadMouse() override;
    void SetPointerHotSpot(int dx, int dy) override {
        hotX_ = dx;
        hotY_ = dy;
    }
    double TimeOfDay() override;
    bool QuitRequested() override;
    // Counts no poll and no frame: a wait is a loop of polls already, and a scripted run must
    // not depend on how often a loop says it waits.
    void Idle() override {}

    // Frames presented so far (VideoChanged calls and idle frames).
    long FramesPresented() const { return frames_; }
    bool ScriptFinished() const;
    // A step of the script could not be done (a shot not saved): the script stopped there and
    // the program was asked to end.
    bool ScriptFailed() const { return scriptFailed_; }
    // Asks the program to end, as closing the window does.
    void RequestQuit() { quit_ = true; }

protected:
    void Poll() override;

private:
    void CountPoll(bool advancesClock);
    void NextFrame();
    void RunScript();
    void ReadScriptLine();
    bool Blocked() const;

    HeadlessOptions options_;
    std::chrono::steady_clock::time_point pageTurn_ = std::chrono::steady_clock::now();  // the page's last
    long frames_ = 0;
    long pollsSinceFrame_ = 0;
    long clockTicks_ = 0;
    double clockJump_ = 0;        // virtual seconds added by "sleep"
    ScriptReader reader_;
    std::vector<ScriptStep> lineSteps_;  // the steps of the script line under way
    std::size_t next_ = 0;        // next of them
    bool scriptEnded_ = false;    // every line read
    bool scriptFailed_ = false;   // a step could not be done: the run ends as a failure
    long waitUntilFrame_ = 0;
    std::optional<std::chrono::steady_clock::time_point> sleepUntil_;
    bool mouseUnread_ = false;    // a button change the program has not read yet
    long finishedAtFrame_ = -1;
    int x_ = 0, y_ = 0, buttons_ = 0;  // x_, y_: where the script put the hot spot
    int hotX_ = 0, hotY_ = 0;
    bool quit_ = false;
    bool polling_ = false;        // guards against re-entry through VideoChanged
};

// Seconds since local midnight by the system clock.
double RealTimeOfDay();

}  // namespace platform

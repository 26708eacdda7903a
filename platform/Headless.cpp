#include "platform/Headless.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>

#include "platform/PageTurn.h"
#include "platform/Png.h"

namespace platform {

namespace {

constexpr double kDay = 86400;
// Keys the program leaves unread after the script ended stop holding back the quit after this
// many frames, so that a batch run always ends.
constexpr long kUnreadKeyGraceFrames = 100;

}  // namespace

double RealTimeOfDay() {
    // The clock is read before every unit of a turn: the local time of the whole second is worked
    // out once a second, the rest is one read of the system clock.
    thread_local std::time_t cachedSecond = -1;
    thread_local double cachedSecondOfDay = 0;
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    if (seconds != cachedSecond) {
        std::tm local{};
        localtime_r(&seconds, &local);
        cachedSecond = seconds;
        cachedSecondOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    }
    auto whole = std::chrono::system_clock::from_time_t(seconds);
    double fraction = std::chrono::duration<double>(now - whole).count();
    if (fraction < 0) fraction = 0;  // to_time_t may round rather than truncate
    return cachedSecondOfDay + fraction;
}

HeadlessMachine::HeadlessMachine(HeadlessOptions options)
    : MachineBase(options.textOut ? *options.textOut : std::cout, options.textStyle,
                  options.keyCapacity),
      options_(std::move(options)) {
    if (options_.idlePollsPerFrame < 1) options_.idlePollsPerFrame = 1;
    if (options_.script) ReadScriptLine();
}

// The next line's steps are made once the last one ran, so that the end of the script is known then.
void HeadlessMachine::ReadScriptLine() {
    next_ = 0;
    if (!reader_.NextLine(*options_.script, lineSteps_)) scriptEnded_ = true;
}

void HeadlessMachine::NextFrame() {
    ++frames_;
    pollsSinceFrame_ = 0;
    if (options_.virtualClock && options_.clockAdvance == ClockAdvance::Frame) ++clockTicks_;
}

void HeadlessMachine::CountPoll(bool advancesClock) {
    if (advancesClock && options_.virtualClock && options_.clockAdvance == ClockAdvance::Poll) {
        ++clockTicks_;
    }
    if (++pollsSinceFrame_ >= options_.idlePollsPerFrame) NextFrame();
}

void HeadlessMachine::VideoChanged() {
    NextFrame();
    Poll();
}

void HeadlessMachine::Poll() {
    GiveWayToPageIfDue(pageTurn_);
    if (polling_) return;
    polling_ = true;
    RunScript();
    polling_ = false;
}

bool HeadlessMachine::ScriptFinished() const {
    return !options_.script || scriptEnded_;
}

bool HeadlessMachine::Blocked() const {
    if (frames_ < waitUntilFrame_ || mouseUnread_) return true;
    return sleepUntil_ && std::chrono::steady_clock::now() < *sleepUntil_;
}

void HeadlessMachine::RunScript() {
    if (!options_.script || scriptFailed_) return;
    while (!scriptEnded_ && !Blocked()) {
        const ScriptStep& step = lineSteps_[next_];
        switch (step.kind) {
            case ScriptStep::Kind::Key:
                if (KeysFull()) return;  // goes on once the program has read some
                AppendKey(step.key);
                break;
            case ScriptStep::Kind::Move:
                x_ = step.x;
                y_ = step.y;
                break;
            case ScriptStep::Kind::Press:
                buttons_ |= step.button;
                mouseUnread_ = true;
                break;
            case ScriptStep::Kind::Release:
                buttons_ &= ~step.button;
                mouseUnread_ = true;
                break;
            case ScriptStep::Kind::Wait:
                waitUntilFrame_ = frames_ + step.frames;
                break;
            case ScriptStep::Kind::Sleep:
                if (options_.virtualClock) {
                    clockJump_ += step.seconds;
                } else {
                    sleepUntil_ = std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(step.seconds));
                }
                break;
            case ScriptStep::Kind::Shot:
                try {
                    SaveScreen(*this, step.file);
                } catch (const Error& e) {
                    // A picture asked for and not made is a failed run, not a line lost in the output.
                    std::cerr << options_.script->source << ":" << step.line << ": " << e.what()
                              << '\n';
                    scriptFailed_ = true;
                    quit_ = true;
                    return;
                }
                break;
            case ScriptStep::Kind::Quit:
                quit_ = true;
                break;
        }
        if (++next_ >= lineSteps_.size()) ReadScriptLine();
    }
    if (scriptEnded_ && finishedAtFrame_ < 0 && !Blocked()) finishedAtFrame_ = frames_;
}

std::string HeadlessMachine::ReadKey() {
    CountPoll(true);
    return MachineBase::ReadKey();
}

MouseState HeadlessMachine::ReadMouse() {
    CountPoll(true);
    Poll();
    MouseState state;
    const int width = VideoWidth();
    const int height = VideoHeight();
    const int columns = MouseColumns(width);
    int x = std::clamp(x_ - hotX_, 0, width - 1);
    int y = std::clamp(y_ - hotY_, 0, height - 1);
    state.column = x * columns / width;
    state.row = y;
    state.buttons = buttons_;
    if (mouseUnread_) {
        mouseUnread_ = false;
        Poll();  // the script may go on at once, but this read reports what it saw
    }
    return state;
}

double HeadlessMachine::TimeOfDay() {
    CountPoll(true);
    Poll();
    if (!options_.virtualClock) return RealTimeOfDay();
    double t = options_.clockStart + clockTicks_ * options_.clockStep + clockJump_;
    t = std::fmod(t, kDay);
    return t < 0 ? t + kDay : t;
}

bool HeadlessMachine::QuitRequested() {
    CountPoll(false);
    Poll();
    if (quit_ || QuitSignalled()) return true;
    if (!options_.script || !options_.quitAtScriptEnd || finishedAtFrame_ < 0) return false;
    return KeysWaiting() == 0 || frames_ - finishedAtFrame_ >= kUnreadKeyGraceFrames;
}

}  // namespace platform

// What the two window backends share (SDL's window and the browser page's canvas): the pointer and
// the buttons as their events leave them, read as the mouse driver gives them, and the clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>

#include "platform/MachineBase.h"

namespace platform {

class WindowMachineBase : public MachineBase {
public:
    WindowMachineBase(std::ostream& textOut, TextStyle textStyle, std::size_t keyCapacity)
        : MachineBase(textOut, textStyle, keyCapacity) {}

    MouseState ReadMouse() override;
    double TimeOfDay() override;

protected:
    using Clock = std::chrono::steady_clock;

    // A waiting loop runs about this often: a hundred frames a second answer a hand at once and
    // keep a blinking cursor on time, while the processor sleeps most of each frame.
    static constexpr auto kIdleFrame = std::chrono::milliseconds(10);

    Clock::time_point lastIdle_{};
    int column_ = 0, row_ = 0;
    int buttons_ = 0;
    int pressedSinceRead_ = 0;  // so a click shorter than a poll is still seen

private:
    int mouseReadsSincePoll_ = 0;
};

}  // namespace platform

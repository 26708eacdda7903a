#include "platform/WindowMachineBase.h"

#include "platform/Headless.h"

namespace platform {

namespace {

constexpr int kMouseReadsPerPoll = 8;

}  // namespace

MouseState WindowMachineBase::ReadMouse() {
    // The mouse is read before every unit of a turn; a few hundred nanoseconds between two looks
    // at the clock (and so at the event queue) is far below what a hand can notice.
    if (++mouseReadsSincePoll_ >= kMouseReadsPerPoll) {
        mouseReadsSincePoll_ = 0;
        Poll();
    }
    MouseState state{column_, row_, buttons_ | pressedSinceRead_};
    pressedSinceRead_ = 0;
    return state;
}

double WindowMachineBase::TimeOfDay() {
    Poll();
    return RealTimeOfDay();
}

}  // namespace platform

// Waiting on the time of day (seconds since midnight), across midnight too.
#pragma once

#include "platform/Platform.h"

namespace gfx {

constexpr double kSecondsPerDay = 86400.0;

// Seconds from start to now on a clock that starts again at 0 every midnight.
double SecondsSince(double start, double now) noexcept;

// Polls the clock until more than seconds have passed since start (or the user closed the program).
void WaitSince(platform::Machine& machine, double start, double seconds);

}  // namespace gfx

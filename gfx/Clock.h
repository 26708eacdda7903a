// Waiting on the time of day (seconds since midnight), across midnight too.
#pragma once

#include <functional>

#include "platform/Platform.h"

namespace gfx {

constexpr double kSecondsPerDay = 86400.0;

// Seconds from start to now on a clock that starts again at 0 every midnight.
double SecondsSince(double start, double now) noexcept;

// Polls the clock until more than seconds have passed since start, idling the machine between
// looks. Ends early when the user closes the program or stop() (asked once a look) says so;
// true only when the whole time has passed.
bool WaitSince(platform::Machine& machine, double start, double seconds,
               const std::function<bool()>& stop = {});

}  // namespace gfx

/*
 * Measures elapsed time on a clock that restarts at midnight, and waits on it by polling and
 * idling the machine.
 */
#include "gfx/Clock.h"

namespace gfx {

double SecondsSince(double start, double now) noexcept {
    double elapsed = now - start;
    // e.g. start 86390, now 5: -86385 + 86400 = 15 seconds.
    if (elapsed < 0) elapsed += kSecondsPerDay;
    return elapsed;
}

bool WaitSince(platform::Machine& machine, double start, double seconds,
               const std::function<bool()>& stop) {
    while (SecondsSince(start, machine.TimeOfDay()) <= seconds) {
        if (machine.QuitRequested()) return false;
        if (stop && stop()) return false;
        machine.Idle();
    }
    return true;
}

}  // namespace gfx

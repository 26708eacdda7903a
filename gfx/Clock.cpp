#include "gfx/Clock.h"

namespace gfx {

double SecondsSince(double start, double now) noexcept {
    double elapsed = now - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;
    return elapsed;
}

void WaitSince(platform::Machine& machine, double start, double seconds) {
    while (SecondsSince(start, machine.TimeOfDay()) <= seconds) {
        if (machine.QuitRequested()) return;
    }
}

}  // namespace gfx

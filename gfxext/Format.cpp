/*
 * Turns integers into decimal text, zero-pads it, and waits by handing the current time of day to
 * gfx::WaitSince.
 */
#include "gfxext/Format.h"

#include "gfx/Clock.h"

namespace gfxext {

std::string IntToText(int value) { return std::to_string(value); }

std::string ZeroPad(int value, int width) {
    std::string text = IntToText(value);
    // Zeros go in front of any minus sign; text already width long is left as is.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

void WaitSeconds(platform::Machine& machine, float seconds) {
    const double start = machine.TimeOfDay();
    gfx::WaitSince(machine, start, seconds);
}

void WaitSeconds(float seconds) { WaitSeconds(platform::Current(), seconds); }

}  // namespace gfxext

// Decimal formatting for the panel, the views and the brain editor, and a busy wait.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace gfxext {

// The decimal form without a leading blank: "5", "-5", "0".
std::string IntToText(int value);
// IntToText(value) with "0" put in front until it is width characters long (ZeroPad(-5, 4) is "00-5").
std::string ZeroPad(int value, int width);

// Reads the time of day once and polls it until more than seconds have passed (also across
// midnight); returns early once the user has asked to close the program.
void WaitSeconds(float seconds);
void WaitSeconds(platform::Machine& machine, float seconds);

}  // namespace gfxext

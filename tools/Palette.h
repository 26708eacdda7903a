// The 256-colour palette: 16 hue ramps of 16 shades, built from a few anchor colours per hue.
#pragma once

#include <string>

#include "tools/ImageFiles.h"

namespace tools {

// Text: one line per hue, "hue <n> <name> <shade>:<r>,<g>,<b> ..." with 6-bit levels 0..63;
// the anchors must include shades 0 and 15 and every channel must rise from one anchor to the
// next, so that each ramp runs dark to bright. Shades between anchors are interpolated.
// Returns the 768 bytes of COLORS.PAL.
Bytes BuildPalette(const std::string& text, const std::string& sourceName);

}  // namespace tools

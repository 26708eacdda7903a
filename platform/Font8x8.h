// The built-in 8 x 8 character set of the display's character output.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Eight rows of a glyph, bit 7 the leftmost pixel. Codes 32..126 are drawn; 0 is blank like the
// space; every other code shows an empty box.
const std::array<std::uint8_t, 8>& Glyph8x8(unsigned char code);

}  // namespace platform

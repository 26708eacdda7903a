// An 8-bit indexed PNG made without a compression library: the picture data is stored, not
// compressed, so that a build without zlib (the browser's) still writes pictures any PNG reader
// shows with the same pixels and colours as those of libpng.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace platform {

// The whole file: width x height palette indices, row after row, with the palette scaled to 8 bits.
std::string EncodeIndexedPng(const std::uint8_t* pixels, int width, int height, const Palette& palette);

}  // namespace platform

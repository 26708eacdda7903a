/*
 * Builds and sizes an Image's pixel store; Resize also resets the stored size words to the new
 * size, and Fill changes pixel bytes only, never the sizes or stored sizes.
 */
#include "gfx/Image.h"

#include <algorithm>
#include <stdexcept>

namespace gfx {

Image::Image(int width, int height, std::uint8_t fill) { Resize(width, height, fill); }

void Image::Resize(int width, int height, std::uint8_t fill) {
    // Checked before any member changes, so a throw leaves the image as it was.
    if (width < 0 || height < 0) throw std::invalid_argument("Image: negative size");
    width_ = width;
    height_ = height;
    storedWidth_ = width;
    storedHeight_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

void Image::Fill(std::uint8_t value) noexcept { std::fill(pixels_.begin(), pixels_.end(), value); }

}  // namespace gfx

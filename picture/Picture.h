// Whole pictures stored as .BSV files: the byte image of one image (size words, then pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gfx/Image.h"

namespace picture {

// Reads name + ".BSV" (found with the data-file search) into the image. A width word above 320
// is a screen capture's width in bits and is divided by 8. The file's data must fit an image
// array of capacityBytes (a full-screen image by default). A missing or bad file raises
// gfx::DataError naming the file; the image is then left as it was.
void LoadBsvImage(std::string_view name, gfx::Image& image, std::size_t capacityBytes = gfx::kFullScreenImageBytes);
// The same for a screen's background, which must cover the image exactly as it stands: a picture
// of another size raises gfx::DataError naming the file, and the image is left as it was.
void LoadBsvBackground(std::string_view name, gfx::Image& image);
// The same for the bytes of a whole .BSV file; fileName only names them in errors.
void ParseBsvImage(std::span<const std::uint8_t> file, std::string_view fileName, gfx::Image& image,
                   std::size_t capacityBytes = gfx::kFullScreenImageBytes);

}  // namespace picture

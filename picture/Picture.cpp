/*
 * Parses .BSV picture files into images. A 7-byte head carries a mark byte and a data length. The
 * data holds a width word, a height word and then the pixel bytes. ParseBsvImage checks everything
 * before Resize, so any DataError leaves the image untouched. LoadBsvImage and LoadBsvBackground
 * read the file through the data-file search. LoadBsvBackground also parses into a temporary and
 * replaces the screen image only when the sizes match.
 */
#include "picture/Picture.h"

#include <algorithm>
#include <string>

#include "gfx/DataError.h"
#include "gfx/DataFiles.h"

namespace picture {
namespace {
constexpr std::size_t kFileHeadBytes = 7;
constexpr std::uint8_t kMemoryImageMark = 0xFD;
// Wider than the screen: the width word counts bits, as a screen capture writes it.
constexpr int kWidestPicture = 320;

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }
}  // namespace

void ParseBsvImage(std::span<const std::uint8_t> file, std::string_view fileName, gfx::Image& image,
                   std::size_t capacityBytes) {
    using gfx::DataError;
    const std::string name(fileName);
    if (file.empty()) throw DataError(name, "file is empty");
    if (file[0] != kMemoryImageMark) throw DataError(name, "not a picture file (first byte is not FD)");
    if (file.size() < kFileHeadBytes) throw DataError(name, "file cut short in its 7-byte head");
    // The data length is the unsigned word in bytes 5 and 6 of the head.
    const std::size_t length = gfx::ReadUWord(file.data() + 5);
    // The subtraction cannot wrap because the size is already at least kFileHeadBytes.
    if (file.size() - kFileHeadBytes < length) {
        throw DataError(name, "holds " + Bytes(file.size() - kFileHeadBytes) + " of data, its head says " + Bytes(length));
    }
    if (length > capacityBytes) {
        throw DataError(name, Bytes(length) + " of data do not fit the image array of " + Bytes(capacityBytes));
    }
    // The width and height words take the first 4 data bytes.
    if (length < 4) throw DataError(name, "too short for a picture's size words (" + Bytes(length) + ")");
    const std::uint8_t* data = file.data() + kFileHeadBytes;
    int width = gfx::ReadWord(data);
    const int height = gfx::ReadWord(data + 2);
    // For example, a width word of 2560 becomes 320. The words are read signed, so a negative word
    // skips this division and is then rejected as a non-positive size.
    if (width > kWidestPicture) width /= 8;
    if (width <= 0 || height <= 0) {
        throw DataError(name, "picture size " + std::to_string(width) + " x " + std::to_string(height));
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // For example, a 320 x 200 picture needs 64000 pixel bytes, so length must be at least 64004.
    // Any bytes past the pixels are ignored.
    if (pixels > length - 4) {
        throw DataError(name, "holds " + Bytes(length - 4) + " of pixels, a " + std::to_string(width) + " x " +
                                  std::to_string(height) + " picture needs " + Bytes(pixels));
    }
    image.Resize(width, height);
    std::copy_n(data + 4, pixels, image.Pixels().begin());
}

void LoadBsvImage(std::string_view name, gfx::Image& image, std::size_t capacityBytes) {
    const gfx::DataFileBytes file = gfx::ReadDataFile(std::string(name) + ".BSV");
    ParseBsvImage(file.bytes, file.name, image, capacityBytes);
}

void LoadBsvBackground(std::string_view name, gfx::Image& image) {
    const gfx::DataFileBytes file = gfx::ReadDataFile(std::string(name) + ".BSV");
    gfx::Image picture;
    // Parsed with the default full-screen capacity.
    ParseBsvImage(file.bytes, file.name, picture);
    if (picture.Width() != image.Width() || picture.Height() != image.Height()) {
        throw gfx::DataError(file.name, "picture is " + std::to_string(picture.Width()) + " x " +
                                            std::to_string(picture.Height()) + ", the screen it fills is " +
                                            std::to_string(image.Width()) + " x " + std::to_string(image.Height()));
    }
    image = std::move(picture);
}

}  // namespace picture

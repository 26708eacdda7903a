// PNG pictures of the browser build, which has no libpng: the stored encoder.
#include <cerrno>
#include <cstdio>

#include "platform/PictureFile.h"
#include "platform/Png.h"
#include "platform/PngEncoder.h"

namespace platform {

void SavePng(const std::filesystem::path& file, const std::uint8_t* pixels, int width, int height,
             const Palette& palette) {
    if (width <= 0 || height <= 0 || pixels == nullptr) throw Error(file.string() + ": empty picture");
    const std::string bytes = EncodeIndexedPng(pixels, width, height, palette);
    WritePictureFile(file, [&](std::FILE* out) -> std::string {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size()) return {};
        return SystemMessage(errno);
    });
}

}  // namespace platform

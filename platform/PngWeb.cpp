// PNG pictures of the browser build, which has no libpng: the stored encoder, written beside the
// target and renamed, so that a failed write leaves no torn file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/Png.h"
#include "platform/PngEncoder.h"

namespace platform {

void SavePng(const std::filesystem::path& file, const std::uint8_t* pixels, int width, int height,
             const Palette& palette) {
    const std::string name = file.string();
    if (width <= 0 || height <= 0 || pixels == nullptr) throw Error(name + ": empty picture");
    const std::string bytes = EncodeIndexedPng(pixels, width, height, palette);
    std::filesystem::path temp = file;
    temp += ".part";
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> out(std::fopen(temp.c_str(), "wb"));
    if (!out) throw Error(name + ": cannot write: " + std::strerror(errno));
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() && std::fflush(out.get()) == 0;
    const int err = errno;
    if (std::fclose(out.release()) != 0) written = false;
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(temp, ec);
        throw Error(name + ": cannot write: " + std::strerror(err));
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw Error(name + ": cannot write: " + ec.message());
    }
}

void SaveScreen(const Machine& machine, const std::filesystem::path& file) {
    SavePng(file, machine.VideoMemory(), machine.VideoWidth(), machine.VideoHeight(), machine.CurrentPalette());
}

}  // namespace platform

/*
 * Writes and reads 8-bit palette-indexed PNG pictures through libpng. Each libpng struct is
 * created with OnPngError and a PngFailure on the caller's stack. On an error the handler copies
 * the message there and jumps back into whichever small helper made the setjmp, so that helper
 * returns a failure code. The caller then destroys the libpng structs and turns the code into an
 * Error naming the file. Saving scales the palette with Level8 and hands the writing to
 * WritePictureFile as a callback that returns an error text, empty on success. Reading checks the
 * signature, the header, the size and then the rows before it fills a PngPicture.
 */
#include "platform/Png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/PictureFile.h"

namespace platform {

namespace {

// Closes the stream when a File goes out of scope, so every throw in ReadPng after the open still
// closes it.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng leaves its calls by longjmp on error. The code between setjmp and the libpng calls
// below holds only plain data, so that the jump skips no destructor.
struct PngFailure {
    // An empty first character means libpng reported no error; the callers test this to choose
    // their message.
    char message[200] = "";
};

// libpng calls this with the PngFailure given at struct creation as its error pointer; snprintf
// cuts a longer message to 199 characters, and png_longjmp resumes at the setjmp of the helper
// that is running.
void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the work.
void OnPngWarning(png_structp, png_const_charp) {}

// Returns false when libpng reported an error; pixels must hold height rows of width bytes each,
// one after the other.
bool WriteRows(png_structp png, png_infop info, std::FILE* out, const std::uint8_t* pixels,
               int width, int height, const png_color* colours) {
    // The setjmp has to be in a function still on the stack when libpng jumps; a nonzero value
    // means control came back by the longjmp.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette always has 256 entries, so every byte value 0..255 in pixels has a colour.
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Row y starts at y * width bytes; the product is taken in size_t so that it cannot
        // overflow int.
        png_write_row(png, pixels + static_cast<std::size_t>(y) * width);
    }
    png_write_end(png, nullptr);
    return true;
}

// 0 on success, 1 on a libpng error, 2 when the picture is not 8-bit indexed.
int ReadHeader(png_structp png, png_infop info, std::FILE* in, int* width, int* height,
               png_color* colours) {
    if (setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, in);
    // ReadPng has already read and checked the 8 signature bytes, so libpng is told not to expect
    // them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Only the layout SavePng writes is accepted, because ReadRows reads each row once at one byte
    // per pixel.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        return 2;
    }
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    png_colorp table = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &table, &count);
    // A palette may have fewer than 256 entries; the rest keep the values the caller's array
    // holds, and the bound keeps the copy within its 256 entries.
    for (int i = 0; i < count && i < 256; ++i) colours[i] = table[i];
    return 0;
}

bool ReadRows(png_structp png, std::uint8_t* pixels, int width, int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, pixels + static_cast<std::size_t>(y) * width, nullptr);
    }
    // The chunks after the image are read too, so damage there also makes the read fail.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

// Index i takes palette bytes 3i, 3i+1 and 3i+2; for i = 2 these are bytes 6, 7 and 8, packed as
// red << 16 | green << 8 | blue.
std::uint32_t PngPicture::Rgb(int x, int y) const {
    std::uint8_t i = pixels.at(static_cast<std::size_t>(y) * width + x);
    return (std::uint32_t{palette[i * 3]} << 16) | (std::uint32_t{palette[i * 3 + 1]} << 8) |
           palette[i * 3 + 2];
}

void SavePng(const std::filesystem::path& file, const std::uint8_t* pixels, int width, int height,
             const Palette& palette) {
    const std::string name = file.string();
    if (width <= 0 || height <= 0 || pixels == nullptr) throw Error(name + ": empty picture");
    // Level8 scales 6-bit levels, for example 32 to 128 | 2 = 130 and 63 to 255.
    std::array<png_color, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        colours[i].red = Level8(palette[i * 3]);
        colours[i].green = Level8(palette[i * 3 + 1]);
        colours[i].blue = Level8(palette[i * 3 + 2]);
    }
    WritePictureFile(file, [&](std::FILE* out) -> std::string {
        PngFailure failure;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
        // No info struct is made when the png struct could not be.
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        const bool written = info && WriteRows(png, info, out, pixels, width, height, colours.data());
        // The structs are destroyed on every path, including after a longjmp out of WriteRows,
        // before the result is returned.
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (written) return {};
        // With no libpng message, the only failure left is that a struct could not be created.
        return failure.message[0] ? failure.message : "out of memory";
    });
}

PngPicture ReadPng(const std::filesystem::path& file) {
    const std::string name = file.string();
    File in(std::fopen(file.c_str(), "rb"));
    if (!in) throw Error(name + ": cannot open: " + SystemMessage(errno));
    png_byte signature[8] = {};
    // A file shorter than 8 bytes and a wrong signature are both rejected before libpng reads
    // anything.
    if (std::fread(signature, 1, 8, in.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        throw Error(name + ": not a PNG file");
    }
    PngFailure failure;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null both when png could not be made and when only info failed.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw Error(name + ": out of memory");
    }
    PngPicture picture;
    std::array<png_color, 256> colours{};
    int header = ReadHeader(png, info, in.get(), &picture.width, &picture.height, colours.data());
    // A damaged header could claim any size; nothing this program writes is larger than this.
    constexpr long kMaxPixels = 16L * 1024 * 1024;
    // The size is checked before any allocation; for example a header claiming 70000 x 70000
    // fails, while 1024 x 768 passes.
    bool sane = header == 0 && picture.width > 0 && picture.height > 0 &&
                static_cast<long>(picture.width) * picture.height <= kMaxPixels;
    bool read = false;
    if (sane) {
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
        read = ReadRows(png, picture.pixels.data(), picture.width, picture.height);
    }
    // The structs are freed before any of the throws below.
    png_destroy_read_struct(&png, &info, nullptr);
    // Checked in this order so the most specific reason wins; a libpng error in the header (1) or
    // in the rows both leave read false.
    if (header == 2) throw Error(name + ": not an 8-bit indexed picture");
    if (header == 0 && !sane) throw Error(name + ": picture size out of range");
    if (!read) {
        throw Error(name + ": damaged PNG file" +
                    (failure.message[0] ? std::string(": ") + failure.message : std::string()));
    }
    // Palette entries past the file's count stay zero from colours{}.
    for (int i = 0; i < 256; ++i) {
        picture.palette[i * 3] = colours[i].red;
        picture.palette[i * 3 + 1] = colours[i].green;
        picture.palette[i * 3 + 2] = colours[i].blue;
    }
    return picture;
}

}  // namespace platform

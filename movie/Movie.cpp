/*
 * Maps a file name's extension to a movie format, names each format and its encoder, and picks a
 * format's default scale and whether it can be continued. Also gives the plain way a drawn frame
 * is added: drawn into a new buffer, then passed to AddFrame.
 */
#include "movie/Movie.h"

#include <cctype>
#include <vector>

namespace movie {

std::optional<Format> FormatOfFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // Lowercased first, so ".GIF" and ".Gif" pick the same format as ".gif".
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".gif") return Format::Gif;
    if (extension == ".mp4") return Format::Mp4;
    if (extension == ".webm") return Format::WebM;
    return std::nullopt;
}

const char* FormatName(Format format) {
    switch (format) {
        case Format::Gif: return "GIF";
        case Format::Mp4: return "MP4 (H.264)";
        case Format::WebM: return "WebM (VP9)";
    }
    // Reached only for a value outside the three enumerators; the switch covers each of them.
    return "";
}

void Movie::AddDrawnFrame(const std::function<void(std::span<std::uint8_t>)>& draw, const Palette& palette,
                          std::int32_t turn) {
    // Sized to a whole frame, 320 x 200 = 64000 indices, before draw writes into it.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kFrameWidth * kFrameHeight));
    draw(pixels);
    AddFrame(pixels, palette, turn);
}

int DefaultScale(Format format) { return format == Format::Gif ? 1 : 2; }

bool CanContinue(Format format) { return format == Format::Gif; }

const char* EncoderName(Format format) {
    switch (format) {
        case Format::Gif: return "";
        case Format::Mp4: return "libx264";
        case Format::WebM: return "libvpx-vp9";
    }
    return "";
}

}  // namespace movie

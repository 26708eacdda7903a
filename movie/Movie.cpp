#include "movie/Movie.h"

#include <cctype>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "movie/GifMovie.h"
#include "movie/VideoMovie.h"

namespace movie {

std::optional<Format> FormatOfFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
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
    return "";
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

bool HasEncoder(Format format) {
    return format == Format::Gif || avcodec_find_encoder_by_name(EncoderName(format)) != nullptr;
}

std::unique_ptr<Movie> OpenMovie(const std::filesystem::path& file, const Settings& settings, bool continuing) {
    if (settings.format == Format::Gif) return OpenGifMovie(file, settings, continuing);
    // Checked before the file is touched.
    if (!HasEncoder(settings.format))
        throw MovieError(file.string() + ": the installed FFmpeg has no " + EncoderName(settings.format) +
                         " encoder for " + FormatName(settings.format));
    std::error_code ec;
    if (continuing && std::filesystem::file_size(file, ec) > 0 && !ec)
        throw MovieError(file.string() + ": " + FormatName(settings.format) +
                         " movies cannot be continued; give another file name (a .gif can go on)");
    return OpenVideoMovie(file, settings);
}

}  // namespace movie

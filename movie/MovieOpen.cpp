#include "movie/Movie.h"

#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "movie/GifMovie.h"
#include "movie/VideoMovie.h"

namespace movie {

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

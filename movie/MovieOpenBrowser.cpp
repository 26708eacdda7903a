// The browser build has neither giflib nor FFmpeg: every format is refused with one line before
// the first turn, as a missing encoder is.
#include "movie/Movie.h"

namespace movie {

bool HasEncoder(Format) { return false; }

std::string VideoModuleProblem() { return {}; }

std::unique_ptr<Movie> OpenMovie(const std::filesystem::path& file, const Settings& settings, bool) {
    throw MovieError(file.string() + ": " + FormatName(settings.format) + " movies are not recorded in the browser");
}

std::unique_ptr<Movie> EncodeInBackground(std::unique_ptr<Movie> movie, int) { return movie; }

}  // namespace movie

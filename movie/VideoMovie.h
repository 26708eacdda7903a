// The MP4 and WebM writers behind OpenMovie.
#pragma once

#include "movie/Movie.h"

namespace movie {

std::unique_ptr<Movie> OpenVideoMovie(const std::filesystem::path& file, const Settings& settings);

}  // namespace movie

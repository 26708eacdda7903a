// The GIF writer behind OpenMovie.
#pragma once

#include "movie/Movie.h"

namespace movie {

std::unique_ptr<Movie> OpenGifMovie(const std::filesystem::path& file, const Settings& settings, bool continuing);

}  // namespace movie

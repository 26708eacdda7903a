// The MP4 and WebM writers live in a module of their own (terravox-video.so), the only part of
// the program linked to FFmpeg's libraries: loading and linking those costs every start tens of
// milliseconds, so the program loads the module only when a run asks for such a movie.
#pragma once

#include <memory>

#include "movie/Movie.h"

namespace movie {

// What the module offers; TerravoxVideoModule() gives it, looked up by that name.
struct VideoModule {
    int version = 0;  // kVideoModuleVersion of the module's build: one of another build is refused
    bool (*hasEncoder)(Format format) = nullptr;
    // Throws MovieError naming the file.
    std::unique_ptr<Movie> (*open)(const std::filesystem::path& file, const Settings& settings) = nullptr;
};

inline constexpr int kVideoModuleVersion = 2;
inline constexpr const char* kVideoModuleEntry = "TerravoxVideoModule";

}  // namespace movie

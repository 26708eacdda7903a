/*
 * Loads the optional video module on first need and routes each movie to a writer: GIF movies go
 * to the built-in writer, and other formats go through the module's function table. ModulePlaces
 * lists candidate paths in order. LoadVideoModule loads the first path that is a regular file,
 * checks its entry point and version, and caches either the module or the reason it is missing.
 * HasEncoder, VideoModuleProblem and OpenMovie all read that one cached result. OpenMovie refuses
 * a format before touching the file if the module or its encoder is missing, or if a non-empty
 * file would be continued.
 */
#include <dlfcn.h>

#include <string>
#include <system_error>
#include <vector>

#include "movie/GifMovie.h"
#include "movie/Movie.h"
#include "movie/VideoModule.h"

namespace movie {
namespace {

namespace fs = std::filesystem;

// Where the module can be: beside the program (the build tree), where an install puts it (next to
// the program's folder), and where this build made it (for the tests' and benchmarks' programs).
std::vector<fs::path> ModulePlaces() {
    std::vector<fs::path> places;
    std::error_code ec;
    // If /proc/self/exe cannot be read, neither program-relative place is tried and only the
    // build's own path, if defined, remains.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back(program.parent_path() / "terravox-video.so");
#ifdef TERRAVOX_VIDEO_MODULE_INSTALLED
        places.push_back(program.parent_path() / ".." / TERRAVOX_VIDEO_MODULE_INSTALLED / "terravox-video.so");
#endif
    }
#ifdef TERRAVOX_VIDEO_MODULE_BUILT
    places.emplace_back(TERRAVOX_VIDEO_MODULE_BUILT);
#endif
    return places;
}

struct Loaded {
    const VideoModule* module = nullptr;
    std::string problem;  // why there is none
};

// Loaded once and kept for the rest of the run: the movies it makes run its code.
const Loaded& LoadVideoModule() {
    // A function-local static is initialised once, and C++ makes that first initialisation
    // thread-safe, so every later call returns the same result without searching again.
    static const Loaded loaded = [] {
        Loaded result;
        for (const fs::path& place : ModulePlaces()) {
            std::error_code ec;
            // Only missing places are skipped: the first regular file found decides the outcome,
            // and a bad one there is reported without trying later places.
            if (!fs::is_regular_file(place, ec)) continue;
            // RTLD_NOW resolves all of the module's symbols at load time, so missing FFmpeg
            // libraries fail here with dlerror's message rather than at a later call.
            void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = ::dlerror();
                result.problem = why ? why : place.string() + ": cannot be loaded";
                return result;
            }
            using Entry = const VideoModule* (*)();
            const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kVideoModuleEntry));
            const VideoModule* module = entry ? entry() : nullptr;
            // A module whose version differs from this program's kVideoModuleVersion is refused
            // even though its entry point was found.
            if (!module || module->version != kVideoModuleVersion) {
                result.problem = place.string() + ": not the video module of this build";
                return result;
            }
            result.module = module;
            return result;
        }
        result.problem = "terravox-video.so is not installed beside the program";
        return result;
    }();
    return loaded;
}

}  // namespace

// GIF needs no module, so it reports an encoder without triggering a load.
bool HasEncoder(Format format) {
    if (format == Format::Gif) return true;
    const Loaded& loaded = LoadVideoModule();
    return loaded.module && loaded.module->hasEncoder(format);
}

// Empty when the module loaded.
std::string VideoModuleProblem() { return LoadVideoModule().problem; }

std::unique_ptr<Movie> OpenMovie(const std::filesystem::path& file, const Settings& settings, bool continuing) {
    if (settings.format == Format::Gif) return OpenGifMovie(file, settings, continuing);
    // Checked before the file is touched.
    if (const Loaded& loaded = LoadVideoModule(); !loaded.module)
        throw MovieError(file.string() + ": " + FormatName(settings.format) + " movies need FFmpeg's libraries: " +
                         loaded.problem);
    if (!HasEncoder(settings.format))
        throw MovieError(file.string() + ": the installed FFmpeg has no " + EncoderName(settings.format) +
                         " encoder for " + FormatName(settings.format));
    std::error_code ec;
    // For a missing file, file_size sets ec and the check passes; only an existing non-empty file
    // is refused.
    if (continuing && std::filesystem::file_size(file, ec) > 0 && !ec)
        throw MovieError(file.string() + ": " + FormatName(settings.format) +
                         " movies cannot be continued; give another file name (a .gif can go on)");
    return LoadVideoModule().module->open(file, settings);
}

}  // namespace movie

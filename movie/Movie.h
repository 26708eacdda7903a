// Time-lapse movies of a run: 320 x 200 frames of palette indices with their palette, written as
// an animated GIF (exact colours) or as MP4 (H.264) / WebM (VP9) through FFmpeg's libraries.
// A movie survives a kill: the GIF ends in its trailer after every frame; MP4 is fragmented and
// WebM written in clusters, each fragment or cluster flushed to the file when it closes, so a
// killed run loses at most the frames since the last flush. A GIF can be continued: frames are
// appended after the last whole frame of the file; MP4 and WebM cannot.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace movie {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
// Red, green, blue of each of the 256 indices, 8-bit levels.
using Palette = std::array<std::uint8_t, 768>;

enum class Format { Gif, Mp4, WebM };

constexpr int kMaxFps = 60;
constexpr int kMaxGifFps = 50;  // players stretch a GIF delay under 2/100 s to 1/10 s
constexpr int kMaxScale = 8;

// What() is one line naming the movie file and the problem.
class MovieError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The format the file name's extension picks (.gif, .mp4, .webm, any case); nothing for another.
std::optional<Format> FormatOfFile(const std::filesystem::path& file);
const char* FormatName(Format format);
// Each pixel K x K: exact for GIF; for MP4 and WebM 2, so that halved colour resolution still
// gives every picture pixel its own colour.
int DefaultScale(Format format);
// Whether frames can be appended to a movie of this format left by an earlier run.
bool CanContinue(Format format);
// The encoder the format needs ("libx264", "libvpx-vp9"); empty for GIF.
const char* EncoderName(Format format);
// Whether the installed FFmpeg has that encoder (always true for GIF).
bool HasEncoder(Format format);
// Why MP4 and WebM cannot be made at all (FFmpeg's part of the program cannot be loaded), as one
// line; empty when they can.
std::string VideoModuleProblem();

struct Settings {
    Format format = Format::Gif;
    int fps = 30;    // 1..kMaxFps (kMaxGifFps for a GIF)
    int scale = 1;   // 1..kMaxScale
};

class Movie {
public:
    virtual ~Movie() = default;
    // One frame: kFrameWidth x kFrameHeight palette indices, row after row, showing the world at
    // `turn` (kept beside the frame where the format can: a GIF comment). Throws MovieError when
    // the file cannot be written.
    virtual void AddFrame(std::span<const std::uint8_t> pixels, const Palette& palette, std::int32_t turn) = 0;
    // A frame drawn where it is encoded: draw writes its kFrameWidth x kFrameHeight indices. Encoded
    // in the background, it is drawn on the encoder's thread, after the frames handed over before
    // it; the caller keeps what draw reads untouched until then.
    virtual void AddDrawnFrame(const std::function<void(std::span<std::uint8_t>)>& draw, const Palette& palette,
                               std::int32_t turn);
    // Writes what an encoder still holds and closes the file; throws MovieError.
    virtual void Finish() = 0;
    // For a movie encoded in the background: the frames waiting are encoded now and its thread
    // ends, so that nothing runs beside the world's last flush (each page it writes back would
    // otherwise interrupt that thread's processor). Throws nothing: Finish() tells of a failure.
    virtual void Drain() {}
    // Frames written by this run.
    virtual std::int64_t Frames() const = 0;
    // Throws the MovieError of a frame handed over earlier that could not be written, for a movie
    // encoded in the background; nothing otherwise.
    virtual void ThrowIfFailed() {}
    // The turn the last frame of a movie continued from an earlier run shows, where it says.
    virtual std::optional<std::int32_t> LastTurn() const { return std::nullopt; }
};

// Starts a movie in file, replacing one that is there; with `continuing`, a GIF that is there goes
// on after its last whole frame (nothing in it changes before the first new frame). Throws
// MovieError naming the file: cannot be written, in use by another run, not a movie of this
// size, a format that cannot be continued, an encoder the installed FFmpeg lacks.
std::unique_ptr<Movie> OpenMovie(const std::filesystem::path& file, const Settings& settings, bool continuing);

// The movie's frames encoded on one thread of their own, handed over through a queue of `slots`
// frames: AddFrame copies the frame and waits only while the queue is full. A frame waiting in
// the queue is not yet in the file: a kill loses it. Finish writes the frames waiting first, and
// so does the destructor. A frame that cannot be written comes back as its MovieError from the
// next AddFrame, ThrowIfFailed or Finish, and the frames after it are dropped.
std::unique_ptr<Movie> EncodeInBackground(std::unique_ptr<Movie> movie, int slots);

}  // namespace movie

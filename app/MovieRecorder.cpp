#include "app/MovieRecorder.h"

#include <filesystem>

#include "app/MainScreen.h"
#include "gfx/Display.h"
#include "platform/Png.h"

namespace app {
namespace {

// Frames that may wait for the encoder thread: a turn waits only when that many do.
constexpr int kQueuedFrames = 4;

movie::Settings SettingsOf(const MovieOptions& options) {
    movie::Settings settings;
    settings.format = movie::FormatOfFile(options.file).value_or(movie::Format::Gif);
    settings.fps = options.fps;
    settings.scale = options.scale > 0 ? options.scale : movie::DefaultScale(settings.format);
    return settings;
}

}  // namespace

MovieRecorder::MovieRecorder(const Options& options, bool continuing, std::string& notice)
    : every_(options.movie.every) {
    const movie::Settings settings = SettingsOf(options.movie);
    std::error_code ec;
    const bool there = std::filesystem::file_size(options.movie.file, ec) > 0 && !ec;
    movie_ = movie::EncodeInBackground(movie::OpenMovie(options.movie.file, settings, continuing), kQueuedFrames);
    if (there && !(continuing && movie::CanContinue(settings.format)))
        notice = options.movie.file + ": replaced by the movie of a new world";
}

void MovieRecorder::Start(const sim::World& world) {
    lastTurn_ = world.turn;
    if (!screen_ || !session_ || movie_->LastTurn() == world.turn) return;
    DrawStandingWorld(*screen_, session_->World(), session_->Dir());
    Take(world.turn);
}

void MovieRecorder::Record(const sim::World& world) {
    movie_->ThrowIfFailed();
    if (!screen_ || world.turn == lastTurn_ || world.turn % every_ != 0) return;
    lastTurn_ = world.turn;
    // The frame about to be shown: what the pass drew, without the pointer.
    Take(world.turn);
}

void MovieRecorder::Take(std::int32_t turn) {
    const gfx::Image& frame = screen_->Frame();
    if (frame.Width() != movie::kFrameWidth || frame.Height() != movie::kFrameHeight) return;
    movie::Palette palette{};
    const platform::Palette& levels = gfx::MachineOf(screen_->Context()).CurrentPalette();
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = platform::Level8(levels[i]);
    movie_->AddFrame(frame.Pixels(), palette, turn);
}

bool MovieRecorder::TakesNextTurn(const sim::World& world) const {
    if (world.Paused()) return false;
    const std::int64_t next = world.turn >= sim::kTurnLimit ? 0 : world.turn + 1;
    return next % every_ == 0;
}

void MovieRecorder::Finish() { movie_->Finish(); }

}  // namespace app

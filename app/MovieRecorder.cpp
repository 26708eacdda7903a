/*
 * Feeds the movie encoder one frame for each taken turn and, when the movie is all the run shows,
 * replays recorded drawing on the encoder's thread. Watch chooses between the two paths; Start and
 * Record decide which turns are taken; Take hands a frame over. On the recorded path five
 * FrameRecording slots rotate: the turn writes into one while up to four wait. An atomic flag per
 * slot, set by Take and cleared by DrawRecorded, tells when a slot may be cleared and reused.
 */
#include "app/MovieRecorder.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/MainScreen.h"
#include "gfx/Display.h"
#include "platform/Png.h"

namespace app {
namespace {

movie::Settings SettingsOf(const MovieOptions& options) {
    movie::Settings settings;
    // A name with no known extension falls back to GIF here, and a scale of 0 takes the format's
    // default.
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
    // On an error file_size returns the largest value rather than 0, so the error code is checked
    // too; an empty file counts as not there.
    const bool there = std::filesystem::file_size(options.movie.file, ec) > 0 && !ec;
    movie_ = movie::EncodeInBackground(movie::OpenMovie(options.movie.file, settings, continuing), kQueuedFrames);
    if (there && !(continuing && movie::CanContinue(settings.format)))
        notice = options.movie.file + ": replaced by the movie of a new world";
}

void MovieRecorder::Watch(Screen& screen, bool movieOnly) {
    screen_ = &screen;
    const gfx::Image& frame = screen.Frame();
    // Only a frame of exactly the movie's size gets the recorded path; for any other size, Take
    // uses the shown frame or takes nothing.
    if (!movieOnly || frame.Width() != movie::kFrameWidth || frame.Height() != movie::kFrameHeight) return;
    drawing_ = std::make_unique<Drawing>(Drawing{screen.resources, frame});
    screen.frameRecording = &recordings_[recording_];
}

void MovieRecorder::Start(const sim::World& world) {
    lastTurn_ = world.turn;
    // lastTurn_ is set even when nothing is taken, so Record does not take this same turn a second
    // time.
    if (!screen_ || !session_ || movie_->LastTurn() == world.turn) return;
    DrawStandingWorld(*screen_, session_->World(), session_->Dir());
    Take(world.turn);
}

void MovieRecorder::Record(const sim::World& world) {
    // Checked on every pass, taken or not, so a failed frame ends the run at the next pass.
    movie_->ThrowIfFailed();
    if (!screen_ || world.turn == lastTurn_ || world.turn % every_ != 0) return;
    lastTurn_ = world.turn;
    // The frame about to be shown: what the pass drew, without the pointer.
    Take(world.turn);
}

void MovieRecorder::Take(std::int32_t turn) {
    movie::Palette palette{};
    const platform::Palette& levels = gfx::MachineOf(screen_->Context()).CurrentPalette();
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = platform::Level8(levels[i]);
    if (!drawing_) {
        const gfx::Image& frame = screen_->Frame();
        if (frame.Width() != movie::kFrameWidth || frame.Height() != movie::kFrameHeight) return;
        movie_->AddFrame(frame.Pixels(), palette, turn);
        return;
    }
    const std::size_t index = recording_;
    // Set before the hand-over and cleared again if the hand-over throws, so that no later Take
    // waits on a slot that will never be drawn.
    handedOver_[index].store(true, std::memory_order_relaxed);
    try {
        movie_->AddDrawnFrame([this, index](std::span<std::uint8_t> pixels) { DrawRecorded(index, pixels); }, palette,
                              turn);
    } catch (...) {
        handedOver_[index].store(false, std::memory_order_relaxed);
        throw;
    }
    // The next recording was handed over more frames ago than may wait, so it has been drawn;
    // at most its flag is not seen yet.
    recording_ = (index + 1) % recordings_.size();
    while (handedOver_[recording_].load(std::memory_order_acquire)) {
        // Without this check, an encoder thread that has failed would leave the loop spinning
        // forever.
        movie_->ThrowIfFailed();
        std::this_thread::yield();
    }
    recordings_[recording_].Clear();
    screen_->frameRecording = &recordings_[recording_];
}

void MovieRecorder::DrawRecorded(std::size_t index, std::span<std::uint8_t> pixels) {
    // Recordings are replayed in turn order onto the same image, so each one starts from what the
    // previous one left.
    recordings_[index].DrawOnto(drawing_->resources, drawing_->frame);
    const std::span<const std::uint8_t> frame = drawing_->frame.Pixels();
    std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(pixels.size()), pixels.begin());
    // This release store pairs with the acquire load in Take, so all reading of the slot is done
    // before Take clears it.
    handedOver_[index].store(false, std::memory_order_release);
}

bool MovieRecorder::TakesNextTurn(const sim::World& world) const {
    if (world.Paused()) return false;
    // With every_ 10 and turn 9, next is 10 and is taken. At kTurnLimit the next turn counts as 0,
    // which every step divides.
    const std::int64_t next = world.turn >= sim::kTurnLimit ? 0 : world.turn + 1;
    return next % every_ == 0;
}

void MovieRecorder::Finish() {
    movie_->Finish();
    // From here on, drawing goes straight into the frame again.
    if (screen_) screen_->frameRecording = nullptr;
}

}  // namespace app

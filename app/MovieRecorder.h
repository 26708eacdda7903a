// The time-lapse of a run (--movie): after each pass that completes a turn divisible by the
// movie's step, the frame of that pass goes into the movie: the screen as shown but for the
// pointer (main screen and panel, or the graph view); on the headless machine that is the world
// view as --shot writes it. The movie is opened before the first turn, so every problem with
// it is told before the world changes. Frames are encoded on a thread of their own; a frame
// that cannot be written ends the run at the next pass. When the movie is all the run shows, its
// frames are drawn on that thread too: the turn only writes down what it would draw.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/FrameRecording.h"
#include "app/MainScreen.h"
#include "app/Options.h"
#include "app/PassLoop.h"
#include "movie/Movie.h"

namespace app {

class MovieRecorder : public PassDuty {
public:
    // Opens the movie of options.movie; `continuing` when the run goes on with a stored world,
    // whose GIF then goes on. A file that is there and is not continued is replaced, and the
    // line `notice` says so. Throws movie::MovieError.
    MovieRecorder(const Options& options, bool continuing, std::string& notice);

    // The screen whose frames are taken; none is taken before. With `movieOnly`, nothing else
    // shows the frame: from now on what is drawn into it is written down and drawn on the
    // encoder's thread, onto a copy of the frame as it stands, with copies of the sprites and fonts.
    void Watch(Screen& screen, bool movieOnly);
    void Open(WorldSession& session) override { session_ = &session; }
    // The first frame is the world as the run finds it, so that a run ending before the first turn
    // that is taken still leaves a movie that plays; a continued GIF whose last frame shows this
    // turn already has it.
    void Start(const sim::World& world) override;
    // Takes the turn when it is due (once, however long the world stays paused there); throws
    // movie::MovieError for a frame the encoder could not write.
    void Record(const sim::World& world) override;
    // Whether the next pass ends on a turn that is taken: a run that shows nothing but its movie
    // draws only those.
    bool TakesNextTurn(const sim::World& world) const;
    // Writes the frames waiting and what the encoder holds back, and closes the movie; throws
    // movie::MovieError.
    void Finish();

private:
    // Frames that may wait for the encoder thread: a turn waits only when that many do.
    static constexpr int kQueuedFrames = 4;

    // The frame as drawn, of that turn.
    void Take(std::int32_t turn);
    // On the encoder's thread: the frame of a recording, drawn onto the last one.
    void DrawRecorded(std::size_t index, std::span<std::uint8_t> pixels);

    // What the encoder's thread draws with: its own copy of the resources, and the frame as
    // the last recording left it.
    struct Drawing {
        Resources resources;
        gfx::Image frame;
    };
    std::unique_ptr<Drawing> drawing_;
    // One for each frame that may wait, and the one being written.
    std::array<FrameRecording, kQueuedFrames + 1> recordings_;
    std::array<std::atomic<bool>, kQueuedFrames + 1> handedOver_{};
    std::size_t recording_ = 0;
    // After everything its thread uses: it is stopped first.
    std::unique_ptr<movie::Movie> movie_;
    WorldSession* session_ = nullptr;
    std::int64_t every_;
    Screen* screen_ = nullptr;
    std::int32_t lastTurn_ = -1;
};

}  // namespace app

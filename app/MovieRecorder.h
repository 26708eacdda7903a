// The time-lapse of a run (--movie): after each pass that completes a turn divisible by the
// movie's step, the frame of that pass goes into the movie: the screen as shown but for the
// pointer (main screen and panel, or the graph view); on the headless machine that is the world
// view as --shot writes it. The movie is opened before the first turn, so every problem with
// it is told before the world changes. Frames are encoded on a thread of their own; a frame
// that cannot be written ends the run at the next pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/PassLoop.h"
#include "movie/Movie.h"

namespace app {

struct Screen;

class MovieRecorder : public PassDuty {
public:
    // Opens the movie of options.movie; `continuing` when the run goes on with a stored world,
    // whose GIF then goes on. A file that is there and is not continued is replaced, and the
    // line `notice` says so. Throws movie::MovieError.
    MovieRecorder(const Options& options, bool continuing, std::string& notice);

    // The screen whose frames are taken; none is taken before.
    void Watch(Screen& screen) { screen_ = &screen; }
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
    // The frame as drawn, of that turn.
    void Take(std::int32_t turn);

    std::unique_ptr<movie::Movie> movie_;
    WorldSession* session_ = nullptr;
    std::int64_t every_;
    Screen* screen_ = nullptr;
    std::int32_t lastTurn_ = -1;
};

}  // namespace app

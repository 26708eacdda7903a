// What a turn draws into the main screen's frame, written down instead of drawn: a movie of a run
// that nobody watches has its frames drawn on the encoder's thread while the turns go on. Drawn in
// the same order onto the frame as it stood when the writing began, the ops give the frame the
// turn would have drawn, pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Image.h"
#include "sim/Turn.h"

namespace app {

struct Resources;

class FrameRecording {
public:
    // The frame becomes a copy of the scene; what was written before it is drawn over, so it goes.
    void Snapshot(const gfx::Image& scene);
    void Autotroph(int x, int y, int frame);
    void Egg(int x, int y, int frame, int colour);
    void Animal(const sim::AnimalLook& look);
    // A frame of the sprites with its top left corner at x, y.
    void Icon(int x, int y, int frame);
    // In the panel's font.
    void Text(std::string_view text, int x, int y);

    // Draws what was written onto frame. The resources are the drawing thread's own: the sprites'
    // recoloured copies are made as they are first needed.
    void DrawOnto(Resources& resources, gfx::Image& frame) const;
    // Nothing written; the space is kept for the next frame.
    void Clear();

private:
    enum class Kind : std::uint8_t { Autotroph, Egg, Animal, Icon, Text };
    struct Op {
        Kind kind;
        sim::AnimalLook look;  // x, y, frame and colour serve every kind
        std::uint32_t textStart = 0, textSize = 0;
    };

    bool hasScene_ = false;
    gfx::Image scene_;
    std::vector<Op> ops_;
    std::string texts_;
};

}  // namespace app

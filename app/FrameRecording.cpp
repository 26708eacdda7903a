/*
 * Records a turn's drawing as an optional starting scene plus a list of ops, then replays it onto
 * an image. Snapshot resets the list and stores the scene. Each sprite call appends one op whose
 * AnimalLook carries its coordinates. Text appends its characters to one shared string and keeps
 * only an offset and a length. DrawOnto copies the scene first, then replays the ops in recorded
 * order, so later ops cover earlier ones.
 */
#include "app/FrameRecording.h"

#include "app/MainScreen.h"
#include "gfx/Draw.h"

namespace app {

void FrameRecording::Snapshot(const gfx::Image& scene) {
    // Clear also drops the earlier ops, since the new scene would lie over them.
    Clear();
    scene_ = scene;  // the copy reuses the space of the last one
    hasScene_ = true;
}

void FrameRecording::Autotroph(int x, int y, int frame) {
    Op& op = ops_.emplace_back(Op{Kind::Autotroph, {}});
    op.look.x = x;
    op.look.y = y;
    op.look.frame = frame;
}

void FrameRecording::Egg(int x, int y, int frame, int colour) {
    Op& op = ops_.emplace_back(Op{Kind::Egg, {}});
    op.look.x = x;
    op.look.y = y;
    op.look.frame = frame;
    op.look.colour = colour;
}

void FrameRecording::Animal(const sim::AnimalLook& look) { ops_.push_back(Op{Kind::Animal, look}); }

void FrameRecording::Icon(int x, int y, int frame) {
    Op& op = ops_.emplace_back(Op{Kind::Icon, {}});
    op.look.x = x;
    op.look.y = y;
    op.look.frame = frame;
}

void FrameRecording::Text(std::string_view text, int x, int y) {
    Op& op = ops_.emplace_back(Op{Kind::Text, {}});
    op.look.x = x;
    op.look.y = y;
    // An offset rather than a view into texts_, because appending later text may reallocate texts_
    // and move earlier characters.
    op.textStart = static_cast<std::uint32_t>(texts_.size());
    op.textSize = static_cast<std::uint32_t>(text.size());
    texts_.append(text);
}

void FrameRecording::DrawOnto(Resources& resources, gfx::Image& frame) const {
    // Without a snapshot, the ops draw over whatever frame already holds.
    if (hasScene_) frame = scene_;
    for (const Op& op : ops_) {
        const sim::AnimalLook& look = op.look;
        switch (op.kind) {
        case Kind::Autotroph: DrawAutotrophSprite(resources, look.x, look.y, look.frame, frame); break;
        case Kind::Egg: DrawEggSprite(resources, look.x, look.y, look.frame, look.colour, frame); break;
        case Kind::Animal: DrawAnimalSprite(resources, look, frame); break;
        case Kind::Icon: gfx::DrawImageFrame(look.x, look.y, look.frame, resources.bioSprites, frame); break;
        case Kind::Text:
            gfx::DrawText(std::string_view(texts_).substr(op.textStart, op.textSize), look.x, look.y,
                          resources.panelFont, frame);
            break;
        }
    }
}

void FrameRecording::Clear() {
    hasScene_ = false;
    ops_.clear();
    texts_.clear();
}

}  // namespace app

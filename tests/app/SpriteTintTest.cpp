// The screen's recoloured sprites: one copy per hue, made once, never spoilt by another hue.
#include <gtest/gtest.h>

#include "app/MainScreen.h"

namespace {

TEST(SpriteTint, EachHueKeepsItsOwnRecolouredCopy) {
    app::Resources resources;
    resources.bioSprites.Reset(1, 2, 1);
    resources.bioSprites.FramePixels(0)[0] = 14 * 16 + 5;  // the hue that takes the variety's colour
    resources.bioSprites.FramePixels(0)[1] = 3 * 16 + 5;   // any other stays

    // A turn's eggs and animals in slot order: varieties alternating, a hue drawn again after
    // another, and colours out of range, which wrap.
    const struct {
        int colour;
        int pixel;
    } draws[] = {
        {12, 12 * 16 + 5}, {6, 6 * 16 + 5},   {12, 12 * 16 + 5}, {15, 15 * 16 + 5},
        {-1, 15 * 16 + 5}, {28, 12 * 16 + 5}, {0, 0 * 16 + 5},   {6, 6 * 16 + 5},
    };
    for (const auto& d : draws) {
        const gfx::ImageSet& set = resources.TintedSprites(d.colour);
        EXPECT_EQ(set.FramePixels(0)[0], d.pixel) << "colour " << d.colour;
        EXPECT_EQ(set.FramePixels(0)[1], 3 * 16 + 5) << "colour " << d.colour;
    }
    // A hue drawn again is the same copy, and the sprites it was made from are untouched.
    EXPECT_EQ(&resources.TintedSprites(12), &resources.TintedSprites(28));
    EXPECT_NE(&resources.TintedSprites(12), &resources.TintedSprites(6));
    EXPECT_EQ(resources.bioSprites.FramePixels(0)[0], 14 * 16 + 5);

    // A damaged file's variety may give any colour first, even one that looks like "none yet".
    app::Resources fresh;
    fresh.bioSprites = resources.bioSprites;
    EXPECT_EQ(fresh.TintedSprites(-1).FramePixels(0)[0], 15 * 16 + 5);
}

}  // namespace

// The screen's recoloured sprites: recoloured when the hue changes, never left in a stale one.
#include <gtest/gtest.h>

#include <vector>

#include "app/MainScreen.h"

namespace {

TEST(SpriteTint, RecolouredOnlyWhenTheColourChanges) {
    app::Resources resources;
    resources.bioSprites.Reset(1, 2, 1);
    resources.bioSprites.FramePixels(0)[0] = 14 * 16 + 5;  // the hue that takes the variety's colour
    resources.bioSprites.FramePixels(0)[1] = 3 * 16 + 5;   // any other stays
    resources.tintedSprites = resources.bioSprites;

    // A turn's eggs and animals in slot order: an egg and two animals of one variety, then others,
    // and a hue out of range, which wraps.
    const struct {
        int colour;
        bool recoloured;
        int pixel;
    } draws[] = {
        {12, true, 12 * 16 + 5}, {12, false, 12 * 16 + 5}, {12, false, 12 * 16 + 5}, {6, true, 6 * 16 + 5},
        {12, true, 12 * 16 + 5}, {15, true, 15 * 16 + 5},  {-1, true, 15 * 16 + 5},  {-1, false, 15 * 16 + 5},
    };
    for (const auto& d : draws) {
        EXPECT_EQ(resources.TintSprites(d.colour), d.recoloured) << "colour " << d.colour;
        EXPECT_EQ(resources.tintedSprites.FramePixels(0)[0], d.pixel) << "colour " << d.colour;
        EXPECT_EQ(resources.tintedSprites.FramePixels(0)[1], 3 * 16 + 5) << "colour " << d.colour;
    }

    // A damaged file's variety may give any colour first, even one that looks like "none yet".
    app::Resources fresh;
    fresh.bioSprites = resources.bioSprites;
    fresh.tintedSprites = fresh.bioSprites;
    EXPECT_TRUE(fresh.TintSprites(-1));
    EXPECT_EQ(fresh.tintedSprites.FramePixels(0)[0], 15 * 16 + 5);
}

}  // namespace

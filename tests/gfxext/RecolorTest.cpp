/*
 * Checks the hue recolouring: a rule moves pixels of one hue (the high four bits) to another hue
 * and shifts their shade (the low four bits), while leaving pixel 0 and every other hue alone. A
 * pixel is only matched against its old value, and every frame of an image set is recoloured.
 * AllColours builds the reference picture that each case recolours.
 */
#include <gtest/gtest.h>

#include <array>

#include "gfxext/Recolor.h"

namespace {

using gfxext::RecolorRule;

gfx::Image AllColours() {
    // Each of the 256 values sits once at its own index, so the index of a pixel is also its
    // original colour.
    gfx::Image image(16, 16);
    for (int i = 0; i < 256; ++i) image.Pixels()[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return image;
}

TEST(RecolorTest, RulesOfTheProgram) {
    struct Case {
        RecolorRule rule;
        int from, to;
    };
    // The second number is taken off the shade: {1, -10, 6} turns 0x10 into 0x6A, and {0, 15, 1}
    // sends both shade 5 and shade 15 to 0x10.
    for (const Case& c : {Case{{0, 15, 1}, 5, 16}, Case{{0, 15, 1}, 15, 16}, Case{{1, -10, 6}, 16, 106},
                          Case{{1, -15, 0}, 16, 15}, Case{{5, 0, 11}, 0x57, 0xB7}, Case{{14, 0, 3}, 0xE9, 0x39},
                          Case{{2, 15, 2}, 0x2F, 0x20}, Case{{2, -15, 2}, 0x20, 0x2F}}) {
        gfx::Image image = AllColours();
        const std::array rules{c.rule};
        gfxext::RecolorImageSet(image, rules);
        EXPECT_EQ(image.Pixels()[static_cast<std::size_t>(c.from)], c.to) << c.from;
        EXPECT_EQ(image.Pixels()[0], 0);  // transparency kept
        // Other hues are untouched.
        for (int p = 1; p < 256; ++p) {
            if (p / 16 != c.rule.fromHue) {
                ASSERT_EQ(image.Pixels()[static_cast<std::size_t>(p)], p);
            }
        }
    }
}

TEST(RecolorTest, RulesReadTheOldValueAndTheLastMatchWins) {
    gfx::Image image = AllColours();
    // Hue 1 -> 2, then hue 2 -> 3: a pixel of hue 1 is not moved on to 3; the last rule for hue 1 wins.
    const std::array rules{RecolorRule{1, 0, 2}, RecolorRule{2, 0, 3}, RecolorRule{1, 0, 4}};
    gfxext::RecolorImageSet(image, rules);
    EXPECT_EQ(image.Pixels()[0x15], 0x45);
    EXPECT_EQ(image.Pixels()[0x25], 0x35);
}

TEST(RecolorTest, EveryFrameOfASetAndNothingElse) {
    gfx::ImageSet set;
    // Three frames of 4 x 2, so each frame holds the eight pixels checked below.
    set.Reset(3, 4, 2);
    set.SetFrameStoredSize(1, 32, 2);
    for (auto& p : set.AllPixels()) p = 0xE5;
    set.FramePixels(2)[0] = 0;
    const std::array rules{RecolorRule{14, 0, 9}};
    gfxext::RecolorImageSet(set, rules);
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(set.FramePixels(f)[i], f == 2 && i == 0 ? 0 : 0x95);
        }
    }
    EXPECT_EQ(set.FrameStoredWidth(1), 32);  // heads stay as they are
}

}  // namespace

#include <gtest/gtest.h>

#include "gfx/Text.h"

namespace {

// A font of 6 x 8 frames (pen advance 5, glyphs 7 high) for codes 32..66 ("A" and "B" included):
// every glyph is a filled box of its own colour, the space is blank.
gfx::Font BoxFont() {
    gfx::Font font;
    font.Reset(35, 6, 8);
    for (int f = 1; f < font.FrameCount(); ++f) {
        for (auto& p : font.FramePixels(f)) p = static_cast<std::uint8_t>(f);
    }
    return font;
}

int Count(const gfx::Image& image, int colour) {
    int n = 0;
    for (auto p : image.Pixels()) n += p == colour;
    return n;
}

TEST(TextTest, GlyphsShareAColumnAndSkipTheirBottomRow) {
    const gfx::Font font = BoxFont();
    gfx::Image image(60, 40);
    gfx::DrawText("AB", 10, 20, font, image);
    const int a = 'A' - 32;
    const int b = 'B' - 32;
    // Columns 10..20 and rows 20..26 are covered; B starts at column 15 and covers A's last column.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 20 && y <= 26;
            const int expected = !inside ? 0 : x >= 15 ? b : a;
            ASSERT_EQ(image.At(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(gfx::TextWidth("AB", font), 11);
    EXPECT_EQ(gfx::TextWidth("", font), 0);
    EXPECT_EQ(gfx::CharAdvance(font), 5);
    EXPECT_EQ(gfx::CharHeight(font), 7);
}

TEST(TextTest, SpacesEmptyTextsAndUnknownCharactersKeepTheBackground) {
    const gfx::Font font = BoxFont();
    gfx::Image image(60, 20, 0x77);
    gfx::DrawText("", 0, 0, font, image);
    gfx::DrawText(" ", 0, 0, font, image);
    EXPECT_EQ(Count(image, 0x77), 60 * 20);
    // The space and a character the font lacks still move the pen.
    gfx::DrawText(" ~\x01" "A", 0, 0, font, image);
    EXPECT_EQ(image.At(15, 0), 'A' - 32);
    EXPECT_EQ(image.At(14, 0), 0x77);
    EXPECT_EQ(Count(image, 'A' - 32), 6 * 7);
}

TEST(TextTest, TextOffTheImageIsClippedGlyphByGlyph) {
    const gfx::Font font = BoxFont();
    gfx::Image image(20, 10);
    gfx::DrawText("AB", -7, 5, font, image);  // A lies wholly left of 0 but column -2; B at -2..3
    EXPECT_EQ(image.At(0, 5), 'B' - 32);
    EXPECT_EQ(image.At(3, 5), 'B' - 32);
    EXPECT_EQ(image.At(4, 5), 0);
    EXPECT_EQ(Count(image, 'B' - 32), 4 * 5);
    EXPECT_EQ(Count(image, 'A' - 32), 0);
    gfx::DrawText("AAAAAA", 0, 0, gfx::Font(), image);  // an empty font draws nothing
}

}  // namespace

#include <gtest/gtest.h>

#include "geometry/RotatedSprite.h"

namespace {

using geometry::CosineTable100;
using geometry::DrawRotatedFrame;
using geometry::SineTable100;

// One frame of width x height with every pixel set to a distinct nonzero value.
gfx::ImageSet Numbered(int width, int height) {
    gfx::ImageSet set;
    set.Reset(1, width, height);
    int v = 1;
    for (auto& p : set.FramePixels(0)) p = static_cast<std::uint8_t>(v++);
    return set;
}

int CountSet(const gfx::Image& image) {
    int n = 0;
    for (auto p : image.Pixels()) n += p != 0;
    return n;
}

TEST(RotatedSpriteTest, ScaledTablesUseTheirOwnFactor) {
    struct Case {
        int u, sine, cosine;
    };
    for (const Case& c : {Case{0, 1, -100}, Case{45, -70, -72}, Case{91, -100, 0}, Case{136, -71, 71},
                          Case{181, 0, 100}, Case{271, 100, 1}, Case{359, 5, -100}}) {
        EXPECT_EQ(SineTable100()[static_cast<std::size_t>(c.u)], c.sine) << c.u;
        EXPECT_EQ(CosineTable100()[static_cast<std::size_t>(c.u)], c.cosine) << c.u;
    }
}

TEST(RotatedSpriteTest, AngleZeroIsThePlainFrameAtItsTopLeftCorner) {
    const gfx::ImageSet set = Numbered(7, 6);  // w = 6, h = 5
    gfx::Image rotated(40, 40);
    gfx::Image plain(40, 40);
    DrawRotatedFrame(20, 20, 0.0f, 0, set, SineTable100(), CosineTable100(), rotated);
    gfx::DrawImageFrame(20 - 3, 20 - 2, 0, set, plain);
    EXPECT_EQ(rotated, plain);
}

TEST(RotatedSpriteTest, FullTurnIsUprightPixelForPixel) {
    // Even h: all rows read. Odd w: one more column left of the centre than right of it.
    const gfx::ImageSet set = Numbered(6, 5);  // w = 5, h = 4
    gfx::Image rotated(40, 40);
    gfx::Image plain(40, 40);
    DrawRotatedFrame(20, 20, 360.0f, 0, set, SineTable100(), CosineTable100(), rotated);
    gfx::DrawImageFrame(20 - 3, 20 - 2, 0, set, plain);
    EXPECT_EQ(rotated, plain);
    EXPECT_EQ(CountSet(rotated), 30);  // no neighbour pixels added
}

TEST(RotatedSpriteTest, OddHeightLeavesTheLastRowUnread) {
    gfx::ImageSet set;
    set.Reset(1, 4, 4);  // h = 3: rows -1..1 are read, the fourth row is not
    auto pixels = set.FramePixels(0);
    std::fill(pixels.begin() + 12, pixels.end(), 9);
    gfx::Image image(30, 30);
    DrawRotatedFrame(10, 10, 360.0f, 0, set, SineTable100(), CosineTable100(), image);
    EXPECT_EQ(CountSet(image), 0);
}

TEST(RotatedSpriteTest, QuarterTurnAddsNoNeighboursOtherAnglesDo) {
    const gfx::ImageSet set = Numbered(5, 5);
    gfx::Image quarter(40, 40);
    DrawRotatedFrame(20, 20, 90.0f, 0, set, SineTable100(), CosineTable100(), quarter);  // k = 181: X = cx + g, Y = cy + l
    EXPECT_EQ(CountSet(quarter), 25);
    EXPECT_EQ(quarter.At(20 - 2, 20 + 2), 1);  // first stored pixel: g = -2, l = 2
    EXPECT_EQ(quarter.At(20 + 2, 20 - 2), 25);

    gfx::ImageSet dot;
    dot.Reset(1, 5, 5);
    dot.FramePixels(0)[12] = 7;  // the centre pixel
    gfx::Image turned(40, 40);
    DrawRotatedFrame(20, 20, 45.0f, 0, dot, SineTable100(), CosineTable100(), turned);
    EXPECT_EQ(turned.At(20, 20), 7);
    EXPECT_EQ(turned.At(21, 20), 7);
    EXPECT_EQ(CountSet(turned), 2);
}

TEST(RotatedSpriteTest, PixelsOffTheImageAreDroppedTheRestDrawn) {
    const gfx::ImageSet set = Numbered(6, 5);
    gfx::Image image(10, 10);
    DrawRotatedFrame(0, 0, 360.0f, 0, set, SineTable100(), CosineTable100(), image);
    // Columns -3..2 and rows -2..2: the visible quarter is columns 0..2, rows 0..2.
    EXPECT_EQ(CountSet(image), 9);
    EXPECT_EQ(image.At(0, 0), 2 * 6 + 3 + 1);
    gfx::Image edge(10, 10);
    DrawRotatedFrame(9, 5, 33.0f, 0, set, SineTable100(), CosineTable100(), edge);
    EXPECT_GT(CountSet(edge), 0);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(edge.At(0, y), 0);
}

TEST(RotatedSpriteTest, AnyAngleAndFrameStaysInside) {
    const gfx::ImageSet set = Numbered(9, 8);
    gfx::Image image(12, 12);
    for (float angle : {-725.5f, -1.0f, 0.5f, 1.5f, 179.5f, 359.4f, 360.0f, 361.0f, 1e9f}) {
        for (int frame : {-1, 0, 1}) {
            for (int c : {-5, 0, 6, 11, 16}) DrawRotatedFrame(c, 11 - c, angle, frame, set, SineTable100(), CosineTable100(), image);
        }
    }
    EXPECT_GT(CountSet(image), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/Draw.h"

namespace {

using gfx::DrawMode;
using gfx::Image;

// Columns of row y that differ from the background colour.
std::vector<int> ColumnsSet(const Image& image, int y, std::uint8_t background = 0) {
    std::vector<int> columns;
    for (int x = 0; x < image.Width(); ++x) {
        if (image.At(x, y) != background) columns.push_back(x);
    }
    return columns;
}

int CountChanged(const Image& image, std::uint8_t background = 0) {
    int n = 0;
    for (std::uint8_t p : image.Pixels()) n += p != background;
    return n;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

TEST(PixelTest, PutAndGetClipToTheImage) {
    Image image(10, 5);
    gfx::PutPixel(3, 4, 0x1234, image);  // the low byte is the colour
    EXPECT_EQ(gfx::GetPixel(3, 4, image), 0x34);
    for (auto [x, y] : {std::pair{-1, 0}, {10, 0}, {0, -1}, {0, 5}}) {
        gfx::PutPixel(x, y, 9, image);
        EXPECT_EQ(gfx::GetPixel(x, y, image), 0);
    }
    EXPECT_EQ(CountChanged(image), 1);
}

TEST(HLineTest, ClipsAtBothEnds) {
    struct Case {
        int x, length;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {-5, 10, Range(0, 4)}, {318, 10, Range(318, 319)}, {-5, 5, {}}, {320, 3, {}},
        {5, 0, {}},           {5, -3, {}},                {-10, 400, Range(0, 319)},
    };
    for (const Case& c : cases) {
        Image image(320, 200);
        gfx::DrawHLine(DrawMode::Solid, c.x, 7, 9, 0, c.length, image);
        EXPECT_EQ(ColumnsSet(image, 7), c.columns) << "x " << c.x << " length " << c.length;
        EXPECT_EQ(CountChanged(image), static_cast<int>(c.columns.size()));
    }
    Image image(320, 200);
    gfx::DrawHLine(DrawMode::Solid, 0, -1, 9, 0, 10, image);
    gfx::DrawHLine(DrawMode::Solid, 0, 200, 9, 0, 10, image);
    EXPECT_EQ(CountChanged(image), 0);
}

TEST(VLineTest, ClipsAtTopAndBottom) {
    Image image(20, 10);
    gfx::DrawVLine(DrawMode::Solid, 3, -4, 9, 0, 6, image);
    gfx::DrawVLine(DrawMode::Solid, 5, 8, 9, 0, 6, image);
    gfx::DrawVLine(DrawMode::Solid, 20, 0, 9, 0, 6, image);
    gfx::DrawVLine(DrawMode::Solid, -1, 0, 9, 0, 6, image);
    EXPECT_EQ(CountChanged(image), 2 + 2);
    EXPECT_EQ(image.At(3, 0), 9);
    EXPECT_EQ(image.At(3, 1), 9);
    EXPECT_EQ(image.At(5, 9), 9);
}

TEST(DrawModeTest, TintInvertAndAlternate) {
    Image image(8, 8, 0x23);
    gfx::DrawHLine(DrawMode::Tint, 0, 0, 5, 0, 1, image);   // shade 3 raised to 4
    gfx::DrawHLine(DrawMode::Tint, 1, 0, 5, -1, 1, image);  // negative colour 2: shade kept
    EXPECT_EQ(image.At(0, 0), 0x54);
    EXPECT_EQ(image.At(1, 0), 0x53);
    // A vertical run raises the shade whatever colour 2 is.
    gfx::DrawVLine(DrawMode::Tint, 2, 0, 5, -1, 1, image);
    EXPECT_EQ(image.At(2, 0), 0x54);

    image.At(3, 3) = 0x47;
    gfx::DrawHLine(DrawMode::Invert, 3, 3, 0, 0, 1, image);
    EXPECT_EQ(image.At(3, 3), 0x48);

    // Alternate: colour 1 on odd addresses y * width + x, colour 2 on even ones.
    Image odd(5, 3);
    gfx::DrawHLine(DrawMode::Alternate, 0, 1, 1, 2, 5, odd);  // addresses 5..9
    EXPECT_EQ(std::vector<int>(odd.Row(1), odd.Row(1) + 5), (std::vector<int>{1, 2, 1, 2, 1}));
    gfx::DrawVLine(DrawMode::Alternate, 0, 0, 1, 2, 3, odd);  // by index along the run
    EXPECT_EQ(odd.At(0, 0), 2);
    EXPECT_EQ(odd.At(0, 1), 1);
    EXPECT_EQ(odd.At(0, 2), 2);
}

TEST(FillBoxTest, AlternateGivesACheckerboard) {
    Image image(320, 200);
    gfx::FillBox(DrawMode::Alternate, 10, 10, 7, 8, 6, 4, image);
    for (int y = 10; y < 14; ++y) {
        for (int x = 10; x < 16; ++x) {
            EXPECT_EQ(image.At(x, y), (x + y) % 2 == 1 ? 7 : 8) << x << "," << y;
        }
    }
    EXPECT_EQ(CountChanged(image), 24);
    Image row(320, 200);
    gfx::FillBox(DrawMode::Alternate, 0, 5, 7, 8, 4, 1, row);
    EXPECT_EQ(std::vector<int>(row.Row(5), row.Row(5) + 4), (std::vector<int>{8, 7, 8, 7}));
    // Rows above the image still count for the colour swap.
    Image clipped(320, 200);
    gfx::FillBox(DrawMode::Alternate, 0, -1, 7, 8, 2, 3, clipped);
    EXPECT_EQ(clipped.At(0, 0), 7);
    EXPECT_EQ(clipped.At(1, 0), 8);
}

TEST(FillBoxTest, SolidAndEmptySizes) {
    Image image(50, 50);
    gfx::FillBox(DrawMode::Solid, 45, 45, 3, 0, 10, 10, image);
    EXPECT_EQ(CountChanged(image), 25);
    gfx::FillBox(DrawMode::Solid, 0, 0, 3, 0, 0, 10, image);
    gfx::FillBox(DrawMode::Solid, 0, 0, 3, 0, 10, -2, image);
    EXPECT_EQ(CountChanged(image), 25);
}

TEST(FrameTest, InvertLeavesCornersAndOutlinesTheBox) {
    Image image(20, 20, 0x40);
    gfx::DrawFrame(DrawMode::Invert, 2, 3, 0, 0, 5, 4, image);
    for (auto [x, y] : {std::pair{2, 3}, {6, 3}, {2, 6}, {6, 6}}) EXPECT_EQ(image.At(x, y), 0x40);
    EXPECT_EQ(image.At(3, 3), 0x4F);
    EXPECT_EQ(image.At(2, 4), 0x4F);
    EXPECT_EQ(image.At(3, 4), 0x40);  // inside untouched
    EXPECT_EQ(CountChanged(image, 0x40), 2 * 3 + 2 * 2);

    Image solid(20, 20);
    gfx::DrawFrame(DrawMode::Solid, 0, 0, 9, 0, 0, 5, solid);
    EXPECT_EQ(CountChanged(solid), 0);
}

TEST(LineTest, StraightAndSinglePixelLines) {
    struct Case {
        int x1, y1, x2, y2, pixels;
    };
    for (const Case& c : {Case{10, 10, 10, 20, 11}, Case{10, 20, 10, 10, 11}, Case{10, 10, 20, 20, 11},
                          Case{20, 10, 10, 10, 11}, Case{10, 10, 10, 10, 1}, Case{0, 0, 30, 15, 31}}) {
        Image image(320, 200);
        gfx::DrawLine(DrawMode::Solid, c.x1, c.y1, c.x2, c.y2, 5, 0, image);
        EXPECT_EQ(CountChanged(image), c.pixels) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        EXPECT_EQ(image.At(c.x1, c.y1), 5);
        EXPECT_EQ(image.At(c.x2, c.y2), 5);
    }
    // A single point is solid colour 1 whatever the mode.
    Image image(320, 200, 0x23);
    gfx::DrawLine(DrawMode::Tint, 10, 10, 10, 10, 5, 0, image);
    EXPECT_EQ(image.At(10, 10), 5);
}

TEST(LineTest, SlopedLineStepsInFixedPoint) {
    // (0,0)-(10,3): step 30 hundredths a column, rows truncated.
    Image image(320, 200);
    gfx::DrawLine(DrawMode::Solid, 0, 0, 10, 3, 5, 0, image);
    const int rows[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(image.At(x, rows[x]), 5) << x;
    EXPECT_EQ(CountChanged(image), 11);
    // Steep, drawn upward: the column comes from the fixed-point x.
    Image steep(320, 200);
    gfx::DrawLine(DrawMode::Solid, 3, 10, 0, 0, 5, 0, steep);  // step round(-30) per row
    EXPECT_EQ(steep.At(3, 10), 5);
    EXPECT_EQ(steep.At(2, 9), 5);  // 270 -> column 2
    EXPECT_EQ(steep.At(0, 0), 5);  // 300 - 300 = 0
    EXPECT_EQ(CountChanged(steep), 11);
}

TEST(LineTest, StepRoundsTheSinglePrecisionQuotient) {
    // Halfway in exact arithmetic, the single-precision quotient usually lies just off the half;
    // only quotients that are exact binary fractions still round to even.
    struct Case {
        int numerator, denominator, step;
    } cases[] = {
        {-46, 80, -57},  // -0.575f x 100 = -57.4999988
        {46, 80, 57},    {-23, 40, -57}, {-37, 40, -93}, {17, 40, 43},  {-31, 40, -77},
        {1, 40, 3},      {-2, 80, -3},   {3, 200, 1},    {5, 200, 3},   {-3, 200, -1},
        {1, 200, 0},     {-1, 200, 0},
        {1, 8, 12},      {3, 8, 38},     {-5, 8, -62},   // exact halves: to even
        {1, 3, 33},      {2, 3, 67},     {-2, 3, -67},   {0, 7, 0},     {9, 9, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfx::LineStep(c.numerator, c.denominator), c.step) << c.numerator << " / " << c.denominator;
}

TEST(LineTest, HalfwayStepReachesTheEndRow) {
    // (0,46)-(80,0): step -57 ends on row 40 div 100 = 0; the exact fraction's -58 would end at
    // -40, off the image, and lose the last pixel.
    Image image(320, 200);
    gfx::DrawLine(DrawMode::Solid, 0, 46, 80, 0, 5, 0, image);
    EXPECT_EQ(image.At(80, 0), 5);
    EXPECT_EQ(image.At(1, 45), 5);  // 4543
    EXPECT_EQ(CountChanged(image), 81);
}

TEST(LineTest, SlopedModesAndClipping) {
    Image image(320, 200, 0x25);
    gfx::DrawLine(DrawMode::Invert, 0, 0, 4, 2, 0, 0, image);  // sloped invert flips the low three bits
    EXPECT_EQ(image.At(0, 0), 0x25 ^ 7);
    gfx::DrawLine(DrawMode::Tint, 0, 10, 4, 12, 6, 0, image);
    EXPECT_EQ(image.At(0, 10), 0x65);
    Image alternate(320, 200);
    gfx::DrawLine(DrawMode::Alternate, 0, 0, 4, 2, 1, 2, alternate);
    EXPECT_EQ(alternate.At(0, 0), 2);
    EXPECT_EQ(alternate.At(1, 0), 1);

    // A line leaving the image is cut; the rest is drawn.
    Image clipped(20, 20);
    gfx::DrawLine(DrawMode::Solid, -10, -5, 30, 15, 3, 0, clipped);
    EXPECT_EQ(clipped.At(0, 0), 3);
    EXPECT_EQ(clipped.At(19, 9), 3);
    EXPECT_EQ(CountChanged(clipped), 20);
}

TEST(LineTest, FarCoordinatesStayStraight) {
    // Rows beyond 327 would overflow a 16-bit fixed-point position.
    Image image(640, 480);
    gfx::DrawLine(DrawMode::Solid, 0, 479, 600, 400, 9, 0, image);
    EXPECT_EQ(CountChanged(image), 601);
    EXPECT_EQ(image.At(0, 479), 9);
    EXPECT_EQ(image.At(600, 401), 9);  // step round(-79 / 600 x 100) = -13 falls one row short
}

TEST(LineTest, RoundedStepMayMissTheLastRow) {
    // Step round(700 / 30) = 23 reaches row 690 div 100 = 6 at the far end, not 7.
    Image image(320, 200);
    gfx::DrawLine(DrawMode::Solid, 0, 0, 30, 7, 5, 0, image);
    EXPECT_EQ(CountChanged(image), 31);
    EXPECT_EQ(image.At(30, 6), 5);
}

TEST(DarkenBoxTest, LowersShadesDownToZero) {
    Image image(10, 10, 0x52);
    image.At(1, 1) = 0x50;
    image.At(2, 2) = 0x00;
    image.At(3, 3) = 0x5F;
    gfx::DarkenBox(0, 0, 5, 5, 3, image);
    EXPECT_EQ(image.At(0, 0), 0x50);
    EXPECT_EQ(image.At(1, 1), 0x50);
    EXPECT_EQ(image.At(2, 2), 0x00);
    EXPECT_EQ(image.At(3, 3), 0x5C);
    EXPECT_EQ(image.At(5, 5), 0x52);
    // Clipped on every side; wholly outside does nothing.
    gfx::DarkenBox(-3, 8, 100, 100, 40, image);
    EXPECT_EQ(image.At(9, 9), 0x50);
    EXPECT_EQ(image.At(9, 7), 0x52);
    gfx::DarkenBox(10, 0, 5, 5, 1, image);
    gfx::DarkenBox(0, 0, 5, 5, 0, image);
    EXPECT_EQ(image.At(9, 0), 0x52);
}

TEST(SpriteTest, TransparentCopyClippedOnAllSides) {
    const std::vector<std::uint8_t> sprite{1, 2, 0, 4,  //
                                           5, 0, 7, 8};
    Image image(10, 6, 0xEE);
    gfx::DrawSprite(3, 2, sprite, 4, 2, image);
    EXPECT_EQ(std::vector<int>(image.Row(2) + 3, image.Row(2) + 7), (std::vector<int>{1, 2, 0xEE, 4}));
    EXPECT_EQ(std::vector<int>(image.Row(3) + 3, image.Row(3) + 7), (std::vector<int>{5, 0xEE, 7, 8}));

    Image left(10, 6);
    gfx::DrawSprite(-2, 0, sprite, 4, 2, left);  // the right half lands at column 0
    EXPECT_EQ(left.At(0, 0), 0);
    EXPECT_EQ(left.At(1, 0), 4);
    EXPECT_EQ(left.At(0, 1), 7);
    EXPECT_EQ(CountChanged(left), 3);

    Image corner(10, 6);
    gfx::DrawSprite(8, 5, sprite, 4, 2, corner);
    EXPECT_EQ(corner.At(8, 5), 1);
    EXPECT_EQ(corner.At(9, 5), 2);
    EXPECT_EQ(CountChanged(corner), 2);

    Image none(10, 6);
    gfx::DrawSprite(-4, 0, sprite, 4, 2, none);
    gfx::DrawSprite(0, -2, sprite, 4, 2, none);
    gfx::DrawSprite(10, 0, sprite, 4, 2, none);
    gfx::DrawSprite(0, 0, std::vector<std::uint8_t>(8, 0), 4, 2, none);
    gfx::DrawSprite(0, 0, sprite, 4, 3, none);  // the source is too short for 4 x 3
    EXPECT_EQ(CountChanged(none), 0);
}

// Wide sprites go eight pixels at a time: every byte value, zero or not, at every width and clipping,
// lands as the pixel-by-pixel rule puts it.
TEST(DrawSprite, WideSpritesMatchThePixelRule) {
    constexpr int kHeight = 4;
    for (int width : {8, 9, 15, 16, 17, 21}) {
        std::vector<std::uint8_t> sprite(static_cast<std::size_t>(width * kHeight));
        for (std::size_t i = 0; i < sprite.size(); ++i)
            sprite[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : (i * 37 + 1) % 256);
        sprite[5] = 0x80;
        sprite[7] = 0x7F;
        std::fill_n(sprite.begin() + width, width, 0);  // an empty row
        sprite.back() = 0xFF;
        for (int x : {-width + 1, -5, 0, 3, 30, 35}) {
            for (int y : {-1, 0, 4}) {
                Image image(40, 6);
                for (int i = 0; i < 240; ++i) image.Pixels()[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
                Image expected = image;
                for (int row = 0; row < kHeight; ++row)
                    for (int column = 0; column < width; ++column) {
                        const std::uint8_t value = sprite[static_cast<std::size_t>(row * width + column)];
                        if (value != 0 && expected.Contains(x + column, y + row)) expected.At(x + column, y + row) = value;
                    }
                gfx::DrawSprite(x, y, sprite, width, kHeight, image);
                EXPECT_TRUE(image.Pixels().size() == expected.Pixels().size() &&
                            std::equal(image.Pixels().begin(), image.Pixels().end(), expected.Pixels().begin()))
                    << width << " wide at " << x << "," << y;
            }
        }
    }
}

}  // namespace

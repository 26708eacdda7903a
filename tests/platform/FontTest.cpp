/*
 * Checks the 8x8 font that Glyph8x8 returns. Space and code 0 are blank, and each printable code
 * from 33 to 126 has its own non-blank glyph. Codes without a glyph share one box shape, and no
 * glyph from 32 to 126 uses its rightmost column.
 */
#include "platform/Font8x8.h"

#include <gtest/gtest.h>

#include <map>

namespace platform {
namespace {

bool Blank(const std::array<std::uint8_t, 8>& g) {
    for (auto row : g) {
        if (row) return false;
    }
    return true;
}

TEST(Font8x8, HasADistinctGlyphForEveryPrintableCode) {
    EXPECT_TRUE(Blank(Glyph8x8(' ')));
    EXPECT_TRUE(Blank(Glyph8x8(0)));
    // The map is keyed by the eight row bytes, so a second code with the same picture fails the
    // emplace, and the map names the code that had it first.
    std::map<std::array<std::uint8_t, 8>, int> seen;
    for (int code = 33; code <= 126; ++code) {
        const auto& g = Glyph8x8(static_cast<unsigned char>(code));
        EXPECT_FALSE(Blank(g)) << "code " << code;
        auto [it, fresh] = seen.emplace(g, code);
        EXPECT_TRUE(fresh) << "code " << code << " looks like code " << it->second;
    }
}

TEST(Font8x8, ShowsABoxForCodesWithoutAGlyph) {
    for (int code : {1, 31, 127, 128, 255}) {
        EXPECT_FALSE(Blank(Glyph8x8(static_cast<unsigned char>(code)))) << code;
        // Code 1 serves as the reference box; every code tried must draw exactly that glyph.
        EXPECT_EQ(Glyph8x8(static_cast<unsigned char>(code)), Glyph8x8(1));
    }
}

TEST(Font8x8, LeavesTheLastColumnFreeBetweenLetters) {
    for (int code = 32; code <= 126; ++code) {
        for (auto row : Glyph8x8(static_cast<unsigned char>(code))) {
            // Bit 0x80 is the leftmost pixel, so bit 0x01 is the eighth column; keeping it clear
            // leaves one blank column between neighbouring 8-pixel cells.
            EXPECT_EQ(row & 0x01, 0) << "code " << code;
        }
    }
}

}  // namespace
}  // namespace platform

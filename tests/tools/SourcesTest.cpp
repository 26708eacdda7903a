/*
 * Checks the converters that turn text sources into assets: sprite and font image-set text, the
 * palette, the help text and the generated ground. Each is given small texts and checked either
 * for the exact bytes it builds or for an AssetError naming the file, often the line, and the
 * problem. Error checks only look for the expected message somewhere inside what(), so extra
 * wording around it does not fail them. The ground checks need no source text, only a seed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/AssetText.h"
#include "tools/Ground.h"
#include "tools/HelpText.h"
#include "tools/Palette.h"

namespace {

// A two-frame sprite set with a narrower drawing cell than its frames.
const char* kSprites =
    "# comment\n"
    "name Test\n"
    "frame 4 3\n"
    "cell 3 2\n"
    "count 3\n"
    "version 2 1\n"
    "pack yes\n"
    "legend # 15\n"
    "legend r 13:6\n"
    "blank 2\n"
    "frames 1 0\n"
    "#.. .r.\n"
    "### r#r\n";

TEST(ImageSetText, ReadsFramesCellsAndLegend) {
    // frames 1 0 reads the two pixel blocks side by side as frames 1 and 0, and each 3 × 2 cell
    // fills the top left of its 4 × 3 frame.
    const tools::ImageSetSpec set = tools::ParseImageSetText(kSprites, "test.txt");
    EXPECT_EQ(set.name, "Test");
    EXPECT_EQ(set.width, 4);
    EXPECT_EQ(set.height, 3);
    EXPECT_EQ(set.versionMajor, 2);
    EXPECT_EQ(set.versionMinor, 1);
    EXPECT_TRUE(set.packed);
    ASSERT_EQ(set.frames.size(), 3u);
    // # maps to 15 and r, given as 13:6, to 13 × 16 + 6 = 214, so the row r#r gives 214, 15, 214,
    // 0 and the unused column and row stay 0.
    EXPECT_EQ(set.frames[0], (tools::Bytes{0, 214, 0, 0, 214, 15, 214, 0, 0, 0, 0, 0}));
    EXPECT_EQ(set.frames[1], (tools::Bytes{15, 0, 0, 0, 15, 15, 15, 0, 0, 0, 0, 0}));
    // Frame 2 is never drawn but is named by blank, so it comes out as twelve zeros and is not
    // refused.
    EXPECT_EQ(set.frames[2], tools::Bytes(12, 0));
}

TEST(ImageSetText, FontGlyphsAreNamedByCharacter) {
    std::string text = "frame 3 2\ncell 2 1\nfont yes\nlegend # 15\n";
    // Glyphs for '!' to '~' are each named by chars; frames run from the space at 0, so 'A' is
    // frame 33.
    for (int c = 33; c <= 126; ++c) text += std::string("chars ") + static_cast<char>(c) + "\n#.\n";
    const tools::ImageSetSpec set = tools::ParseImageSetText(text, "font.txt");
    ASSERT_EQ(set.frames.size(), 95u);
    EXPECT_EQ(set.frames[0], tools::Bytes(6, 0));  // the space
    EXPECT_EQ(set.frames['A' - 32][0], 15);
}

TEST(ImageSetText, FaultsNameTheFileLineAndProblem) {
    const std::string head = "frame 2 2\ncount 1\nlegend # 15\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {head + "frames 0\n#.\n#\n", "t.txt:6: pixel row is 1 characters, not 2"},
        {head + "frames 0\n#x\n##\n", "t.txt:5: pixel character 'x' is not in the legend"},
        {head + "frames 0\n##\n", "t.txt:6: file ends inside a block of pixels"},
        {head + "frames 1\n##\n##\n", "t.txt:4: frame 1 is past the last frame"},
        {head + "frames 0\n##\n##\nframes 0\n##\n##\n", "t.txt:7: frame 0 is defined twice"},
        {head + "frames 0\n..\n..\n", "t.txt: frame 0 is empty"},
        {"frame 2 2\ncount 2\nlegend # 15\nframes 0\n##\n##\n", "t.txt: frame 1 is not drawn"},
        {"count 1\nframes 0\n", "t.txt:2: \"frame\" must come before the pixels"},
        {head + "frames 0\n##\n##\nframe 3 3\n", "t.txt:7: \"frame\" must come before the pixels"},
        {head + "colour 5\n", "t.txt:4: unknown keyword \"colour\""},
        {"legend # 16:0\n", "t.txt:1: bad legend entry"},
        {"frame 2 2\ncell 3 1\n", "t.txt:2: cell must lie within the frame"},
        {"frame 2 1\nfont yes\nlegend r 1:5\nchars A\nr.\n", "t.txt:5: glyph pixels must be in hue 0"},
        {"frame 2 1\nfont yes\nlegend # 15\nchars A\n#.\n", "t.txt: no glyph for '!'"},
        {"frame 2 1\ncount 1\nlegend # 15\nframes\n", "t.txt:4: no frames named"},
    };
    for (const auto& [text, message] : cases) {
        try {
            tools::ParseImageSetText(text, "t.txt");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const tools::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what() << "\nwanted: " << message;
        }
    }
}

std::string FullPalette(const std::string& hue3) {
    std::string text;
    for (int h = 0; h < 16; ++h)
        text += h == 3 ? hue3 + "\n" : "hue " + std::to_string(h) + " grey 0:0,0,0 15:60,45,30\n";
    return text;
}

TEST(Palette, InterpolatesBetweenAnchors) {
    // 768 bytes are 256 colours of three, numbered hue × 16 + shade; between anchors shades are
    // interpolated, so 49 is a fifth of the way to 10,20,30, giving 2,4,6, and hue 0 shade 8 is
    // 8/15 of 60,45,30, giving 32,24,16.
    const tools::Bytes pal = tools::BuildPalette(FullPalette("hue 3 test 0:0,0,0 5:10,20,30 15:30,40,50"), "p.txt");
    ASSERT_EQ(pal.size(), 768u);
    auto colour = [&](int c) { return std::vector<int>{pal[3 * c], pal[3 * c + 1], pal[3 * c + 2]}; };
    EXPECT_EQ(colour(48), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(colour(53), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(colour(63), (std::vector<int>{30, 40, 50}));
    EXPECT_EQ(colour(58), (std::vector<int>{20, 30, 40}));
    EXPECT_EQ(colour(49), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(colour(15), (std::vector<int>{60, 45, 30}));
    EXPECT_EQ(colour(8), (std::vector<int>{32, 24, 16}));
}

TEST(Palette, RefusesRampsThatAreNotDarkToBright) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {FullPalette("hue 3 x 0:0,0,0 5:10,20,30 15:30,10,50"), "must not get darker"},
        {FullPalette("hue 3 x 0:0,0,0 14:30,30,30"), "must include shades 0 and 15"},
        {FullPalette("hue 3 x 0:0,0,0 15:64,0,0"), "bad anchor"},
        {FullPalette("hue 3 x 5:0,0,0 3:1,1,1 15:9,9,9"), "must go up in shade"},
        {FullPalette("hue 2 x 0:0,0,0 15:9,9,9"), "given twice"},
        {"hue 0 grey 0:0,0,0 15:63,63,63\n", "hue 1 is missing"},
    };
    for (const auto& [text, message] : cases) {
        try {
            tools::BuildPalette(text, "p.txt");
            ADD_FAILURE() << "accepted: " << message;
        } catch (const tools::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(HelpText, MarksChaptersAndEndsLinesWithCrLf) {
    // A chapter line of @ and a title becomes byte 1 and the title, and every line, blank ones
    // included, ends in CR LF.
    EXPECT_EQ(tools::BuildHelpText("@ One\nbody text\n\n@ Two\n", "h.txt"), "\x01One\r\nbody text\r\n\r\n\x01Two\r\n");
    // Notes above the first chapter stay in the source; a '#' inside a chapter is text.
    EXPECT_EQ(tools::BuildHelpText("# note\n@ One\n# 3 units\n", "h.txt"), "\x01One\r\n# 3 units\r\n");
}

TEST(HelpText, RefusesWhatTheViewerCouldNotShow) {
    std::string many;
    for (int i = 0; i < 51; ++i) many += "@ Chapter\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"@ A\n" + std::string(47, 'x') + "\n", "h.txt:2: line is 47 characters"},
        {"@ A\ncaf\xC3\xA9\n", "h.txt:2: only printable ASCII"},
        {"@ A\ntab\there\n", "h.txt:2: only printable ASCII"},
        {"@ A\n-\n", "h.txt:2: a one-character line"},
        {"@ A\ntrailing \n", "h.txt:2: trailing blank"},
        {"@ \n", "h.txt:1: a chapter needs a title"},
        {many, "h.txt:51: more than 50 chapters"},
        {"just text\n", "h.txt: no chapters"},
    };
    for (const auto& [text, message] : cases) {
        try {
            tools::BuildHelpText(text, "h.txt");
            ADD_FAILURE() << "accepted: " << message;
        } catch (const tools::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(Ground, IsTheSameForTheSameSeed) {
    // MakeGround gives 64000 bytes that depend only on the seed.
    const tools::Bytes a = tools::MakeGround(1994);
    ASSERT_EQ(a.size(), 64000u);
    EXPECT_EQ(a, tools::MakeGround(1994));
    EXPECT_NE(a, tools::MakeGround(7));
}

TEST(Ground, IsSoilGrassAndStonesInQuietShades) {
    const tools::Bytes g = tools::MakeGround(1994);
    std::set<int> hues;
    long shadeSum = 0;
    for (auto p : g) {
        ASSERT_NE(p, 0);  // never the transparent colour
        // The high four bits are the hue and the low four the shade, as in the palette's hue × 16
        // + shade.
        hues.insert(p >> 4);
        shadeSum += p & 15;
    }
    EXPECT_EQ(hues, (std::set<int>{0, 4, 6, 11}));  // stones, grass, soil, dry leaves
    // Dark enough for the sprites and texts drawn over it to stand out.
    const double meanShade = static_cast<double>(shadeSum) / 64000.0;
    EXPECT_GT(meanShade, 3.0);
    EXPECT_LT(meanShade, 7.0);
}

}  // namespace

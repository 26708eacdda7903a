// The generated data files, read back with a reader of their own and with the program's loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gfx/Display.h"
#include "gfx/Image.h"
#include "gfx/ImageSet.h"
#include "picture/Picture.h"
#include "sim/Brain.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole named file from the test data directory. A missing file adds a non-fatal failure
// and returns no bytes, so the test goes on and the caller's own size checks report the rest.
Bytes ReadData(const std::string& name) {
    std::ifstream in(std::string(TERRAVOX_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << name << " is missing from " << TERRAVOX_TEST_DATA_DIR;
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Builds a signed 16-bit value from two bytes, low byte first. For example, 0xFF 0xFF gives -1,
// the mark of a packed set. at() throws when the offset or the byte after it lies past the end,
// and gtest reports that as a failure instead of reading out of bounds.
int Word(const Bytes& b, std::size_t byteOffset) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b.at(byteOffset) | (b.at(byteOffset + 1) << 8)));
}

// An image set as its file holds it, decoded without the program's loader.
struct SetFile {
    Bytes data;  // the set's array from word 0
    // h and w are the stored words, one less than the pixel size. For example, w = 6 means Width()
    // is 7 columns.
    int headWords = 0, lastFrame = 0, frameWordsField = 0, h = 0, w = 0;
    bool packed = false;
    // Counts the records of a packed set: rawRecords for those stored unpacked (flag bit 2),
    // packedRecords for those stored as byte runs.
    int rawRecords = 0, packedRecords = 0;
    std::vector<Bytes> frames;

    int Width() const { return w + 1; }
    int Height() const { return h + 1; }
    // Frames are stored row by row, so pixel (x, y) sits at y * Width() + x. Both at() calls are
    // bounds-checked.
    int At(int frame, int x, int y) const { return frames.at(static_cast<std::size_t>(frame)).at(static_cast<std::size_t>(y * Width() + x)); }
    // Counts 7 header words, then (pixels + 4) / 2 words for each frame, then one more word per
    // frame. For example, 7 x 9 pixels in 3 frames gives 7 + 33 * 3 + 3 = 109 words.
    long UnpackedWords() const { return 7 + (static_cast<long>(Width()) * Height() + 4) / 2 * (lastFrame + 1) + (lastFrame + 1); }
};

// Decodes records until a length byte of 0. A length n copies n - 1 literal bytes, then a count
// byte c and a value byte v add c + 1 copies of v. For example, 3, 'a', 'b', 2, 7, 0 decodes to a
// b 7 7 7. A length of 1 gives a run with no literals. Any read past the data, or an output larger
// or smaller than size, gives nullopt.
std::optional<Bytes> Unpack(const Bytes& data, std::size_t p, std::size_t size) {
    Bytes out;
    for (;;) {
        if (p >= data.size()) return std::nullopt;
        const int length = data[p++];
        if (length == 0) break;
        for (int k = 1; k < length; ++k) {
            if (p >= data.size()) return std::nullopt;
            out.push_back(data[p++]);
        }
        // The run needs both its count and its value byte, so p + 1 must lie inside the data.
        if (p + 1 >= data.size()) return std::nullopt;
        out.insert(out.end(), static_cast<std::size_t>(data[p] + 1), data[p + 1]);
        p += 2;
        // Stops as soon as the output is too long, so a damaged run cannot keep growing the
        // buffer.
        if (out.size() > size) return std::nullopt;
    }
    if (out.size() != size) return std::nullopt;
    return out;
}

// Checks the first byte and the length word in bytes 5 and 6, which must equal the file size minus
// the 7-byte header. It then drops that header, so every offset below counts from word 0 of the
// set's array.
SetFile ReadSet(const std::string& name) {
    SetFile s;
    const Bytes file = ReadData(name + ".MFI");
    // 14 bytes after the header cover the words read next, up to the width word at byte 12.
    if (file.size() < 7 + 14) {
        ADD_FAILURE() << name << ".MFI is too short";
        return s;
    }
    EXPECT_EQ(file[0], 0xFD) << name;
    const auto length = static_cast<std::size_t>(file[5] | (file[6] << 8));
    EXPECT_EQ(length + 7, file.size()) << name << ": length word";
    s.data.assign(file.begin() + 7, file.end());
    s.headWords = Word(s.data, 0);
    s.lastFrame = Word(s.data, 6);
    s.frameWordsField = Word(s.data, 8);
    s.h = Word(s.data, 10);
    s.w = Word(s.data, 12);
    // A frame-words field of -1 marks a packed set. A packed set finds each frame through an
    // offset table from word 7. A raw set lays out frames of a fixed size after the head words.
    s.packed = s.frameWordsField == -1;
    const auto pixels = static_cast<std::size_t>(s.Width() * s.Height());
    for (int i = 0; i <= s.lastFrame; ++i) {
        if (s.packed) {
            // Word 7 + i holds the word offset of frame i's record, and doubling it gives bytes.
            // The record has a 4-byte tag, flags at byte 10, width and height at bytes 12 and 14,
            // and its data from byte 16.
            const auto p = static_cast<std::size_t>(2 * Word(s.data, static_cast<std::size_t>(2 * (7 + i))));
            EXPECT_EQ(std::string(s.data.begin() + static_cast<long>(p), s.data.begin() + static_cast<long>(p) + 4), "KWOM")
                << name << " frame " << i;
            const int flags = Word(s.data, p + 10);
            EXPECT_EQ(Word(s.data, p + 12), s.Width());
            EXPECT_EQ(Word(s.data, p + 14), s.Height());
            if (flags & 2) {
                ++s.rawRecords;
                s.frames.emplace_back(s.data.begin() + static_cast<long>(p) + 16,
                                      s.data.begin() + static_cast<long>(p + 16 + pixels));
            } else {
                ++s.packedRecords;
                auto frame = Unpack(s.data, p + 16, pixels);
                EXPECT_TRUE(frame.has_value()) << name << " frame " << i << " does not unpack to its size";
                // A frame that fails to unpack is replaced by zeros. This keeps frames.size() at
                // the frame count, so later indexing still works while the failure stays reported.
                s.frames.push_back(frame.value_or(Bytes(pixels)));
            }
        } else {
            // Raw frame i starts at headWords + i * frameWordsField words. For example, with 7
            // head words and a stride of 34, frame 2 starts at word 75, which is byte 150.
            const auto p = static_cast<std::size_t>(2 * (s.headWords + s.frameWordsField * i));
            EXPECT_EQ(Word(s.data, p), s.Width());
            EXPECT_EQ(Word(s.data, p + 2), s.Height());
            s.frames.emplace_back(s.data.begin() + static_cast<long>(p) + 4, s.data.begin() + static_cast<long>(p + 4 + pixels));
        }
    }
    return s;
}

// One entry per image set: the file stem, its expected frame count, and whether it is a font,
// which selects it for the glyph tests.
struct SetCase {
    const char* name;
    std::size_t capacityWords;  // the array the program loads the set into
    int frames;
    bool font;
};

const SetCase kSets[] = {
    {"MouseCur", gfx::set_capacity::kCursor, 2, false},
    {"Bio", gfx::set_capacity::kSprites, 28, false},
    {"FNT6x8B", gfx::set_capacity::kPanelFont, 95, true},
    {"FNT5X5", gfx::set_capacity::kTextFont, 95, true},  // also loaded into the panel font array
    {"FNTLED", gfx::set_capacity::kPanelFont, 95, true},
    {"FNTMicro", gfx::set_capacity::kPanelFont, 95, true},
    {"KWOM", gfx::set_capacity::kIntroMark, 8, false},
    {"ZANTONEW", gfx::set_capacity::kIntroFont, 95, true},
};

TEST(ImageSets, FitTheirArraysAndLoadInTheProgram) {
    int packedSets = 0, rawRecords = 0, packedRecords = 0;
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.name);
        const SetFile s = ReadSet(c.name);
        ASSERT_EQ(static_cast<int>(s.frames.size()), c.frames);
        // A packed head is 7 fixed words plus lastFrame + 1 offsets, which is 8 + lastFrame.
        EXPECT_EQ(s.headWords, s.packed ? 8 + s.lastFrame : 7);
        if (!s.packed) {
            // The raw stride is (W * H + 4) / 2 words plus one. For example, 7 x 9 gives 33 + 1 =
            // 34.
            EXPECT_EQ(s.frameWordsField, (s.Width() * s.Height() + 4) / 2 + 1);
        }
        // The file is read into the array whole, and unpacked in place.
        EXPECT_LE(s.data.size(), 2 * c.capacityWords);
        // The capacity must also hold the unpacked layout. File bytes are checked against 2 words
        // per byte pair, and the unpacked size is counted in words.
        EXPECT_LE(static_cast<std::size_t>(s.UnpackedWords()), c.capacityWords);
        packedSets += s.packed;
        rawRecords += s.rawRecords;
        packedRecords += s.packedRecords;

        // The same bytes go through the program's parser. Every frame must match the independent
        // decoding pixel for pixel, and width and height are compared in their stored minus-one
        // form.
        gfx::ImageSet loaded(c.capacityWords);
        const Bytes file = ReadData(std::string(c.name) + ".MFI");
        ASSERT_NO_THROW(gfx::ParseImageSet(file, c.name, loaded));
        ASSERT_EQ(loaded.FrameCount(), c.frames);
        EXPECT_EQ(loaded.WidthWord(), s.w);
        EXPECT_EQ(loaded.HeightWord(), s.h);
        for (int f = 0; f < c.frames; ++f) {
            const auto px = loaded.FramePixels(f);
            EXPECT_TRUE(std::equal(px.begin(), px.end(), s.frames[static_cast<std::size_t>(f)].begin(),
                                   s.frames[static_cast<std::size_t>(f)].end()))
                << "frame " << f;
        }
    }
    // The byte-run decoder meets real data: packed sets, with packed and raw records.
    EXPECT_GE(packedSets, 1);
    EXPECT_GE(packedRecords, 1);
    EXPECT_GE(rawRecords, 1);
}

TEST(Fonts, HoldTheGlyphsOfCodes32To126InHue0) {
    for (const SetCase& c : kSets) {
        if (!c.font) continue;
        SCOPED_TRACE(c.name);
        const SetFile s = ReadSet(c.name);
        // A font has 95 frames, and frame f draws character code 32 + f.
        ASSERT_EQ(s.lastFrame, 94);
        for (int f = 0; f <= 94; ++f) {
            int ink = 0;
            for (int y = 0; y < s.Height(); ++y)
                for (int x = 0; x < s.Width(); ++x) {
                    const int v = s.At(f, x, y);
                    if (v == 0) continue;
                    ++ink;
                    // Hue is value / 16, so values 1 to 15 are the shades of hue 0. Zero is
                    // transparent.
                    EXPECT_LT(v, 16) << "glyph " << char(32 + f) << " leaves hue 0";
                    // The last column is the next glyph's first; the bottom row is never drawn.
                    EXPECT_LT(x, s.w) << "glyph " << char(32 + f) << " inks the shared column";
                    EXPECT_LT(y, s.h) << "glyph " << char(32 + f) << " inks the undrawn row";
                }
            if (f == 0) EXPECT_EQ(ink, 0) << "the space must be blank";
            else EXPECT_GT(ink, 0) << "glyph " << char(32 + f) << " is empty";
        }
    }
}

// Rows (within a glyph) that hold ink for any character of the text.
int LowestInkRow(const SetFile& font, const std::string& text) {
    // Returns the largest glyph row y that holds ink for any character of the text, or -1 when
    // none does. A character outside 32 to 126 would index a missing frame, and at() would throw.
    int lowest = -1;
    for (char ch : text)
        for (int y = 0; y < font.Height(); ++y)
            for (int x = 0; x < font.Width(); ++x)
                if (font.At(ch - 32, x, y) != 0) lowest = std::max(lowest, y);
    return lowest;
}

TEST(Fonts, FitTheScreensThatUseThem) {
    const SetFile text = ReadSet("FNT5X5");
    EXPECT_EQ(text.w, 6);  // pen advance
    EXPECT_EQ(280 / text.w, 46);        // help viewer, normal window
    EXPECT_EQ(319 / text.w - 1, 52);    // help viewer, full screen

    // Brain editor: a 16 x 16 grid of three-character cells, then its seven text rows.
    const SetFile micro = ReadSet("FNTMicro");
    EXPECT_EQ(micro.w, 4);
    const int cw = micro.w, ch = micro.h;
    // Cell columns step by 1.5 * cw per character position, and the last cell, column 15, spans
    // three characters. With cw = 4: 1.5 * 4 * 46 = 276, plus 12 gives 288, which is at most 320.
    const int lastCellRight = static_cast<int>(std::lround(1.5 * cw * (3 * 15 + 1))) + 3 * cw;
    // Rows start 2 * ch down and step 1.5 * ch. With ch = 5, for example: 10 + 112.5 rounds away
    // from zero to 123, plus 7 gives 130, which is less than 169.
    const int lastCellBottom = static_cast<int>(std::lround(2 * ch + 1.5 * ch * 15)) + ch + 2;
    EXPECT_LE(lastCellRight, 320);
    EXPECT_LT(lastCellBottom, 199 - 6 * ch);

    // Panel: the turn number (10 digits at 259) and the counts (4 digits at 278, trend icon at 300).
    const SetFile led = ReadSet("FNTLED");
    EXPECT_LE(259 + 10 * led.w, 319);
    EXPECT_LE(278 + 4 * led.w, 300);
    EXPECT_LE(102 + 2 * led.h, 118);  // two rows of phase shares above the separator

    // Panel titles: the version line at 2 x height + 5 stays above the separator at row 25.
    const SetFile bold = ReadSet("FNT6x8B");
    // Adding the lowest inked row, not the full glyph height, lets blank bottom rows of the glyphs
    // fall below row 25 without failing.
    EXPECT_LT(2 * bold.h + 5 + LowestInkRow(bold, "v 2.5-r09"), 25);
    EXPECT_LE(259 + 10 * bold.w, 320);  // "FrameTimer"
    for (const char* label : {"View", "Grap", "Stop", "Help", "Exit"})
        EXPECT_LE(4 * bold.w + 1, 31 - 4) << label;

    const SetFile intro = ReadSet("ZANTONEW");
    EXPECT_LE(24 * intro.w, 320);  // "ZANTO SYSTEM 3.0R27-Vesa"
}

bool Opaque(const SetFile& s, int f, int x, int y) { return s.At(f, x, y) != 0; }

int CountHue(const SetFile& s, int f, int hue) {
    int n = 0;
    // A pixel counts only when it is non-zero and its value / 16 equals the hue. For example, 229
    // is hue 14.
    for (auto v : s.frames.at(static_cast<std::size_t>(f))) n += v != 0 && v / 16 == hue;
    return n;
}

int Ink(const SetFile& s, int f) {
    int n = 0;
    for (auto v : s.frames.at(static_cast<std::size_t>(f))) n += v != 0;
    return n;
}

TEST(MouseCursor, ArrowTipAtTheCornerAndCrossHairCentred) {
    const SetFile m = ReadSet("MouseCur");
    EXPECT_TRUE(Opaque(m, 0, 0, 0));
    // Frame 1 is centred on (w / 2, h / 2), the point the program moves under the pointer.
    ASSERT_EQ(m.w % 2, 0);
    ASSERT_EQ(m.h % 2, 0);
    EXPECT_TRUE(Opaque(m, 1, m.w / 2, m.h / 2));
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) {
            // Frame 1 must be symmetric in both mirrors, x to w - x and y to h - y, so the cross
            // hair has no lean about its centre.
            EXPECT_EQ(Opaque(m, 1, x, y), Opaque(m, 1, m.w - x, y)) << x << "," << y;
            EXPECT_EQ(Opaque(m, 1, x, y), Opaque(m, 1, x, m.h - y)) << x << "," << y;
        }
}

TEST(BioSprites, FramesPlayTheirRoles) {
    const SetFile b = ReadSet("Bio");
    // Turned sprites read h + 1 rows only when h is even; centring wants an odd width too.
    EXPECT_EQ(b.h % 2, 0);
    EXPECT_EQ(b.w % 2, 0);
    for (int f = 0; f <= 15; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(CountHue(b, f, 14), 0) << "plants are not recoloured";
        bool standing = false;
        // Row b.h is the last row, since Height() is h + 1.
        for (int x = 0; x < b.Width(); ++x) standing = standing || Opaque(b, f, x, b.h);
        EXPECT_TRUE(standing) << "a plant stands on the unit: its bottom row holds it";
    }
    // The plant frames must grow: frame 8 holds more ink than frame 0, and frame 13 more than
    // frame 8.
    EXPECT_LT(Ink(b, 0), Ink(b, 8));
    EXPECT_LT(Ink(b, 8), Ink(b, 13));
    for (int f : {16, 17, 18, 19, 25, 26, 27}) {
        SCOPED_TRACE(f);
        EXPECT_GT(CountHue(b, f, 14), Ink(b, f) / 2) << "animals and eggs take their colour from hue 14";
    }
    for (int f : {17, 18, 19}) EXPECT_NE(b.frames[16], b.frames[static_cast<std::size_t>(f)]) << "walking frame " << f;
    EXPECT_NE(b.frames[25], b.frames[26]);
    EXPECT_NE(b.frames[26], b.frames[27]);
    for (int f : {20, 21, 22, 23}) {
        EXPECT_GT(Ink(b, f), 10) << f;
        EXPECT_EQ(CountHue(b, f, 14), 0) << f;
    }
    EXPECT_NE(b.frames[20], b.frames[22]);
    // Frame 24 must be fully transparent.
    EXPECT_EQ(Ink(b, 24), 0);
}

TEST(IntroMark, LettersAndSeamlessTiles) {
    const SetFile k = ReadSet("KWOM");
    // The zoom spreads a letter's pixels over offsets -w/2 .. w/2: the frame must be odd-sized.
    EXPECT_EQ(k.w % 2, 0);
    EXPECT_EQ(k.h % 2, 0);
    for (int f = 0; f < 4; ++f) {
        EXPECT_GT(Ink(k, f), k.Width() * k.Height() / 6) << f;
        EXPECT_GT(CountHue(k, f, 5), Ink(k, f) / 2) << "the intro turns hue 5 gold";
    }
    // Tiles are laid every w pixels: they cover their frame, and the last row and column
    // repeat the first.
    for (int f = 4; f < 8; ++f) {
        // Tiles must be fully opaque, with every pixel non-zero.
        EXPECT_EQ(Ink(k, f), k.Width() * k.Height()) << f;
        for (int i = 0; i <= k.w; ++i) {
            EXPECT_EQ(k.At(f, i, 0), k.At(f, i, k.h)) << f;
            EXPECT_EQ(k.At(f, 0, i), k.At(f, k.w, i)) << f;
        }
    }
}

struct Rgb {
    double r, g, b;
};

// 768 bytes hold 256 entries of three components. A wrong size reports a failure and returns 256
// black entries, so the indexing in the callers stays in range.
std::vector<Rgb> ReadPalette() {
    const Bytes p = ReadData("COLORS.PAL");
    std::vector<Rgb> out;
    if (p.size() != 768) {
        ADD_FAILURE() << "COLORS.PAL is " << p.size() << " bytes";
        return std::vector<Rgb>(256);
    }
    for (int i = 0; i < 256; ++i) out.push_back({double(p[3 * i]), double(p[3 * i + 1]), double(p[3 * i + 2])});
    return out;
}

// The weights sum to 1, so a grey of component v has luma v. For example, 63, 63, 63 gives 63.
double Luma(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

TEST(Palette, SixteenRampsDarkToBright) {
    const Bytes raw = ReadData("COLORS.PAL");
    ASSERT_EQ(raw.size(), 768u);
    // Components run from 0 to 63, which makes 63 the luma of full white checked below.
    for (auto v : raw) EXPECT_LE(v, 63);
    EXPECT_NO_THROW(gfx::ParsePalette(raw, "COLORS.PAL"));
    const auto pal = ReadPalette();
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(pal[s].r, pal[s].g) << "hue 0 is neutral";
        EXPECT_EQ(pal[s].g, pal[s].b) << "hue 0 is neutral";
    }
    EXPECT_EQ(Luma(pal[0]), 0.0);
    EXPECT_EQ(Luma(pal[15]), 63.0);
    for (int hue = 0; hue < 16; ++hue)
        for (int s = 1; s < 16; ++s)
            EXPECT_GT(Luma(pal[hue * 16 + s]), Luma(pal[hue * 16 + s - 1]) + 0.5) << "hue " << hue << " shade " << s;
}

TEST(Palette, SuitsTheColoursTheScreensName) {
    const auto pal = ReadPalette();
    // Straight-line distance between two palette entries in component space.
    auto dist = [&](int a, int b) {
        return std::sqrt(std::pow(pal[a].r - pal[b].r, 2) + std::pow(pal[a].g - pal[b].g, 2) + std::pow(pal[a].b - pal[b].b, 2));
    };
    // The 16 animal colours (hue 15 - variety) stay apart at the body's shades.
    for (int shade : {9, 11})
        for (int a = 0; a < 16; ++a)
            for (int b = a + 1; b < 16; ++b)
                EXPECT_GT(dist(a * 16 + shade, b * 16 + shade), 8.0) << "hues " << a << " and " << b;
    // Help text (colour 16) reads on white; chapter titles (106) too.
    EXPECT_LT(Luma(pal[16]), 0.15 * 63);
    EXPECT_LT(Luma(pal[106]), 0.6 * 63);
    // Graph: the curves (79 plants, 26 animals, 63 eggs) and the extinction line (218) stand
    // out from the background (36).
    for (int c : {79, 26, 63, 218}) EXPECT_GT(Luma(pal[c]) - Luma(pal[36]), 10.0) << c;
    // Bars under an animal: energy (159, or 239 while laying) and attack (223) on 213.
    for (int c : {159, 239, 223}) EXPECT_GT(dist(c, 213), 20.0) << c;
    EXPECT_GT(dist(159, 239), 20.0);
    // Plants are green, attack and extinction red.
    EXPECT_GT(pal[4 * 16 + 10].g, pal[4 * 16 + 10].r + 10);
    EXPECT_GT(pal[13 * 16 + 10].r, pal[13 * 16 + 10].g + 20);
}

TEST(Ground, AFullScreenPicture) {
    const Bytes file = ReadData("Ground.BSV");
    // The file is the 7-byte header, a width word and a height word, then 320 * 200 = 64000 pixel
    // bytes. The length word therefore counts 4 + 64000 = 64004.
    ASSERT_EQ(file.size(), 7u + 4 + 64000);
    EXPECT_EQ(file[0], 0xFD);
    EXPECT_EQ(file[5] | (file[6] << 8), 64004);
    EXPECT_EQ(Word(file, 7), 320);
    EXPECT_EQ(Word(file, 9), 200);
    gfx::Image image;
    ASSERT_NO_THROW(picture::ParseBsvImage(file, "Ground.BSV", image));
    EXPECT_EQ(image.Width(), 320);
    EXPECT_EQ(image.Height(), 200);
    // Soil, grass and stones: brown, green and grey all take a real share.
    std::vector<int> perHue(16);
    // Shifting right by 4 gives the hue, the same as dividing by 16.
    for (auto v : image.Pixels()) ++perHue[v >> 4];
    EXPECT_GT(perHue[6], 64000 / 5);
    EXPECT_GT(perHue[4], 64000 / 5);
    EXPECT_GT(perHue[0], 64000 / 100);
}

TEST(HelpText, ChaptersAndLinesTheViewerShows) {
    const Bytes file = ReadData("TERRAVOX.TXT");
    ASSERT_FALSE(file.empty());
    std::vector<std::string> lines;
    std::string line;
    // Splits the file on CR LF. A bare LF or a CR not followed by LF stops the test, so every line
    // the viewer reads ends the same way.
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r') {
            ASSERT_LT(i + 1, file.size());
            ASSERT_EQ(file[i + 1], '\n') << "line " << lines.size() + 1;
            lines.push_back(line);
            line.clear();
            ++i;
            continue;
        }
        ASSERT_NE(file[i], '\n') << "bare line feed in line " << lines.size() + 1;
        line += static_cast<char>(file[i]);
    }
    EXPECT_TRUE(line.empty()) << "the last line ends with CR LF";
    int chapters = 0;
    std::set<std::string> titles;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string shown = lines[n];
        // A leading byte 1 marks a chapter title. It is stripped before the width and character
        // checks, so it is not counted in the title.
        if (!shown.empty() && shown[0] == '\x01') {
            ++chapters;
            shown.erase(0, 1);
            EXPECT_TRUE(titles.insert(shown).second) << "chapter title twice: " << shown;
        }
        // 46 characters is the width of the help viewer's normal window: 280 / 6 in the font test.
        EXPECT_LE(shown.size(), 46u) << "line " << n + 1;
        EXPECT_NE(shown.size(), 1u) << "line " << n + 1 << " would show empty";
        for (char c : shown) EXPECT_TRUE(c >= 32 && c <= 126) << "line " << n + 1;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0][0], '\x01') << "the text opens with a chapter";
    EXPECT_GE(chapters, 10);
    EXPECT_LE(chapters, 50);
    for (const char* t : {"The brain editor", "Keys and buttons", "Files", "RAM disk mode", "Operators", "Filters"})
        EXPECT_EQ(titles.count(t), 1u) << t;

    // Every operator and filter is explained on a line of its own that starts with the name the
    // brain editor shows.
    auto explained = [&](std::string name) {
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // The name has trailing spaces trimmed first. A line matches only when it starts with the
        // name followed directly by a space. For example, "AB  " matches "AB adds" but not "ABC".
        for (const std::string& l : lines)
            if (l.compare(0, name.size(), name) == 0 && l.size() > name.size() && l[name.size()] == ' ') return true;
        return false;
    };
    // Checks operators and filters 0 to 15; each needs an explaining line.
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(explained(sim::OperatorName(i))) << sim::OperatorName(i);
        EXPECT_TRUE(explained(sim::FilterName(i))) << sim::FilterName(i);
    }
}

}  // namespace

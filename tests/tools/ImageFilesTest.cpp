/*
 * Checks the picture file writers: the frame size formula, run-length packing of pixels and its
 * reader, the layout of image sets with packed or raw frame records, and the memory-image and BSV
 * wrappers. Helpers read little-endian signed words and build runs, literal ramps and joined byte
 * strings, which the round-trip cases mix around the packer's group lengths. Bad input is expected
 * to raise tools::AssetError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ImageFiles.h"

namespace {

using tools::Bytes;

// Reads the little-endian 16-bit word at wordIndex as signed, so a stored 0xFFFF shows as −1; at()
// throws if the word lies past the end.
int Word(const Bytes& b, std::size_t wordIndex) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b.at(2 * wordIndex) | (b.at(2 * wordIndex + 1) << 8)));
}

Bytes Repeat(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Ramp(std::size_t n) {
    Bytes out(n);
    // Steps of 7 modulo 256 keep neighbouring bytes different, so a ramp gives no runs to pack.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return out;
}

TEST(FrameWords, MatchTheLoadersLayout) {
    // The arguments are last indices, and the result is half the pixel count rounded down plus 3:
    // 8 × 8 gives 32 + 3, 15 × 15 gives 112 + 3, 320 × 200 gives 32000 + 3.
    EXPECT_EQ(tools::FrameWords(7, 7), 35);     // 3 frames of 8 x 8: frame 2 at word 7 + 70 = 77
    EXPECT_EQ(tools::FrameWords(14, 14), 115);  // 15 x 15
    EXPECT_EQ(tools::FrameWords(0, 0), 3);
    EXPECT_EQ(tools::FrameWords(319, 199), 32003);
}

TEST(PackPixels, RoundTripsEveryShapeOfData) {
    // Lengths sit on both sides of 256 for runs and of 255 for literals, and the mixed cases check
    // where literals hand over to runs and back.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {9}},
        {"two equal", {4, 4}},
        {"run of 256", Repeat(256, 7)},
        {"run of 257", Repeat(257, 7)},
        {"run of 600", Repeat(600, 0)},
        {"254 literals", Ramp(254)},
        {"255 literals", Ramp(255)},
        {"1000 literals", Ramp(1000)},
        {"literals then run", Concat({Ramp(10), Repeat(20, 3)})},
        {"run then literals", Concat({Repeat(20, 3), Ramp(10)})},
        {"pairs", {1, 1, 2, 2, 3, 3, 4, 4, 5}},
        {"254 literals then a run", Concat({Ramp(254), Repeat(5, 0)})},
        {"zeros inside literals", {0, 5, 0, 6, 0, 7}},
    };
    for (const auto& [name, pixels] : cases) {
        const Bytes packed = tools::PackPixels(pixels);
        ASSERT_FALSE(packed.empty()) << name;
        // Every packed stream, even that of no pixels, ends with a zero byte, the end mark
        // UnpackPixels looks for.
        EXPECT_EQ(packed.back(), 0) << name;
        EXPECT_EQ(tools::UnpackPixels(packed, pixels.size()), pixels) << name;
    }
}

TEST(PackPixels, ShrinksLongRuns) {
    // 256 sevens pack to four bytes, and the same four bytes read back as 256 sevens below.
    EXPECT_EQ(tools::PackPixels(Repeat(256, 7)), (Bytes{1, 255, 7, 0}));
    EXPECT_LT(tools::PackPixels(Repeat(225, 0)).size(), 10u);
}

TEST(UnpackPixels, ReadsTheGroupsOfTheFormat) {
    // Group 3 with two bytes gives those two bytes, 4 with 0 gives five zeros, and the zero ends
    // the data; the size of 100 is only an upper limit.
    EXPECT_EQ(tools::UnpackPixels({3, 0x41, 0x42, 4, 0, 0}, 100), (Bytes{0x41, 0x42, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tools::UnpackPixels({1, 0xFF, 7, 0}, 300), Repeat(256, 7));
    // A lone end mark gives no pixels.
    EXPECT_TRUE(tools::UnpackPixels({0}, 10).empty());
}

TEST(UnpackPixels, RefusesDataThatOverrunsItsEndOrTheFrame) {
    EXPECT_THROW(tools::UnpackPixels({3, 1, 2}, 100), tools::AssetError);     // ends inside a group
    EXPECT_THROW(tools::UnpackPixels({1, 9, 7}, 100), tools::AssetError);     // no end mark
    // Well formed, but its 256 bytes exceed the 100-byte frame.
    EXPECT_THROW(tools::UnpackPixels({1, 255, 7, 0}, 100), tools::AssetError); // 256 bytes > 100
}

tools::ImageSetSpec ThreeFrames(bool packed) {
    tools::ImageSetSpec set;
    set.name = "test";
    set.width = 8;
    set.height = 8;
    set.versionMajor = 2;
    set.versionMinor = 5;
    set.packed = packed;
    // An empty frame, a ramp that will not pack, and two half-frame runs of 9 and 10.
    set.frames = {Repeat(64, 0), Ramp(64), Concat({Repeat(32, 9), Repeat(32, 10)})};
    return set;
}

TEST(EncodeImageSet, UnpackedLayout) {
    const Bytes data = tools::EncodeImageSet(ThreeFrames(false));
    // Seven header words and 35 per frame: 7 + 3 × 35 = 112 words, 224 bytes.
    ASSERT_EQ(data.size(), 2u * (7 + 3 * 35));
    EXPECT_EQ(Word(data, 0), 7);
    EXPECT_EQ(Word(data, 1), 2);
    EXPECT_EQ(Word(data, 2), 5);
    EXPECT_EQ(Word(data, 3), 2);
    EXPECT_EQ(Word(data, 4), 35);
    EXPECT_EQ(Word(data, 5), 7);
    EXPECT_EQ(Word(data, 6), 7);
    // Frame 2 starts at word 77 with its own size words, then its pixels.
    EXPECT_EQ(Word(data, 77), 8);
    EXPECT_EQ(Word(data, 78), 8);
    // Pixels start four bytes past the frame's first word; byte 63 lies in the second half, the
    // run of 10.
    EXPECT_EQ(data[2 * 77 + 4], 9);
    EXPECT_EQ(data[2 * 77 + 4 + 63], 10);
    EXPECT_EQ(tools::UnpackedSetWords(ThreeFrames(false)), 7 + 3 * 35);
}

TEST(EncodeImageSet, PackedLayoutWithRawAndPackedRecords) {
    const tools::ImageSetSpec set = ThreeFrames(true);
    const Bytes data = tools::EncodeImageSet(set);
    // In the packed layout word 4 holds −1, and words 7 to 9 hold the word offset of each frame's
    // record.
    EXPECT_EQ(Word(data, 0), 8 + 2);
    EXPECT_EQ(Word(data, 3), 2);
    EXPECT_EQ(Word(data, 4), -1);
    for (int i = 0; i < 3; ++i) {
        // Doubling the word offset gives the byte offset of the record.
        const auto p = static_cast<std::size_t>(2 * Word(data, static_cast<std::size_t>(7 + i)));
        ASSERT_LT(p + 16, data.size());
        // Each record opens with a six-byte mark, keeps its flags at word 5 and its size at words
        // 6 and 7, and has its body from byte 16.
        EXPECT_EQ(std::string(data.begin() + static_cast<long>(p), data.begin() + static_cast<long>(p) + 6), "KWOM23");
        const int flags = Word(data, p / 2 + 5);
        EXPECT_EQ(Word(data, p / 2 + 6), 8);
        EXPECT_EQ(Word(data, p / 2 + 7), 8);
        const Bytes body(data.begin() + static_cast<long>(p) + 16, data.end());
        const Bytes& want = set.frames[static_cast<std::size_t>(i)];
        if (i == 1) {
            // The ramp does not pack: it is stored raw and flagged so.
            EXPECT_EQ(flags, 2);
            EXPECT_EQ(Bytes(body.begin(), body.begin() + 64), want);
        } else {
            EXPECT_EQ(flags, 0);
            EXPECT_EQ(tools::UnpackPixels(body, 64), want);
        }
    }
}

TEST(EncodeImageSet, RawRecordsOnRequest) {
    tools::ImageSetSpec set = ThreeFrames(true);
    // raw makes every record unpacked, flags 2, with the 64 pixels right after the 16-byte head.
    set.raw = true;
    const Bytes data = tools::EncodeImageSet(set);
    for (int i = 0; i < 3; ++i) {
        const auto p = static_cast<std::size_t>(2 * Word(data, static_cast<std::size_t>(7 + i)));
        EXPECT_EQ(Word(data, p / 2 + 5), 2);
        EXPECT_EQ(Bytes(data.begin() + static_cast<long>(p) + 16, data.begin() + static_cast<long>(p) + 80),
                  set.frames[static_cast<std::size_t>(i)]);
    }
}

TEST(EncodeImageSet, RefusesFramesOfTheWrongSize) {
    tools::ImageSetSpec set = ThreeFrames(false);
    // One frame a byte short, then no frames at all: both are refused.
    set.frames[1].pop_back();
    EXPECT_THROW(tools::EncodeImageSet(set), tools::AssetError);
    set.frames.clear();
    EXPECT_THROW(tools::EncodeImageSet(set), tools::AssetError);
}

TEST(MemoryImageFile, HeadAndLength) {
    const Bytes file = tools::MemoryImageFile({1, 2, 3, 4, 5});
    ASSERT_EQ(file.size(), 12u);
    // Seven head bytes then the data: byte 0 is 0xFD, bytes 5 and 6 hold the length 5, and the
    // last data byte lands at 11.
    EXPECT_EQ(file[0], 0xFD);
    EXPECT_EQ(file[5] | (file[6] << 8), 5);
    EXPECT_EQ(file[11], 5);
    // 65536 bytes do not fit the 16-bit length and are refused.
    EXPECT_THROW(tools::MemoryImageFile(Bytes(65536)), tools::AssetError);
}

TEST(EncodeBsv, FullScreenPicture) {
    Bytes pixels(320 * 200, 3);
    pixels[0] = 1;
    pixels.back() = 2;
    // A 7-byte head, then width and height words, then 64000 pixels; the length word counts the 4
    // size bytes too, giving 64004, and the first pixel is at byte 11.
    const Bytes file = tools::EncodeBsv(320, 200, pixels);
    ASSERT_EQ(file.size(), 7u + 4 + 64000);
    EXPECT_EQ(file[5] | (file[6] << 8), 64004);
    EXPECT_EQ(file[7] | (file[8] << 8), 320);
    EXPECT_EQ(file[9] | (file[10] << 8), 200);
    EXPECT_EQ(file[11], 1);
    EXPECT_EQ(file.back(), 2);
    // Ten bytes are not 320 × 200 pixels, so the picture is refused.
    EXPECT_THROW(tools::EncodeBsv(320, 200, Bytes(10)), tools::AssetError);
}

}  // namespace

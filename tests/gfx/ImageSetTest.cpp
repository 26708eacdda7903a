/*
 * Checks image sets end to end: the word layout of a set's frames, the unpacking of single packed
 * frame records, the parsing of unpacked and packed set files held in memory or written to a
 * scratch data directory, the DataError text for each kind of damage, and clipped, transparent
 * drawing of frames. ParseError and Record build the inputs that many cases share. MemoryImageFile
 * wraps set data in the 7-byte file head the parser reads first. Every failing parse is checked to
 * leave the target set as it was. A seeded fuzz round sends thousands of damaged files through
 * both parsing and drawing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "gfx/DataError.h"
#include "gfx/Draw.h"
#include "gfx/ImageSet.h"
#include "tests/gfx/Files.h"
#include "tests/support/Raised.h"

namespace {

using testing_gfx::Bytes;
using testing_gfx::MemoryImageFile;
using testing_gfx::PackedSetData;
using testing_gfx::PatternSet;
using testing_gfx::ScratchDirectory;
using testing_gfx::SetWord;
using testing_gfx::UnpackedSetData;

// Parses into a fresh set of the given word capacity (the largest by default) and returns the
// message of the DataError that Raised catches, so that callers can search it for a phrase.
std::string ParseError(const Bytes& file, std::size_t capacity = gfx::set_capacity::kLargest) {
    gfx::ImageSet set(capacity);
    return testing_support::Raised<gfx::DataError>([&] { gfx::ParseImageSet(file, "TEST.MFI", set); });
}

// One packed frame record with the given pixel data after its 16-byte head.
Bytes Record(const Bytes& pixelData, int flags = 0) {
    // Ten bytes of mark and padding plus three two-byte words from PutWord make the 16-byte head,
    // so pixel data starts at byte 16.
    Bytes record{'K', 'W', 'O', 'M', '2', '3', 0, 0, 0, 0};
    // The flags word: the packed cases leave it 0, and 2 means the pixels follow raw.
    testing_gfx::PutWord(record, flags);
    testing_gfx::PutWord(record, 64);  // stored width: in bits, as a capture writes it
    testing_gfx::PutWord(record, 8);
    record.insert(record.end(), pixelData.begin(), pixelData.end());
    return record;
}

TEST(ImageSetTest, FrameWordsAndFramePlaces) {
    // A frame whose size words are 7 and 7 takes 35 words. After Reset(3, 8, 8), frame 2 starts at
    // 7 + 2 * 35 = 77, the seven head words plus two frames, and the set uses 7 + 3 * 35 = 112
    // words.
    EXPECT_EQ(gfx::FrameWords(7, 7), 35);
    gfx::ImageSet set;
    set.Reset(3, 8, 8);
    EXPECT_EQ(set.FrameWordIndex(2), 77);
    EXPECT_EQ(set.UsedWords(), 7u + 3 * 35);
    EXPECT_EQ(set.LastFrame(), 2);
    // The width word holds the width less one: 8 - 1 = 7.
    EXPECT_EQ(set.WidthWord(), 7);
    // A capacity of 100 words cannot hold the 112 words this layout needs, so Reset throws
    // std::length_error.
    EXPECT_THROW(gfx::ImageSet(100).Reset(3, 8, 8), std::length_error);
}

TEST(ImageSetTest, UnpacksByteRunGroups) {
    struct Case {
        const char* what;
        Bytes data;
        Bytes expected;  // the frame's first bytes; the rest must be 0
    };
    const Case cases[] = {
        {"literals then a run", {0x03, 0x41, 0x42, 0x04, 0x00, 0x00}, {0x41, 0x42, 0, 0, 0, 0, 0}},
        {"a run of 256", {0x01, 0xFF, 0x07, 0x00}, Bytes(256, 7)},
        {"empty", {0x00}, {}},
        {"two groups", {0x01, 0x01, 0x09, 0x02, 0x05, 0x00, 0x03, 0x00}, {9, 9, 5, 3}},
    };
    for (const Case& c : cases) {
        // Each record is unpacked into a 16 x 17 frame while its head says 64 by 8, so the frame's
        // size and its stored size are checked to come from different sources.
        const gfx::Image frame = gfx::UnpackFrame(Record(c.data), 16, 17, "TEST.MFI");
        ASSERT_EQ(frame.Width(), 16);
        ASSERT_EQ(frame.Height(), 17);
        EXPECT_EQ(frame.StoredWidth(), 64) << c.what;
        EXPECT_EQ(frame.StoredHeight(), 8) << c.what;
        Bytes expected = c.expected;
        // Pixels past what the groups produce must be zero, so the expected bytes are padded to
        // the whole 16 * 17 = 272-byte frame.
        expected.resize(16 * 17, 0);
        EXPECT_EQ(Bytes(frame.Pixels().begin(), frame.Pixels().end()), expected) << c.what;
    }
    // Flag 2: the pixels follow raw.
    Bytes raw(6);
    for (int i = 0; i < 6; ++i) raw[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    // Six raw bytes fill a 3 x 2 frame exactly and come out unchanged.
    const gfx::Image frame = gfx::UnpackFrame(Record(raw, 2), 3, 2, "TEST.MFI");
    EXPECT_EQ(Bytes(frame.Pixels().begin(), frame.Pixels().end()), raw);
}

TEST(ImageSetTest, BadFrameRecordsAreReported) {
    struct Case {
        Bytes record;
        const char* expected;
    };
    Bytes noMark = Record({0});
    // Changing only the first byte breaks the mark while the rest of the record stays valid.
    noMark[0] = 'X';
    // Every record goes into a 4 x 3 frame of 12 bytes, the limit the overflow messages name. A
    // raw record with flag 2 needs all 12 bytes, so 3 bytes fall short.
    const Case cases[] = {
        {Bytes{'K', 'W', 'O', 'M'}, "packed record cut short"},
        {noMark, "lacks its KWOM mark"},
        {Record({0x05, 1, 2}), "run past the end"},
        {Record({0x02, 1, 0x03}), "run past the end"},
        {Record({0x01, 0x03, 0x07}), "run past the end"},  // no closing 0
        {Record({0x01, 0xFF, 0x07, 0x00}), "unpack to more than the frame's 12 bytes"},
        {Record({0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 0}), "unpack to more than"},
        {Record({1, 2, 3}, 2), "raw pixels cut short"},
    };
    for (const Case& c : cases) {
        try {
            gfx::UnpackFrame(c.record, 4, 3, "TEST.MFI");
            ADD_FAILURE() << "no error for " << c.expected;
        } catch (const gfx::DataError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
            // Besides the expected phrase, every message must begin with the file name and a
            // colon.
            EXPECT_EQ(std::string(error.what()).rfind("TEST.MFI: ", 0), 0u) << error.what();
        }
    }
}

TEST(ImageSetTest, PackedAndUnpackedFilesLoadAlike) {
    const gfx::ImageSet original = PatternSet(5, 13, 9);
    // The same set, written unpacked, packed, and packed with PackedSetData's second argument
    // true, must parse to an equal set each time.
    for (const Bytes& data : {UnpackedSetData(original), PackedSetData(original), PackedSetData(original, true)}) {
        gfx::ImageSet set(gfx::set_capacity::kSprites);
        gfx::ParseImageSet(MemoryImageFile(data), "TEST.MFI", set);
        EXPECT_EQ(set, original);
        EXPECT_EQ(set.VersionText(), "2.0");
        EXPECT_EQ(set.FrameWordIndex(0), 7);
        // The 13 x 9 frames have size words 12 and 8, so the used words are the seven head words
        // plus five frames of FrameWords(12, 8).
        EXPECT_EQ(set.UsedWords(), 7u + 5u * static_cast<unsigned>(gfx::FrameWords(12, 8)));
        gfx::Image a(40, 40);
        gfx::Image b(40, 40);
        // Frame 3 drawn at (4, 4) from the parsed set and from the original must give the same
        // pixels.
        gfx::DrawImageFrame(3, 4, 4, set, a);
        gfx::DrawImageFrame(3, 4, 4, original, b);
        EXPECT_EQ(a, b);
    }
}

TEST(ImageSetTest, LoadsFromTheDataFileAndGivesItsVersion) {
    ScratchDirectory directory;
    gfx::ImageSet original = PatternSet(2, 4, 4);
    // Frame 1's stored width becomes 32 while frame 0 keeps its own width of 4, so the load must
    // carry each frame's stored head through rather than derive it from the frame size.
    original.SetFrameStoredSize(1, 32, 4);  // a capture's head, width in bits
    directory.Write("TSTSET.MFI", MemoryImageFile(PackedSetData(original)));
    gfx::ImageSet set(gfx::set_capacity::kCursor);
    std::string version;
    // LoadImageSet gets the name without an extension, reads TSTSET.MFI from the scratch directory
    // and reports the file's version text.
    gfx::LoadImageSet("TSTSET", version, set);
    EXPECT_EQ(version, "2.0");
    EXPECT_EQ(set, original);
    EXPECT_EQ(set.FrameStoredWidth(1), 32);
    EXPECT_EQ(set.FrameStoredWidth(0), 4);
}

TEST(ImageSetTest, BadFilesAreReportedAndLeaveTheSetAlone) {
    const gfx::ImageSet original = PatternSet(3, 8, 8);
    const Bytes good = MemoryImageFile(UnpackedSetData(original));
    // Each damaged file is a copy of the good one with a single change applied.
    auto changed = [&](const std::function<void(Bytes&)>& change) {
        Bytes file = good;
        change(file);
        return file;
    };
    // Byte offsets from d address the set's words, as the expected messages show: d is the head
    // length word, d + 6 the last frame index, d + 8 the words per frame, and byte 5 of the file
    // head the length of the set data.
    constexpr std::size_t d = 7;  // where the set's words start in the file
    struct Case {
        const char* what;
        Bytes file;
        std::size_t capacity;
        const char* expected;
    };
    // Worked numbers: last frame index 200 means 201 frames, and 7 + 201 * 35 = 7042 words,
    // against 4000. In the start case, a capacity of 32767 words fits 7 + 471 * 35 = 16492 words,
    // so only the byte limit fails: frame 470 begins at word 16457, which is byte 32914.
    const Case cases[] = {
        {"empty", {}, 4000, "file is empty"},
        {"mark", changed([](Bytes& f) { f[0] = 0; }), 4000, "first byte is not FD"},
        {"head", Bytes{0xFD, 0, 0}, 4000, "cut short in its 7-byte head"},
        {"short data", changed([](Bytes& f) { f.resize(f.size() - 1); }), 4000, "its head says"},
        {"tiny data", MemoryImageFile(Bytes(6, 0)), 4000, "too short for an image set head"},
        {"array", good, 100, "do not fit the set's array of 100 words"},
        {"frames", changed([](Bytes& f) { SetWord(f, d + 6, 200); }), 4000, "201 frames of 8 x 8 take 7042 words, the set's array holds 4000"},
        {"no frames", changed([](Bytes& f) { SetWord(f, d + 6, -1); }), 4000, "last frame index is -1"},
        {"size", changed([](Bytes& f) { SetWord(f, d + 12, -3); }), 4000, "frame size words"},
        {"head words", changed([](Bytes& f) { SetWord(f, d, 9); }), 4000, "head length is 9 words"},
        {"frame words", changed([](Bytes& f) { SetWord(f, d + 8, 30); }), 4000, "words per frame is 30"},
        {"odd marker", changed([](Bytes& f) { SetWord(f, d + 8, -2); }), 4000, "words per frame is -2"},
        {"cut frames", changed([](Bytes& f) { SetWord(f, 5, static_cast<int>(f.size()) - 11); }), 4000,
         "holds 220 bytes of set data, 3 frames of 8 x 8 need 222 bytes"},
        {"start", changed([](Bytes& f) { SetWord(f, d + 6, 470); }), 32767, "beyond byte 32,767"},
    };
    for (const Case& c : cases) {
        gfx::ImageSet set(c.capacity);
        // Before each parse the set holds one 2 x 2 frame with a marked first pixel. Both must
        // survive, so a failing parse may not change the set at all.
        set.Reset(1, 2, 2);
        set.FramePixels(0)[0] = 42;
        try {
            gfx::ParseImageSet(c.file, "TEST.MFI", set);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const gfx::DataError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.what << ": " << error.what();
        }
        EXPECT_EQ(set.FrameCount(), 1) << c.what;
        EXPECT_EQ(set.FramePixels(0)[0], 42) << c.what;
    }
}

TEST(ImageSetTest, BadPackedTablesAreReported) {
    const gfx::ImageSet original = PatternSet(3, 8, 8);
    const Bytes data = PackedSetData(original);
    Bytes beyond = data;
    // Byte 16 of this packed data holds frame 1's table entry, which now points to word 5000, far
    // past the data.
    SetWord(beyond, 2 * 8, 5000);
    EXPECT_NE(ParseError(MemoryImageFile(beyond)).find("frame 1 record at word 5000 lies beyond"), std::string::npos);
    // Keeping only 18 bytes cuts into the three-entry frame table.
    Bytes cut(data.begin(), data.begin() + 18);
    EXPECT_NE(ParseError(MemoryImageFile(cut)).find("frame table of 3 entries runs past"), std::string::npos);
    // Dropping the last three bytes leaves frame 2's packed pixels without their end.
    Bytes truncated(data.begin(), data.end() - 3);
    EXPECT_NE(ParseError(MemoryImageFile(truncated)).find("frame 2: packed pixels run past the end"), std::string::npos);
}

TEST(ImageSetTest, MissingFileNamesIt) {
    ScratchDirectory directory;
    gfx::ImageSet set;
    // The error names the file in full, with the .MFI extension that LoadImageSet adds to the bare
    // name.
    EXPECT_EQ(testing_support::Raised<gfx::DataError>([&] { gfx::LoadImageSet("NOSUCHSET", set); }),
              "NOSUCHSET.MFI: file not found");
}

// A set that loads whole but holds fewer frames than its user draws is named, not drawn blank.
TEST(ImageSetTest, ASetShortOfTheFramesItsUserDrawsIsReported) {
    ScratchDirectory directory;
    const gfx::ImageSet before = PatternSet(3, 2, 2);
    const struct {
        int frames, needed;
        const char* error;  // empty: loads
    } cases[] = {
        {1, 2, "TSTSET.MFI: holds 1 frame, the program draws 2"},
        {27, 28, "TSTSET.MFI: holds 27 frames, the program draws 28"},
        {2, 2, ""},
        {5, 2, ""},
    };
    for (const auto& c : cases) {
        directory.Write("TSTSET.MFI", MemoryImageFile(UnpackedSetData(PatternSet(c.frames, 4, 4))));
        // Each case starts from a copy of the same three-frame set, so that a failed load can be
        // compared against it.
        gfx::ImageSet set = before;
        try {
            // The third argument is the number of frames the caller draws. A file with fewer
            // frames raises a DataError naming both counts, with "frame" singular for one, and the
            // set keeps its earlier contents.
            gfx::LoadImageSet("TSTSET", set, c.needed);
            EXPECT_STREQ(c.error, "") << c.frames;
            EXPECT_EQ(set.FrameCount(), c.frames);
        } catch (const gfx::DataError& error) {
            EXPECT_STREQ(error.what(), c.error);
            EXPECT_EQ(set, before);
        }
    }
}

TEST(ImageSetTest, DrawsFramesClippedAndTransparent) {
    gfx::ImageSet set;
    set.Reset(2, 3, 2);
    // Frame 1 is 3 wide, so its rows are 1 0 3 and 4 5 6.
    const Bytes frame1{1, 0, 3, 4, 5, 6};
    std::copy(frame1.begin(), frame1.end(), set.FramePixels(1).begin());
    gfx::Image image(10, 10, 0xAA);
    gfx::DrawImageFrame(0, 0, 0, set, image);  // all zero: nothing changes
    EXPECT_EQ(image, gfx::Image(10, 10, 0xAA));
    // Drawn at (-1, 8), column -1 is clipped, the 0 lands on (0, 8) and leaves 0xAA, and 3, 5 and
    // 6 fill (1, 8), (0, 9) and (1, 9).
    gfx::DrawImageFrame(-1, 8, 1, set, image);
    EXPECT_EQ(image.At(0, 8), 0xAA);
    EXPECT_EQ(image.At(1, 8), 3);
    EXPECT_EQ(image.At(0, 9), 5);
    EXPECT_EQ(image.At(1, 9), 6);
    gfx::Image before = image;
    // Frame indexes 2 and -1 lie outside the two-frame set and draw nothing.
    gfx::DrawImageFrame(0, 0, 2, set, image);   // not in the set
    gfx::DrawImageFrame(0, 0, -1, set, image);
    EXPECT_EQ(image, before);
}

// Random and damaged files: each load either succeeds or raises DataError, and nothing reads or
// writes outside an array (the sanitizer build watches).
TEST(ImageSetFuzzTest, DamagedFilesNeverReachOutsideTheirArrays) {
    // A fixed seed makes every run feed in the same files.
    std::mt19937 random(12345);
    const gfx::ImageSet original = PatternSet(4, 11, 7);
    const Bytes seeds[] = {MemoryImageFile(UnpackedSetData(original)), MemoryImageFile(PackedSetData(original)),
                           MemoryImageFile(PackedSetData(original, true))};
    int loaded = 0;
    for (int round = 0; round < 6000; ++round) {
        // The three seed files take turns, so the unpacked layout and both packed layouts all get
        // damaged.
        Bytes file = seeds[static_cast<std::size_t>(round) % 3];
        const int kind = static_cast<int>(random() % 4);
        // Byte 0 comes from the seed, so the FD mark stays and parsing reaches the later checks.
        // The file is 7 to 206 bytes long.
        if (kind == 0) {  // random bytes behind a plausible head
            file.resize(7 + random() % 200);
            for (std::size_t i = 1; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(random());
        } else {
            const int edits = 1 + static_cast<int>(random() % 6);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = random() % file.size();
                // Kind 1 writes random bytes, while kinds 2 and 3 flip one bit per edit.
                file[at] = kind == 1 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(file[at] ^ (1u << (random() % 8)));
            }
            // Kind 3 then cuts the file to any length from 0 to its full size. The edits ran
            // first, while the file was still nonempty.
            if (kind == 3) file.resize(random() % (file.size() + 1));
        }
        // Capacities of 1 to 600 words make the array-size checks fire too.
        gfx::ImageSet set(1 + random() % 600);
        try {
            gfx::ParseImageSet(file, "FUZZ.MFI", set);
            ++loaded;
            gfx::Image target(30, 30);
            // Frames -1 and FrameCount are out of range on purpose, and x runs from -10 to 29,
            // partly off the 30-wide target.
            for (int f = -1; f <= set.FrameCount(); ++f) gfx::DrawImageFrame(static_cast<int>(random() % 40) - 10, 3, f, set, target);
        } catch (const gfx::DataError&) {
        }
    }
    // At least one damaged file must still load, so that the drawing path is exercised.
    EXPECT_GT(loaded, 0);
}

}  // namespace

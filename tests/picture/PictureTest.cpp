/*
 * Tests reading BSV pictures. ParseBsvImage turns a file's bytes into a gfx::Image; it takes a
 * name to use in messages and the byte capacity of the image array. LoadBsvImage and
 * LoadBsvBackground read a named file that the test has written into a scratch directory. The
 * tests check the width word rule, the background's screen-size check, the message for each kind
 * of damage, and that an image is left unchanged when the picture fails. A fuzz run edits a valid
 * file at random and requires every picture that loads to have exactly width times height pixels.
 */
#include <gtest/gtest.h>

#include <random>

#include "gfx/DataError.h"
#include "picture/Picture.h"
#include "tests/gfx/Files.h"
#include "tests/support/Raised.h"

namespace {

using testing_gfx::Bytes;
using testing_gfx::BsvFile;
using testing_gfx::ScratchDirectory;

// Pixel i holds i * 7 + 1 cut to a byte, so pixel 0 is 1 and pixel 1 is 8. Neighbouring pixels
// differ, so an offset or stride error shows up in the compared bytes.
Bytes Pixels(int count) {
    Bytes pixels(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 1);
    return pixels;
}

// Returns the message of the DataError that the parse raises, or "no error" when it raises none.
std::string ParseError(const Bytes& file, gfx::Image& image, std::size_t capacity = gfx::kFullScreenImageBytes) {
    return testing_support::Raised<gfx::DataError>([&] { picture::ParseBsvImage(file, "TEST.BSV", image, capacity); });
}

TEST(PictureTest, CaptureWidthInBitsBecomesPixels) {
    const Bytes pixels = Pixels(320 * 200);
    // 2560 is 320 pixels counted in bits (2560 / 8), so both width words must give the same
    // 320-pixel picture.
    for (int widthWord : {2560, 320}) {
        gfx::Image image;
        picture::ParseBsvImage(BsvFile(widthWord, 200, pixels), "TEST.BSV", image);
        EXPECT_EQ(image.Width(), 320);
        EXPECT_EQ(image.Height(), 200);
        EXPECT_EQ(Bytes(image.Pixels().begin(), image.Pixels().end()), pixels);
    }
    // A narrow picture whose width word is in bits but not above 320 keeps that word.
    gfx::Image narrow;
    // 16 is not above 320, so it stays a pixel width, and 16 x 3 needs 48 pixel bytes.
    picture::ParseBsvImage(BsvFile(16, 3, Pixels(48)), "TEST.BSV", narrow);
    EXPECT_EQ(narrow.Width(), 16);
    EXPECT_EQ(narrow.Height(), 3);
}

TEST(PictureTest, LoadsFromTheDataFileIntoTheSceneImage) {
    ScratchDirectory directory;
    directory.Write("TSTPIC.BSV", BsvFile(2560, 200, Pixels(64000)));
    gfx::Image scene(320, 200);
    picture::LoadBsvImage("TSTPIC", scene);
    // 8 is pixel 1 (1 * 7 + 1), which shows that the pixels start right after the size words, with
    // nothing skipped.
    EXPECT_EQ(scene.At(1, 0), 8);
    EXPECT_EQ(scene.At(319, 199), static_cast<std::uint8_t>(63999 * 7 + 1));
}

// The main screen's background must cover the screen: a picture that loads whole but is of
// another size (a 100 x 100 one left the panel and most of the world undrawn) is named.
TEST(PictureTest, ABackgroundOfAnotherSizeThanTheScreenIsReported) {
    ScratchDirectory directory;
    const struct {
        int widthWord, height;
        const char* error;  // empty: loads
    } cases[] = {
        {320, 200, ""},
        {2560, 200, ""},  // a capture's width in bits
        {100, 100, "TSTBG.BSV: picture is 100 x 100, the screen it fills is 320 x 200"},
        {320, 204, "TSTBG.BSV: picture is 320 x 204, the screen it fills is 320 x 200"},
        {160, 400, "TSTBG.BSV: picture is 160 x 400, the screen it fills is 320 x 200"},
    };
    for (const auto& c : cases) {
        // The same rule the loader applies: a word above 320 is bits, so 2560 gives 320, while 100
        // and 160 are kept as they are.
        const int width = c.widthWord > 320 ? c.widthWord / 8 : c.widthWord;
        directory.Write("TSTBG.BSV", BsvFile(c.widthWord, c.height, Pixels(width * c.height)));
        gfx::Image scene(320, 200, 5);
        try {
            picture::LoadBsvBackground("TSTBG", scene);
            EXPECT_STREQ(c.error, "") << c.widthWord << " x " << c.height;
            EXPECT_EQ(scene.At(1, 0), 8);
        } catch (const gfx::DataError& error) {
            EXPECT_STREQ(error.what(), c.error);
            // On a refusal the scene must still be filled entirely with 5, untouched.
            EXPECT_EQ(scene, gfx::Image(320, 200, 5));
        }
    }
}

TEST(PictureTest, BadFilesAreReportedAndLeaveTheImageAlone) {
    Bytes longer = BsvFile(4, 2, Pixels(8));
    longer.push_back(9);  // bytes after the data are not read
    Bytes cut = BsvFile(4, 2, Pixels(8));
    cut.pop_back();
    // Nine bytes are the 7-byte head plus two data bytes. The word at offset 5 is set to 2 to
    // match, so the data ends before both size words.
    Bytes headOnly = BsvFile(4, 2, Pixels(8));
    headOnly.resize(9);
    testing_gfx::SetWord(headOnly, 5, 2);
    struct Case {
        const char* what;
        Bytes file;
        std::size_t capacity;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", {}, 65534, "TEST.BSV: file is empty"},
        {"mark", Bytes{0x00, 0, 0, 0, 0, 0, 0}, 65534, "first byte is not FD"},
        {"head", Bytes{0xFD, 0, 0, 0}, 65534, "cut short in its 7-byte head"},
        {"cut", cut, 65534, "holds 11 bytes of data, its head says 12 bytes"},
        {"too big", BsvFile(320, 200, Pixels(64000)), 1000, "64004 bytes of data do not fit the image array of 1000 bytes"},
        {"no size", headOnly, 65534, "too short for a picture's size words"},
        {"few pixels", BsvFile(4, 3, Pixels(8)), 65534, "holds 8 bytes of pixels, a 4 x 3 picture needs 12 bytes"},
        {"narrow bits", BsvFile(16, 3, Pixels(6)), 65534, "a 16 x 3 picture needs 48 bytes"},
        {"zero", BsvFile(0, 3, Pixels(6)), 65534, "picture size 0 x 3"},
        {"negative", BsvFile(4, -2, Pixels(8)), 65534, "picture size 4 x -2"},
    };
    for (const Case& c : cases) {
        gfx::Image image(3, 3, 5);
        const std::string message = ParseError(c.file, image, c.capacity);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(image, gfx::Image(3, 3, 5)) << c.what;
    }
    gfx::Image image;
    // The extra trailing byte is ignored, so this file loads.
    EXPECT_EQ(ParseError(longer, image), "no error");
    EXPECT_EQ(image.Width(), 4);
}

TEST(PictureTest, MissingFileNamesIt) {
    ScratchDirectory directory;
    gfx::Image image;
    EXPECT_EQ(testing_support::Raised<gfx::DataError>([&] { picture::LoadBsvImage("NOSUCHPIC", image); }),
              "NOSUCHPIC.BSV: file not found");
}

TEST(PictureFuzzTest, DamagedFilesNeverReachOutsideTheirArrays) {
    std::mt19937 random(777);
    const Bytes seed = BsvFile(2560, 20, Pixels(320 * 20));
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes file = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // Mostly the head, where the sizes are.
            const std::size_t at = random() % 2 == 0 ? random() % 11 : random() % file.size();
            file[at] = static_cast<std::uint8_t>(random());
        }
        if (random() % 3 == 0) file.resize(random() % (file.size() + 1));
        gfx::Image image(320, 200);
        try {
            // The capacity varies from 1 to 65534, so the fit check is tested against many limits.
            picture::ParseBsvImage(file, "FUZZ.BSV", image, 1 + random() % 65534);
            ++loaded;
            ASSERT_EQ(image.Pixels().size(), static_cast<std::size_t>(image.Width()) * image.Height());
        } catch (const gfx::DataError&) {
        }
    }
    // At least one round must load, or the pixel-count assertion above would never be checked.
    EXPECT_GT(loaded, 0);
}

}  // namespace

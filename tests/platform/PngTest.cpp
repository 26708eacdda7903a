/*
 * Tests the PNG code. Level8 widens six-bit palette levels to eight bits, SavePng and ReadPng
 * write and read indexed pictures, and SaveScreen saves a machine's video memory through its
 * palette. EncodeIndexedPng builds a file without compression. Saving must never leave its
 * "name.part" file behind; it writes through links and devices and keeps an existing picture when
 * a save fails. Errors in reading or writing are one line that begins with the file name. The
 * fixture gives each test a fresh folder named by process id and removes it afterwards.
 */
#include "platform/Png.h"
#include "platform/PngEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

class Png : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tv_png_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Message(const std::filesystem::path& file) {
        try {
            // Returns the error text, or "(read)" when the file loads, so a missing error shows up
            // in the comparison.
            ReadPng(file);
        } catch (const Error& e) {
            return e.what();
        }
        return "(read)";
    }

    std::filesystem::path dir;
};

TEST(Level8, ScalesSixBitLevelsToTheFullRange) {
    EXPECT_EQ(Level8(0), 0);
    EXPECT_EQ(Level8(1), 4);
    EXPECT_EQ(Level8(32), 130);
    EXPECT_EQ(Level8(62), 251);
    // The expected levels are v*255/63 rounded to the nearest: 32 gives 129.52, so 130, and 1
    // gives 4.05, so 4.
    EXPECT_EQ(Level8(63), 255);
    for (int v = 1; v < 64; ++v) EXPECT_GT(Level8(v), Level8(v - 1));
}

TEST_F(Png, RoundTripKeepsIndicesAndScalesThePalette) {
    const int w = 7, h = 5;  // odd sizes catch row-stride mistakes
    std::vector<std::uint8_t> pixels(w * h);
    // i*37 wraps into 0..255, so the seven-by-five picture uses a spread of indices.
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    Palette palette{};
    // Every entry stays a six-bit level, from 0 to 63.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 7) % 64);
    auto file = dir / "round.png";
    SavePng(file, pixels.data(), w, h, palette);
    PngPicture pic = ReadPng(file);
    EXPECT_EQ(pic.width, w);
    EXPECT_EQ(pic.height, h);
    EXPECT_EQ(pic.pixels, pixels);
    for (int i = 0; i < 768; ++i) EXPECT_EQ(pic.palette[i], Level8(palette[i])) << i;
    // The saver's temporary "round.png.part" must be gone after the save.
    EXPECT_FALSE(std::filesystem::exists(dir / "round.png.part"));
}

TEST_F(Png, SaveScreenWritesVideoMemoryThroughThePalette) {
    // Every member returns a fixed or empty result except the palette and the video memory, which
    // are all SaveScreen reads here.
    class Screen : public Machine {  // the least machine that shows one picture
    public:
        void SetVideoMode(int) override {}
        int VideoMode() const override { return 320; }
        int VideoWidth() const override { return 320; }
        int VideoHeight() const override { return 200; }
        void LoadPalette(const Palette& p) override { palette = p; }
        const Palette& CurrentPalette() const override { return palette; }
        std::uint8_t* VideoMemory() override { return memory.data(); }
        const std::uint8_t* VideoMemory() const override { return memory.data(); }
        void VideoChanged() override {}
        void WriteText(int, int, std::string_view, int) override {}
        std::string ReadKey() override { return {}; }
        void PushKey(std::string_view) override {}
        MouseState ReadMouse() override { return {}; }
        double TimeOfDay() override { return 0; }
        bool QuitRequested() override { return false; }
        Palette palette{};
        // 64000 bytes is one byte per pixel of 320 by 200.
        std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(64000, 0);
    } screen;
    screen.palette[3 * 200 + 1] = 63;
    screen.palette[3 * 200 + 2] = 21;
    screen.memory[100 * 320 + 50] = 200;
    auto file = dir / "screen.png";
    SaveScreen(screen, file);
    PngPicture pic = ReadPng(file);
    // Entry 200 has green 63, which widens to 0xFF, and blue 21, which gives 21*255/63 = 85, or
    // 0x55.
    EXPECT_EQ(pic.Rgb(50, 100), 0x00FF55u);
    EXPECT_EQ(pic.Rgb(51, 100), 0x000000u);
}

// A link or a device under the name (--shot /dev/stdout) is written through as a shell's >
// writes, never replaced by a plain file: run as root, /dev/stdout itself was replaced.
TEST_F(Png, ALinkOrADeviceIsWrittenThroughNotReplaced) {
    std::vector<std::uint8_t> pixels(4, 3);
    const Palette palette{};
    std::filesystem::create_symlink(dir / "target.png", dir / "link.png");
    std::filesystem::create_symlink("/dev/null", dir / "null.png");
    SavePng(dir / "link.png", pixels.data(), 2, 2, palette);
    SavePng(dir / "null.png", pixels.data(), 2, 2, palette);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "null.png"));
    // The dangling link's target is created and holds the picture.
    EXPECT_EQ(ReadPng(dir / "target.png").pixels, pixels);
    EXPECT_FALSE(std::filesystem::exists(dir / "link.png.part"));
    EXPECT_FALSE(std::filesystem::exists(dir / "null.png.part"));
}

TEST_F(Png, AFailedSaveNamesTheFileAndLeavesNothing) {
    std::vector<std::uint8_t> pixels(4, 1);
    Palette palette{};
    auto file = dir / "missing-dir" / "x.png";
    try {
        SavePng(file, pixels.data(), 2, 2, palette);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + ": cannot write: No such file or directory");
    }
    // A zero width fails, and no file of that name appears.
    EXPECT_THROW(SavePng(dir / "empty.png", pixels.data(), 0, 2, palette), Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
    // An existing picture stays whole when a new one cannot be written over it.
    auto keep = dir / "keep.png";
    SavePng(keep, pixels.data(), 2, 2, palette);
    // A negative width fails after a good save, and the old picture still reads back.
    EXPECT_THROW(SavePng(keep, pixels.data(), -1, 2, palette), Error);
    EXPECT_EQ(ReadPng(keep).width, 2);
}

TEST_F(Png, ReadingABadFileGivesOneLineNamingIt) {
    auto missing = dir / "none.png";
    EXPECT_EQ(Message(missing), missing.string() + ": cannot open: No such file or directory");

    auto text = dir / "text.png";
    std::ofstream(text) << "not a picture at all";
    EXPECT_EQ(Message(text), text.string() + ": not a PNG file");

    // A good file cut short in its pixel data.
    std::vector<std::uint8_t> pixels(320 * 200);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    Palette palette{};
    auto whole = dir / "whole.png";
    SavePng(whole, pixels.data(), 320, 200, palette);
    auto size = std::filesystem::file_size(whole);
    // The cuts fall at half the file, at 40 bytes, and at 9 bytes, one past the eight-byte PNG
    // signature.
    for (auto keep : {size / 2, std::uintmax_t{40}, std::uintmax_t{9}}) {
        auto cut = dir / ("cut" + std::to_string(keep) + ".png");
        std::filesystem::copy_file(whole, cut);
        std::filesystem::resize_file(cut, keep);
        std::string message = Message(cut);
        // Each cut gives one line starting with the file name and "damaged PNG file".
        EXPECT_EQ(message.rfind(cut.string() + ": damaged PNG file", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

// The browser build's encoder stores the data uncompressed: libpng must read back every pixel and
// colour, also where the data needs more than one stored block (over 65,535 bytes).
TEST_F(Png, StoredEncoderGivesWhatLibpngReadsBack) {
    Palette palette{};
    for (int i = 0; i < 768; ++i) palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 37) & 63);
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {320, 200}, {640, 480}, {3, 70000}};
    for (const auto& size : sizes) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) * size.height);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
        const std::filesystem::path file = dir / "stored.png";
        std::ofstream(file, std::ios::binary) << EncodeIndexedPng(pixels.data(), size.width, size.height, palette);
        const PngPicture back = ReadPng(file);
        ASSERT_EQ(back.width, size.width);
        ASSERT_EQ(back.height, size.height);
        // Index values must come back exactly for each size.
        EXPECT_EQ(back.pixels, pixels) << size.width << " x " << size.height;
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(back.palette[static_cast<std::size_t>(i)], Level8(palette[static_cast<std::size_t>(i)])) << i;
    }
}

}  // namespace
}  // namespace platform

/*
 * Exercises graphics start-up, palette loading, mode switching, presenting, scene snapshots and
 * fading against FakeMachine, which records what reaches the screen, the palette and the clock.
 * Start-up reads COLORS.PAL from the current directory, which ScratchDirectory points at a fresh
 * folder, then switches to the 320 mode and builds the scene and frame images and a row-offset
 * table. Every kind of bad palette file must end in a DataError whose one-line message begins with
 * the file name. The remaining tests check results through the fake's screen bytes, frame count,
 * palette-load count and clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>
#include <tuple>

#include "gfx/DataError.h"
#include "gfx/Display.h"
#include "gfx/Draw.h"
#include "tests/gfx/FakeMachine.h"
#include "tests/gfx/Files.h"
#include "tests/support/Raised.h"

namespace {

using testing_gfx::Bytes;
using testing_gfx::FakeMachine;
using testing_gfx::ScratchDirectory;
using testing_support::Raised;

// Builds a valid 768-byte palette of 256 grey colours whose three levels are all i / 4, so every
// level lies in 0..63: colour 255 gets 63 and colour 4 gets 1.
Bytes GreyPalette() {
    Bytes bytes;
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<std::uint8_t>(i / 4));
    }
    return bytes;
}

// The row table holds one offset per row plus an end entry, so 200 rows give 201 entries spaced
// 320 apart, the last being 200 x 320 = 64000.
TEST(DisplayTest, StartUpMakesTheScreenImagesAndRowTable) {
    ScratchDirectory directory;
    directory.Write("COLORS.PAL", GreyPalette());
    FakeMachine machine;
    const auto graphics = gfx::StartGraphics(machine);
    const gfx::GraphicsContext& context = graphics->context;
    EXPECT_EQ(context.maxX, 319);
    EXPECT_EQ(context.maxY, 199);
    EXPECT_EQ(context.displayMode, 320);
    EXPECT_EQ(machine.VideoMode(), 320);
    EXPECT_EQ(context.sceneImage, &graphics->sceneImage);
    EXPECT_EQ(context.frameImage, &graphics->frameImage);
    for (const gfx::Image* image : {context.sceneImage, context.frameImage}) {
        EXPECT_EQ(image->Width(), 320);
        EXPECT_EQ(image->Height(), 200);
    }
    ASSERT_EQ(graphics->rowOffsets.size(), 201u);
    EXPECT_EQ(graphics->rowOffsets[1], 320);
    EXPECT_EQ(graphics->rowOffsets.back(), 64000);
    // Index 3 x 255 is colour 255's first level, 255 / 4 = 63; index 3 x 4 + 1 is colour 4's
    // second level, 4 / 4 = 1.
    EXPECT_EQ(machine.CurrentPalette()[3 * 255], 63);
    EXPECT_EQ(context.palette[3 * 4 + 1], 1);
}

// Each case gets its own fresh directory so no case's TEST.PAL is seen by the next; only a
// substring of the message is required, and the message must hold no line break.
TEST(DisplayTest, BadPaletteFilesStopWithOneLine) {
    struct Case {
        const char* what;
        std::function<void(ScratchDirectory&)> prepare;
        const char* expected;
    };
    Bytes bright = GreyPalette();
    // Byte 300 is the first level of colour 100 (300 / 3), set one above the highest allowed level
    // of 63.
    bright[300] = 64;
    const Case cases[] = {
        {"missing", [](ScratchDirectory&) {}, "TEST.PAL: file not found"},
        {"short", [](ScratchDirectory& d) { d.Write("TEST.PAL", Bytes(700, 1)); }, "TEST.PAL: holds 700 bytes, a palette has exactly 768"},
        {"long", [](ScratchDirectory& d) { d.Write("TEST.PAL", Bytes(769, 1)); }, "TEST.PAL: holds 769 bytes"},
        {"level", [&](ScratchDirectory& d) { d.Write("TEST.PAL", bright); }, "TEST.PAL: colour 100 has level 64"},
        // Not a file at all: refused at once, never waited on or read without end.
        {"folder", [](ScratchDirectory& d) { std::filesystem::create_directory(d.Path() / "TEST.PAL"); },
         "TEST.PAL: is a directory, not a file"},
        {"fifo", [](ScratchDirectory& d) { ::mkfifo((d.Path() / "TEST.PAL").c_str(), 0600); },
         "TEST.PAL: is not a regular file"},
        {"device", [](ScratchDirectory& d) { std::filesystem::create_symlink("/dev/zero", d.Path() / "TEST.PAL"); },
         "TEST.PAL: is not a regular file"},
        {"huge", [](ScratchDirectory& d) { d.Write("TEST.PAL", Bytes(3u << 20, 1)); }, "TEST.PAL: file too large"},
    };
    for (const Case& c : cases) {
        ScratchDirectory directory;
        c.prepare(directory);
        const std::string message = Raised<gfx::DataError>([&] { gfx::LoadPaletteFile("TEST.PAL"); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

// The ten-byte palette must stop start-up before any mode is set, so the fake still reports its
// initial mode 0.
TEST(DisplayTest, StartUpStopsOnABadPalette) {
    ScratchDirectory directory;
    directory.Write("COLORS.PAL", Bytes(10, 0));
    FakeMachine machine;
    EXPECT_NE(Raised<gfx::DataError>([&] { gfx::StartGraphics(machine); }).find("COLORS.PAL: holds 10 bytes"), std::string::npos);
    EXPECT_EQ(machine.VideoMode(), 0);  // the display was not switched
}

TEST(DisplayTest, ModesSetTheScreenSize) {
    FakeMachine machine;
    gfx::GraphicsContext context;
    context.machine = &machine;
    context.maxX = 11;
    context.maxY = 22;
    // Mode 0 changes displayMode only; maxX and maxY keep whatever they held before.
    gfx::SetDisplayMode(context, 0);  // text mode keeps the size
    EXPECT_EQ(context.displayMode, 0);
    EXPECT_EQ(context.maxX, 11);
    EXPECT_EQ(context.maxY, 22);
    // Each tuple is mode, maxX, maxY, the maxima being one less than that mode's width and height.
    const std::tuple<int, int, int> modes[] = {{320, 319, 199}, {640, 639, 479}, {800, 799, 599}, {1024, 1023, 767}};
    for (auto [mode, maxX, maxY] : modes) {
        gfx::SetDisplayMode(context, mode);
        EXPECT_EQ(context.displayMode, mode);
        EXPECT_EQ(machine.VideoMode(), mode);
        EXPECT_EQ(context.maxX, maxX);
        EXPECT_EQ(context.maxY, maxY);
    }
    const int loads = machine.paletteLoads;
    // An unknown value leaves displayMode at the last good mode, 1024, and loads the palette
    // exactly once more.
    gfx::SetDisplayMode(context, 123);  // any other value only reloads the colours
    EXPECT_EQ(context.displayMode, 1024);
    EXPECT_EQ(machine.paletteLoads, loads + 1);
}

// Presenting copies colour 0 as well, so it is a full replace rather than a transparent draw, and
// each call counts one frame.
TEST(DisplayTest, PresentReplacesEveryPixelAndCutsAtTheScreenEdge) {
    FakeMachine machine;
    gfx::GraphicsContext context;
    context.machine = &machine;
    gfx::SetDisplayMode(context, 320);
    gfx::Image full(320, 200, 7);
    full.At(5, 5) = 0;
    gfx::PresentImage(context, 0, 0, full);
    EXPECT_EQ(machine.Screen(0, 0), 7);
    EXPECT_EQ(machine.Screen(319, 199), 7);
    EXPECT_EQ(machine.Screen(5, 5), 0);  // colour 0 is copied too
    EXPECT_EQ(machine.framesPresented, 1);

    gfx::Image small(4, 3, 9);
    // The 4 x 3 image at (318,198) keeps only its top-left 2 x 2 pixels; at (-2,-1) only columns
    // 2..3 and rows 1..2 survive, landing on screen columns 0..1 and rows 0..1, while (317,199),
    // (2,0) and (0,2) keep colour 7.
    gfx::PresentImage(context, 318, 198, small);
    gfx::PresentImage(context, -2, -1, small);
    EXPECT_EQ(machine.Screen(318, 198), 9);
    EXPECT_EQ(machine.Screen(319, 199), 9);
    EXPECT_EQ(machine.Screen(317, 199), 7);
    EXPECT_EQ(machine.Screen(0, 0), 9);
    EXPECT_EQ(machine.Screen(1, 1), 9);
    EXPECT_EQ(machine.Screen(2, 0), 7);
    EXPECT_EQ(machine.Screen(0, 2), 7);
}

TEST(DisplayTest, SnapshotCopiesTheSceneAndReadsTheMouse) {
    FakeMachine machine;
    gfx::GraphicsContext context;
    context.machine = &machine;
    gfx::Image scene(320, 200, 3);
    gfx::Image frame(320, 200, 0);
    context.sceneImage = &scene;
    context.frameImage = &frame;
    // The mouse x of 200 is read back halved as 100, y stays 50, and the pressed left button shows
    // as -1.
    machine.mouse = {200, 50, platform::kLeftButton};
    gfx::SnapshotScene(context);
    EXPECT_EQ(frame, scene);
    EXPECT_EQ(context.mouseX, 100);
    EXPECT_EQ(context.mouseY, 50);
    EXPECT_EQ(context.leftButton, -1);
}

TEST(DisplayTest, FadeOutDarkensInSixteenShownSteps) {
    FakeMachine machine;
    gfx::GraphicsContext context;
    context.machine = &machine;
    gfx::SetDisplayMode(context, 320);
    gfx::Image image(320, 200, 0x5F);
    image.At(1, 1) = 0x37;
    // The clock starts 0.01 seconds before 86400 and the fake wraps it to near 0, so the fade's
    // timing must survive the time of day going backwards; it ends below 1.0.
    machine.clock = 86399.99;  // the steps run across midnight
    gfx::FadeOutImage(context, 0, 0, 319, 199, image);
    EXPECT_EQ(machine.framesPresented, 16);
    EXPECT_EQ(image.At(0, 0), 0x50);
    EXPECT_EQ(image.At(1, 1), 0x30);
    EXPECT_EQ(machine.Screen(0, 0), 0x50);
    EXPECT_LT(machine.clock, 1.0);
}

// The stop callback is asked once per step and says stop on its third call: the fade returns false
// with fewer than 16 frames shown, yet every pixel already has shade 0, as 0x5F becomes 0x50 and
// 0x37 becomes 0x30.
TEST(DisplayTest, AStoppedFadeEndsAtOnceWithEveryShadeZero) {
    FakeMachine machine;
    gfx::GraphicsContext context;
    context.machine = &machine;
    gfx::SetDisplayMode(context, 320);
    gfx::Image image(320, 200, 0x5F);
    image.At(1, 1) = 0x37;
    int asked = 0;
    const bool finished = gfx::FadeOutImage(context, 0, 0, 319, 199, image, [&] { return ++asked == 3; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(asked, 3);
    EXPECT_LT(machine.framesPresented, 16);
    EXPECT_EQ(image.At(0, 0), 0x50);
    EXPECT_EQ(image.At(1, 1), 0x30);
}

// With seed 99 fixed, each round truncates every fourth palette to under 1600 bytes, then
// overwrites up to two bytes with values 0..79, some above 63; parsing must either yield levels
// all at most 63 or throw with a message starting "FUZZ.PAL: ".
TEST(DisplayTest, DamagedPalettesEitherLoadOrStopWithOneLine) {
    std::mt19937 random(99);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = GreyPalette();
        if (round % 4 == 0) bytes.resize(random() % 1600);
        // The emptiness check keeps random() % bytes.size() from dividing by zero when truncation
        // left no bytes.
        for (int e = static_cast<int>(random() % 3); e > 0 && !bytes.empty(); --e) {
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random() % 80);
        }
        try {
            const platform::Palette palette = gfx::ParsePalette(bytes, "FUZZ.PAL");
            for (std::uint8_t level : palette) ASSERT_LE(level, 63);
            ++loaded;
        } catch (const gfx::DataError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("FUZZ.PAL: ", 0), 0u);
        }
    }
    EXPECT_GT(loaded, 0);
}

TEST(DisplayTest, BannerText) { EXPECT_EQ(gfx::LibraryBanner(), "ZANTO SYSTEM 3.0R27-Vesa"); }

}  // namespace

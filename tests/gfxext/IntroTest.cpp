#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "gfx/DataError.h"
#include "gfx/Display.h"
#include "gfx/ImageSet.h"
#include "gfx/Quit.h"
#include "gfxext/Intro.h"
#include "gfxext/Recolor.h"
#include "platform/Headless.h"
#include "platform/Png.h"
#include "tests/gfx/FakeMachine.h"
#include "tests/gfx/Files.h"
#include "tests/support/Raised.h"

namespace {

using testing_support::Raised;

using Picture = std::vector<std::uint8_t>;

// Keeps every picture the intro shows that differs from the one before, with the clock at that
// moment; a key and a button press can be given for chosen moments.
class RecordingMachine : public testing_gfx::FakeMachine {
public:
    struct Shown {
        double time;
        Picture screen;
    };

    void VideoChanged() override {
        ++framesPresented;
        Picture screen(VideoMemory(), VideoMemory() + 320 * 200);
        if (shown.empty() || shown.back().screen != screen) shown.push_back({clock, std::move(screen)});
    }
    std::string ReadKey() override {
        if (keyAt >= 0 && clock >= keyAt) {
            keyAt = -1;
            return "x";
        }
        return {};
    }
    platform::MouseState ReadMouse() override {
        platform::MouseState state = mouse;
        if (pressAt >= 0 && clock >= pressAt && clock < releaseAt) state.buttons = platform::kLeftButton;
        clock += clockStep;  // time passes while a held button is waited out
        return state;
    }

    double keyAt = -1;
    double pressAt = -1;
    double releaseAt = -1;
    std::vector<Shown> shown;
};

constexpr double kStart = 36000.0;

struct IntroFixture : ::testing::Test {
    IntroFixture() {
        machine.clock = kStart;
        machine.clockStep = 0.02;
        graphics.context.machine = &machine;
        gfx::SetDisplayMode(graphics.context, 320);
        graphics.sceneImage.Resize(320, 200);
        graphics.frameImage.Resize(320, 200);
        graphics.context.sceneImage = &graphics.sceneImage;
        graphics.context.frameImage = &graphics.frameImage;
        gfx::LoadImageSet("KWOM", mark);
        gfxext::RecolorImageSet(mark, kGold);
    }

    static int Count(const Picture& screen, int colour) { return static_cast<int>(std::count(screen.begin(), screen.end(), colour)); }
    static int At(const Picture& screen, int x, int y) { return screen[static_cast<std::size_t>(y) * 320 + x]; }

    // The box holding every pixel of colour within rows top..bottom: left, right, top, bottom.
    static std::array<int, 4> Box(const Picture& screen, int colour, int top = 0, int bottom = 199) {
        std::array<int, 4> box{320, -1, 200, -1};
        for (int y = top; y <= bottom; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (At(screen, x, y) != colour) continue;
                box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y), std::max(box[3], y)};
            }
        }
        return box;
    }

    // The four gold letters at their final places: centred, 48 columns apart, rows 87..111.
    void ExpectFinalMark(const Picture& screen) const {
        for (int g = 0; g < 4; ++g) {
            const auto pixels = mark.FramePixels(g);
            for (int py = 0; py < 25; ++py) {
                for (int px = 0; px < 25; ++px) {
                    const int p = pixels[static_cast<std::size_t>(py * 25 + px)];
                    if (p != 0) {
                        ASSERT_EQ(At(screen, 75 + 48 * g + px, 87 + py), p) << "letter " << g;
                    }
                }
            }
        }
    }

    // The picture of the wait after the full show, followed by the fade and black. The fade's
    // sixteenth step changes nothing on the screen: fifteen steps take shade 15 to 0.
    const Picture& Finished() const {
        EXPECT_GE(machine.shown.size(), 17u);
        return machine.shown[machine.shown.size() - 17].screen;
    }

    bool Black(const Picture& screen) const { return Count(screen, 0) == 320 * 200; }

    void ExpectImagesCleared() const {
        for (const gfx::Image* image : {&graphics.sceneImage, &graphics.frameImage}) {
            EXPECT_EQ(image->Width(), 320);
            EXPECT_EQ(image->Height(), 200);
            EXPECT_TRUE(std::all_of(image->Pixels().begin(), image->Pixels().end(), [](auto p) { return p == 0; }));
        }
    }

    static constexpr gfxext::RecolorRule kGold[] = {{5, 0, 11}};
    static constexpr int kDot = 191;
    RecordingMachine machine;
    gfx::Graphics graphics;
    gfx::ImageSet mark;
};

TEST_F(IntroFixture, TheDotsCloseInOnTheCentreUntilTheMarkSettles) {
    gfxext::GraphicsIntro(graphics);
    const auto& shown = machine.shown;
    ASSERT_GE(shown.size(), 9u);
    // Eight dotted pictures, each closer in than the one before, all around the centre.
    int previousHeight = 1000;
    for (int step = 0; step < 8; ++step) {
        const auto box = Box(shown[static_cast<std::size_t>(step)].screen, kDot);
        const int height = box[3] - box[2];
        EXPECT_LT(height, previousHeight) << step;
        previousHeight = height;
        EXPECT_NEAR((box[2] + box[3]) / 2.0, 99, 2) << step;
        // The first two run off the sides of the screen.
        if (step >= 2) {
            EXPECT_NEAR((box[0] + box[1]) / 2.0, 159.5, 4) << step;
        }
    }
    // The first is spread far past the mark (factor 9), whose letters are 25 rows high.
    const auto first = Box(shown[0].screen, kDot);
    EXPECT_GT(first[3] - first[2], 150);
    // The zoom runs one step per tick of the old timer: about half a second for the eight steps.
    EXPECT_NEAR(shown[8].time - shown[0].time, 8 / 18.2, 0.1);
    // Then the mark at its final size and place, steady through the wait.
    ExpectFinalMark(shown[8].screen);
}

TEST_F(IntroFixture, WallpaperBandsBannerAndCaption) {
    gfxext::GraphicsIntro(graphics);
    const Picture& screen = Finished();
    ExpectFinalMark(screen);

    // Wallpaper: hue 5 all over, apart from the mark, the caption and the banner.
    int wallpaper = 0;
    for (int y = 0; y < 190; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool mark = y >= 87 && y <= 111 && x >= 75 && x <= 243;
            const bool caption = y >= 127 && y <= 137;
            if (mark || caption) continue;
            ASSERT_EQ(At(screen, x, y) / 16, 5) << x << "," << y;
            ++wallpaper;
        }
    }
    EXPECT_GT(wallpaper, 50000);
    // The tile at the top-left corner starts with shade 15, darkened by the fourteen bands over row 0.
    EXPECT_EQ(At(screen, 0, 0), 0x51);
    // Brightest just above the middle, darker toward both edges.
    auto rowShade = [&](int y) {
        int sum = 0;
        for (int x = 0; x < 70; ++x) sum += At(screen, x, y) % 16;  // left of the mark
        return sum / 70.0;
    };
    EXPECT_LT(rowShade(0), rowShade(40));
    EXPECT_LT(rowShade(40), rowShade(80));
    EXPECT_LT(rowShade(80), rowShade(98));
    EXPECT_GT(rowShade(98), rowShade(140));
    EXPECT_GT(rowShade(140), rowShade(185));

    // The banner in the bottom-left corner, in the font's own hue 0.
    const auto banner = Box(screen, 15, 150);
    EXPECT_LE(banner[0], 2);
    EXPECT_GE(banner[2], 192);
    EXPECT_LE(banner[3], 197);
    EXPECT_LE(banner[1], 24 * 5);

    // The caption: bright, centred on the screen, one glyph height below the mark's rows, with
    // dark copies one pixel up-left and down-right.
    const auto caption = Box(screen, kDot, 113);
    EXPECT_GE(caption[2], 129);
    EXPECT_LE(caption[3], 134);
    EXPECT_NEAR((caption[0] + caption[1]) / 2.0, 159.5, 4);
    int dark = 0;
    int darkAbove = 0;
    for (int y = 113; y < 190; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int p = At(screen, x, y);
            if (p / 16 == 11 && p % 16 <= 5) {
                ++dark;
                darkAbove += y == 128;
            }
        }
    }
    EXPECT_GT(dark, 0);
    EXPECT_GT(darkAbove, 0);
}

TEST_F(IntroFixture, WaitsTwoSecondsThenFadesToBlack) {
    gfxext::GraphicsIntro(graphics);
    const auto& shown = machine.shown;
    ASSERT_GE(shown.size(), 17u);
    // After the wait, the fade darkens step by step until every shade is 0; then black.
    EXPECT_TRUE(Black(shown.back().screen));
    const Picture& faded = shown[shown.size() - 2].screen;
    EXPECT_TRUE(std::all_of(faded.begin(), faded.end(), [](auto p) { return p % 16 == 0; }));
    EXPECT_FALSE(Black(faded));  // the hues stay
    auto shades = [](const Picture& picture) {
        long sum = 0;
        for (auto p : picture) sum += p % 16;
        return sum;
    };
    for (std::size_t i = shown.size() - 16; i < shown.size() - 1; ++i) {
        EXPECT_LT(shades(shown[i].screen), shades(shown[i - 1].screen)) << i;
        EXPECT_EQ(At(shown[i].screen, 0, 0), 0x50) << i;  // shade 1 reaches 0 in the first step and stays
    }
    ExpectFinalMark(Finished());
    EXPECT_NEAR(shown[shown.size() - 16].time - shown[shown.size() - 17].time, 2.0, 0.1);
    ExpectImagesCleared();
}

TEST_F(IntroFixture, AKeyCutsEveryPhaseShort) {
    struct Case {
        const char* when;
        double keyAfter;
    };
    for (const Case& c : {Case{"during the zoom", 0.15}, Case{"during the wait", 1.0}}) {
        RecordingMachine fresh;
        fresh.clock = kStart;
        fresh.clockStep = 0.02;
        fresh.keyAt = kStart + c.keyAfter;
        graphics.context.machine = &fresh;
        gfx::SetDisplayMode(graphics.context, 320);
        gfxext::GraphicsIntro(graphics);
        // The mark and the caption are shown at once, then black: no wait left, no fade.
        EXPECT_LT(fresh.clock - kStart, c.keyAfter + 0.1) << c.when;
        ASSERT_GE(fresh.shown.size(), 2u);
        EXPECT_TRUE(Black(fresh.shown.back().screen));
        const Picture& last = fresh.shown[fresh.shown.size() - 2].screen;
        ExpectFinalMark(last);
        EXPECT_GE(Box(last, kDot, 113)[1], 0) << c.when << ": caption";
        EXPECT_LT(fresh.keyAt, 0) << c.when << ": the key was used up";
        ExpectImagesCleared();
    }
}

TEST_F(IntroFixture, AClickCutsItShortAndIsWaitedOut) {
    machine.pressAt = kStart + 0.2;
    machine.releaseAt = kStart + 0.7;
    gfxext::GraphicsIntro(graphics);
    EXPECT_GE(machine.clock, machine.releaseAt);
    EXPECT_LT(machine.clock - kStart, 1.0);
    EXPECT_EQ(graphics.context.leftButton, 0);
    EXPECT_TRUE(Black(machine.shown.back().screen));
    ExpectFinalMark(machine.shown[machine.shown.size() - 2].screen);
}

TEST_F(IntroFixture, WithoutTheShowTheMarkComesAtOnceAndNothingFades) {
    gfxext::GraphicsIntro(graphics, false);
    const auto& shown = machine.shown;
    ASSERT_GE(shown.size(), 2u);
    ExpectFinalMark(shown.front().screen);
    // No dotted picture: the first has only the mark's own bright pixels above the caption.
    EXPECT_EQ(Box(shown.front().screen, kDot, 0, 86)[1], -1);
    // The finished picture stays for two seconds and goes straight to black.
    EXPECT_TRUE(Black(shown.back().screen));
    const Picture& finished = shown[shown.size() - 2].screen;
    ExpectFinalMark(finished);
    EXPECT_NEAR(machine.clock - kStart, 2.0, 0.15);
    ExpectImagesCleared();
}

TEST_F(IntroFixture, RunsAcrossMidnightAsAtAnyOtherTime) {
    machine.clock = 86400.0 - 1.0;  // midnight falls in the wait
    gfxext::GraphicsIntro(graphics);
    const double elapsed = machine.clock + 86400.0 - (86400.0 - 1.0);
    EXPECT_NEAR(elapsed, 3.5, 0.5);
    ASSERT_GE(machine.shown.size(), 17u);
    ExpectFinalMark(Finished());
    EXPECT_TRUE(Black(machine.shown.back().screen));
}

TEST_F(IntroFixture, ClosingTheProgramUnwindsItWithTheImagesCleared) {
    machine.quit = true;
    EXPECT_THROW(gfxext::GraphicsIntro(graphics), gfx::QuitRequest);
    ExpectImagesCleared();
}

TEST_F(IntroFixture, BadDataFilesRaiseOneLineNamingTheFile) {
    graphics.sceneImage.Fill(7);
    testing_gfx::ScratchDirectory directory;
    // A mark of four frames lacks the wallpaper tiles.
    directory.Write("KWOM.MFI", testing_gfx::MemoryImageFile(testing_gfx::UnpackedSetData(testing_gfx::PatternSet(4, 25, 25))));
    EXPECT_EQ(Raised<gfx::DataError>([&] { gfxext::GraphicsIntro(graphics); }),
              "KWOM.MFI: holds 4 frames, the intro needs 8");
    // A damaged file stops the intro before anything is drawn.
    directory.Write("ZANTONEW.MFI", {0xFD, 0, 0});
    directory.Write("KWOM.MFI", testing_gfx::MemoryImageFile(testing_gfx::UnpackedSetData(testing_gfx::PatternSet(8, 25, 25))));
    const std::string message = Raised<gfx::DataError>([&] { gfxext::GraphicsIntro(graphics); });
    EXPECT_NE(message.find("ZANTONEW"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(graphics.sceneImage.Pixels()[0], 7);
    EXPECT_TRUE(machine.shown.empty());
}

// On the headless machine's virtual clock the whole show runs the same way every time.
TEST(IntroHeadless, RunsTheSameOnTheVirtualClock) {
    auto run = [] {
        platform::HeadlessOptions options;
        options.virtualClock = true;
        options.clockStart = 9 * 3600;
        options.quitAtScriptEnd = false;
        platform::HeadlessMachine machine(std::move(options));
        auto graphics = gfx::StartGraphics(machine);
        gfxext::GraphicsIntro(*graphics);
        return std::make_pair(machine.FramesPresented(), machine.TimeOfDay());
    };
    const auto first = run();
    EXPECT_EQ(run(), first);
    // About two and a half seconds of show at 70 frames a second.
    EXPECT_GT(first.first, 150);
    EXPECT_LT(first.first, 250);
}

// A key during the fade ends it: the screen goes black at once, not after the remaining steps.
TEST(IntroHeadless, AKeyDuringTheFadeEndsIt) {
    struct Run {
        long frames;
        std::string keysLeft;
        bool blackAtEnd;
        bool imagesClear;
    };
    auto run = [](const std::string& script) {
        platform::HeadlessOptions options;
        options.virtualClock = true;
        options.clockStart = 9 * 3600;
        options.quitAtScriptEnd = false;
        if (!script.empty()) options.script = platform::ParseScript(script, "fade.script");
        platform::HeadlessMachine machine(std::move(options));
        auto graphics = gfx::StartGraphics(machine);
        gfxext::GraphicsIntro(*graphics);
        const std::uint8_t* video = machine.VideoMemory();
        auto zero = [](auto p) { return p == 0; };
        Run result{machine.FramesPresented(), machine.ReadKey(), std::all_of(video, video + 320 * 200, zero),
                   std::all_of(graphics->frameImage.Pixels().begin(), graphics->frameImage.Pixels().end(), zero) &&
                       std::all_of(graphics->sceneImage.Pixels().begin(), graphics->sceneImage.Pixels().end(), zero)};
        return result;
    };
    const Run whole = run("");
    ASSERT_TRUE(whole.blackAtEnd);

    // The fade takes the last three dozen frames or so; the key comes half-way through it.
    const long keyFrame = whole.frames - 20;
    const auto shot = std::filesystem::temp_directory_path() / ("terravox-fade-" + std::to_string(::getpid()) + ".png");
    const Run cut = run("wait " + std::to_string(keyFrame) + "\nshot " + shot.string() + "\nkey x\n");
    const platform::PngPicture before = platform::ReadPng(shot);
    std::filesystem::remove(shot);

    // The key came while the picture was fading: darker than the finished show, not yet black.
    const auto& pixels = before.pixels;
    EXPECT_FALSE(std::all_of(pixels.begin(), pixels.end(), [](auto p) { return p == 0; }));
    EXPECT_LT(*std::max_element(pixels.begin(), pixels.end(), [](auto a, auto b) { return a % 16 < b % 16; }) % 16, 14);
    // Then black within a frame or two, the key used up and both images cleared.
    EXPECT_LE(cut.frames, keyFrame + 3);
    EXPECT_TRUE(cut.blackAtEnd);
    EXPECT_EQ(cut.keysLeft, "");
    EXPECT_TRUE(cut.imagesClear);
}

TEST(IntroVersion, ExtensionsVersionText) { EXPECT_EQ(gfxext::ExtensionsVersion(), "Ext1.5r2"); }

}  // namespace

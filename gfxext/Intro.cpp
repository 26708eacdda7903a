#include "gfxext/Intro.h"

#include <algorithm>
#include <string>

#include "gfx/Clock.h"
#include "gfx/DataError.h"
#include "gfx/Draw.h"
#include "gfx/ImageSet.h"
#include "gfx/Mouse.h"
#include "gfx/Quit.h"
#include "gfx/Text.h"
#include "gfxext/Recolor.h"

namespace gfxext {

namespace {

constexpr std::string_view kMarkSet = "KWOM";      // frames 0-3 the letters, 4-7 the wallpaper tiles
constexpr std::string_view kFontSet = "ZANTONEW";  // the banner's and the caption's font
constexpr int kLetters = 4;
constexpr int kFirstTile = 4;
constexpr int kTiles = 4;
constexpr int kMarkFrames = kFirstTile + kTiles;

constexpr int kSceneFill = 15;
constexpr int kWallpaperHue = 5;
constexpr int kBandSpacing = 7;
constexpr int kDotColour = 191;

// Zoom countdowns: 10 gives eight dotted steps before the mark settles; 2 settles at once.
constexpr int kZoomFull = 10;
constexpr int kZoomShort = 2;
// The zoom was paced by the old timer, which ticked 18.2 times a second; a finer clock would
// run the eight steps in a blink.
constexpr double kZoomStep = 1.0 / 18.2065;
constexpr double kWaitSeconds = 2.0;

constexpr RecolorRule kGoldMark[] = {{5, 0, 11}};
constexpr RecolorRule kDarkCaption[] = {{0, 10, 11}};
constexpr RecolorRule kBrightCaption[] = {{11, -15, 11}};

// However the intro ends (a quit request included), the program starts from two black images.
class ClearImagesOnExit {
public:
    ClearImagesOnExit(gfx::Image& frame, gfx::Image& scene, int width, int height)
        : frame_(frame), scene_(scene), width_(width), height_(height) {}
    ~ClearImagesOnExit() {
        for (gfx::Image* image : {&frame_, &scene_}) {
            image->Resize(width_, height_);
            image->Fill(0);
        }
    }
    ClearImagesOnExit(const ClearImagesOnExit&) = delete;
    ClearImagesOnExit& operator=(const ClearImagesOnExit&) = delete;

private:
    gfx::Image& frame_;
    gfx::Image& scene_;
    int width_;
    int height_;
};

// The first step of a shown frame, on the images the intro was given.
void Snapshot(gfx::GraphicsContext& context, const gfx::Image& scene, gfx::Image& frame) {
    frame = scene;
    gfx::ReadMouse(context);
}

// A key or a button down (as the last snapshot read it). The key is used up: it was meant for
// the intro, not for the screen after it.
bool UserCutShort(gfx::GraphicsContext& context, platform::Machine& machine) {
    const bool key = !machine.ReadKey().empty();
    return key || context.leftButton != 0 || context.rightButton != 0;
}

void DrawWallpaper(const gfx::ImageSet& mark, gfx::Image& scene) {
    const int stepX = std::max(1, mark.WidthWord());
    const int stepY = std::max(1, mark.HeightWord());
    int tile = 0;  // counted across the whole wallpaper, not restarted per row
    for (int y = 0; y < scene.Height(); y += stepY) {
        for (int x = 0; x < scene.Width(); x += stepX) {
            gfx::DrawImageFrame(x, y, kFirstTile + tile % kTiles, mark, scene);
            ++tile;
        }
    }
}

// Bands darkened one step each, overlapping more toward the top and bottom edges: brightest just
// above the middle.
void DrawShadingBands(int maxX, int maxY, gfx::Image& scene) {
    const int half = (maxY + 1) / 2;
    for (int f = 0; f <= maxY / 2; f += kBandSpacing) {
        gfx::DarkenBox(0, 0, maxX + 1, f, 1, scene);
        gfx::DarkenBox(0, half + f, maxX + 1, 2 * f + maxY - half, 1, scene);
    }
}

// Letter g as dots spread by factor around its centre, the pixels taken in storage order.
void DrawSpreadLetter(const gfx::ImageSet& mark, int g, int factor, int xc, int yc, gfx::Image& frame) {
    const int fw = mark.WidthWord();
    const int fh = mark.HeightWord();
    const auto pixels = mark.FramePixels(g);
    std::size_t k = 0;
    for (int i = -fh / 2; i <= fh / 2; ++i) {
        for (int s = -fw / 2; s <= fw / 2 && k < pixels.size(); ++s) {
            if (pixels[k++] != 0) gfx::PutPixel(xc + 2 * fw * g + factor * s, yc + factor * i, kDotColour, frame);
        }
    }
}

}  // namespace

std::string_view ExtensionsVersion() { return "Ext1.5r2"; }

void LoadIntroSets(gfx::ImageSet& mark, gfx::ImageSet& font) {
    gfx::LoadImageSet(kMarkSet, mark);
    gfx::LoadImageSet(kFontSet, font);
    if (mark.FrameCount() < kMarkFrames) {
        throw gfx::DataError(std::string(kMarkSet) + ".MFI", "holds " + std::to_string(mark.FrameCount()) +
                                                                  (mark.FrameCount() == 1 ? " frame" : " frames") +
                                                                  ", the intro needs " +
                                                                  std::to_string(kMarkFrames));
    }
}

void GraphicsIntro(gfx::GraphicsContext& context, bool showIntro, gfx::Image& frameImage, gfx::Image& sceneImage) {
    platform::Machine& machine = gfx::MachineOf(context);
    const int maxX = context.maxX;
    const int maxY = context.maxY;

    gfx::ImageSet mark(gfx::set_capacity::kIntroMark);
    gfx::ImageSet font(gfx::set_capacity::kIntroFont);
    LoadIntroSets(mark, font);
    const ClearImagesOnExit clear(frameImage, sceneImage, maxX + 1, maxY + 1);
    RecolorImageSet(mark, kGoldMark);
    const int fw = mark.WidthWord();
    const int fh = mark.HeightWord();
    const int cw = gfx::CharAdvance(font);
    const int ch = gfx::CharHeight(font);

    sceneImage.Resize(maxX + 1, maxY + 1);
    frameImage.Resize(maxX + 1, maxY + 1);
    sceneImage.Fill(kSceneFill);
    DrawWallpaper(mark, sceneImage);
    gfx::FillBox(gfx::DrawMode::Tint, 0, 0, kWallpaperHue, 0, maxX + 1, maxY + 1, sceneImage);
    DrawShadingBands(maxX, maxY, sceneImage);
    gfx::DrawText(gfx::LibraryBanner(), 0, maxY - ch - 1, font, sceneImage);
    RecolorImageSet(font, kDarkCaption);

    // The mark zooms in from a spread-out dot pattern to its final size in the centre.
    const int xc = (maxX - 8 * fw) / 2 + fw;
    const int yc = (maxY - fh) / 2 + fh / 2;
    int countdown = showIntro ? kZoomFull : kZoomShort;
    bool skipped = false;
    bool stepped = false;
    double lastStep = 0;
    do {
        gfx::CheckQuit(machine);
        const double now = machine.TimeOfDay();
        if (!stepped || gfx::SecondsSince(lastStep, now) >= kZoomStep) {
            stepped = true;
            lastStep = now;
            --countdown;
            Snapshot(context, sceneImage, frameImage);
            if (UserCutShort(context, machine)) {
                skipped = true;
                countdown = 1;
            }
        }
        for (int g = 0; g < kLetters; ++g) {
            if (countdown == 1) {
                const int x = xc + 2 * fw * g - fw / 2;
                const int y = yc - fh / 2;
                // Into the shown frame as well, so the mark does not vanish for a frame.
                gfx::DrawImageFrame(x, y, g, mark, sceneImage);
                gfx::DrawImageFrame(x, y, g, mark, frameImage);
            } else {
                DrawSpreadLetter(mark, g, countdown, xc, yc, frameImage);
            }
        }
        gfx::PresentImage(context, 0, 0, frameImage);
        if (countdown != 1) machine.Idle();
    } while (countdown != 1);

    // The caption: a bright line between two dark copies offset diagonally.
    const int cx = (sceneImage.Width() - static_cast<int>(kIntroCaption.size()) * cw) / 2;
    const int cy = yc + fh + ch;
    gfx::DrawText(kIntroCaption, cx - 1, cy - 1, font, sceneImage);
    gfx::DrawText(kIntroCaption, cx + 1, cy + 1, font, sceneImage);
    RecolorImageSet(font, kBrightCaption);
    gfx::DrawText(kIntroCaption, cx, cy, font, sceneImage);

    const double waitStart = machine.TimeOfDay();
    for (;;) {
        gfx::CheckQuit(machine);
        Snapshot(context, sceneImage, frameImage);
        gfx::PresentImage(context, 0, 0, frameImage);
        if (skipped) break;
        if (UserCutShort(context, machine)) {
            skipped = true;
            break;
        }
        if (gfx::SecondsSince(waitStart, machine.TimeOfDay()) > kWaitSeconds) break;
        machine.Idle();
    }

    if (showIntro && !skipped) {
        gfx::FadeOutImage(context, 0, 0, maxX, maxY, frameImage, [&] {
            gfx::ReadMouse(context);
            return UserCutShort(context, machine);
        });
        gfx::CheckQuit(machine);
    }

    // A click that cut the show short must not become a click on the next screen.
    frameImage.Fill(0);
    gfx::PresentImage(context, 0, 0, frameImage);
    gfx::ReadMouse(context);
    while (context.leftButton != 0 || context.rightButton != 0) {
        gfx::CheckQuit(machine);
        gfx::PresentImage(context, 0, 0, frameImage);
        machine.Idle();
        gfx::ReadMouse(context);
    }
}

void GraphicsIntro(gfx::Graphics& graphics, bool showIntro) {
    GraphicsIntro(graphics.context, showIntro, graphics.frameImage, graphics.sceneImage);
}

}  // namespace gfxext

// Cost of one call of the copiers the world view runs for every unit and every text.
#include <benchmark/benchmark.h>

#include "geometry/RotatedSprite.h"
#include "gfx/Draw.h"
#include "gfx/ImageSet.h"
#include "gfx/Text.h"

namespace {

// Sprite frames of the world view's size: 9 x 9 with a body and transparent corners.
gfx::ImageSet Sprites() {
    // Frames are 9 by 9; a pixel is body when its squared distance from the centre (4, 4) is at
    // most 16, so corner (0, 0), at 32, stays 0, the transparent colour, while body colours run
    // 0xE0..0xEF and are never 0.
    gfx::ImageSet set(gfx::set_capacity::kSprites);
    set.Reset(28, 9, 9);
    for (int f = 0; f < set.FrameCount(); ++f) {
        auto pixels = set.FramePixels(f);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                const int dx = x - 4;
                const int dy = y - 4;
                pixels[static_cast<std::size_t>(y * 9 + x)] = dx * dx + dy * dy <= 16 ? static_cast<std::uint8_t>(0xE0 + (x + y) % 16) : 0;
            }
        }
    }
    return set;
}

gfx::Font Font() {
    gfx::Font font(gfx::set_capacity::kTextFont);
    font.Reset(95, 6, 7);
    // Frame 0 stays blank; in each other frame, every byte whose index plus frame number divides
    // by 3 is set to 15.
    for (int f = 1; f < font.FrameCount(); ++f) {
        auto pixels = font.FramePixels(f);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i + static_cast<std::size_t>(f)) % 3 == 0 ? 15 : 0;
    }
    return font;
}

void DrawRotatedFrame(benchmark::State& state) {
    const gfx::ImageSet sprites = Sprites();
    gfx::Image frame(320, 200, 0x23);
    int i = 0;
    for (auto _ : state) {
        // heading runs 0..359 in steps of 37, so the angle passed is 1..360 and never exactly 0:
        // every call takes the turning path, not the plain copier.
        const int heading = (i * 37) % 360;
        geometry::DrawRotatedFrame(4 + (i * 13) % 248, 4 + (i * 7) % 193, static_cast<float>(360 - heading), 16 + i % 4,
                                   sprites, geometry::SineTable100(), geometry::CosineTable100(), frame);
        ++i;
    }
    // Reading the pixels after the loop keeps the drawing from being optimised away.
    benchmark::DoNotOptimize(frame.Pixels().data());
}
BENCHMARK(DrawRotatedFrame);

void DrawSprite(benchmark::State& state) {
    const gfx::ImageSet sprites = Sprites();
    gfx::Image frame(320, 200, 0x23);
    int i = 0;
    for (auto _ : state) {
        // x stays in 0..251 and y in 0..195, so each 9-by-9 frame lands wholly inside the 320 by
        // 200 image.
        gfx::DrawImageFrame((i * 13) % 252, (i * 7) % 196, i % 16, sprites, frame);
        ++i;
    }
    benchmark::DoNotOptimize(frame.Pixels().data());
}
BENCHMARK(DrawSprite);

void DrawText(benchmark::State& state) {
    const gfx::Font font = Font();
    gfx::Image frame(320, 200);
    int i = 0;
    for (auto _ : state) {
        gfx::DrawText("Animals 01234 Turn 567890", 259, (i * 7) % 190, font, frame);
        ++i;
    }
    benchmark::DoNotOptimize(frame.Pixels().data());
}
BENCHMARK(DrawText);

}  // namespace

BENCHMARK_MAIN();

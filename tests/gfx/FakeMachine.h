// A machine for graphics tests: video memory in a vector, a mouse set by the test, and a clock
// that moves on by a fixed step each time it is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace testing_gfx {

// Stands in for platform::Machine: video memory is a vector sized by the last known mode, the
// clock advances by clockStep on every read and wraps at 86400, and public counters let tests see
// palette loads, presented frames, mode changes and clock reads.
class FakeMachine : public platform::Machine {
public:
    // Mode 0 changes only the reported mode, keeping size and memory; an unknown mode changes
    // nothing and is not counted; a known mode resizes memory and clears it to 0.
    void SetVideoMode(int mode) override {
        int width = 0;
        int height = 0;
        switch (mode) {
            case 0: mode_ = 0; return;
            case 320: width = 320; height = 200; break;
            case 640: width = 640; height = 480; break;
            case 800: width = 800; height = 600; break;
            case 1024: width = 1024; height = 768; break;
            default: return;
        }
        mode_ = mode;
        width_ = width;
        height_ = height;
        video_.assign(static_cast<std::size_t>(width) * height, 0);
        ++modeChanges;
    }
    int VideoMode() const override { return mode_; }
    int VideoWidth() const override { return width_; }
    int VideoHeight() const override { return height_; }
    void LoadPalette(const platform::Palette& palette) override {
        palette_ = palette;
        ++paletteLoads;
    }
    const platform::Palette& CurrentPalette() const override { return palette_; }
    std::uint8_t* VideoMemory() override { return video_.data(); }
    const std::uint8_t* VideoMemory() const override { return video_.data(); }
    void VideoChanged() override { ++framesPresented; }
    void WriteText(int, int, std::string_view, int) override {}
    std::string ReadKey() override { return {}; }
    void PushKey(std::string_view) override {}
    platform::MouseState ReadMouse() override { return mouse; }
    // Returns the time before stepping, so the first read gives the starting clock; for example
    // 86399.9995 plus 0.001 wraps to 0.0005.
    double TimeOfDay() override {
        const double now = clock;
        clock += clockStep;
        if (clock >= 86400.0) clock -= 86400.0;
        ++clockReads;
        return now;
    }
    bool QuitRequested() override { return quit; }

    // Reads row-major memory at y x width + x, so x and y must lie inside the current mode's size.
    std::uint8_t Screen(int x, int y) const { return video_[static_cast<std::size_t>(y) * width_ + x]; }

    platform::MouseState mouse{};
    double clock = 36000.0;
    double clockStep = 0.001;
    long clockReads = 0;
    bool quit = false;
    int framesPresented = 0;
    int paletteLoads = 0;
    int modeChanges = 0;

private:
    // Before any mode is set the fake reports mode 0 yet already holds 320 x 200 cleared memory,
    // so Screen can be read at once.
    int mode_ = 0;
    int width_ = 320;
    int height_ = 200;
    std::vector<std::uint8_t> video_ = std::vector<std::uint8_t>(320 * 200, 0);
    platform::Palette palette_{};
};

}  // namespace testing_gfx

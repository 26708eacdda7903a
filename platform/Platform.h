// The PC the program runs on: video, keyboard, mouse and clock, behind one interface.
// Two backends implement it: an SDL2 window and a headless machine driven by a script.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

// 256 entries of red, green, blue, each a 6-bit level 0..63 as the colour registers take it.
using Palette = std::array<std::uint8_t, 768>;

struct MouseState {
    int column = 0;   // driver units: 0..639 across the 320-pixel picture
    int row = 0;      // 0..199
    int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

class Machine {
public:
    virtual ~Machine() = default;

    // Video. Mode 0 is the 80 x 25 text screen (the terminal we were started from), 320 the
    // 320 x 200 x 256 picture; 640, 800 and 1024 open a picture of that size.
    virtual void SetVideoMode(int mode) = 0;
    virtual int VideoMode() const = 0;
    virtual int VideoWidth() const = 0;
    virtual int VideoHeight() const = 0;
    virtual void LoadPalette(const Palette& palette) = 0;
    virtual const Palette& CurrentPalette() const = 0;
    // Video memory of the graphics mode, row after row (VideoWidth() bytes a row).
    // Writing it never waits for the display.
    virtual std::uint8_t* VideoMemory() = 0;
    virtual const std::uint8_t* VideoMemory() const = 0;
    // Marks video memory as changed; cheap, never waits.
    virtual void VideoChanged() = 0;
    // BIOS character output at a text row and column (8 x 8 cells in graphics mode);
    // colour is the attribute (low 4 bits foreground, high 4 bits background) in text mode,
    // the palette index of the glyph in graphics mode.
    virtual void WriteText(int row, int column, std::string_view text, int colour) = 0;

    // Keyboard: "" when no key waits, one character, or "\0" + scan code for an extended key.
    virtual std::string ReadKey() = 0;
    // Puts a key back at the front of the type-ahead buffer.
    virtual void PushKey(std::string_view key) = 0;

    // Mouse driver: polled position and buttons.
    virtual MouseState ReadMouse() = 0;

    // Seconds since local midnight, finer than the old 18.2 ticks a second.
    virtual double TimeOfDay() = 0;

    // True once the user asked to close the window (or the script ended); the program then
    // ends as the exit command does.
    virtual bool QuitRequested() = 0;
};

// The machine the program runs on; set once at start-up by the entry.
Machine& Current();
void SetCurrent(Machine* machine);

}  // namespace platform

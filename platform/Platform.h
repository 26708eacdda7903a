// The PC the program runs on: video, keyboard, mouse and clock, behind one interface.
// Two backends implement it: an SDL2 window and a headless machine driven by a script.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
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

// Mouse button bits of MouseState::buttons.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;

// What the platform layer throws for a bad option, script or file: one line that names the
// option or file and what is wrong with it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Machine {
public:
    virtual ~Machine() = default;

    // Video. Mode 0 is the 80 x 25 text screen (the terminal we were started from), 320 the
    // 320 x 200 x 256 picture; 640, 800 and 1024 open a picture of that size. Any other value
    // changes nothing. Setting a graphics mode clears video memory; the machine starts in mode 0.
    virtual void SetVideoMode(int mode) = 0;
    virtual int VideoMode() const = 0;
    // Size of video memory: the picture of the current graphics mode, or of the last one while
    // in text mode (video memory then stays but is not shown).
    virtual int VideoWidth() const = 0;
    virtual int VideoHeight() const = 0;
    virtual void LoadPalette(const Palette& palette) = 0;
    virtual const Palette& CurrentPalette() const = 0;
    // Video memory of the graphics mode, row after row (VideoWidth() bytes a row).
    // Writing it never waits for the display. The pointer stays valid until the next SetVideoMode.
    virtual std::uint8_t* VideoMemory() = 0;
    virtual const std::uint8_t* VideoMemory() const = 0;
    // Marks video memory as changed; cheap, never waits. One call is one presented frame.
    virtual void VideoChanged() = 0;
    // BIOS character output at a text row and column (8 x 8 cells in graphics mode);
    // colour is the attribute (low 4 bits foreground, high 4 bits background) in text mode,
    // the palette index of the glyph in graphics mode (the rest of each cell becomes 0, so a
    // text overwrites the one before it). A negative row or column continues where the last
    // text ended. In text mode the text goes to standard output.
    virtual void WriteText(int row, int column, std::string_view text, int colour) = 0;

    // Keyboard: "" when no key waits, one character, or "\0" + scan code for an extended key.
    virtual std::string ReadKey() = 0;
    // Puts a key back at the front of the type-ahead buffer.
    virtual void PushKey(std::string_view key) = 0;

    // Mouse driver: polled position and buttons. A press shorter than the time between two
    // reads is still reported once.
    virtual MouseState ReadMouse() = 0;
    // The point a screen takes the pointer to aim at, relative to the position it reads: a
    // cursor drawn from the pointer's corner that aims with its centre. A script places that
    // point where it says; a hand aims the drawn cursor by eye, so the window ignores it.
    virtual void SetPointerHotSpot(int dx, int dy) {
        (void)dx;
        (void)dy;
    }

    // Seconds since local midnight, finer than the old 18.2 ticks a second.
    virtual double TimeOfDay() = 0;

    // The program is waiting for the user: called once an iteration by every loop that waits
    // for a key, a click or the clock, never by the running simulation. The window gives the
    // processor away until about a frame time (~10 ms) has passed since the previous call, still
    // handling its events; the headless machine returns at once and changes nothing a script or
    // the virtual clock sees, so scripted runs stay exactly repeatable.
    virtual void Idle() {}

    // True once the user asked to close the window (or the script ended, or the process got
    // SIGINT/SIGTERM); the program then ends as the exit command does.
    virtual bool QuitRequested() = 0;
};

// The machine the program runs on; set once at start-up by the entry. Until one is set,
// Current() is a headless machine without a script (so library code and tests run as is).
Machine& Current();
void SetCurrent(Machine* machine);

// Where a data file (palette, image sets, pictures, help text) is read from: the file in the
// current directory if it is there, else beside the program (<program dir>/data/, then
// <program dir>/../share/terravox/, then the build tree's data folder); names match without
// regard to case when no exact match exists. Found nowhere: the current-directory path, so
// that the error message names it.
std::filesystem::path DataFile(std::string_view name);
// The directory searched first for data files; by default the current one. A run that moves into
// a directory of its own keeps looking where it was started.
void SetLaunchDirectory(std::filesystem::path dir);

// Names of keys and files compare without regard to case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform

#include "platform/BrowserMachine.h"

#include <emscripten.h>

#include <algorithm>
#include <iostream>

#include "platform/Headless.h"
#include "platform/KeyMap.h"
#include "platform/PageTurn.h"
#include "platform/Png.h"

namespace platform {

namespace {

constexpr int kKeyCapacity = 32;

// What the page's event queue holds, as page.js writes it.
// A key is [kind, WindowKey, number, Ctrl 1 | Alt 2 | Shift 4, the character it types]; the mouse
// [kind, x, y, button] with x and y in picture pixels times 1000.
enum EventKind { kNoEvent = 0, kKeyEvent = 1, kMoveEvent = 3, kPressEvent = 4, kReleaseEvent = 5, kBlurEvent = 6 };

}  // namespace

}  // namespace platform

// The picture, width x height palette indices, through 256 RGBA colours.
EM_JS(void, TerravoxPresent, (const std::uint8_t* pixels, int width, int height, const std::uint32_t* colours), {
    Module.terravoxPage.present(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                                HEAPU32.subarray(colours >> 2, (colours >> 2) + 256));
});

// The next event of the page into out[0..4]; its kind, 0 when none.
EM_JS(int, TerravoxNextEvent, (int* out), {
    const e = Module.terravoxPage.nextEvent();
    if (!e) return 0;
    for (let i = 0; i < 5; ++i) HEAP32[(out >> 2) + i] = e[i] | 0;
    return e[0];
});

EM_JS(void, TerravoxConfigure, (int scale, int aspect), { Module.terravoxPage.configure(scale, aspect); });

EM_JS(void, TerravoxToggleFullScreen, (), { Module.terravoxPage.toggleFullScreen(); });

// The program waits for the user: a moment when the world folder is whole.
EM_JS(void, TerravoxIdle, (), { Module.terravoxPage.idle(); });

EM_ASYNC_JS(void, TerravoxYield, (), {
    await Module.terravoxPage.yieldToPage();
});

namespace platform {

BrowserMachine::BrowserMachine(const Options& options)
    : WindowMachineBase(std::cout, TextStyle::Plain, kKeyCapacity), options_(options) {
    TerravoxConfigure(options.scale, options.aspect ? 1 : 0);
    OnPaletteChanged();
}

void BrowserMachine::OnPaletteChanged() {
    const Palette& p = CurrentPalette();
    // The canvas takes bytes red, green, blue, alpha: little-endian words 0xAABBGGRR.
    for (int i = 0; i < 256; ++i) {
        colours_[i] = 0xFF000000u | (std::uint32_t{Level8(p[i * 3 + 2])} << 16) |
                      (std::uint32_t{Level8(p[i * 3 + 1])} << 8) | Level8(p[i * 3]);
    }
    changed_ = true;  // the same bytes now mean other colours
}

void BrowserMachine::OnVideoModeChanged() {
    changed_ = true;
    if (!IsGraphicsMode()) {
        buttons_ = 0;
        pressedSinceRead_ = 0;
    }
}

void BrowserMachine::Present() {
    changed_ = false;
    if (!IsGraphicsMode()) {
        TerravoxPresent(nullptr, 0, 0, colours_.data());
        return;
    }
    TerravoxPresent(VideoMemory(), VideoWidth(), VideoHeight(), colours_.data());
}

void GiveWayToPage() {
    if (!PageTurnsHeld::Now()) TerravoxYield();
}

void BrowserMachine::YieldToPage() {
    if (changed_) Present();
    GiveWayToPage();
    lastYield_ = Clock::now();
    TakeEvents();
}

void BrowserMachine::TakeEvents() {
    int e[5] = {};
    while (TerravoxNextEvent(e) != kNoEvent) {
        switch (e[0]) {
            case kKeyEvent: {
                KeyEvent key;
                key.key = static_cast<WindowKey>(e[1]);
                key.number = e[2];
                key.ctrl = (e[3] & 1) != 0;
                key.alt = (e[3] & 2) != 0;
                key.shift = (e[3] & 4) != 0;
                KeyDown down = TranslateKey(key);
                if (down.toggleFullScreen) {
                    TerravoxToggleFullScreen();
                } else if (!down.key.empty()) {
                    AppendKey(std::move(down.key));  // a full buffer drops it, as the BIOS does
                } else if (!down.dropText && e[4] > 0 && e[4] < 128) {
                    // The character the key types, as the window's text input gives it.
                    const char text[2] = {static_cast<char>(e[4]), '\0'};
                    for (char c : TextInputKeys(text)) AppendKey(std::string(1, c));
                }
                break;
            }
            case kMoveEvent:
            case kPressEvent:
            case kReleaseEvent: {
                // The page gives the point in picture pixels scaled by 1000 (4:3 undone already).
                const int columns = MouseColumns(VideoWidth());
                const int rows = VideoHeight();
                const long column = e[1] < 0 ? -1 : static_cast<long>(e[1]) * columns / (1000L * VideoWidth());
                const long row = e[2] < 0 ? -1 : static_cast<long>(e[2]) * rows / (1000L * VideoHeight());
                column_ = static_cast<int>(std::clamp<long>(column, 0, columns - 1));
                row_ = static_cast<int>(std::clamp<long>(row, 0, rows - 1));
                const int bit = e[3] == 0 ? kLeftButton : e[3] == 2 ? kRightButton : e[3] == 1 ? kMiddleButton : 0;
                if (e[0] == kPressEvent) {
                    buttons_ |= bit;
                    pressedSinceRead_ |= bit;
                } else if (e[0] == kReleaseEvent) {
                    buttons_ &= ~bit;
                }
                break;
            }
            case kBlurEvent:
                buttons_ = 0;
                break;
            default:
                break;
        }
    }
}

// The page draws at its own refresh; the program gives it a turn about this often even while
// the simulation runs flat out, so that the picture moves and the keys arrive.
void BrowserMachine::Poll() {
    if (PageTurnsHeld::Now()) return;
    if (Clock::now() - lastYield_ >= kPageFrame) YieldToPage();
}

void BrowserMachine::VideoChanged() {
    changed_ = true;
    Poll();
}

void BrowserMachine::Idle() {
    if (PageTurnsHeld::Now()) return;
    TerravoxIdle();
    const auto now = Clock::now();
    const auto due = lastIdle_ + kIdleFrame;
    if (now < due) {
        if (changed_) Present();
        emscripten_sleep(static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
        lastYield_ = Clock::now();
        TakeEvents();
    } else {
        YieldToPage();
    }
    lastIdle_ = Clock::now();
    if (changed_) Present();
}

// A page has no close box the program could see: the tab just goes, and the world with it up to
// the last saved turn.
bool BrowserMachine::QuitRequested() {
    Poll();
    return false;
}

// The page always has its canvas.
void CheckWindowCanOpen() {}

std::unique_ptr<Machine> CreateWindowMachine(const Options& options) {
    return std::make_unique<BrowserMachine>(options);
}

}  // namespace platform

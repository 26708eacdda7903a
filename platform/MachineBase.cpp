#include "platform/MachineBase.h"

#include <algorithm>
#include <time.h>

#include <csignal>
#include <iostream>

#include "platform/Font8x8.h"
#include "platform/Keys.h"
#include "platform/Screenshot.h"

namespace platform {

namespace {

volatile std::sig_atomic_t quitSignal = 0;
volatile std::sig_atomic_t firstSignalSecond = 0;
volatile std::sig_atomic_t firstSignalMillisecond = 0;

// A second signal kills only when the first has had a second to end the run: timeout, a shell's
// kill of a process group and service managers deliver one request twice within microseconds,
// and that must still end the run cleanly. A user who asks again later means it.
extern "C" void OnQuitSignal(int signal) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int second = static_cast<int>(now.tv_sec);
    const int millisecond = static_cast<int>(now.tv_nsec / 1000000);
    if (quitSignal == 0) {
        firstSignalSecond = second;
        firstSignalMillisecond = millisecond;
        quitSignal = 1;
        return;
    }
    const long elapsed = (static_cast<long>(second) - firstSignalSecond) * 1000 + (millisecond - firstSignalMillisecond);
    if (elapsed < 1000) return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct ModeSize {
    int mode, width, height;
};
constexpr ModeSize kModes[] = {{320, 320, 200}, {640, 640, 480}, {800, 800, 600}, {1024, 1024, 768}};

}  // namespace

void CatchQuitSignals() {
    // Once only: a later call must not re-arm a handler that a first signal has already spent.
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : {SIGINT, SIGTERM}) {
        auto previous = std::signal(s, OnQuitSignal);
        if (previous != SIG_DFL && previous != SIG_ERR) std::signal(s, previous);
    }
}

bool QuitSignalled() { return quitSignal != 0; }

MachineBase::MachineBase(std::ostream& textOut, TextStyle textStyle, std::size_t keyCapacity)
    : memory_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0),
      text_(textOut, textStyle),
      keyCapacity_(std::max<std::size_t>(keyCapacity, 1)) {}

void MachineBase::SetVideoMode(int mode) {
    if (mode == 0) {
        mode_ = 0;
        text_.Enter();
        OnVideoModeChanged();
        return;
    }
    for (const auto& m : kModes) {
        if (m.mode != mode) continue;
        mode_ = mode;
        width_ = m.width;
        height_ = m.height;
        memory_.assign(static_cast<std::size_t>(width_) * height_, 0);
        textRow_ = 0;
        textColumn_ = 0;
        OnVideoModeChanged();
        return;
    }
}

void MachineBase::LoadPalette(const Palette& palette) {
    palette_ = palette;
    for (auto& level : palette_) level &= 63;  // the colour registers keep six bits
    OnPaletteChanged();
}

void MachineBase::WriteText(int row, int column, std::string_view text, int colour) {
    if (mode_ == 0) {
        text_.Write(row, column, text, colour);
        return;
    }
    const int columns = width_ / 8;
    const int rows = height_ / 8;
    int r = row < 0 ? textRow_ : row;
    int c = column < 0 ? textColumn_ : column;
    const auto ink = static_cast<std::uint8_t>(colour);
    if (c >= columns) return;  // a place beyond the row's end holds nothing
    for (char ch : text) {
        if (ch == '\n') {
            ++r;
            c = 0;
            continue;
        }
        if (c >= columns) {  // runs on at the start of the next row, as the BIOS does
            ++r;
            c = 0;
        }
        if (r >= 0 && r < rows && c >= 0) {
            const auto& glyph = Glyph8x8(static_cast<unsigned char>(ch));
            for (int y = 0; y < 8; ++y) {
                std::uint8_t* line = memory_.data() + static_cast<std::size_t>(r * 8 + y) * width_ + c * 8;
                for (int x = 0; x < 8; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? ink : 0;
            }
        }
        ++c;
    }
    textRow_ = r;
    textColumn_ = c;
    VideoChanged();
}

std::string MachineBase::ReadKey() {
    Poll();
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void MachineBase::PushKey(std::string_view key) {
    // Split into single keys, pushed from the last so that they come out in order.
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < key.size();) {
        std::size_t n = (key[i] == '\0' && i + 1 < key.size()) ? 2 : 1;
        parts.emplace_back(key.substr(i, n));
        i += n;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) keys_.push_front(std::move(*it));
}

bool MachineBase::AppendKey(std::string key) {
    // The screenshot key never reaches the program, whichever screen is waiting for keys.
    if (IsGraphicsMode() && IsExtendedKey(key, scan::kF12)) {
        TakeScreenshot(*this, std::cerr);
        return true;
    }
    if (key.empty() || KeysFull()) return false;
    keys_.push_back(std::move(key));
    return true;
}

}  // namespace platform

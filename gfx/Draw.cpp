#include "gfx/Draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/Clock.h"
#include "gfx/Display.h"

namespace gfx {
namespace {

std::uint8_t Byte(int colour) noexcept { return static_cast<std::uint8_t>(colour & 0xFF); }

std::uint8_t Tinted(std::uint8_t old, int hue, bool raiseShade) noexcept {
    int shade = old & 15;
    if (shade < 4 && raiseShade) shade = 4;
    return Byte(hue * 16 + shade);
}

// The bytes of `value` that are not 0 laid over those of `under`, eight at once.
std::uint64_t Overlay(std::uint64_t value, std::uint64_t under) noexcept {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    // The top bit of each byte that is not 0 (the sum cannot carry into the next byte), made a
    // whole byte.
    const std::uint64_t nonZero = (((value & kLow7) + kLow7) | value) & kHigh;
    const std::uint64_t mask = (nonZero >> 7) * 0xFF;
    return (value & mask) | (under & ~mask);
}

// Eight sprite pixels laid at `at`, where they are not 0.
void OverlayEight(std::uint64_t value, std::uint8_t* at) noexcept {
    std::uint64_t under = 0;
    std::memcpy(&under, at, 8);
    const std::uint64_t merged = Overlay(value, under);
    std::memcpy(at, &merged, 8);
}

}  // namespace

void PutPixel(int x, int y, int colour, Image& image) {
    if (image.Contains(x, y)) image.At(x, y) = Byte(colour);
}

int GetPixel(int x, int y, const Image& image) { return image.Contains(x, y) ? image.At(x, y) : 0; }

void DrawHLine(DrawMode mode, int x, int y, int colour1, int colour2, int length, Image& image) {
    const int width = image.Width();
    if (!(x < width && x + length >= 0 && y >= 0 && y < image.Height())) return;
    if (x < 0) {
        length += x;
        x = 0;
    }
    if (x + length > width) length = width - x;
    if (length <= 0) return;
    std::uint8_t* span = image.Row(y) + x;
    switch (mode) {
        case DrawMode::Solid:
            std::memset(span, Byte(colour1), static_cast<std::size_t>(length));
            break;
        case DrawMode::Alternate: {
            // Colour 1 on odd pixel addresses, colour 2 on even ones.
            const long long address = static_cast<long long>(y) * width + x;
            for (int i = 0; i < length; ++i) span[i] = Byte(((address + i) & 1) != 0 ? colour1 : colour2);
            break;
        }
        case DrawMode::Invert:
            for (int i = 0; i < length; ++i) span[i] ^= 15;
            break;
        case DrawMode::Tint:
            for (int i = 0; i < length; ++i) span[i] = Tinted(span[i], colour1, colour2 >= 0);
            break;
    }
}

void DrawVLine(DrawMode mode, int x, int y, int colour1, int colour2, int length, Image& image) {
    const int height = image.Height();
    if (!(x >= 0 && x < image.Width() && y + length >= 0 && y < height)) return;
    if (y < 0) {
        length += y;
        y = 0;
    }
    if (y + length > height) length = height - y;
    for (int i = 0; i < length; ++i) {
        std::uint8_t& pixel = image.At(x, y + i);
        switch (mode) {
            case DrawMode::Solid: pixel = Byte(colour1); break;
            case DrawMode::Alternate: pixel = Byte((i & 1) != 0 ? colour1 : colour2); break;
            case DrawMode::Invert: pixel ^= 15; break;
            // A vertical run raises dark shades whatever colour 2 says.
            case DrawMode::Tint: pixel = Tinted(pixel, colour1, true); break;
        }
    }
}

int LineStep(int numerator, int denominator) {
    // The quotient is a single-precision real, as every real of the drawing code; only the scaling
    // by 100 is done wider. A step that is a half in exact arithmetic is then seldom one here.
    const float quotient = static_cast<float>(numerator) / static_cast<float>(denominator);
    return static_cast<int>(std::nearbyint(static_cast<double>(quotient) * 100.0));
}

void DrawLine(DrawMode mode, int x1, int y1, int x2, int y2, int colour1, int colour2, Image& image) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (dx == 0 && dy == 0) {
        PutPixel(x1, y1, colour1, image);
        return;
    }
    if (dx == 0) {
        DrawVLine(mode, x1, std::min(y1, y2), colour1, colour2, std::abs(dy) + 1, image);
        return;
    }
    if (dy == 0) {
        DrawHLine(mode, std::min(x1, x2), y1, colour1, colour2, std::abs(dx) + 1, image);
        return;
    }
    const int width = image.Width();
    const int height = image.Height();
    int index = 0;
    auto plot = [&](int x, int y) {
        std::uint8_t& pixel = image.At(x, y);
        switch (mode) {
            case DrawMode::Solid: pixel = Byte(colour1); break;
            case DrawMode::Alternate: pixel = Byte((index & 1) != 0 ? colour1 : colour2); break;
            case DrawMode::Invert: pixel ^= 7; break;
            case DrawMode::Tint: pixel = Tinted(pixel, colour1, colour2 >= 0); break;
        }
    };
    // The fixed-point position is kept in 32 bits, so lines reaching far off the image stay straight.
    if (std::abs(dx) > std::abs(dy)) {
        const int step = LineStep(dy, std::abs(dx));
        const int direction = dx > 0 ? 1 : -1;
        long long yf = 100LL * y1;
        for (int x = x1;; x += direction, ++index) {
            if (x >= 0 && x < width && yf >= 0 && yf < 100LL * height) plot(x, static_cast<int>(yf / 100));
            yf += step;
            if (x == x2) break;
        }
    } else {
        const int step = LineStep(dx, std::abs(dy));
        const int direction = dy > 0 ? 1 : -1;
        long long xf = 100LL * x1;
        for (int y = y1;; y += direction, ++index) {
            if (y >= 0 && y < height && xf >= 0 && xf < 100LL * width) plot(static_cast<int>(xf / 100), y);
            xf += step;
            if (y == y2) break;
        }
    }
}

void DrawFrame(DrawMode mode, int x, int y, int colour1, int colour2, int width, int height, Image& image) {
    if (width <= 0 || height <= 0) return;
    DrawVLine(mode, x, y, colour1, colour2, height, image);
    DrawVLine(mode, x + width - 1, y, colour1, colour2, height, image);
    DrawHLine(mode, x, y, colour1, colour2, width, image);
    DrawHLine(mode, x, y + height - 1, colour1, colour2, width, image);
}

void FillBox(DrawMode mode, int x, int y, int colour1, int colour2, int width, int height, Image& image) {
    if (width <= 0 || height <= 0) return;
    const int first = std::max(y, 0);
    const int last = std::min(y + height, image.Height());
    for (int row = first; row < last; ++row) {
        // In alternate mode the colours change places on every row: a checkerboard.
        const bool swapped = mode == DrawMode::Alternate && ((row - y) & 1) != 0;
        DrawHLine(mode, x, row, swapped ? colour2 : colour1, swapped ? colour1 : colour2, width, image);
    }
}

void DarkenBox(int x, int y, int width, int height, int steps, Image& image) {
    if (steps <= 0) return;
    const int left = std::max(x, 0);
    const int right = std::min(x + width, image.Width());
    const int top = std::max(y, 0);
    const int bottom = std::min(y + height, image.Height());
    if (left >= right || top >= bottom) return;
    const int by = std::min(steps, 15);
    for (int row = top; row < bottom; ++row) {
        std::uint8_t* pixel = image.Row(row);
        for (int column = left; column < right; ++column) {
            const int shade = pixel[column] & 15;
            pixel[column] = static_cast<std::uint8_t>((pixel[column] & 0xF0) | std::max(shade - by, 0));
        }
    }
}

bool FadeOutImage(GraphicsContext& context, int x1, int y1, int /*x2*/, int /*y2*/, Image& image,
                  const std::function<bool()>& stop) {
    platform::Machine& machine = MachineOf(context);
    double stepStart = 0;
    for (int step = 0; step < 16; ++step) {
        if (step > 0 && !WaitSince(machine, stepStart, 0.03, stop) && !machine.QuitRequested()) {
            DarkenBox(0, 0, image.Width(), image.Height(), 15, image);
            return false;
        }
        stepStart = machine.TimeOfDay();
        DarkenBox(0, 0, image.Width(), image.Height(), 1, image);
        PresentImage(context, x1, y1, image);
    }
    return true;
}

void DrawSprite(int x, int y, std::span<const std::uint8_t> source, int width, int height, Image& image) {
    if (width <= 0 || height <= 0) return;
    if (source.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
    const int targetWidth = image.Width();
    const int targetHeight = image.Height();
    if (x >= targetWidth || y >= targetHeight || x + width < 1 || y + height <= 0) return;
    const int left = std::max(0, -x);
    const int right = std::min(width, targetWidth - x);
    const int top = std::max(0, -y);
    const int bottom = std::min(height, targetHeight - y);
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* from = source.data() + static_cast<std::ptrdiff_t>(row) * width;
        std::uint8_t* to = image.Row(y + row) + x;
        int column = left;
        // Eight pixels at a time: every sprite of a world's units is drawn on each shown turn. A
        // unit's sprite row is two steps, the second overlapping the first where the row is
        // shorter than sixteen (laid twice, a pixel comes out the same); empty rows, many of a
        // young plant's, cost one test.
        if (right - left >= 8 && right - left <= 16) {
            std::uint64_t first = 0, last = 0;
            std::memcpy(&first, from + left, 8);
            std::memcpy(&last, from + right - 8, 8);
            if ((first | last) == 0) continue;
            if (first != 0) OverlayEight(first, to + left);
            if (last != 0) OverlayEight(last, to + right - 8);
            continue;
        }
        // Wider rows: the last eight may overlap the eight before them; they are read before any
        // is written, so the pixels both lay come out alike.
        if (right - left >= 8) {
            std::uint64_t lastValue = 0, lastUnder = 0;
            std::memcpy(&lastValue, from + right - 8, 8);
            std::memcpy(&lastUnder, to + right - 8, 8);
            for (; column + 8 <= right; column += 8) {
                std::uint64_t value = 0, under = 0;
                std::memcpy(&value, from + column, 8);
                if (value == 0) continue;
                std::memcpy(&under, to + column, 8);
                const std::uint64_t merged = Overlay(value, under);
                std::memcpy(to + column, &merged, 8);
            }
            if (column < right && lastValue != 0) {
                const std::uint64_t merged = Overlay(lastValue, lastUnder);
                std::memcpy(to + right - 8, &merged, 8);
            }
            continue;
        }
        for (; column < right; ++column) {
            const std::uint8_t value = from[column];
            to[column] = value != 0 ? value : to[column];
        }
    }
}

void DrawSprite(int x, int y, const Image& source, Image& image) {
    DrawSprite(x, y, source.Pixels(), source.Width(), source.Height(), image);
}

}  // namespace gfx

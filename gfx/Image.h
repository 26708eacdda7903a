// An in-memory picture: width, height and one palette index per pixel, row after row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

// What a full-screen image array holds (32,767 words): the two size words and the pixels.
constexpr std::size_t kFullScreenImageBytes = 65534;

class Image {
public:
    Image() = default;
    Image(int width, int height, std::uint8_t fill = 0);

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    bool Contains(int x, int y) const noexcept {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    // Changes the size; the pixel bytes keep their places in memory (as in the old fixed arrays),
    // new ones are set to fill.
    void Resize(int width, int height, std::uint8_t fill = 0);

    std::span<std::uint8_t> Pixels() noexcept { return pixels_; }
    std::span<const std::uint8_t> Pixels() const noexcept { return pixels_; }
    std::uint8_t* Row(int y) noexcept { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    const std::uint8_t* Row(int y) const noexcept {
        return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_;
    }
    // Unchecked: the caller keeps (x, y) inside.
    std::uint8_t& At(int x, int y) noexcept { return Row(y)[x]; }
    std::uint8_t At(int x, int y) const noexcept { return Row(y)[x]; }

    void Fill(std::uint8_t value) noexcept;

    // The size words as a file stored them. A screen capture writes the width in bits
    // (8 x pixels); frames of image sets keep such heads, drawing never reads them.
    int StoredWidth() const noexcept { return storedWidth_; }
    int StoredHeight() const noexcept { return storedHeight_; }
    void SetStoredSize(int width, int height) noexcept {
        storedWidth_ = width;
        storedHeight_ = height;
    }

    friend bool operator==(const Image& a, const Image& b) noexcept {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    int storedWidth_ = 0;
    int storedHeight_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace gfx

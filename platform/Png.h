// Pictures of the screen as PNG files: video memory with its palette.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/Platform.h"

namespace platform {

// 6-bit colour level (0..63) to 8 bits (0..255); the two top bits repeat at the bottom so that
// 63 becomes 255.
constexpr std::uint8_t Level8(std::uint8_t level6) {
    std::uint8_t v = level6 & 63;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// An indexed picture read back from a PNG file, palette in 8-bit levels.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;                 // width x height palette indices
    std::array<std::uint8_t, 768> palette{};          // 8-bit red, green, blue per index
    // Colour of a pixel as 0xRRGGBB.
    std::uint32_t Rgb(int x, int y) const;
};

// Writes width x height pixels (palette indices, row after row) as an 8-bit indexed PNG whose
// palette is the given one scaled to 8 bits. Throws Error naming the file on failure; a failed
// write leaves no partial file behind.
void SavePng(const std::filesystem::path& file, const std::uint8_t* pixels, int width, int height,
             const Palette& palette);

// What the machine shows: its video memory through its palette.
void SaveScreen(const Machine& machine, const std::filesystem::path& file);

// Reads an 8-bit indexed PNG as SavePng writes it. Throws Error naming the file when it is
// missing, damaged or not such a picture.
PngPicture ReadPng(const std::filesystem::path& file);

}  // namespace platform

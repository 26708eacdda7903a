// Byte images of the data-file formats, written the way the program's tools write them, and a
// scratch directory to put them in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "gfx/ImageSet.h"

namespace testing_gfx {

using Bytes = std::vector<std::uint8_t>;

inline void PutWord(Bytes& bytes, int value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void SetWord(Bytes& bytes, std::size_t byteOffset, int value) {
    bytes[byteOffset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[byteOffset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The 7-byte head of a memory-image file, then the data.
inline Bytes MemoryImageFile(const Bytes& data) {
    Bytes file{0xFD, 0x00, 0xA0, 0x00, 0x00};
    PutWord(file, static_cast<int>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// An unpacked set: head of 7 words, then each frame's two head words and its pixels.
inline Bytes UnpackedSetData(const gfx::ImageSet& set) {
    Bytes data;
    for (int word : {7, set.VersionMajor(), set.VersionMinor(), set.LastFrame(),
                     static_cast<int>(gfx::FrameWords(set.WidthWord(), set.HeightWord())), set.HeightWord(),
                     set.WidthWord()}) {
        PutWord(data, word);
    }
    const std::size_t frameBytes = static_cast<std::size_t>(gfx::FrameWords(set.WidthWord(), set.HeightWord())) * 2;
    for (int f = 0; f < set.FrameCount(); ++f) {
        const std::size_t start = data.size();
        PutWord(data, set.FrameStoredWidth(f));
        PutWord(data, set.FrameStoredHeight(f));
        const auto pixels = set.FramePixels(f);
        data.insert(data.end(), pixels.begin(), pixels.end());
        data.resize(start + frameBytes, 0);
    }
    return data;
}

// Byte-run groups: literals, then one run of 1..256 equal bytes; a 0 ends the data.
inline Bytes PackPixels(std::span<const std::uint8_t> pixels) {
    Bytes out;
    const std::size_t n = pixels.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j + 1 < n && j - i < 254 && pixels[j] != pixels[j + 1]) ++j;
        std::size_t run = 1;
        while (j + run < n && run < 256 && pixels[j + run] == pixels[j]) ++run;
        out.push_back(static_cast<std::uint8_t>(j - i + 1));
        out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i), pixels.begin() + static_cast<std::ptrdiff_t>(j));
        out.push_back(static_cast<std::uint8_t>(run - 1));
        out.push_back(pixels[j]);
        i = j + run;
    }
    out.push_back(0);
    return out;
}

// A packed set: head, frame table, then one "KWOM" record per frame. rawFrames stores the
// pixels of every odd frame unpacked (flag 2).
inline Bytes PackedSetData(const gfx::ImageSet& set, bool rawOddFrames = false) {
    const int frames = set.FrameCount();
    Bytes data;
    for (int word : {8 + set.LastFrame(), set.VersionMajor(), set.VersionMinor(), set.LastFrame(), -1, set.HeightWord(),
                     set.WidthWord()}) {
        PutWord(data, word);
    }
    const std::size_t table = data.size();
    data.resize(data.size() + static_cast<std::size_t>(frames) * 2 + 2, 0);  // table and the spare word
    for (int f = 0; f < frames; ++f) {
        if (data.size() % 2 != 0) data.push_back(0);
        SetWord(data, table + static_cast<std::size_t>(f) * 2, static_cast<int>(data.size() / 2));
        const bool raw = rawOddFrames && f % 2 == 1;
        data.insert(data.end(), {'K', 'W', 'O', 'M', '2', '3', 0, 0, 0, 0});
        PutWord(data, raw ? 2 : 0);
        PutWord(data, set.FrameStoredWidth(f));
        PutWord(data, set.FrameStoredHeight(f));
        const auto pixels = set.FramePixels(f);
        if (raw) {
            data.insert(data.end(), pixels.begin(), pixels.end());
        } else {
            const Bytes packed = PackPixels(pixels);
            data.insert(data.end(), packed.begin(), packed.end());
        }
    }
    return data;
}

// A set of frames filled with a recognisable pattern (0 where (x + y + f) % 5 == 0).
inline gfx::ImageSet PatternSet(int frames, int width, int height, std::size_t capacity = gfx::set_capacity::kLargest) {
    gfx::ImageSet set(capacity);
    set.Reset(frames, width, height, 2, 0);
    for (int f = 0; f < frames; ++f) {
        auto pixels = set.FramePixels(f);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int v = (x + y + f) % 5 == 0 ? 0 : 1 + (x * 7 + y * 13 + f * 3) % 255;
                pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(v);
            }
        }
    }
    return set;
}

inline Bytes BsvFile(int widthWord, int height, const Bytes& pixels) {
    Bytes data;
    PutWord(data, widthWord);
    PutWord(data, height);
    data.insert(data.end(), pixels.begin(), pixels.end());
    return MemoryImageFile(data);
}

// A fresh directory that becomes the current one for the test's life.
class ScratchDirectory {
public:
    ScratchDirectory() : previous_(std::filesystem::current_path()) {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("terravox-gfx-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::error_code error;
        std::filesystem::current_path(previous_, error);
        std::filesystem::remove_all(path_, error);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& Path() const { return path_; }

    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace testing_gfx

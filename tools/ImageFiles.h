// Writers for the program's binary data formats: image sets (.MFI) with their optional byte-run
// packing, whole pictures (.BSV) and the memory-image head both share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

using Bytes = std::vector<std::uint8_t>;

// Thrown for anything that keeps a data file from being made; the message is one line that
// names the source file (and line, where there is one) and what is wrong.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One set of equally sized frames, each width x height palette indices, row after row.
struct ImageSetSpec {
    std::string name;
    int width = 0;
    int height = 0;
    int versionMajor = 1;
    int versionMinor = 0;
    bool packed = false;  // frame records instead of the unpacked layout
    bool raw = false;     // with packed: every record holds its pixels unpacked (flag 2)
    std::vector<Bytes> frames;
};

// Words reserved for one unpacked frame of (w + 1) x (h + 1) pixels.
std::int32_t FrameWords(int w, int h);

// The byte-run code of the packed frame records: groups of a length byte L, L - 1 literal
// bytes and a run (count - 1, value), ended by a zero byte.
Bytes PackPixels(const Bytes& pixels);
// Expands packed pixel data; throws when the data runs past its end or past maxOut bytes.
Bytes UnpackPixels(const Bytes& data, std::size_t maxOut);

// The set's array as the loader reads it, from word 0 (unpacked or packed layout).
Bytes EncodeImageSet(const ImageSetSpec& set);
// Words the loaded, unpacked set takes in its array (highest index + 1).
std::int32_t UnpackedSetWords(const ImageSetSpec& set);

// The 7-byte head of a memory-image file (0xFD, segment, offset, length) before the data.
Bytes MemoryImageFile(const Bytes& data);

// A .BSV picture: head, width and height words, pixels.
Bytes EncodeBsv(int width, int height, const Bytes& pixels);

}  // namespace tools

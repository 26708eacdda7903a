/*
 * Encodes image sets and pictures into the program's binary layouts, writing every word as two
 * little-endian bytes. EncodeImageSet checks the set, then writes either fixed-size unpacked
 * frames or a packed layout with a table of word offsets. PackPixels and UnpackPixels share one
 * byte-run code. MemoryImageFile wraps any block in a short header with its length, and EncodeBsv
 * builds a picture block and wraps it the same way.
 */
#include "tools/ImageFiles.h"

namespace tools {

namespace {

void PutWord(Bytes& out, int value) {
    // Negative values wrap in 16 bits, so -1 is written as FF FF.
    const auto v = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void SetWord(Bytes& out, std::size_t wordIndex, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    // at() throws when the word lies past the end, so the slot must have been reserved first.
    out.at(2 * wordIndex) = static_cast<std::uint8_t>(v & 0xFF);
    out.at(2 * wordIndex + 1) = static_cast<std::uint8_t>(v >> 8);
}

void CheckSet(const ImageSetSpec& set) {
    if (set.width < 1 || set.height < 1 || set.width > 320 || set.height > 200)
        throw AssetError(set.name + ": frame size " + std::to_string(set.width) + "x" +
                         std::to_string(set.height) + " is out of range");
    if (set.frames.empty() || set.frames.size() > 1000)
        throw AssetError(set.name + ": needs 1 to 1000 frames, has " + std::to_string(set.frames.size()));
    const auto pixels = static_cast<std::size_t>(set.width) * static_cast<std::size_t>(set.height);
    for (std::size_t i = 0; i < set.frames.size(); ++i)
        if (set.frames[i].size() != pixels)
            throw AssetError(set.name + ": frame " + std::to_string(i) + " has " +
                             std::to_string(set.frames[i].size()) + " pixels, not " + std::to_string(pixels));
}

void PutHead(Bytes& out, const ImageSetSpec& set, int headWords, int frameWordsField) {
    PutWord(out, headWords);
    PutWord(out, set.versionMajor);
    PutWord(out, set.versionMinor);
    // Counts are stored as the highest index: 28 frames are written as 27, and a 7 x 6 frame as
    // height 5 and width 6.
    PutWord(out, static_cast<int>(set.frames.size()) - 1);
    PutWord(out, frameWordsField);
    PutWord(out, set.height - 1);
    PutWord(out, set.width - 1);
}

}  // namespace

std::int32_t FrameWords(int w, int h) {
    // Called with the highest indices, so this is (width * height + 4) / 2 + 1 words; a 7 x 6
    // frame gives (42 + 4) / 2 + 1 = 24 words, room for the width and height words and the 42
    // pixels.
    return (static_cast<std::int32_t>(w + 1) * (h + 1) + 4) / 2 + 1;
}

Bytes PackPixels(const Bytes& pixels) {
    Bytes out;
    std::size_t i = 0;
    const std::size_t n = pixels.size();
    Bytes literals;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 256 && pixels[i + run] == pixels[i]) ++run;
        // A run of three or more closes the group (as literals it would cost as much or more);
        // so do the last pixels and the 254-literal limit of a group.
        const bool takeRun = run >= 3 || i + run == n || literals.size() == 254;
        if (!takeRun) {
            literals.push_back(pixels[i]);
            ++i;
            continue;
        }
        // A group is: one byte of literal count + 1, the literals, one byte of run length - 1, and
        // the run value. For example 5 5 5 7 packs to 1 2 5, 1 0 7 and the closing 0.
        out.push_back(static_cast<std::uint8_t>(literals.size() + 1));
        out.insert(out.end(), literals.begin(), literals.end());
        out.push_back(static_cast<std::uint8_t>(run - 1));
        out.push_back(pixels[i]);
        literals.clear();
        i += run;
    }
    if (!literals.empty()) {
        const std::uint8_t last = literals.back();
        literals.pop_back();
        out.push_back(static_cast<std::uint8_t>(literals.size() + 1));
        out.insert(out.end(), literals.begin(), literals.end());
        out.push_back(0);
        out.push_back(last);
    }
    // The zero length byte ends the data; UnpackPixels stops there.
    out.push_back(0);
    return out;
}

Bytes UnpackPixels(const Bytes& data, std::size_t maxOut) {
    Bytes out;
    std::size_t p = 0;
    auto next = [&]() -> std::uint8_t {
        if (p >= data.size()) throw AssetError("packed data runs past its end");
        return data[p++];
    };
    for (;;) {
        const std::uint8_t length = next();
        if (length == 0) return out;
        // A length byte L brings L - 1 literals, then a run of (next byte + 1) copies of the value
        // after it.
        for (int k = 1; k < length; ++k) out.push_back(next());
        const int count = next() + 1;
        const std::uint8_t value = next();
        out.insert(out.end(), static_cast<std::size_t>(count), value);
        // Checked after each group, so a bad stream cannot grow far past maxOut before it is
        // refused.
        if (out.size() > maxOut) throw AssetError("packed data expands past the frame");
    }
}

std::int32_t UnpackedSetWords(const ImageSetSpec& set) {
    return 7 + FrameWords(set.width - 1, set.height - 1) * static_cast<std::int32_t>(set.frames.size());
}

Bytes EncodeImageSet(const ImageSetSpec& set) {
    CheckSet(set);
    const int w = set.width - 1;
    const int h = set.height - 1;
    Bytes out;
    if (!set.packed) {
        const std::int32_t frameWords = FrameWords(w, h);
        if (UnpackedSetWords(set) > 32767)
            throw AssetError(set.name + ": unpacked set is larger than 32767 words");
        PutHead(out, set, 7, frameWords);
        for (const Bytes& frame : set.frames) {
            const std::size_t start = out.size();
            PutWord(out, set.width);
            PutWord(out, set.height);
            out.insert(out.end(), frame.begin(), frame.end());
            // Each record is padded with zeros to exactly frameWords words, so record i starts at
            // word 7 + i * frameWords.
            out.resize(start + 2 * static_cast<std::size_t>(frameWords), 0);
        }
        return out;
    }
    const int last = static_cast<int>(set.frames.size()) - 1;
    // The head is the 7 fixed words plus one table word per frame; frame words are written as -1,
    // which marks the packed layout.
    PutHead(out, set, 8 + last, -1);
    for (int i = 0; i <= last; ++i) PutWord(out, 0);  // record table, filled below
    for (int i = 0; i <= last; ++i) {
        if (out.size() / 2 > 32767) throw AssetError(set.name + ": packed set is larger than 32767 words");
        // Table entry i holds the word offset of record i; the size check above keeps it within
        // 32767.
        SetWord(out, static_cast<std::size_t>(7 + i), static_cast<int>(out.size() / 2));
        const Bytes& frame = set.frames[static_cast<std::size_t>(i)];
        Bytes packed = PackPixels(frame);
        // A frame is stored raw when "pack raw" asks for it or when packing does not make it
        // smaller.
        const bool raw = set.raw || packed.size() >= frame.size();
        out.insert(out.end(), {'K', 'W', 'O', 'M', '2', '3', 0, 0, 0, 0});
        PutWord(out, raw ? 2 : 0);
        PutWord(out, set.width);
        PutWord(out, set.height);
        if (raw) out.insert(out.end(), frame.begin(), frame.end());
        else out.insert(out.end(), packed.begin(), packed.end());
        // Records are padded to an even length so the next record starts on a word boundary.
        if (out.size() % 2 != 0) out.push_back(0);
    }
    return out;
}

Bytes MemoryImageFile(const Bytes& data) {
    // The length is stored in one word, so the block can be at most 65535 bytes.
    if (data.size() > 65535) throw AssetError("data block of " + std::to_string(data.size()) + " bytes is too long");
    Bytes out;
    out.push_back(0xFD);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, static_cast<int>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes EncodeBsv(int width, int height, const Bytes& pixels) {
    // A full 320 x 200 picture is 4 + 64000 bytes of data, which fits under the 65535-byte limit
    // of MemoryImageFile.
    if (width < 1 || height < 1 || width > 320 || height > 200 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw AssetError("picture size " + std::to_string(width) + "x" + std::to_string(height) + " does not fit");
    Bytes data;
    PutWord(data, width);
    PutWord(data, height);
    data.insert(data.end(), pixels.begin(), pixels.end());
    return MemoryImageFile(data);
}

}  // namespace tools

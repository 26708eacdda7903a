/*
 * Builds a whole PNG file in memory without a compression library: the signature, then IHDR, PLTE,
 * one IDAT and IEND. Chunk frames each of these with its length, type and CRC. The IDAT holds a
 * zlib stream whose deflate blocks are all stored (uncompressed), at most kBlock bytes each,
 * followed by the Adler-32 of the raw rows.
 */
#include "platform/PngEncoder.h"

#include <algorithm>
#include <array>

#include "platform/Png.h"

namespace platform {

namespace {

// The largest stored block of deflate.
constexpr std::size_t kBlock = 65535;

// The CRC-32 table that PNG chunks use is built on the first call and kept in a function-local
// static.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// PNG stores its integers big-endian: 258 becomes 00 00 01 02.
void Put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The CRC covers the type and data but not the length, which is why start is taken after the
// length is written.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = start; i < out.size(); ++i)
        crc = CrcTable()[(crc ^ static_cast<unsigned char>(out[i])) & 0xFF] ^ (crc >> 8);
    Put32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

std::string EncodeIndexedPng(const std::uint8_t* pixels, int width, int height, const Palette& palette) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, deflate, no filter choice, no interlace
    Chunk(out, "IHDR", header);
    std::string colours;
    // 768 levels are 256 entries of red, green and blue, each scaled from 6 to 8 bits.
    for (int i = 0; i < 768; ++i) colours += static_cast<char>(Level8(palette[static_cast<std::size_t>(i)]));
    Chunk(out, "PLTE", colours);

    // Each row is its filter byte (0: none) and its pixels.
    std::string raw;
    // Each row takes one filter byte more than its width.
    raw.reserve(static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                   static_cast<std::size_t>(width));
    }
    std::string data("\x78\x01", 2);
    // at == 0 makes one block even when raw is empty, so the stream always ends with a final
    // block; 70000 raw bytes give blocks of 65535 and 4465, the second one marked last.
    for (std::size_t at = 0; at == 0 || at < raw.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, raw.size() - at);
        const bool last = at + n >= raw.size();
        data += static_cast<char>(last ? 1 : 0);
        // The stored block's length goes little-endian, followed by its ones' complement.
        data += static_cast<char>(n & 0xFF);
        data += static_cast<char>(n >> 8);
        data += static_cast<char>(~n & 0xFF);
        data += static_cast<char>((~n >> 8) & 0xFF);
        data.append(raw, at, n);
    }
    // The Adler-32 of the uncompressed data ends the zlib stream, written big-endian.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(data, (b << 16) | a);
    Chunk(out, "IDAT", data);
    Chunk(out, "IEND", "");
    return out;
}

}  // namespace platform

// Reading the program's data files (palette, image sets, pictures).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct DataFileBytes {
    std::string name;  // the path as found, for messages
    std::vector<std::uint8_t> bytes;
};

// Finds fileName (current directory first, then beside the program) and reads it whole.
// A missing, unreadable or oversized file raises DataError naming it.
DataFileBytes ReadDataFile(std::string_view fileName);

// Little-endian 16-bit words as the files store them.
inline int ReadWord(const std::uint8_t* p) noexcept {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline unsigned ReadUWord(const std::uint8_t* p) noexcept {
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}

}  // namespace gfx

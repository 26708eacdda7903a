#include "gfx/DataFiles.h"

#include <filesystem>

#include "gfx/DataError.h"
#include "platform/FileRead.h"
#include "platform/Platform.h"

namespace gfx {
namespace {
// No data file of ours comes near this; a larger one is not what we are looking for.
constexpr std::uintmax_t kLargestDataFile = 1u << 20;
}  // namespace

DataFileBytes ReadDataFile(std::string_view fileName) {
    const std::filesystem::path path = platform::DataFile(fileName);
    DataFileBytes result{path.string(), {}};
    try {
        const std::string bytes = platform::ReadSmallFile(path, kLargestDataFile);
        result.bytes.assign(bytes.begin(), bytes.end());
    } catch (const platform::Error& e) {
        throw DataError(e.what());
    }
    return result;
}

}  // namespace gfx

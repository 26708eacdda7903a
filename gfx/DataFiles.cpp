#include "gfx/DataFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "gfx/DataError.h"
#include "platform/Platform.h"

namespace gfx {
namespace {
// No data file of ours comes near this; a larger one is not what we are looking for.
constexpr std::uintmax_t kLargestDataFile = 1u << 20;
}  // namespace

DataFileBytes ReadDataFile(std::string_view fileName) {
    const std::filesystem::path path = platform::DataFile(fileName);
    DataFileBytes result{path.string(), {}};
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw DataError(result.name, "file not found");
    if (std::filesystem::is_directory(path, error)) throw DataError(result.name, "is a directory, not a file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kLargestDataFile) {
        throw DataError(result.name, "file too large (" + std::to_string(size) + " bytes)");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(result.name, "cannot be opened");
    result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw DataError(result.name, "read error");
    if (result.bytes.size() > kLargestDataFile) throw DataError(result.name, "file too large");
    return result;
}

}  // namespace gfx

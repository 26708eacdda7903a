// Reading a small input file whole, whatever stands under its name: a folder, a FIFO nobody
// writes, a device that never ends. Each gives one line naming the file, never a hang or a
// read without end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/Platform.h"

namespace platform {

// What() is "NAME: problem"; Problem() the part after the name.
class FileReadError : public Error {
public:
    FileReadError(const std::string& name, const std::string& problem) : Error(name + ": " + problem), problem_(problem) {}
    const std::string& Problem() const noexcept { return problem_; }

private:
    std::string problem_;
};

enum class FileKinds {
    RegularOnly,  // data files: found by name, so anything but a file is a mistake
    AlsoPipes,    // files named by the user: a pipe (as from <(...)) serves as well
};

// The file's bytes, at most maxBytes of them. Throws FileReadError for a file that
// is missing, cannot be opened, is a folder (or, with RegularOnly, anything but a regular file),
// holds more than maxBytes or cannot be read. A FIFO without a writer reads as empty.
std::string ReadSmallFile(const std::filesystem::path& file, std::size_t maxBytes,
                          FileKinds kinds = FileKinds::RegularOnly);

}  // namespace platform

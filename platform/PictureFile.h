// How a picture file is written, whatever encodes it: beside the target first and renamed over
// it, so that a failed write leaves no torn file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Opens a spare file beside `file` (FILE.part) and has `write` fill it; `write` returns an empty
// string, or what went wrong. The spare then takes the name; a link or a device (/dev/stdout, a
// pipe) is written through instead, as a shell's > writes, since a rename would put a plain file
// in its place. Throws Error naming the file, with no spare left behind, on any failure.
void WritePictureFile(const std::filesystem::path& file, const std::function<std::string(std::FILE*)>& write);

// The text of an errno value.
std::string SystemMessage(int err);

}  // namespace platform

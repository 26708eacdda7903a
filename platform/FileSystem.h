// What the file system under the program can do. The desktop's maps files into memory and swaps
// two names in one step; the browser's keeps every file in memory already and must copy the
// world folder to lasting storage itself.
#pragma once

#include <filesystem>

namespace platform {

// Whether a file opened for records is better mapped into memory than read and written a record
// at a time.
bool FilesCanBeMapped();

// Swaps the names of two files in one step. False with errno set where that fails; ENOSYS or
// EINVAL where the file system cannot swap at all.
bool ExchangeFiles(const std::filesystem::path& a, const std::filesystem::path& b);

// The files of the folder are a whole world at this moment (a turn has been saved, the run has
// ended): where they live only in memory, this is when they are copied to lasting storage.
void FolderSaved(const std::filesystem::path& dir);

// A file the user asked for has been written (a screenshot, a saved brain). Where the user cannot
// reach the program's files (the browser), it is offered as a download.
void OfferDownload(const std::filesystem::path& file);

}  // namespace platform

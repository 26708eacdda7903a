// What the file system under the program can do. The desktop's maps files into memory; the
// browser's keeps every file in memory already and must copy the world folder to lasting storage
// itself. Both swap two names in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace platform {

// Whether a file opened for records is better mapped into memory than read and written a record
// at a time.
bool FilesCanBeMapped();

// Where the file system keeps files in this program's own memory (the browser's), the open file fd
// can be made to read and write its bytes in place in `bytes` (capacity of them, its first `size`
// the file's) instead of a copy of its own, so that writing it back costs nothing. The caller
// keeps `bytes` in place and alive until EndFileMemoryShare. False where files are not shared so.
bool ShareFileMemory(int fd, std::uint8_t* bytes, std::size_t capacity, std::int64_t size);
// A shared file is now `size` bytes, of which the blocks numbered in `blocks` (of blockBytes each)
// have changed: the moment the file's bytes are whole again. False when the file no longer reads
// from the shared bytes (something else gave it a copy of its own): then it must be written.
bool SharedFileChanged(int fd, std::int64_t size, std::size_t blockBytes, const std::int32_t* blocks,
                       std::size_t count);
// The file takes a copy of its bytes of its own; the shared ones may go.
void EndFileMemoryShare(int fd);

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

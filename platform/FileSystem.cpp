#include "platform/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>

namespace platform {

bool FilesCanBeMapped() { return true; }

// Files are on the disk: mapped, not shared.
bool ShareFileMemory(int, std::uint8_t*, std::size_t, std::int64_t) { return false; }
bool SharedFileChanged(int, std::int64_t, std::size_t, const std::int32_t*, std::size_t) { return false; }
void EndFileMemoryShare(int) {}

bool ExchangeFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Every write is the disk's already.
void FolderSaved(const std::filesystem::path&) {}

// The file is where the user asked for it.
void OfferDownload(const std::filesystem::path&) {}

}  // namespace platform

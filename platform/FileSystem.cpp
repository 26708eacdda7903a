#include "platform/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>

namespace platform {

bool FilesCanBeMapped() { return true; }

bool ExchangeFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Every write is the disk's already.
void FolderSaved(const std::filesystem::path&) {}

// The file is where the user asked for it.
void OfferDownload(const std::filesystem::path&) {}

}  // namespace platform

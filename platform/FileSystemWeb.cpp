// The browser's file system: Emscripten's, all in memory. The page keeps the world folder in
// IndexedDB and offers downloads; these calls tell it when.
#include <emscripten.h>

#include <cerrno>

#include "platform/FileSystem.h"

EM_JS(void, TerravoxFolderSaved, (const char* dir), {
    Module.terravoxPage.folderSaved(UTF8ToString(dir));
});

EM_JS(void, TerravoxOfferDownload, (const char* file), {
    Module.terravoxPage.offerDownload(UTF8ToString(file));
});

EM_JS(int, TerravoxShareFileMemory, (int fd, std::uint8_t* bytes, double capacity, double size), {
    return Module.terravoxPage.shareFileMemory(fd, bytes, capacity, size) ? 1 : 0;
});

EM_JS(int, TerravoxSharedFileChanged, (int fd, double size, double blockBytes, const std::int32_t* blocks, double count), {
    return Module.terravoxPage.sharedFileChanged(fd, size, blockBytes, HEAP32.subarray(blocks >> 2, (blocks >> 2) + count)) ? 1 : 0;
});

// 0, or the errno.
EM_JS(int, TerravoxExchangeFiles, (const char* a, const char* b), {
    return Module.terravoxPage.exchangeFiles(UTF8ToString(a), UTF8ToString(b));
});

EM_JS(void, TerravoxEndFileMemoryShare, (int fd), { Module.terravoxPage.endFileMemoryShare(fd); });

namespace platform {

// A map would be one more copy of a file that is in memory already, written back only at its end.
bool FilesCanBeMapped() { return false; }

bool ShareFileMemory(int fd, std::uint8_t* bytes, std::size_t capacity, std::int64_t size) {
    return TerravoxShareFileMemory(fd, bytes, static_cast<double>(capacity), static_cast<double>(size)) != 0;
}

bool SharedFileChanged(int fd, std::int64_t size, std::size_t blockBytes, const std::int32_t* blocks,
                       std::size_t count) {
    return TerravoxSharedFileChanged(fd, static_cast<double>(size), static_cast<double>(blockBytes), blocks,
                                     static_cast<double>(count)) != 0;
}

void EndFileMemoryShare(int fd) { TerravoxEndFileMemoryShare(fd); }

bool ExchangeFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    const int error = TerravoxExchangeFiles(a.c_str(), b.c_str());
    if (error != 0) errno = error;
    return error == 0;
}

void FolderSaved(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    TerravoxFolderSaved((ec ? dir : absolute).lexically_normal().c_str());
}

void OfferDownload(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    TerravoxOfferDownload((ec ? file : absolute).lexically_normal().c_str());
}

}  // namespace platform

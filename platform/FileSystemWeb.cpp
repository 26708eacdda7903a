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

namespace platform {

// A map would be one more copy of a file that is in memory already, written back only at its end.
bool FilesCanBeMapped() { return false; }

bool ExchangeFiles(const std::filesystem::path&, const std::filesystem::path&) {
    errno = ENOSYS;
    return false;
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

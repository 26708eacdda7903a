/*
 * Writes a picture file through a caller's callback, either into a ".part" file beside the target
 * that is then renamed over it, or straight into the target when that is a symlink or an existing
 * non-regular file. Any failure, whether from the callback, the flush, the close or the rename,
 * removes the spare file and throws Error naming the file. SaveScreen passes the given machine's
 * video memory, size and palette to SavePng.
 */
#include "platform/PictureFile.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include "platform/Platform.h"
#include "platform/Png.h"

namespace platform {

namespace {

// The handle closes the FILE when it goes out of scope, so an exception thrown by write still
// closes it.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string SystemMessage(int err) { return std::generic_category().message(err); }

void WritePictureFile(const std::filesystem::path& file, const std::function<std::string(std::FILE*)>& write) {
    const std::string name = file.string();
    std::error_code kindError;
    const std::filesystem::file_status kind = std::filesystem::status(file, kindError);
    // Both status calls ignore their errors. A path that is missing or cannot be examined counts
    // as a plain file and takes the ".part" route.
    const bool through = std::filesystem::is_symlink(std::filesystem::symlink_status(file, kindError)) ||
                         (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind));
    std::filesystem::path temp = file;
    if (!through) temp += ".part";
    File out(std::fopen(temp.c_str(), "wb"));
    if (!out) throw Error(name + ": cannot write: " + SystemMessage(errno));
    const std::string failure = write(out.get());
    // err keeps the first failure. Flush and stream errors are checked only when write reported
    // none. release() hands the FILE to fclose so the handle does not close it a second time.
    int err = 0;
    if (failure.empty() && (std::fflush(out.get()) != 0 || std::ferror(out.get()) != 0)) err = errno;
    if (std::fclose(out.release()) != 0 && err == 0) err = errno;
    std::error_code ec;
    if (!failure.empty() || err != 0) {
        if (!through) std::filesystem::remove(temp, ec);
        throw Error(name + ": cannot write: " + (failure.empty() ? SystemMessage(err) : failure));
    }
    // A file written through has no spare to rename.
    if (through) return;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw Error(name + ": cannot write: " + ec.message());
    }
}

void SaveScreen(const Machine& machine, const std::filesystem::path& file) {
    SavePng(file, machine.VideoMemory(), machine.VideoWidth(), machine.VideoHeight(), machine.CurrentPalette());
}

}  // namespace platform

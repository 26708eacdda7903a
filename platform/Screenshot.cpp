/*
 * Chooses a free TERRAVOX-NNNN.png name in the current directory and saves the machine's picture
 * there. NextScreenshotPath scans the directory once and marks the numbers in use. TakeScreenshot
 * claims the chosen name by creating the file exclusively, then lets SavePng write it; when
 * another process took the name first, it scans again. Each outcome is written as one line on
 * report.
 */
#include "platform/Screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Png.h"

namespace platform {
namespace {

constexpr int kLastNumber = 9999;

// The number of a name of the form TERRAVOX-NNNN.png, or -1.
int ScreenshotNumber(const std::string& name) {
    // The length must be exactly 9 + 4 + 4 = 17: "terravox-0042.PNG" gives 42, while
    // "TERRAVOX-42.png" gives -1.
    constexpr std::string_view kPrefix = "TERRAVOX-", kSuffix = ".png";
    if (name.size() != kPrefix.size() + 4 + kSuffix.size()) return -1;
    if (!EqualIgnoringCase(std::string_view(name).substr(0, kPrefix.size()), kPrefix) ||
        !EqualIgnoringCase(std::string_view(name).substr(name.size() - kSuffix.size()), kSuffix))
        return -1;
    int number = 0;
    for (std::size_t i = kPrefix.size(); i < kPrefix.size() + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        // Each of the four characters must be a digit, so signs and spaces fail; "0000" gives 0,
        // which is marked but never offered because the search starts at 1.
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::string Name(int number) {
    char text[32];
    // %04d pads to four digits: 7 becomes TERRAVOX-0007.png.
    std::snprintf(text, sizeof text, "TERRAVOX-%04d.png", number);
    return text;
}

}  // namespace

std::optional<std::filesystem::path> NextScreenshotPath(const std::filesystem::path& dir) {
    // The lowest free number: one old shot with a high number must not use up the names.
    std::vector<bool> taken(kLastNumber + 1, false);
    std::error_code ec;
    // A directory that cannot be read ends the scan quietly and the remaining numbers count as
    // free; the exclusive open in TakeScreenshot still keeps an existing file from being reused.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const int number = ScreenshotNumber(it->path().filename().string());
        if (number >= 0) taken[static_cast<std::size_t>(number)] = true;
    }
    // The lowest gap is filled: with 0001 and 0005 present, 0002 is chosen.
    for (int number = 1; number <= kLastNumber; ++number) {
        if (!taken[static_cast<std::size_t>(number)]) return dir / Name(number);
    }
    return std::nullopt;
}

void TakeScreenshot(const Machine& machine, std::ostream& report) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    if (ec) {
        report << "Screenshot not saved: the current directory cannot be read: " << ec.message() << std::endl;
        return;
    }
    // The name is claimed before the picture is written, so two runs in one directory never
    // write the same file.
    for (int tries = 0; tries < 100; ++tries) {
        const std::optional<std::filesystem::path> file = NextScreenshotPath(dir);
        if (!file) {
            report << "Screenshot not saved: every name from " << Name(1) << " to " << Name(kLastNumber)
                   << " is taken in " << dir.string() << std::endl;
            return;
        }
        // O_EXCL makes the open fail with EEXIST when the name exists, so a name taken since the
        // scan leads to a new scan.
        const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            report << "Screenshot not saved: " << file->string() << ": " << std::strerror(errno) << std::endl;
            return;
        }
        ::close(fd);
        try {
            SavePng(*file, machine.VideoMemory(), machine.VideoWidth(), machine.VideoHeight(),
                    machine.CurrentPalette());
        } catch (const Error& e) {
            // The claimed file is removed so the name is free again; an error from the removal is
            // ignored.
            std::filesystem::remove(*file, ec);
            report << "Screenshot not saved: " << e.what() << std::endl;
            return;
        }
        report << "Screenshot saved: " << file->string() << std::endl;
        OfferDownload(*file);
        return;
    }
    // Reached only after 100 scans each found their name taken at the open.
    report << "Screenshot not saved: no free name in " << dir.string() << std::endl;
}

}  // namespace platform

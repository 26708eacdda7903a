/*
 * Holds the program-wide state (the current Machine and the launch directory) and finds data files
 * by name. Current falls back to a static HeadlessMachine, made on first use, while no machine is
 * set. DataFile searches the launch directory, then folders beside the program found through
 * /proc/self/exe, then a build-time folder when one is defined. If the file is found nowhere it
 * returns the name as asked. Also defines case-blind comparison, and a GiveWayToPage that does
 * nothing outside Emscripten.
 */
#include "platform/Platform.h"

#include <cctype>
#include <system_error>

#include "platform/Headless.h"
#include "platform/PageTurn.h"

namespace platform {

namespace {

// Not owned: SetCurrent only stores the pointer, and setting nullptr brings back the headless
// fallback.
Machine* current = nullptr;
std::filesystem::path launchDirectory;  // empty: the current directory

// The file `name` in `dir`: exactly, or else under a name that differs only in case (DOS names
// are case-blind, so "GROUND.BSV" serves for "Ground.BSV").
std::optional<std::filesystem::path> FindIn(const std::filesystem::path& dir, std::string_view name) {
    std::error_code ec;
    std::filesystem::path exact = dir / std::filesystem::path(name);
    // The exact path is tried first; it is also the only way a name with directory parts is found.
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    if (name.find('/') != std::string_view::npos) return std::nullopt;
    // An empty dir means the current directory. A folder that is missing or cannot be read gives
    // no match.
    std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
    if (ec) return std::nullopt;
    for (const auto& entry : it) {
        if (EqualIgnoringCase(entry.path().filename().string(), name) &&
            entry.is_regular_file(ec)) {
            return dir / entry.path().filename();
        }
    }
    return std::nullopt;
}

}  // namespace

Machine& Current() {
    if (current) return *current;
    static HeadlessMachine fallback;
    return fallback;
}

void SetCurrent(Machine* machine) { current = machine; }

std::filesystem::path DataFile(std::string_view name) {
    std::filesystem::path asked{name};
    // Absolute and empty names are returned as they are, without a search.
    if (asked.is_absolute() || name.empty()) return asked;
    if (auto found = FindIn(launchDirectory, name)) return *found;
    std::error_code ec;
    // Where /proc/self/exe cannot be read, the folders beside the program are skipped.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path dir = program.parent_path();
        if (auto found = FindIn(dir / "data", name)) return *found;
        if (auto found = FindIn(dir / ".." / "share" / "terravox", name)) return *found;
    }
#ifdef TERRAVOX_BUILD_DATA_DIR
    if (auto found = FindIn(TERRAVOX_BUILD_DATA_DIR, name)) return *found;
#endif
    return asked;
}

void SetLaunchDirectory(std::filesystem::path dir) { launchDirectory = std::move(dir); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // Compares byte by byte, folding case with std::tolower in the current C locale; texts of
    // different length never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

#if !defined(__EMSCRIPTEN__)
void GiveWayToPage() {}
#endif

}  // namespace platform

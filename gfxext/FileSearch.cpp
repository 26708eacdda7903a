/*
 * Answers whether an ordinary file matches a name whose last part may hold the wildcards * and ?.
 * A name without wildcards gets a single status check. Otherwise the directory part, or the
 * current directory, is listed, and each entry's filename is tested with MatchesPattern, which
 * retries a pattern ending in ".*" without that ending for names that have no dot.
 */
#include "gfxext/FileSearch.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace gfxext {
namespace {

bool Match(std::string_view name, std::string_view pattern) {
    // Greedy matching with one back-track point for the last "*" seen.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remember the star's place and how much of the name it had taken so far, which is
            // nothing yet.
            star = p++;
            starName = n;
        } else if (star != std::string_view::npos) {
            // After a mismatch the last star takes one more name character and matching resumes
            // just past it; "a*c" against "abbc" backs up twice before 'c' meets 'c'.
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    return p == pattern.size();
}

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (Match(name, pattern)) return true;
    // With "*.*", a name such as "README" fails the first test and passes as "*".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos) {
        return Match(name, pattern.substr(0, pattern.size() - 2));
    }
    return false;
}

int FileExists(std::string_view name) {
    if (name.empty()) return 0;
    const std::filesystem::path path{std::string(name)};
    std::error_code error;
    const std::string pattern = path.filename().string();
    if (pattern.empty()) return 0;  // a directory named with a trailing separator
    // A missing file and a failed status query both give 0.
    if (!HasWildcards(pattern)) return std::filesystem::is_regular_file(path, error) ? -1 : 0;
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::directory_iterator entries(directory, error);
    if (error) return 0;
    // Stepped by hand: an entry that vanishes or cannot be read ends the search, it does not throw.
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) return 0;
        const std::filesystem::directory_entry& entry = *entries;
        if (!MatchesPattern(entry.path().filename().string(), pattern)) continue;
        std::error_code statusError;
        // A matching directory is passed over and the search goes on; a status error counts as not
        // a file.
        if (entry.is_regular_file(statusError)) return -1;
    }
    return 0;
}

}  // namespace gfxext

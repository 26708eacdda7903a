// Whether a file is there: a name or a pattern with the wildcards "*" and "?".
#pragma once

#include <string_view>

namespace gfxext {

// -1 if at least one ordinary file matches name (which may hold a directory part and wildcards in
// its last part), 0 otherwise. Directories never count; hidden and read-only files do. Every
// failure of the search (no such directory, no permission) gives 0.
int FileExists(std::string_view name);

// The wildcard test FileExists uses: "*" any run of characters, "?" exactly one; a pattern ending
// in ".*" also matches a name without an extension, as "*.*" matches every file.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace gfxext

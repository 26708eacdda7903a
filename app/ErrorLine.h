// The one line that reports a refusal or a failure on standard error.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

namespace app {

// "terravox: " and the message, with control characters (a newline or an escape typed into an
// option or a file name) shown as '?', so that the report stays one clean line.
inline void PrintErrorLine(std::string_view message) {
    std::string line = "terravox: ";
    for (const char c : message) {
        const auto u = static_cast<unsigned char>(c);
        line += u < 32 || u == 127 ? '?' : c;
    }
    std::cerr << line << '\n';
}

}  // namespace app

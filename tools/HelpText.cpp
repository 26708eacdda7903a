/*
 * Turns the plain help source into the viewer's text, checking each line and failing with its
 * 1-based line number. A "@ " line becomes a chapter title led by byte 1; other lines are copied
 * as they are, and every line ends in CR LF. Notes are dropped only before the first chapter.
 */
#include "tools/HelpText.h"

#include <sstream>

#include "tools/ImageFiles.h"

namespace tools {

std::string BuildHelpText(const std::string& source, const std::string& sourceName) {
    std::istringstream in(source);
    std::string out;
    int lineNo = 0, chapters = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The source's own notes stand above the first chapter.
        if (chapters == 0 && !line.empty() && line[0] == '#') continue;
        auto fail = [&](const std::string& what) {
            throw AssetError(sourceName + ":" + std::to_string(lineNo) + ": " + what);
        };
        for (char c : line)
            if (c < 32 || c > 126) fail("only printable ASCII is in the fonts");
        const bool title = line.rfind("@ ", 0) == 0;
        std::string shown = title ? line.substr(2) : line;
        if (title && shown.empty()) fail("a chapter needs a title");
        if (!line.empty() && line.back() == ' ') fail("trailing blank");
        // For a title the limit applies to the text after "@ ".
        if (static_cast<int>(shown.size()) > kHelpColumns)
            fail("line is " + std::to_string(shown.size()) + " characters, the viewer shows " +
                 std::to_string(kHelpColumns));
        // The viewer shows a one-character line as an empty row (a title keeps its mark).
        if (!title && shown.size() == 1) fail("a one-character line would not show");
        if (title) {
            // The count is checked as each title is met, so the message points at the first
            // chapter too many.
            if (++chapters > kHelpChapters) fail("more than " + std::to_string(kHelpChapters) + " chapters");
            out += '\x01';
        }
        out += shown;
        out += "\r\n";
    }
    if (chapters == 0) throw AssetError(sourceName + ": no chapters");
    return out;
}

}  // namespace tools

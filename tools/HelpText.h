// The help text TERRAVOX.TXT, made from a plain source: a line "@ Title" starts a chapter, every
// other line is body text; lines starting with '#' above the first chapter are notes and left
// out. The file gets CR LF line ends and the chapter mark (code 1).
#pragma once

#include <string>

namespace tools {

constexpr int kHelpColumns = 46;   // what the viewer's normal window shows
constexpr int kHelpChapters = 50;  // what its chapter index holds

std::string BuildHelpText(const std::string& source, const std::string& sourceName);

}  // namespace tools

// Runs the real program in a test directory, as a user would from a shell.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorldFiles.h"
#include "TestDir.h"

namespace testing_support {

// The exit status; out receives standard output and standard error together.
inline int RunTerravox(const TestDir& dir, const std::string& args, std::string* out = nullptr) {
    const std::string outFile = (dir / "out.txt").string();
    const std::string command = "cd '" + dir.path().string() + "' && '" TERRAVOX_BINARY "' " + args + " >'" +
                                outFile + "' 2>&1";
    const int raw = std::system(command.c_str());
    if (out) *out = ReadFile(outFile);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The five numbers of ENVIRON.DAT.
inline std::vector<long> Environ(const TestDir& dir) {
    std::istringstream in(ReadFile(dir / app::kEnvironFile));
    std::vector<long> values;
    long v = 0;
    while (in >> v) values.push_back(v);
    return values;
}

}  // namespace testing_support

// Runs the real program in a test directory, as a user would from a shell, and reads what it left.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorldFiles.h"
#include "platform/Png.h"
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

// Palette index of a pixel of a shot.
inline int PixelAt(const platform::PngPicture& picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
}

// How many pixels of the rectangle x0 <= x < x1, y0 <= y < y1 hold the palette index.
inline int CountIndex(const platform::PngPicture& picture, int index, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += PixelAt(picture, x, y) == index;
    return n;
}

}  // namespace testing_support

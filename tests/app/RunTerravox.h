// Runs the real program in a test directory, as a user would from a shell, and reads what it left.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "TestDir.h"

namespace testing_support {

// How a run ended and what it wrote.
struct Outcome {
    bool exited = false;
    int status = -1;    // exit status, or the signal that ended it
    bool hung = false;  // ended by its launcher when its time was up
    std::string out;    // standard output
    std::string err;    // standard error

    std::string Describe() const {
        return (hung ? "hung; " : "") + std::string(exited ? "status " : "signal ") + std::to_string(status) +
               "; stderr: " + err;
    }
};

// How the run ended, from its wait status.
inline void SetEnd(Outcome& o, int waitStatus) {
    o.exited = WIFEXITED(waitStatus);
    o.status = o.exited ? WEXITSTATUS(waitStatus) : WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : -1;
}

// A shell command line run in cwd. Its output is caught outside cwd, so that the folder holds only
// what the command made.
inline Outcome Shell(const std::string& command, const std::filesystem::path& cwd) {
    const TestDir caught;
    const std::filesystem::path outFile = caught / "out", errFile = caught / "err";
    const std::string line = "cd '" + cwd.string() + "' && " + command + " >'" + outFile.string() + "' 2>'" +
                             errFile.string() + "'";
    Outcome o;
    SetEnd(o, std::system(line.c_str()));
    o.out = ReadFile(outFile);
    o.err = ReadFile(errFile);
    return o;
}

// The program started in cwd with a shell command line of arguments.
inline Outcome Terravox(const std::filesystem::path& cwd, const std::string& args) {
    return Shell("'" TERRAVOX_BINARY "' " + args, cwd);
}

// The exit status; out receives standard output and standard error together.
inline int RunTerravox(const TestDir& dir, const std::string& args, std::string* out = nullptr) {
    const std::string outFile = (dir / "out.txt").string();
    const std::string command = "cd '" + dir.path().string() + "' && '" TERRAVOX_BINARY "' " + args + " >'" +
                                outFile + "' 2>&1";
    const int raw = std::system(command.c_str());
    if (out) *out = ReadFile(outFile);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The same script on the screen in two folders, the second run with more options.
struct ScriptRuns {
    Outcome plain, other;
};
inline ScriptRuns ScriptInBoth(const TestDir& plain, const TestDir& other, const std::string& script,
                               const std::string& otherOptions) {
    const std::string args = "--script keys.txt --no-intro --clock 10:00 --units 100 --seed 3";
    ScriptRuns runs;
    for (const TestDir* dir : {&plain, &other}) WriteFile(*dir / "keys.txt", script);
    runs.plain = Terravox(plain.path(), args);
    runs.other = Terravox(other.path(), args + " " + otherOptions);
    return runs;
}

inline constexpr const char* kWorldFiles[] = {app::kBrainsFile, app::kBiostatFile, app::kEnvironFile,
                                              app::kHistoryFile};

// The world files that differ between two folders: none when the two hold the same world.
inline std::vector<std::string> WorldFilesThatDiffer(const TestDir& a, const TestDir& b) {
    std::vector<std::string> differ;
    for (const char* name : kWorldFiles)
        if (ReadFile(a / name) != ReadFile(b / name)) differ.push_back(name);
    return differ;
}

// The text's lines, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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

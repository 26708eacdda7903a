// A fresh temporary directory for one test, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace testing_support {

// Owns one directory made by mkdtemp; copying is deleted so that only one object ever removes it.
class TestDir {
public:
    TestDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "terravox-test-XXXXXX").string();
        // mkdtemp rewrites the six X's inside pattern's own buffer into a unique name and creates
        // the directory, which is why pattern is a mutable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TestDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor; the
        // failure is ignored.
        std::filesystem::remove_all(path_, ec);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which
    // callers such as TurnSaved read as nothing written yet.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream creates or truncates the file and flushes when it is destroyed at the
    // end of the statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every regular file of a folder, name by name, with its bytes.
inline std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

}  // namespace testing_support

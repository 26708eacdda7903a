// The file a movie is written to: opened once, locked against a second run, written in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace movie {

class MovieFile {
public:
    // Opens (making it if missing) and locks file; with `keep` false empties it. Throws MovieError.
    MovieFile(const std::filesystem::path& file, bool keep);
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    int Descriptor() const { return fd_; }
    const std::string& Name() const { return name_; }
    std::int64_t Size() const;
    // Writes bytes at offset in one call and cuts the file there; throws MovieError.
    void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes, bool cutAfter);
    // Reads up to bytes.size() bytes at offset; returns how many.
    std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) const;

private:
    std::string name_;
    int fd_ = -1;
};

}  // namespace movie

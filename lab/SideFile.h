// Opening a file the run keeps beside the world and appends to (the statistics log, the lineage).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lab {

struct SideFile {
    int fd = -1;            // -1: not opened, for the reason in problem
    std::int64_t size = 0;  // bytes it held when opened
    std::string problem;
};

// Opens the file for appending, made if missing; only a regular file, locked against a second run
// for as long as it stays open. A failure leaves nothing open and gives the end of one line that
// names the file as `noun`: "cannot open the log: ...", "the log is not a regular file", "the log
// is in use by another run".
SideFile OpenSideFile(const std::filesystem::path& file, std::string_view noun);

}  // namespace lab

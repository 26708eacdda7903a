// The one error a damaged or missing data file raises: its message is a single line naming the
// file and what is wrong with it. The program prints it and stops.
#pragma once

#include <stdexcept>
#include <string>

namespace gfx {

class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    DataError(const std::string& file, const std::string& problem)
        : std::runtime_error(file + ": " + problem) {}
};

}  // namespace gfx

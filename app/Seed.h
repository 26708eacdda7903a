#pragma once

#include <chrono>
#include <cstdint>

namespace app {

// Without --seed the generator starts from the time of day, as finely as the clock tells it.
inline std::uint64_t SeedFromTimeOfDay() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace app

// The phase timers of the adult animals read a processor tick counter, a few nanoseconds a read
// where the system clock costs tens; the ticks of a turn become seconds once, at its end, by the
// steady clock over the whole turn. Where no such counter exists and every read of a clock is a call
// out of WebAssembly into the browser, one animal in kPhaseSampleEvery is timed and stands for the
// others: the shares stay right on average, at a sixteenth of the reads.
#pragma once

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace sim {

#if defined(__EMSCRIPTEN__)
inline constexpr int kPhaseSampleEvery = 16;
#else
inline constexpr int kPhaseSampleEvery = 1;
#endif

inline std::uint64_t PhaseTicksNow() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace sim

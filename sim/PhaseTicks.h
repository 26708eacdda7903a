// The phase timers of the adult animals read a processor tick counter, a few nanoseconds a read
// where the system clock costs tens; the ticks of a turn become seconds once, at its end, by the
// steady clock over the whole turn. Even those reads, six an animal, cost a few hundredths of a
// turn, so one animal in kPhaseSampleEvery is timed and stands for the others: the shares stay
// right on average. In a browser every read of a clock is a call out of WebAssembly, so fewer are.
#pragma once

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#elif defined(__EMSCRIPTEN__)
// The page's clock, read straight: the steady clock reaches it through a call that may throw,
// which in a function with anything to clean up is a trip through JavaScript and back.
extern "C" double emscripten_get_now() noexcept;
#endif

namespace sim {

#if defined(__EMSCRIPTEN__)
inline constexpr int kPhaseSampleEvery = 64;
#else
inline constexpr int kPhaseSampleEvery = 8;
#endif

inline std::uint64_t PhaseTicksNow() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#elif defined(__EMSCRIPTEN__)
    return static_cast<std::uint64_t>(emscripten_get_now() * 1e6);
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace sim

// The page's turn. In a browser the program runs on the page's own thread: a run that never waits
// for the user (--headless, --script) would hold the page until it ends, with nothing drawn and no
// world stored. Such runs give the page a turn about once a frame; elsewhere this costs nothing.
#pragma once

#include <chrono>

namespace platform {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kSharesThreadWithPage = true;
#else
inline constexpr bool kSharesThreadWithPage = false;
#endif

// How long the program may run before the page has its turn: about one of its frames.
inline constexpr auto kPageFrame = std::chrono::milliseconds(16);

// Hands the page its turn (it draws, takes its events, stores the world) and goes on at once after
// it. Does nothing where there is no page.
void GiveWayToPage();

// Gives the page its turn when a frame has passed since `last`, which then becomes now.
inline void GiveWayToPageIfDue(std::chrono::steady_clock::time_point& last) {
    if constexpr (kSharesThreadWithPage) {
        if (std::chrono::steady_clock::now() - last < kPageFrame) return;
        GiveWayToPage();
        last = std::chrono::steady_clock::now();
    }
}

}  // namespace platform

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

// While one of these lives, the page gets no turn and nothing waits: the simulation's code is built
// without the means to stop in the middle and go on later (its turn runs faster so in the
// browser), so everything it calls back (drawing, a progress count) must run straight through.
// A turn of the largest world takes a few milliseconds; the page has its turn after it.
class PageTurnsHeld {
public:
    PageTurnsHeld() { ++depth_; }
    ~PageTurnsHeld() { --depth_; }
    PageTurnsHeld(const PageTurnsHeld&) = delete;
    PageTurnsHeld& operator=(const PageTurnsHeld&) = delete;

    static bool Now() { return depth_ > 0; }

private:
    static inline int depth_ = 0;
};

// Hands the page its turn (it draws, takes its events, stores the world) and goes on at once after
// it. Does nothing where there is no page, or while the page's turns are held.
void GiveWayToPage();

// Gives the page its turn when a frame has passed since `last`, which then becomes now.
inline void GiveWayToPageIfDue(std::chrono::steady_clock::time_point& last) {
    if constexpr (kSharesThreadWithPage) {
        if (PageTurnsHeld::Now() || std::chrono::steady_clock::now() - last < kPageFrame) return;
        GiveWayToPage();
        last = std::chrono::steady_clock::now();
    }
}

}  // namespace platform

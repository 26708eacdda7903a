// The browser backend: the picture drawn into the page's canvas, keys and mouse from the page's
// events, and the waits of the program given back to the page (the build runs with Emscripten's
// ASYNCIFY, so a wait suspends the program and the page goes on).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/Backend.h"
#include "platform/WindowMachineBase.h"

namespace platform {

class BrowserMachine final : public WindowMachineBase {
public:
    explicit BrowserMachine(const Options& options);

    void VideoChanged() override;
    bool QuitRequested() override;
    void Idle() override;

protected:
    void Poll() override;
    void OnVideoModeChanged() override;
    void OnPaletteChanged() override;

private:
    void TakeEvents();
    void Present();
    void YieldToPage();

    Options options_;
    std::array<std::uint32_t, 256> colours_{};  // palette as the canvas's RGBA bytes
    bool changed_ = false;
    Clock::time_point lastYield_{};
};

}  // namespace platform

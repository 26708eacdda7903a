// The SDL2 window backend. SDL itself stays inside platform/: this header names its types only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Backend.h"
#include "platform/WindowMachineBase.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {

// Where the picture lies in the window, in window coordinates.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class SdlMachine final : public WindowMachineBase {
public:
    // Throws Error when SDL's video cannot start (no display).
    explicit SdlMachine(const Options& options);
    ~SdlMachine() override;
    SdlMachine(const SdlMachine&) = delete;
    SdlMachine& operator=(const SdlMachine&) = delete;

    void VideoChanged() override;
    bool QuitRequested() override;
    void Idle() override;

    // For tests and diagnostics.
    long FramesShown() const { return framesShown_; }
    SDL_Window* Window() const { return window_.get(); }
    PictureRect Picture() const;
    int Scale() const { return scale_; }
    void ToggleFullScreen();

protected:
    void Poll() override;
    void OnVideoModeChanged() override;
    void OnPaletteChanged() override;

private:
    struct WindowDeleter { void operator()(SDL_Window* w) const; };
    struct RendererDeleter { void operator()(SDL_Renderer* r) const; };
    struct TextureDeleter { void operator()(SDL_Texture* t) const; };

    void OpenWindow();
    void CloseWindow();
    void CreateTextures();
    void Layout();
    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    void MovePointer(int windowX, int windowY);
    void PresentIfDue(Clock::time_point now);
    void Present();
    int PictureHeight() const;  // rows the picture takes at scale 1, 4:3 applied

    Options options_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;  // video memory, one texel a pixel
    std::unique_ptr<SDL_Texture, TextureDeleter> target_;   // whole-factor enlargement for 4:3
    int windowWidth_ = 0, windowHeight_ = 0;                // of the picture video memory holds
    std::array<std::uint32_t, 256> colours_{};              // palette as ARGB
    int scale_ = 1;
    int targetScale_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;                // renderer pixels
    int destX_ = 0, destY_ = 0, destWidth_ = 0, destHeight_ = 0;  // picture in renderer pixels
    bool changed_ = false;   // video memory changed since the last present
    bool exposed_ = false;   // the window needs drawing again
    std::vector<std::uint8_t> shown_;  // video memory as last shown
    Clock::time_point lastPump_{};
    Clock::time_point nextPresent_{};
    Clock::duration frameInterval_{};
    long framesShown_ = 0;
    bool pointerHidden_ = false;
    bool dropText_ = false;
    bool quit_ = false;
};

}  // namespace platform

/*
 * Shows the program's 8-bit video memory in an SDL window and turns SDL events into the pointer,
 * button, key and quit state of WindowMachineBase. OnVideoModeChanged opens a window sized to the
 * graphics mode, reopens it when the mode's size changes, and closes it in text mode. Layout
 * derives the whole-number scale and the centred picture rectangle, which both MovePointer and
 * Present read. Present maps each byte through colours_ into a streaming texture, routing it
 * through a target texture when the picture must be stretched to 4:3. Poll, Idle and VideoChanged
 * pump events at most once a millisecond and present at most once per display refresh, skipping
 * any frame whose bytes match the last one shown.
 */
#include "platform/SdlMachine.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "platform/Png.h"
#include "platform/SdlKeys.h"

namespace platform {

namespace {

// Poll drains SDL's event queue no more often than this; Idle always drains it.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);
// Capacity of the key buffer handed to the base class.
constexpr int kKeyCapacity = 32;
constexpr int kDefaultRefresh = 60;
constexpr int kMaxScale = 16;
// Room the window frame and title bar take, guessed, when the window is sized to fit the screen.
constexpr int kDecorationHeight = 48;

// Never returns an empty string, so error messages always name a cause.
std::string SdlError() {
    const char* e = SDL_GetError();
    return (e && *e) ? e : "unknown SDL error";
}

// Unknown buttons give 0, so OR-ing or clearing them leaves the button state unchanged.
int ButtonBit(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return kLeftButton;
        case SDL_BUTTON_RIGHT: return kRightButton;
        case SDL_BUTTON_MIDDLE: return kMiddleButton;
        default: return 0;
    }
}

// Starts SDL's video, or throws Error when no window could be seen: SDL falls back to drivers
// that draw nowhere when there is no display, and the program would run on, unseen, for ever.
void StartVideo() {
    // Without a display SDL would try every driver (some print lines of their own) and settle on
    // one that draws nowhere. A driver named in SDL_VIDEODRIVER (a console's kmsdrm) is still tried.
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    // The check fails only when all three are unset or empty.
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("SDL_VIDEODRIVER"))
        throw Error("cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); --headless runs "
                    "without one");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw Error("cannot open the window: " + SdlError() + " (--headless runs without one)");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    // This is checked after initialising, because SDL can settle on these drivers by itself; the
    // subsystem is shut down again before throwing.
    if (name == "offscreen" || name == "dummy" || name.empty()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Error("cannot open the window: no display to show it on (SDL video driver '" + name +
                    "'); --headless runs without one");
    }
}

}  // namespace

void SdlMachine::WindowDeleter::operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
void SdlMachine::RendererDeleter::operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
void SdlMachine::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }

// If StartVideo throws, construction fails and the destructor does not run; StartVideo has already
// quit the subsystem in that case.
SdlMachine::SdlMachine(const Options& options)
    : WindowMachineBase(std::cout, options.textStyle, kKeyCapacity), options_(options) {
    // Our own handlers turn SIGINT/SIGTERM into a quit request (CatchQuitSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With vsync off, presents are paced by frameInterval_ in PresentIfDue instead of blocking in
    // the renderer.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    StartVideo();
    // Fills colours_ from the current palette before any window exists.
    OnPaletteChanged();
}

// Runs the same display checks and throws the same Error, then shuts video down again.
void CheckWindowCanOpen() {
    StartVideo();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SdlMachine::~SdlMachine() {
    CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// 200 rows drawn 1.2 times as tall make 240 rows; every other mode, or aspect off, keeps its own
// height.
int SdlMachine::PictureHeight() const {
    // 320 x 200 was shown on a 4:3 monitor: its pixels are 1.2 times as tall as wide.
    if (options_.aspect && VideoWidth() == 320 && VideoHeight() == 200) return 240;
    return VideoHeight();
}

void SdlMachine::OpenWindow() {
    const int width = VideoWidth();
    const int height = PictureHeight();
    int scale = options_.scale;
    // A scale of zero or less means fit the screen. For example, a usable area of 1920 x 1080 with
    // a 320 x 240 picture gives min(1920/320, (1080-48)/240) = min(6, 4) = 4, so the window is
    // 1280 x 960.
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            scale = std::min(usable.w / width, (usable.h - kDecorationHeight) / height);
        } else {
            scale = 2;
        }
    }
    // A screen smaller than the picture yields 0, which is raised to 1.
    scale = std::clamp(scale, 1, kMaxScale);
    // The window stays hidden until the renderer and textures exist; it is shown further down.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (options_.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width * scale, height * scale, flags));
    if (!window_) throw Error("cannot open the window: " + SdlError());
    SDL_SetWindowMinimumSize(window_.get(), width, height);
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                       SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
    // Falls back to the software renderer when no accelerated one with target textures can be
    // made.
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) {
        // Destroys the window so that window_ stays null, which every other method treats as no
        // window.
        window_.reset();
        throw Error("cannot draw in the window: " + SdlError());
    }
    // Records the mode the texture is built for; OnVideoModeChanged compares these to decide
    // whether to reopen.
    windowWidth_ = VideoWidth();
    windowHeight_ = VideoHeight();
    CreateTextures();
    SDL_DisplayMode mode{};
    int refresh = kDefaultRefresh;
    int display = SDL_GetWindowDisplayIndex(window_.get());
    // A negative display index means the query failed; display 0 is used instead.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    // At 60 Hz this is about 16.7 ms.
    frameInterval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refresh));
    SDL_ShowWindow(window_.get());
    SDL_RaiseWindow(window_.get());
    // Needed for SDL_TEXTINPUT events, which HandleEvent turns into keys.
    SDL_StartTextInput();
    Layout();
    // Forces the first present past the unchanged-bytes check in PresentIfDue.
    exposed_ = true;
    nextPresent_ = Clock::now();
    Present();
}

// Drops the 4:3 target and zeroes targetScale_, so the next Layout rebuilds the target for the
// current renderer.
void SdlMachine::CreateTextures() {
    target_.reset();
    targetScale_ = 0;
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, windowWidth_, windowHeight_));
    if (!texture_) throw Error("cannot draw in the window: " + SdlError());
    // Nearest scaling keeps each video pixel a sharp block.
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
}

// Does nothing without a window. The textures are released before the renderer they were made
// with, and the renderer before the window.
void SdlMachine::CloseWindow() {
    if (!window_) return;
    SDL_StopTextInput();
    SDL_ShowCursor(SDL_ENABLE);
    pointerHidden_ = false;
    target_.reset();
    texture_.reset();
    renderer_.reset();
    window_.reset();
    // Otherwise a button held while the window closed would stay down.
    buttons_ = 0;
    pressedSinceRead_ = 0;
    // Events of the closed window mean nothing any more.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void SdlMachine::Layout() {
    if (!renderer_) return;
    SDL_GetRendererOutputSize(renderer_.get(), &outputWidth_, &outputHeight_);
    const int width = VideoWidth();
    const int height = PictureHeight();
    // For example, output 1920 x 1080 with a 320 x 240 picture gives scale min(6, 4) = 4: dest is
    // 1280 x 960 at (320, 60). The max keeps the scale at 1 when the output is smaller, leaving
    // destX_ or destY_ negative.
    scale_ = std::max(1, std::min(outputWidth_ / width, outputHeight_ / height));
    destWidth_ = width * scale_;
    destHeight_ = height * scale_;
    destX_ = (outputWidth_ - destWidth_) / 2;
    destY_ = (outputHeight_ - destHeight_) / 2;
    // 4:3: enlarge by the whole factor first (sharp), then stretch the rows smoothly.
    if (height != VideoHeight() && scale_ != targetScale_) {
        target_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, width * scale_,
                                        VideoHeight() * scale_));
        if (target_) SDL_SetTextureScaleMode(target_.get(), SDL_ScaleModeLinear);
        // A failed creation leaves targetScale_ at 0, so the next Layout tries again while Present
        // copies directly.
        targetScale_ = target_ ? scale_ : 0;
    } else if (height == VideoHeight()) {
        target_.reset();
        targetScale_ = 0;
    }
    exposed_ = true;
    // The picture moved under the pointer.
    int x = 0, y = 0;
    // The pointer is moved only when it lies over this window.
    if (SDL_GetMouseFocus() == window_.get()) {
        SDL_GetMouseState(&x, &y);
        MovePointer(x, y);
    }
}

// Converts the renderer-pixel rectangle to window coordinates. On an output twice the window size,
// dest (320, 60, 1280, 960) becomes (160, 30, 640, 480).
PictureRect SdlMachine::Picture() const {
    if (!window_ || outputWidth_ <= 0 || outputHeight_ <= 0) return {};
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    return {destX_ * w / outputWidth_, destY_ * h / outputHeight_, destWidth_ * w / outputWidth_,
            destHeight_ * h / outputHeight_};
}

void SdlMachine::ToggleFullScreen() {
    if (!window_) return;
    bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The output size changes with full screen, so the scale and rectangle are computed again.
    Layout();
}

void SdlMachine::OnVideoModeChanged() {
    // Text mode has no window.
    if (!IsGraphicsMode()) {
        CloseWindow();
        return;
    }
    // The texture's size is fixed to the old mode, so a different size means the window is closed
    // and opened again.
    if (window_ && (windowWidth_ != VideoWidth() || windowHeight_ != VideoHeight())) CloseWindow();
    if (!window_) {
        OpenWindow();
    } else {
        Layout();
    }
    changed_ = true;
}

void SdlMachine::OnPaletteChanged() {
    const Palette& p = CurrentPalette();
    for (int i = 0; i < 256; ++i) {
        // Three bytes per entry; alpha 0xFF, then red, green and blue, matching the texture's
        // ARGB8888 format.
        colours_[i] = 0xFF000000u | (std::uint32_t{Level8(p[i * 3])} << 16) |
                      (std::uint32_t{Level8(p[i * 3 + 1])} << 8) | Level8(p[i * 3 + 2]);
    }
    exposed_ = true;  // the same bytes now mean other colours
}

void SdlMachine::MovePointer(int windowX, int windowY) {
    if (!window_ || destWidth_ <= 0 || destHeight_ <= 0) return;
    int w = 1, h = 1;
    SDL_GetWindowSize(window_.get(), &w, &h);
    // Window coordinates to renderer pixels (they differ on high-density displays).
    long px = w > 0 ? static_cast<long>(windowX) * outputWidth_ / w : windowX;
    long py = h > 0 ? static_cast<long>(windowY) * outputHeight_ / h : windowY;
    const int columns = MouseColumns(VideoWidth());
    const int rows = VideoHeight();
    // For example, destY_ 60, destHeight_ 960 and 200 rows: py 540 gives (480 * 200) / 960 = row
    // 100.
    long column = (px - destX_) * columns;
    long row = (py - destY_) * rows;
    // Floor division, so that points left of or above the picture clamp to 0.
    column = column >= 0 ? column / destWidth_ : -1;
    row = row >= 0 ? row / destHeight_ : -1;
    column_ = static_cast<int>(std::clamp<long>(column, 0, columns - 1));
    row_ = static_cast<int>(std::clamp<long>(row, 0, rows - 1));
    // Inside only when the point lies within the picture rectangle; margins and out-of-range
    // points count as outside.
    bool inside = px >= destX_ && px < destX_ + destWidth_ && py >= destY_ && py < destY_ + destHeight_;
    // The program draws its own pointer over the picture; the system's shows elsewhere.
    if (inside != pointerHidden_) {
        SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
        pointerHidden_ = inside;
    }
}

void SdlMachine::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: Layout(); break;
                case SDL_WINDOWEVENT_EXPOSED: exposed_ = true; break;
                // A release may go to another window, so held buttons are cleared;
                // pressedSinceRead_ keeps any click not yet read.
                case SDL_WINDOWEVENT_FOCUS_LOST: buttons_ = 0; break;
                default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            exposed_ = true;
            break;
        // The device's textures are lost, so they are made again and Layout rebuilds the 4:3
        // target.
        case SDL_RENDER_DEVICE_RESET:
            if (renderer_) {
                CreateTextures();
                Layout();
            }
            break;
        case SDL_MOUSEMOTION:
            MovePointer(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            MovePointer(event.button.x, event.button.y);
            // pressedSinceRead_ keeps the press even if the release comes before the next
            // ReadMouse.
            buttons_ |= ButtonBit(event.button.button);
            pressedSinceRead_ |= ButtonBit(event.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            MovePointer(event.button.x, event.button.y);
            buttons_ &= ~ButtonBit(event.button.button);
            break;
        case SDL_KEYDOWN: {
            KeyDown down = TranslateKeyDown(event.key.keysym.sym, event.key.keysym.mod);
            // Set afresh on every key press; when true, the next SDL_TEXTINPUT is discarded once.
            dropText_ = down.dropText;
            if (down.toggleFullScreen) {
                // Holding the key does not toggle again on each repeat.
                if (!event.key.repeat) ToggleFullScreen();
            } else if (!down.key.empty()) {
                AppendKey(std::move(down.key));  // a full buffer drops the key, as the BIOS does
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (dropText_) {
                dropText_ = false;
                break;
            }
            // Each character TextInputKeys returns becomes its own one-character key.
            for (char c : TextInputKeys(event.text.text)) AppendKey(std::string(1, c));
            break;
        default:
            break;
    }
}

void SdlMachine::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

// Presents are considered on every call, even when events are not pumped.
void SdlMachine::Poll() {
    const auto now = Clock::now();
    if (now - lastPump_ >= kPumpInterval) {
        lastPump_ = now;
        PumpEvents();
    }
    PresentIfDue(now);
}

void SdlMachine::PresentIfDue(Clock::time_point now) {
    // Nothing to draw, no window, or it is too early for the next frame.
    if (!window_ || !(changed_ || exposed_) || now < nextPresent_) return;
    // A waiting dialog draws the same picture frame after frame; showing it again would cost more
    // than all else it does.
    if (!exposed_ && shown_.size() == static_cast<std::size_t>(windowWidth_) * static_cast<std::size_t>(windowHeight_) &&
        std::equal(shown_.begin(), shown_.end(), VideoMemory())) {
        changed_ = false;
        return;
    }
    // Keep to the display's rate on average; after an idle spell start afresh.
    nextPresent_ = (now - nextPresent_ > frameInterval_ ? now : nextPresent_) + frameInterval_;
    Present();
    // Where drawing the window is slow, the program still gets a refresh interval of its own
    // between two presents.
    nextPresent_ = std::max(nextPresent_, Clock::now() + frameInterval_);
}

void SdlMachine::Present() {
    if (!window_) return;
    void* pixels = nullptr;
    int pitch = 0;
    // If locking fails, the texture keeps its old content, shown_ is left unchanged, and the old
    // picture is drawn again.
    if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) == 0) {
        const std::uint8_t* source = VideoMemory();
        for (int y = 0; y < windowHeight_; ++y) {
            // Rows advance by pitch bytes, which may exceed the width times 4.
            auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * pitch);
            const std::uint8_t* from = source + static_cast<std::ptrdiff_t>(y) * windowWidth_;
            for (int x = 0; x < windowWidth_; ++x) line[x] = colours_[from[x]];
        }
        SDL_UnlockTexture(texture_.get());
        // Kept so PresentIfDue can detect an unchanged frame.
        shown_.assign(source, source + static_cast<std::ptrdiff_t>(windowWidth_) * windowHeight_);
    }
    SDL_Renderer* r = renderer_.get();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_Rect dest{destX_, destY_, destWidth_, destHeight_};
    // If switching to the target fails, the texture is copied straight to the rectangle without
    // the smooth stretch.
    if (target_ && SDL_SetRenderTarget(r, target_.get()) == 0) {
        SDL_RenderCopy(r, texture_.get(), nullptr, nullptr);
        SDL_SetRenderTarget(r, nullptr);
        SDL_RenderCopy(r, target_.get(), nullptr, &dest);
    } else {
        SDL_RenderCopy(r, texture_.get(), nullptr, &dest);
    }
    SDL_RenderPresent(r);
    changed_ = false;
    exposed_ = false;
    ++framesShown_;
}

// Marks the picture changed and presents at once if a frame is due.
void SdlMachine::VideoChanged() {
    changed_ = true;
    PresentIfDue(Clock::now());
}

void SdlMachine::Idle() {
    auto now = Clock::now();
    const auto due = lastIdle_ + kIdleFrame;
    if (now < due) {
        // Show what the loop drew before sleeping, so the picture does not lag a frame behind.
        PresentIfDue(now);
        // For example, lastIdle_ at 0 and now at 4 ms sleeps 6 ms. Rounding up never wakes early;
        // when the frame is already over, there is no sleep at all.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now);
        SDL_Delay(static_cast<Uint32>(left.count()));
        now = Clock::now();
    }
    lastIdle_ = now;
    // The queue is drained here, so Poll's next pump is counted from now.
    lastPump_ = now;
    PumpEvents();  // the close box and the keys pressed while asleep
    PresentIfDue(now);
}

bool SdlMachine::QuitRequested() {
    Poll();
    // True on a close request from the window or SDL, or on a caught signal.
    return quit_ || QuitSignalled();
}

std::unique_ptr<Machine> CreateSdlMachine(const Options& options) {
    return std::make_unique<SdlMachine>(options);
}

std::unique_ptr<Machine> CreateWindowMachine(const Options& options) { return CreateSdlMachine(options); }

}  // namespace platform

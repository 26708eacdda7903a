/*
 * Draws and runs framed windows. OpenWindow paints a window's picture once into its WindowImage
 * and places it on screen. UpdateWindow, called each frame, copies that picture onto a target
 * image and turns the mouse into hover, press, release and drag state, consuming the clicks it
 * uses. SceneSaveUnder keeps sceneImage in a file for its lifetime and writes it back. ModalWindow
 * joins them: it opens the window centred, saves the scene, then tints the frame and makes the
 * tinted frame the scene.
 */
#include "gui/Window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "gfx/Draw.h"

namespace gui {
namespace {

using gfx::DrawMode;

constexpr int kFrameColor = 16;
constexpr int kCloseBoxWidth = 11;
constexpr int kTitleLeft = 13;
constexpr int kTintHue = 1;

// Button 0 is the close box, drawn fh + 2 high at the top, so its height is the title bar's.
int TitleBarHeight(const ButtonTable& buttons) { return buttons.Height(0); }

// The window's buttons in screen coordinates, with the window's colours.
ButtonTable OnScreen(const WindowState& window, const ButtonTable& buttons) {
    // Rows 0 .. LastRow are shifted by the window's position so that hit tests can use the
    // pointer's screen coordinates.
    ButtonTable table(buttons.LastRow());
    for (int i = 0; i <= buttons.LastRow(); ++i) {
        table.SetButton(i, buttons.X(i) + window.x, buttons.Y(i) + window.y, buttons.Width(i), buttons.Height(i));
    }
    SetButtonColors(window.colours.face, window.colours.light, window.colours.shadow, table);
    return table;
}

// errno is read at once; a call that failed without setting it still gets a cause.
std::string Cause() {
    const int error = errno;
    return error != 0 ? std::string(std::strerror(error)) : std::string("input/output error");
}

WindowState Opened(gfx::GraphicsContext& context, std::string_view title, int width, int height,
                   const WindowColours& colours, ButtonTable& buttons, const gfx::Font& font, WindowImage& windowImage) {
    WindowState window;
    // maxX and maxY are the last pixel's coordinates: with maxX 639, a 175-wide window starts at x
    // 232.
    const Rect centred{(context.maxX - width) / 2, (context.maxY - height) / 2, width, height};
    OpenWindow(context, title, centred, colours, window, buttons, font, windowImage);
    return window;
}

}  // namespace

// Keeps at least one column (or row) on screen: wanted -200 with size 175 gives -174, leaving
// column 0; wanted 700 with last 639 gives 638.
int PlaceWindowCoordinate(int wanted, int size, int last) {
    int placed = wanted;
    if (placed + size < 1) placed = 1 - size;
    if (placed >= last) placed = last - 1;
    return placed;
}

std::string WindowCapacityReport(std::string_view title, int width, int height, int lastIndex) {
    return "PROGRAM BUG: window '" + std::string(title) + "'\n" + "Bytes required: " +
           std::to_string(static_cast<long long>(FrameWords(width, height)) * 2) + "\n" +
           "Allocated     : " + std::to_string(static_cast<long long>(lastIndex) * 2) + "\n";
}

void OpenWindow(gfx::GraphicsContext& context, std::string_view title, const Rect& place, const WindowColours& colours,
                WindowState& window, ButtonTable& buttons, const gfx::Font& font, WindowImage& windowImage) {
    const int width = place.width, height = place.height;
    // The picture must hold FrameWords(width, height) words; a smaller picture or a negative size
    // raises an error before any state changes.
    if (width < 0 || height < 0 || windowImage.LastIndex() < FrameWords(width, height))
        throw WindowCapacityError(title, width, height, windowImage.LastIndex());
    window = WindowState{};
    window.x = PlaceWindowCoordinate(place.x, width, context.maxX);
    window.y = PlaceWindowCoordinate(place.y, height, context.maxY);
    window.width = width;
    window.height = height;
    window.colours = colours;
    window.isOpen = true;
    SetButtonColors(colours.face, colours.light, colours.shadow, buttons);

    gfx::Image& picture = windowImage.Picture();
    picture.Resize(width, height);
    const int fh = gfx::CharHeight(font);
    // Layers in order: the background, a frame one pixel in, the title bar's lower line at fh + 2,
    // and the title fill from x 13 to the right frame, with the text one pixel inside it.
    gfx::FillBox(DrawMode::Solid, 0, 0, colours.back, 0, width, height, picture);
    gfx::DrawFrame(DrawMode::Solid, 1, 1, kFrameColor, 0, width - 2, height - 2, picture);
    gfx::DrawHLine(DrawMode::Solid, 1, fh + 2, kFrameColor, 0, width - 2, picture);
    gfx::FillBox(DrawMode::Solid, kTitleLeft, 1, kFrameColor, 0, width - kTitleLeft - 1, fh + 1, picture);
    gfx::DrawText(title, kTitleLeft + 1, 2, font, picture);
    // Button 0 is skipped here: the close box is drawn at the top left below, whatever the table
    // holds.
    for (int i = 1; i <= buttons.LastRow(); ++i) {
        DrawButton(buttons, buttons.X(i), buttons.Y(i), buttons.Width(i), buttons.Height(i), i, picture);
    }
    DrawButton(buttons, 1, 1, kCloseBoxWidth, fh + 2, 0, picture);
    // The close mark: a short bar with a light and a dark half, in the button colours that exist.
    const int markShadow = colours.shadow < -999 ? -colours.shadow - 1000 : colours.shadow;
    if (colours.light >= 0) gfx::DrawHLine(DrawMode::Solid, 4, fh / 2 + 1, colours.light, 0, 5, picture);
    if (markShadow >= 0) gfx::DrawHLine(DrawMode::Solid, 4, fh / 2 + 2, markShadow, 0, 5, picture);
}

void UpdateWindow(gfx::GraphicsContext& context, WindowState& window, const ButtonTable& buttons,
                  const WindowImage& windowImage, gfx::Image& image) {
    window.pointerInside = false;
    window.pressedInside = false;
    if (!window.isOpen) {
        // A closed window reports its close once, then nothing.
        window.pressedButton = -1;
        window.hoverButton = -1;
        return;
    }
    const gfx::Image& picture = windowImage.Picture();
    // The size is read back from the picture, so a picture resized after opening is drawn and
    // hit-tested at its new size.
    window.width = picture.Width();
    window.height = picture.Height();
    gfx::DrawSprite(window.x, window.y, picture, image);

    const int px = context.mouseX;
    const int py = context.mouseY;
    const bool inside =
        px >= window.x && px < window.x + window.width && py >= window.y && py < window.y + window.height;
    ButtonTable onScreen(0);
    window.hoverButton = -1;
    if (inside) {
        window.pointerInside = true;
        if (context.leftButton != 0) window.pressedInside = true;
        onScreen = OnScreen(window, buttons);
        window.hoverButton = HitTestButtons(ButtonLook::Hover, px, py, onScreen, image);
    }

    if (context.leftButton != 0) {
        // Presses are taken only when no window holds the drag lock and this one is not being
        // dragged.
        const bool free = context.dragLock == 0 && !window.isDragging;
        if (inside && free) {
            window.pressedButton = HitTestButtons(ButtonLook::Pressed, px, py, onScreen, image);
            // The client area lies strictly inside the frame and below the title bar; a press
            // there is spent even if it misses every button, while one on the title bar is left
            // for dragging.
            const bool inClient = px > window.x + 1 && px < window.x + window.width - 2 &&
                                  py > window.y + TitleBarHeight(buttons) && py < window.y + window.height - 1;
            // Consumed, so no drag can start from the client area.
            if (inClient) context.leftButton = 0;
        }
        if (window.pressedButton >= 0) {
            // Arms the button: while held, pressedButton is kArmedButton minus its index, and the
            // press is consumed.
            window.pressedButton = kArmedButton - window.pressedButton;
            context.leftButton = 0;
        } else if (context.leftButton != 0 && (window.isDragging || (free && inside))) {
            // The offset is taken on the first drag frame only, so the grip point stays under the
            // pointer; dragLock -1 keeps other windows from starting a drag.
            if (!window.isDragging) {
                window.dragOffsetX = px - window.x;
                window.dragOffsetY = py - window.y;
            }
            window.x = px - window.dragOffsetX;
            window.y = py - window.dragOffsetY;
            context.leftButton = 0;
            window.isDragging = true;
            context.dragLock = -1;
        }
    } else {
        // Since indices are not negative, armed values sit at or below kArmedButton; subtracting
        // again gives the index back for this one frame, and index 0 (the close box) closes the
        // window.
        if (window.pressedButton <= kArmedButton) {
            window.pressedButton = kArmedButton - window.pressedButton;
            if (window.pressedButton == 0) window.isOpen = false;
        } else {
            // A value that is not armed clears to -1, so a released index lasts a single frame.
            window.pressedButton = -1;
        }
        if (window.isDragging) {
            window.isDragging = false;
            context.dragLock = 0;
        }
    }
}

void TintBackdrop(gfx::GraphicsContext& context, gfx::Image& image) {
    gfx::FillBox(DrawMode::Tint, 0, 0, kTintHue, 0, context.maxX + 1, context.maxY + 1, image);
}

SceneSaveUnder::SceneSaveUnder(gfx::GraphicsContext& context, std::filesystem::path file)
    : context_(context), file_(std::move(file)) {
    if (context.sceneImage == nullptr) throw std::logic_error("save-under without a scene image");
    const gfx::Image& scene = *context.sceneImage;
    // Layout: width and height as 16-bit little-endian words, then the raw pixels; a 640 by 480
    // scene starts with the bytes 80 02 E0 01.
    std::vector<char> bytes;
    bytes.reserve(4 + scene.Pixels().size());
    for (int word : {scene.Width(), scene.Height()}) {
        bytes.push_back(static_cast<char>(word & 0xFF));
        bytes.push_back(static_cast<char>((word >> 8) & 0xFF));
    }
    bytes.insert(bytes.end(), scene.Pixels().begin(), scene.Pixels().end());

    const std::string name = file_.filename().string();
    // The name is replaced, never written through: a link left under it must not carry the
    // picture into whatever file it points at.
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    errno = 0;
    // The "x" mode makes fopen fail if the name exists again between the remove and here, instead
    // of opening it.
    std::FILE* out = std::fopen(file_.c_str(), "wbx");
    if (out == nullptr) throw SaveUnderError(name, "cannot be written: " + Cause());
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    // The cause is captured before fclose, which may set errno again; a partial file is removed
    // before the error is raised.
    const std::string cause = written ? std::string() : Cause();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        const std::string why = !written ? cause : Cause();
        std::filesystem::remove(file_, ignored);
        throw SaveUnderError(name, "cannot be written: " + why);
    }
}

SceneSaveUnder::~SceneSaveUnder() {
    // Restore may already have run, or thrown after marking itself done.
    if (restored_) return;
    try {
        Restore();
    } catch (...) {
        // Unwinding already: the file is gone either way, and the run is ending.
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
}

void SceneSaveUnder::Restore() {
    if (restored_) return;
    // Marked before any step can throw, so the destructor never retries a failed restore.
    restored_ = true;
    const std::string name = file_.filename().string();
    gfx::Image& scene = *context_.sceneImage;
    errno = 0;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        const std::string cause = Cause();
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
        throw SaveUnderError(name, "cannot be read back: " + cause);
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool readFailed = in.bad();
    in.close();
    std::error_code removeError;
    // The file is deleted before its contents are checked, so it never outlives the restore; a
    // failed delete is raised only once the picture is back.
    std::filesystem::remove(file_, removeError);
    if (readFailed) throw SaveUnderError(name, "cannot be read back: input/output error");
    const std::size_t expected = 4 + scene.Pixels().size();
    // Fewer than 4 bytes gives sizes of -1, which never match, so a truncated file is refused
    // before any copy.
    const int width = bytes.size() >= 4 ? bytes[0] | (bytes[1] << 8) : -1;
    const int height = bytes.size() >= 4 ? bytes[2] | (bytes[3] << 8) : -1;
    if (bytes.size() != expected || width != scene.Width() || height != scene.Height()) {
        throw SaveUnderError(name, "holds " + std::to_string(bytes.size()) + " bytes, not the " +
                                       std::to_string(expected) + " of the saved picture");
    }
    std::copy(bytes.begin() + 4, bytes.end(), scene.Pixels().begin());
    if (removeError) throw SaveUnderError(name, "cannot be deleted: " + removeError.message());
}

ModalWindow::ModalWindow(gfx::GraphicsContext& context, std::string_view title, int width, int height,
                         const WindowColours& colours, bool tint, ButtonTable& buttons, const gfx::Font& font,
                         WindowImage& windowImage)
    : context_(context),
      buttons_(buttons),
      windowImage_(windowImage),
      window_(Opened(context, title, width, height, colours, buttons, font, windowImage)),
      saveUnder_(context) {
    // If this throws, saveUnder_ is already built, so its destructor writes the saved scene back
    // and deletes the file.
    if (context.frameImage == nullptr) throw std::logic_error("modal window without a frame image");
    gfx::Image& frame = *context.frameImage;
    // Tinting comes after the scene was saved; the tinted frame then becomes the scene, the
    // backdrop the window is drawn over while it is open.
    if (tint) TintBackdrop(context, frame);
    *context.sceneImage = frame;
}

ModalWindow::~ModalWindow() {
    // UpdateWindow frees the drag lock only when the button is released, so a window destroyed
    // mid-drag frees it here.
    if (window_.isDragging) context_.dragLock = 0;
}

void ModalWindow::Update() { UpdateWindow(context_, window_, buttons_, windowImage_, *context_.frameImage); }

}  // namespace gui

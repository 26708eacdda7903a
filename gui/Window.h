// Windows: a framed, titled picture with push buttons, drawn once into an image of its own and
// laid over every frame of a modal dialog at its current place, so it can be dragged without
// redrawing what lies under it. There is no list of windows and dialogs do not nest: each dialog
// owns one WindowState, one WindowImage and one ButtonTable.
//
// One frame of a dialog, in this order: SnapshotScene, UpdateWindow (into frameImage), the
// dialog's own tests (its results, keys), PresentWithCursor. RunDialogFrames (gui/DialogFrames.h)
// is that loop; ModalWindow below is the window of a modal dialog with its save-under.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gfx/DataError.h"
#include "gfx/GraphicsContext.h"
#include "gfx/Image.h"
#include "gfx/ImageSet.h"
#include "gfx/Text.h"
#include "gui/Buttons.h"
#include "gui/Rect.h"

namespace gui {

// Words one window image of width x height needs: ((width + 1) x (height + 1) + 4) / 2 + 1.
using gfx::FrameWords;

// A window's colours; the last three are its buttons' (see SetButtonColors for the values that
// leave an edge or the face undrawn).
struct WindowColours {
    int back = 0;
    int light = 0;   // light edge of its buttons, hover colour
    int face = 0;    // face of its buttons
    int shadow = 0;  // shadow edge of its buttons
};

struct WindowState {
    int x = 0;  // top-left pixel on the screen; may be off it (the window stays partly on it)
    int y = 0;
    int width = 0;  // refreshed from the window image on every update
    int height = 0;
    WindowColours colours;
    bool isOpen = false;  // false once its close box was clicked
    // -1 nothing; i >= 0: button i was clicked (on the one frame its release was seen);
    // -16000 - i: button i is held down (armed).
    int pressedButton = -1;
    bool isDragging = false;  // while this window follows the pointer
    int dragOffsetX = 0;      // pointer relative to the window's corner when the drag began
    int dragOffsetY = 0;
    bool pointerInside = false;  // the pointer was over the window on the last update
    bool pressedInside = false;  // the left button was down over it on the last update
    int hoverButton = -1;        // button under the pointer on the last update, -1 if none
};

constexpr int kArmedButton = -16000;

// The picture of a window: an image held in an array of 16-bit words whose last index the owner
// chooses, as the fixed arrays of old. OpenWindow refuses a window it cannot hold.
class WindowImage {
public:
    explicit WindowImage(int lastIndex) : lastIndex_(lastIndex) {}
    // Exactly as large as a window of width x height needs.
    static WindowImage For(int width, int height) { return WindowImage(FrameWords(width, height)); }

    int LastIndex() const noexcept { return lastIndex_; }
    gfx::Image& Picture() noexcept { return picture_; }
    const gfx::Image& Picture() const noexcept { return picture_; }

private:
    int lastIndex_;
    gfx::Image picture_;
};

// Where a window asked for at (x, y) is put: at least one column and one row stay on a screen
// whose last column and row are maxX and maxY.
int PlaceWindowCoordinate(int wanted, int size, int last);

// The three lines of the capacity report, each ending in a line feed.
std::string WindowCapacityReport(std::string_view title, int width, int height, int lastIndex);

// A window image too small for its window: a programming error. what() is the capacity report;
// the program's entry writes it to standard error as it stands and ends with
// kWindowCapacityStatus, the screen given back as after any other failure.
class WindowCapacityError : public std::logic_error {
public:
    WindowCapacityError(std::string_view title, int width, int height, int lastIndex)
        : std::logic_error(WindowCapacityReport(title, width, height, lastIndex)) {}
};
inline constexpr int kWindowCapacityStatus = 17;

// Initialises the window record and draws the window into windowImage: background, frame, title
// bar and title, buttons 1 .. N of the table as they stand (rows relative to the window), the close
// box as row 0 at (1, 1), 11 x (glyph height + 2). The window's colours become the table's.
// A window image too small for the window raises WindowCapacityError before anything is drawn.
void OpenWindow(gfx::GraphicsContext& context, std::string_view title, const Rect& place, const WindowColours& colours,
                WindowState& window, ButtonTable& buttons, const gfx::Font& font, WindowImage& windowImage);

// One frame of a window: lays it over image (frameImage) and handles hover, press, release, drag
// and the close box. A click is reported once, in pressedButton, on the frame of the release.
// The left button is cleared in the context whenever the window used it, so a caller looking at it
// afterwards sees only presses the window left alone. Sets and clears context.dragLock.
void UpdateWindow(gfx::GraphicsContext& context, WindowState& window, const ButtonTable& buttons,
                  const WindowImage& windowImage, gfx::Image& image);

// IMGUNDO.TMP could not be written or read: the message is one line naming the file and the cause.
class SaveUnderError : public gfx::DataError {
public:
    using gfx::DataError::DataError;
};

inline constexpr std::string_view kSaveUnderFile = "IMGUNDO.TMP";

// Keeps sceneImage in a file for the life of a dialog: written (head and pixels, 64 004 bytes for
// the screen) when made, read back into sceneImage and deleted by Restore or, at the latest, by the
// destructor, also when a QuitRequest unwinds the dialog. Raises SaveUnderError.
class SceneSaveUnder {
public:
    explicit SceneSaveUnder(gfx::GraphicsContext& context, std::filesystem::path file = kSaveUnderFile);
    ~SceneSaveUnder();
    SceneSaveUnder(const SceneSaveUnder&) = delete;
    SceneSaveUnder& operator=(const SceneSaveUnder&) = delete;

    // Reads the file back into sceneImage and deletes it; does nothing the second time.
    void Restore();

private:
    gfx::GraphicsContext& context_;
    std::filesystem::path file_;
    bool restored_ = false;
};

// The window of a modal dialog over the last shown picture. Made: the window is opened centred
// (capacity checked first), sceneImage is saved to IMGUNDO.TMP, frameImage is tinted into shades
// of hue 1 unless tint is false, and frameImage becomes sceneImage, the dialog's backdrop.
// Close() (or the destructor) puts sceneImage back exactly and deletes the file.
// Fill the table's rows 1 .. N before making it; more may be drawn into Picture() afterwards.
class ModalWindow {
public:
    ModalWindow(gfx::GraphicsContext& context, std::string_view title, int width, int height,
                const WindowColours& colours, bool tint, ButtonTable& buttons, const gfx::Font& font,
                WindowImage& windowImage);
    // A dialog may end while its window is being dragged: the drag lock is let go with it.
    ~ModalWindow();
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    WindowState& State() noexcept { return window_; }
    const WindowState& State() const noexcept { return window_; }
    gfx::Image& Picture() noexcept { return windowImage_.Picture(); }
    ButtonTable& Buttons() noexcept { return buttons_; }

    // UpdateWindow onto frameImage: step two of each frame.
    void Update();
    // Restores sceneImage and deletes IMGUNDO.TMP; raises SaveUnderError.
    void Close() { saveUnder_.Restore(); }

private:
    gfx::GraphicsContext& context_;
    ButtonTable& buttons_;
    WindowImage& windowImage_;
    WindowState window_;
    SceneSaveUnder saveUnder_;
};

// Turns every pixel p of the image into 16 + max(p mod 16, 4): the screen behind a dialog.
void TintBackdrop(gfx::GraphicsContext& context, gfx::Image& image);

}  // namespace gui

/*
 * Shows a box on the main screen that asks what to do with the world in dir. In RAM-disk mode it
 * only notes the next autosave and continues at once. Otherwise it offers continue, exit or erase,
 * and a five-second countdown continues on its own unless a key or the pointer touches the box.
 * gui::RunDialogFrames calls the choose closure each frame until it returns a choice. Erase needs
 * a confirmation; a yes leaves graphics mode, erases the world files and reports in text.
 */
#include "app/FoundBox.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "app/WorldFiles.h"
#include "gfx/Draw.h"
#include "gfx/Mouse.h"
#include "gfxext/Format.h"
#include "gui/Buttons.h"
#include "gui/DialogFrames.h"
#include "gui/MessageBox.h"
#include "platform/Keys.h"

namespace app {
namespace {

// The box on the main screen.
constexpr int kBoxX = 50, kBoxY = 50, kBoxWidth = 180, kBoxHeight = 60;
constexpr int kBoxHue = 1;
constexpr int kBoxFrameColour = 29;
constexpr int kBoxDarken = 5;
constexpr int kTextX = 65;
constexpr int kCountdownY = 92;

constexpr int kTitleX = 60, kTitleY = 55;
constexpr int kTitleBandX = 60, kTitleBandY = 54, kTitleBandWidth = 160, kTitleBandHeight = 7;
constexpr int kTitleHue = 13;
constexpr int kChoiceX = 60;
// Each choice's index is also its button id, so kContinue, kLeave and kErase match both the rows
// and the hit tests.
constexpr std::array<int, 3> kChoiceY = {61, 71, 81};
constexpr std::array<const char*, 3> kChoices = {
    " Continue simulation    ", " Exit                   ", " Erase (!!!) and quit   "};
constexpr int kContinue = 0, kLeave = 1, kErase = 2;
constexpr int kHoverLight = 3;

constexpr double kCountdownSeconds = 5;

constexpr const char* kEraseQuestion = "Do you confirm 'ERASE SIMULATION'?";
constexpr gui::WindowColours kConfirmColours{.back = 223, .light = 216, .face = 213, .shadow = 211};
constexpr int kTextModeColour = 0x07;

// The box is tinted, framed one pixel inside its edge, then darkened over the whole area.
void DrawBox(gfx::Image& scene) {
    gfx::FillBox(gfx::DrawMode::Tint, kBoxX, kBoxY, kBoxHue, 0, kBoxWidth, kBoxHeight, scene);
    gfx::DrawFrame(gfx::DrawMode::Solid, kBoxX + 1, kBoxY + 1, kBoxFrameColour, 0, kBoxWidth - 1, kBoxHeight - 1,
                   scene);
    gfx::DarkenBox(kBoxX, kBoxY, kBoxWidth, kBoxHeight, kBoxDarken, scene);
}

// The last frame of the box, with the main screen drawn again behind the next one.
FoundAnswer ContinueWorld(Screen& screen) {
    gfx::GraphicsContext& context = screen.Context();
    // The LED font is loaded here as well, because the RAM-disk path returns before the main path
    // loads it.
    gfx::LoadImageSet("FNTLED", screen.resources.panelFont);
    gfx::SnapshotScene(context);
    gfx::DrawText("WORKING...", kTextX, kCountdownY, screen.resources.panelFont, screen.Frame());
    gfx::PresentWithCursor(context, screen.resources.cursor, screen.Frame());
    DrawMainScreen(screen);
    return FoundAnswer::Continue;
}

}  // namespace

FoundAnswer ShowFoundBox(Screen& screen, bool rdMode, const std::filesystem::path& dir) {
    gfx::GraphicsContext& context = screen.Context();
    platform::Machine& machine = gfx::MachineOf(context);
    gfx::Image& scene = screen.Scene();
    gfx::Image& frame = screen.Frame();
    const gfx::Font& textFont = screen.resources.textFont;
    gfx::Font& led = screen.resources.panelFont;

    DrawBox(scene);
    // In RAM-disk mode the three lines go onto the scene and the world continues with no question
    // asked.
    if (rdMode) {
        gfx::DrawText("RAM DISK MODE", kTextX, 55, textFont, scene);
        gfx::DrawText("Next autosave scheduled", kTextX, 70, textFont, scene);
        gfx::DrawText("within an hour.", kTextX, 80, textFont, scene);
        return ContinueWorld(screen);
    }

    gfx::DrawText(" SIMULATION ACTIVE FOUND!", kTitleX, kTitleY, textFont, scene);
    gfx::FillBox(gfx::DrawMode::Tint, kTitleBandX, kTitleBandY, kTitleHue, 0, kTitleBandWidth, kTitleBandHeight,
                 scene);
    gui::ButtonTable buttons(2);
    gui::SetButtonColors(0, 0, 0, buttons);
    for (int i = 0; i < 3; ++i)
        gui::DrawTextButton(kChoices[static_cast<std::size_t>(i)], buttons, kChoiceX,
                            kChoiceY[static_cast<std::size_t>(i)], i, textFont, scene);
    // The LED font is loaded only after the choices are drawn with the text font; it is used just
    // for the countdown digits.
    gfx::LoadImageSet("FNTLED", led);
    gui::SetButtonColors(0, kHoverLight, 0, buttons);

    int selection = kContinue;
    bool touched = false;  // a key or the pointer on another choice stops the countdown
    const double boxStart = machine.TimeOfDay();
    // Called once per frame. It returns nothing to keep the frames running and a choice index to
    // end them. touched and selection persist across frames and across repeated dialogs.
    auto choose = [&]() -> std::optional<int> {
        const std::string key = machine.ReadKey();
        if (!key.empty()) touched = true;
        const int hover = gui::HitTestButtons(gui::ButtonLook::Hover, context.mouseX, context.mouseY, buttons, frame);
        if (hover >= 0) {
            // Resting on the already selected choice does not stop the countdown; moving to
            // another one does.
            if (hover != selection) touched = true;
            selection = hover;
        }
        gui::DrawButtonHover(selection, buttons, frame);
        bool act = false;
        if (!touched) {
            const double now = machine.TimeOfDay();
            // The rounded seconds left: 1.4 s in gives lrint(3.6) = 4.
            const long left = std::lrint(boxStart - now + kCountdownSeconds);
            gfx::DrawText(gfxext::IntToText(static_cast<int>(left)), kTextX, kCountdownY, led, frame);
            act = std::abs(now - boxStart) >= kCountdownSeconds;
        }
        // A click shows the pressed look and waits for release. It acts only when it landed on a
        // choice; a click elsewhere does nothing.
        if (context.leftButton != 0) {
            const int hit =
                gui::HitTestButtons(gui::ButtonLook::Pressed, context.mouseX, context.mouseY, buttons, frame);
            gfx::PresentWithCursor(context, screen.resources.cursor, frame);
            gui::WaitMouseRelease(context);
            if (hit >= 0) {
                selection = hit;
                act = true;
            }
        } else if (platform::IsExtendedKey(key, platform::scan::kUp)) {
            // Up from Continue wraps to Erase, and Down from Erase wraps to Continue.
            selection = selection == kContinue ? kErase : selection - 1;
        } else if (platform::IsExtendedKey(key, platform::scan::kDown)) {
            selection = selection == kErase ? kContinue : selection + 1;
        } else if (key == std::string(1, platform::kEnter)) {
            act = true;
        }
        return act ? std::optional<int>(selection) : std::nullopt;
    };

    for (;;) {
        // Each pass runs the dialog until a choice is made. An erase that is not confirmed loops
        // back with touched still set, so no countdown starts again.
        const int chosen = gui::RunDialogFrames(context, screen.resources.cursor, choose);
        if (chosen == kContinue) return ContinueWorld(screen);
        if (chosen == kLeave) return FoundAnswer::Leave;
        // "No" goes back to the choice as it was; the countdown stopped long before.
        if (gui::ConfirmBox(context, kEraseQuestion, kConfirmColours, screen.resources.cursor, textFont)) {
            // Graphics mode is left before the text is written, so the erase progress shows on the
            // text screen.
            gfx::SetDisplayMode(context, 0);
            machine.WriteText(0, 0, "ERASING SIMULATION...", kTextModeColour);
            EraseWorld(dir);
            machine.WriteText(-1, -1, "DONE\n", kTextModeColour);
            return FoundAnswer::Erase;
        }
    }
}

}  // namespace app

// The main screen: the loaded image sets, the status panel with its buttons, and the turn drawn on it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/FrameRecording.h"
#include "app/WorldSession.h"
#include "gfx/Display.h"
#include "gfx/ImageSet.h"
#include "gfx/Text.h"
#include "gui/Buttons.h"

namespace app {

// The image resources of the run, each in an array of the size the program gives it.
struct Resources {
    gfx::ImageSet cursor{gfx::set_capacity::kCursor};
    gfx::Font panelFont{gfx::set_capacity::kPanelFont};
    gfx::Font textFont{gfx::set_capacity::kTextFont};
    gfx::ImageSet bioSprites{gfx::set_capacity::kSprites};
    // bioSprites in each of the sixteen hues, made the first time an egg or animal of that hue is
    // drawn and kept for the run: recolouring whenever the variety changed from one unit to the
    // next was the largest cost of a drawn turn.
    std::array<std::optional<gfx::ImageSet>, 16> tintedSprites;

    // "MouseCur", "FNT5X5" twice, "Bio"; raises gfx::DataError for a missing or bad file.
    void Load();
    // bioSprites in the hue of a variety's colour (any int: it wraps as the hue does).
    const gfx::ImageSet& TintedSprites(int colour);
};

// One unit's sprite as the turn draws it, into image.
void DrawAutotrophSprite(const Resources& resources, int x, int y, int frame, gfx::Image& image);
void DrawEggSprite(Resources& resources, int x, int y, int frame, int colour, gfx::Image& image);
void DrawAnimalSprite(Resources& resources, const sim::AnimalLook& look, gfx::Image& image);

// Everything a shown frame needs: the graphics core, the resources and the cursor-free copy of
// the last presented frame.
struct Screen {
    std::unique_ptr<gfx::Graphics> graphics;
    Resources resources;
    gfx::Image cleanFrameImage;
    gui::ButtonTable panelButtons;  // the main screen's buttons, filled by DrawMainScreen
    // While set, what the turn and the panel draw into the frame is written down there instead
    // (a movie drawn on its own thread); nothing else draws into the frame meanwhile.
    FrameRecording* frameRecording = nullptr;

    gfx::GraphicsContext& Context() { return graphics->context; }
    gfx::Image& Scene() { return graphics->sceneImage; }
    gfx::Image& Frame() { return graphics->frameImage; }

    // Keeps the frame about to be shown (without the pointer) and shows it with the pointer.
    void Present();
};

// The main screen's static picture: ground, status panel, titles, icons and buttons.
void DrawMainScreen(Screen& screen);
// The per-turn values of the status panel, drawn into the frame.
void DrawPanelValues(Screen& screen, sim::World& world, const sim::TurnTiming* timing);
// The share of each animal phase in per mille; clears the phase timers.
void DrawPhaseShares(Screen& screen, sim::World& world);
// Clears the phase timers as DrawPhaseShares does, for a turn that is not drawn.
void ClearPhaseTimes(sim::World& world);

// The world as it stands, drawn into the frame without a turn (the first frame of a movie): the
// units as their last turn left them, and the panel's counts of the table with level arrows.
// Nothing of the world changes.
void DrawStandingWorld(Screen& screen, sim::World& world, const std::filesystem::path& dir);

// The panel button under the pointer, shown pressed in the frame and presented; -1 for none.
int PressPanelButton(Screen& screen);
// The commands of the main loop, each from its keys or its panel button.
enum class Command {
    None,
    WorldView,
    GraphView,
    Pause,
    MutationDown10,
    MutationDown1,
    MutationUp1,
    MutationUp10,
    Help,
    Exit,
};
// Keys are compared exactly; any other key is no command.
Command CommandForKey(const std::string& key);
// The command of a panel button by its index (None for none).
Command CommandForButton(int index);
// Whether the command changes the mutation count: one click is one step, so the command waits
// for the buttons to be released.
bool IsMutationCommand(Command command);

// The turn drawn on the main screen, with a live pointer between units.
class ScreenHost : public FileHost {
public:
    ScreenHost(Screen& screen, sim::World& world, std::filesystem::path dir);

    double Clock() override;
    void SnapshotScene() override;
    bool PollInterface() override;
    bool Watched() override { return watched; }
    bool DrawsUnits() override { return drawing; }
    void DrawAutotroph(int x, int y, int frame) override;
    void DrawEgg(int x, int y, int frame, int colour) override;
    void DrawAnimal(const sim::AnimalLook& look) override;
    void ShowTypeError(int kind) override;
    bool GraphRequested() override;
    void ClearGraph() override;
    void ShowPaused() override;
    void PlotHistoryPoint(int x, int y, int colour) override;
    void PlotExtinction(int x) override;
    void ShowTurnTime(const sim::TurnTiming& timing) override;
    void ShowStatistics(const sim::StatisticTexts& texts) override;
    void ShowCounts() override;

    Command command = Command::None;  // the command of the current pass
    // Whether the turn under way is drawn. A turn not drawn keeps only what the next drawn one
    // shows of it: the counts its arrows compare with.
    bool drawing = true;
    // Whether anybody watches: unwatched, there is no pointer to follow and no click to heed.
    bool watched = true;

private:
    void ToggleActivityMark();

    Screen& screen_;
    sim::World& world_;
    double lastMark_ = -1;
    unsigned polls_ = 0;
    bool markOn_ = false;
    int lastMouseX_ = -1, lastMouseY_ = -1;
    sim::TurnTiming timing_{};
    bool hasTiming_ = false;
};

}  // namespace app

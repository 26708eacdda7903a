/*
 * Draws the main screen and carries a turn's output onto it. DrawMainScreen builds the fixed panel
 * into the scene and makes it the frame. ScreenHost is the turn's host: while its drawing flag is
 * on, its draw calls go straight into the frame or, when screen.frameRecording is set, into that
 * recording for later replay. Present keeps a copy of the finished frame so that PollInterface can
 * repaint the moving pointer over it. Resources holds the loaded image sets and makes one
 * recoloured sprite set per hue on first use.
 */
#include "app/MainScreen.h"

#include <array>
#include <cmath>

#include "app/HelpCommand.h"
#include "geometry/RotatedSprite.h"
#include "gfx/Draw.h"
#include "gfx/Mouse.h"
#include "gfxext/Format.h"
#include "gfxext/Recolor.h"
#include "picture/Picture.h"
#include "platform/PageTurn.h"

namespace app {
namespace {

constexpr int kPanelHue = 1;
constexpr int kPanelLight = 26;  // hue 1, shade 10
constexpr int kPanelDark = 21;   // hue 1, shade 5
constexpr int kButtonFace = -1;  // the panel shows through the buttons
// The button table is resized to this count before the buttons are drawn; the highest index in
// kButtons is 9.
constexpr int kLastButtonRow = 10;
constexpr int kGraphBackground = 36;
constexpr int kExtinctionColour = 218;

// labelX and labelY place the text; x, y, width and height give the clickable frame registered
// under index.
struct PanelButton {
    int index;
    const char* label;
    int labelX, labelY;
    int x, y, width, height;
};

// Index, label, label position and rectangle of the panel's buttons; 2 and 10 hold none.
constexpr std::array<PanelButton, 9> kButtons = {{
    {0, "View", 261, 124, 257, 120, 31, 13},
    {1, "Grap", 293, 124, 289, 120, 31, 13},
    {8, "Stop", 261, 136, 257, 132, 31, 13},
    {9, "Help", 293, 136, 289, 132, 31, 13},
    {4, "<", 262, 171, 257, 168, 15, 11},
    {5, "-", 278, 171, 273, 168, 15, 11},
    {6, "+", 294, 171, 289, 168, 15, 11},
    {7, ">", 310, 171, 305, 168, 15, 11},
    {3, "Exit", 277, 191, 257, 188, 63, 11},
}};

// ClearGraph draws these one panel-font row apart, and ShowStatistics writes the values to their
// right, 28 text-font characters in, which is the labels' length.
constexpr std::array<const char*, 4> kStatisticLabels = {
    "Elder animal        (Turns):", "Medium age          (Turns):", "Medium autotrofics growth  :",
    "Last extinction (Turns ago):"};

// Pads on the left with zeros up to width, so 42 at width 6 gives 000042; a longer number is kept
// whole.
std::string ZeroPadLong(std::int64_t value, int width) {
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
    return text;
}

// The pointer's two looks (0 over the panel, 1 centred over the world) and the sprites up to the
// newest egg's frame 27: a set with fewer would leave them undrawn.
constexpr int kCursorFrames = 2;
constexpr int kBioFrames = 28;

// Maps any int, negative ones too, into 0..15: -1 gives ((-1 % 16) + 16) % 16 = 15, and 17 gives
// 1.
int WrapHue(int colour) { return ((colour % 16) + 16) % 16; }

// The frame's own drawing, or written down while a recording is under way.
void PutText(Screen& screen, std::string_view text, int x, int y) {
    if (FrameRecording* recording = screen.frameRecording) recording->Text(text, x, y);
    else gfx::DrawText(text, x, y, screen.resources.panelFont, screen.Frame());
}

void PutIcon(Screen& screen, int x, int y, int frame) {
    if (FrameRecording* recording = screen.frameRecording) recording->Icon(x, y, frame);
    else gfx::DrawImageFrame(x, y, frame, screen.resources.bioSprites, screen.Frame());
}

// With a recording, the scene becomes the recording's base and only the mouse is read; otherwise
// gfx::SnapshotScene acts on the context.
void PutScene(Screen& screen) {
    if (FrameRecording* recording = screen.frameRecording) {
        recording->Snapshot(screen.Scene());
        gfx::ReadMouse(screen.Context());
    } else {
        gfx::SnapshotScene(screen.Context());
    }
}

}  // namespace

// Both fonts start from the same set. The cached recoloured sprites are dropped because they were
// copied from the earlier bioSprites and are rebuilt on demand.
void Resources::Load() {
    gfx::LoadImageSet("MouseCur", cursor, kCursorFrames);
    gfx::LoadImageSet("FNT5X5", panelFont);
    gfx::LoadImageSet("FNT5X5", textFont);
    gfx::LoadImageSet("Bio", bioSprites, kBioFrames);
    for (auto& tinted : tintedSprites) tinted.reset();
}

// Copies bioSprites once per hue and recolours the copy; later calls with colours of the same hue,
// such as 3 and 19, return the same cached set. The reference holds until Load resets the slot.
const gfx::ImageSet& Resources::TintedSprites(int colour) {
    const int hue = WrapHue(colour);
    std::optional<gfx::ImageSet>& tinted = tintedSprites[static_cast<std::size_t>(hue)];
    if (!tinted) {
        tinted = bioSprites;
        const gfxext::RecolorRule rule{14, 0, hue};
        gfxext::RecolorImageSet(*tinted, std::span(&rule, 1));
    }
    return *tinted;
}

// The frame is copied before the pointer is presented, and PollInterface repaints the pointer from
// this copy.
void Screen::Present() {
    cleanFrameImage = Frame();
    gfx::PresentWithCursor(Context(), resources.cursor, Frame());
}

// Hit-tests the mouse against the panel buttons, which draws the hit button pressed into the
// frame. The frame is presented only on a hit. Returns the index, or a value below 0 when no
// button is hit.
int PressPanelButton(Screen& screen) {
    gfx::GraphicsContext& context = screen.Context();
    const int button = gui::HitTestButtons(gui::ButtonLook::Pressed, context.mouseX, context.mouseY,
                                           screen.panelButtons, screen.Frame());
    if (button >= 0) screen.Present();
    return button;
}

bool IsMutationCommand(Command command) {
    return command == Command::MutationDown10 || command == Command::MutationDown1 ||
           command == Command::MutationUp1 || command == Command::MutationUp10;
}

// View, graph and pause accept either case; any unmatched key, the empty one included, gives None.
Command CommandForKey(const std::string& key) {
    if (key == "V" || key == "v") return Command::WorldView;
    if (key == "G" || key == "g") return Command::GraphView;
    if (key == "P" || key == "p") return Command::Pause;
    // The case selects the step: upper case 10, lower case 1.
    if (key == "T") return Command::MutationDown10;
    if (key == "t") return Command::MutationDown1;
    if (key == "r") return Command::MutationUp1;
    if (key == "R") return Command::MutationUp10;
    if (IsHelpKey(key)) return Command::Help;
    if (key == "\x1b") return Command::Exit;
    return Command::None;
}

// Covers the indices used in kButtons; 2, 10 and any other value give None.
Command CommandForButton(int index) {
    switch (index) {
        case 0: return Command::WorldView;
        case 1: return Command::GraphView;
        case 3: return Command::Exit;
        case 4: return Command::MutationDown10;
        case 5: return Command::MutationDown1;
        case 6: return Command::MutationUp1;
        case 7: return Command::MutationUp10;
        case 8: return Command::Pause;
        case 9: return Command::Help;
        default: return Command::None;
    }
}

// Rebuilds the panel into the scene from scratch, reloading the font and the ground on every call.
// panelFont is FNT6x8B while the fixed labels are drawn and is switched to FNTLED at the end, so
// every later PutText draws in that set.
void DrawMainScreen(Screen& screen) {
    gfx::Image& scene = screen.Scene();
    gfx::Font& font = screen.resources.panelFont;
    const int maxX = screen.Context().maxX;
    const int maxY = screen.Context().maxY;

    gfx::LoadImageSet("FNT6x8B", font);
    picture::LoadBsvBackground("Ground", scene);

    // The panel covers columns 256 to maxX at full height; with maxX 319 that is a width of 64.
    // The world keeps the 256 columns to its left.
    gfx::FillBox(gfx::DrawMode::Tint, 256, 0, kPanelHue, 0, maxX - 255, maxY + 1, scene);
    gfx::DrawFrame(gfx::DrawMode::Solid, 256, 0, kPanelLight, 0, maxX - 255, maxY + 1, scene);
    gfx::DrawHLine(gfx::DrawMode::Solid, 256, maxY, kPanelDark, 0, maxX - 255, scene);
    gfx::DrawVLine(gfx::DrawMode::Solid, maxX, 0, kPanelDark, 0, maxY, scene);

    // Measured in FNT6x8B, before the switch to FNTLED.
    const int charH = gfx::CharHeight(font);
    // The credit line at (261, 4) is left empty.
    gfx::DrawText("Terravox", 261, charH + 5, font, scene);
    gfx::DrawText("v 2.5-r09", 261, 2 * charH + 5, font, scene);
    // A two-pixel groove: a dark line with a light one under it.
    auto separator = [&](int y) {
        gfx::DrawHLine(gfx::DrawMode::Solid, 257, y, kPanelDark, 0, maxX - 257, scene);
        gfx::DrawHLine(gfx::DrawMode::Solid, 257, y + 1, kPanelLight, 0, maxX - 257, scene);
    };
    separator(25);

    const gfx::ImageSet& bio = screen.resources.bioSprites;
    // One sprite per counted kind, 17 pixels apart, on the rows where ShowCounts writes its
    // numbers beside them.
    gfx::DrawImageFrame(259, 30, 10, bio, scene);
    gfx::DrawImageFrame(259, 47, 16, bio, scene);
    gfx::DrawImageFrame(259, 64, 27, bio, scene);

    separator(84);
    gfx::DrawText("FrameTimer", 259, 87, font, scene);
    separator(118);

    gui::ButtonTable& table = screen.panelButtons;
    table.Resize(kLastButtonRow);
    gui::SetButtonColors(kButtonFace, kPanelLight, kPanelDark, table);
    for (const PanelButton& b : kButtons) {
        // A word is drawn before its frame, a single character after it.
        const bool frameFirst = b.label[1] == '\0';
        if (frameFirst) gui::DrawButton(table, b.x, b.y, b.width, b.height, b.index, scene);
        gfx::DrawText(b.label, b.labelX, b.labelY, font, scene);
        if (!frameFirst) gui::DrawButton(table, b.x, b.y, b.width, b.height, b.index, scene);
    }

    gfx::DrawImageFrame(260, 150, 23, bio, scene);
    gfx::DrawImageFrame(299, 150, 23, bio, scene);

    gfx::LoadImageSet("FNTLED", font);
    // With a recording, the finished scene becomes its base; otherwise the frame becomes a direct
    // copy.
    if (FrameRecording* recording = screen.frameRecording) recording->Snapshot(scene);
    else screen.Frame() = scene;
    // Stands where the turn time goes, in the LED font, until DrawPanelValues writes over it.
    PutText(screen, "REDRAW", 259, 93);
}

// Paused takes precedence over timing; when the world is not paused and there is no timing,
// nothing is drawn. For example, 1234 ms shows as 001234, and the animal rate is left out for a 0
// ms turn.
void DrawPanelValues(Screen& screen, sim::World& world, const sim::TurnTiming* timing) {
    if (world.Paused()) {
        PutText(screen, "PAUSED", gfx::CharAdvance(screen.resources.panelFont) + 263, 100);
    } else if (timing) {
        PutText(screen, ZeroPadLong(timing->milliseconds, 6), 259, 93);
        if (timing->milliseconds > 0) PutText(screen, gfxext::ZeroPad(timing->animalsPerSecond, 3), 301, 93);
    }
}

void DrawPhaseShares(Screen& screen, sim::World& world) {
    // The small addend keeps the division defined when all four times are 0. Shares are in
    // thousandths: four equal times give 1000 / 4.0001, which rounds to 250 each.
    const double s = world.phases.interactTime + world.phases.senseTime + world.phases.thinkTime + world.phases.breedTime + 0.0001;
    auto share = [&](float t) { return gfxext::ZeroPad(static_cast<int>(std::nearbyint(1000.0 * t / s)), 3); };
    PutText(screen, "G" + share(world.phases.interactTime) + "  N" + share(world.phases.senseTime), 259, 102);
    PutText(screen, "B" + share(world.phases.thinkTime) + "  R" + share(world.phases.breedTime), 259,
            102 + gfx::CharHeight(screen.resources.panelFont));
    // The times are cleared once shown, so the next shares cover only the turns since.
    ClearPhaseTimes(world);
}

void ClearPhaseTimes(sim::World& world) {
    world.phases.interactTime = world.phases.senseTime = world.phases.thinkTime = world.phases.breedTime = 0;
}

void DrawStandingWorld(Screen& screen, sim::World& world, const std::filesystem::path& dir) {
    ScreenHost host(screen, world, dir);
    {
        // Page turns are held for as long as this object lives, that is, while the world is drawn.
        const platform::PageTurnsHeld held;
        sim::DrawStandingWorld(world, host);
    }
    // The counts the next turn stores in the history are put back.
    const auto kinds = world.kindCounts;
    const auto previous = world.previousCounts;
    // Recounts the live units up to maxUnit. Because previousCounts is set equal to the new
    // counts, ShowCounts shows current totals with every trend icon flat; both arrays are then
    // restored for the next turn.
    world.kindCounts.fill(0);
    for (int i = 0; i <= world.maxUnit; ++i)
        if (const int kind = world.units[static_cast<std::size_t>(i)].kind; kind > sim::Free && kind < sim::kKinds)
            ++world.kindCounts[static_cast<std::size_t>(kind)];
    world.previousCounts = world.kindCounts;
    host.ShowCounts();
    world.kindCounts = kinds;
    world.previousCounts = previous;
}

// ---- the turn on the screen ----

ScreenHost::ScreenHost(Screen& screen, sim::World& world, std::filesystem::path dir)
    : FileHost(std::move(dir)), screen_(screen), world_(world) {}

double ScreenHost::Clock() { return gfx::MachineOf(screen_.Context()).TimeOfDay(); }

void ScreenHost::SnapshotScene() {
    if (drawing) PutScene(screen_);
}

void ScreenHost::ToggleActivityMark() {
    platform::Machine& machine = gfx::MachineOf(screen_.Context());
    // Requires a video mode and a surface that reaches pixel 298, 97, where the 2x2 block below is
    // written.
    if (machine.VideoMode() == 0 || machine.VideoWidth() < 299 || machine.VideoHeight() < 98) return;
    markOn_ = !markOn_;
    const std::uint8_t colour = markOn_ ? 223 : 2;
    std::uint8_t* video = machine.VideoMemory();
    const int width = machine.VideoWidth();
    for (int y = 96; y <= 97; ++y)
        for (int x = 297; x <= 298; ++x) video[y * width + x] = colour;
    machine.VideoChanged();
}

// Returns false at once when no one is watching; otherwise it returns true only while the left
// button is down.
bool ScreenHost::PollInterface() {
    if (!watched) return false;
    gfx::GraphicsContext& context = screen_.Context();
    // The mark blinks twice a second; a look at the clock every few units is plenty.
    if ((++polls_ & 15) == 1) {
        const double now = Clock();
        // A negative lastMark_ means the mark has not been toggled yet; abs also lets a clock that
        // jumped back toggle it.
        if (lastMark_ < 0 || std::abs(now - lastMark_) >= 0.5) {
            ToggleActivityMark();
            lastMark_ = now;
        }
    }
    gfx::ReadMouse(context);
    // Right of column 255 is the panel and gets pointer frame 0. Over the world, frame 1 is used,
    // and the reported position is moved up and left by half the pointer's size.
    if (context.mouseX > 255) {
        context.cursorFrame = 0;
    } else {
        context.cursorFrame = 1;
        context.mouseX -= screen_.resources.cursor.WidthWord() / 2;
        context.mouseY -= screen_.resources.cursor.HeightWord() / 2;
    }
    if (context.leftButton != 0) return true;
    // The pointer is repainted only after it has moved, from the copy saved in Present.
    if (context.mouseX != lastMouseX_ || context.mouseY != lastMouseY_) {
        lastMouseX_ = context.mouseX;
        lastMouseY_ = context.mouseY;
        gfx::RepaintCursor(context, screen_.resources.cursor, screen_.cleanFrameImage);
    }
    return false;
}

// Anchored at the bottom centre: x is the sprite's middle and y its bottom edge.
void DrawAutotrophSprite(const Resources& resources, int x, int y, int frame, gfx::Image& image) {
    const gfx::ImageSet& set = resources.bioSprites;
    gfx::DrawImageFrame(x - set.WidthWord() / 2, y - set.HeightWord(), frame, set, image);
}

// Centred on x, y and drawn from the set tinted for the egg's colour.
void DrawEggSprite(Resources& resources, int x, int y, int frame, int colour, gfx::Image& image) {
    const gfx::ImageSet& set = resources.TintedSprites(colour);
    gfx::DrawImageFrame(x - set.WidthWord() / 2, y - set.HeightWord() / 2, frame, set, image);
}

// The rotated sprite first, then two bars starting at the animal's point: energy on row y and
// attack on row y+1. Each bar is drawn over a 10-pixel background line.
void DrawAnimalSprite(Resources& resources, const sim::AnimalLook& look, gfx::Image& image) {
    const gfx::ImageSet& set = resources.TintedSprites(look.colour);
    geometry::DrawRotatedFrame(look.x, look.y, static_cast<float>(look.rotation), look.frame,
                               set, geometry::SineTable100(), geometry::CosineTable100(),
                               image);
    using gfx::DrawMode;
    gfx::DrawHLine(DrawMode::Solid, look.x, look.y, sim::kBarColours[0], 0, 10, image);
    gfx::DrawHLine(DrawMode::Solid, look.x, look.y, look.energyColour, 0, look.energyBar, image);
    gfx::DrawHLine(DrawMode::Solid, look.x, look.y + 1, sim::kBarColours[3], 0, 10, image);
    gfx::DrawHLine(DrawMode::Solid, look.x, look.y + 1, sim::kBarColours[4], 0, look.attackBar, image);
}

// Like the other sprite calls, this does nothing while drawing is off and otherwise records the op
// or draws it at once.
void ScreenHost::DrawAutotroph(int x, int y, int frame) {
    if (!drawing) return;
    if (FrameRecording* recording = screen_.frameRecording) recording->Autotroph(x, y, frame);
    else DrawAutotrophSprite(screen_.resources, x, y, frame, screen_.Frame());
}

void ScreenHost::DrawEgg(int x, int y, int frame, int colour) {
    if (!drawing) return;
    if (FrameRecording* recording = screen_.frameRecording) recording->Egg(x, y, frame, colour);
    else DrawEggSprite(screen_.resources, x, y, frame, colour, screen_.Frame());
}

void ScreenHost::DrawAnimal(const sim::AnimalLook& look) {
    if (!drawing) return;
    if (FrameRecording* recording = screen_.frameRecording) recording->Animal(look);
    else DrawAnimalSprite(screen_.resources, look, screen_.Frame());
}

void ScreenHost::ShowTypeError(int kind) {
    if (drawing) PutText(screen_, "TYPE ERROR " + std::to_string(kind), 0, 0);
}

bool ScreenHost::GraphRequested() { return command == Command::GraphView; }

// The text font is recoloured for the labels and recoloured back afterwards. Label rows step by
// the panel font's height so they line up with ShowStatistics.
void ScreenHost::ClearGraph() {
    gfx::Image& scene = screen_.Scene();
    gfx::FillBox(gfx::DrawMode::Solid, 0, 0, kGraphBackground, 0, 256, 200, scene);
    gfx::Font& font = screen_.resources.textFont;
    const gfxext::RecolorRule toLabel{0, 0, 1};
    const gfxext::RecolorRule back{1, 0, 0};
    gfxext::RecolorImageSet(font, std::span(&toLabel, 1));
    const int rowHeight = gfx::CharHeight(screen_.resources.panelFont);
    for (int k = 0; k < 4; ++k) gfx::DrawText(kStatisticLabels[k], 0, k * rowHeight, font, scene);
    gfxext::RecolorImageSet(font, std::span(&back, 1));
    // Only in graph view does the cleared graph become the frame's base.
    if (GraphRequested()) PutScene(screen_);
}

void ScreenHost::ShowPaused() {
    if (drawing) DrawPanelValues(screen_, world_, nullptr);
}

// History points and extinction lines go into the scene, not the frame, whatever the drawing flag
// or recording; they reach the frame at the next scene snapshot.
void ScreenHost::PlotHistoryPoint(int x, int y, int colour) { gfx::PutPixel(x, y, colour, screen_.Scene()); }

void ScreenHost::PlotExtinction(int x) {
    gfx::DrawVLine(gfx::DrawMode::Solid, x, 0, kExtinctionColour, 0, 200, screen_.Scene());
}

void ScreenHost::ShowTurnTime(const sim::TurnTiming& timing) {
    if (drawing) DrawPanelValues(screen_, world_, &timing);
}

void ScreenHost::ShowStatistics(const sim::StatisticTexts& texts) {
    if (!drawing) return;
    const gfx::Font& led = screen_.resources.panelFont;
    const int x = 28 * gfx::CharAdvance(screen_.resources.textFont);
    for (int k = 0; k < 4; ++k)
        if (!texts.texts[k].empty()) PutText(screen_, texts.texts[k], x, k * gfx::CharHeight(led));
}

// When not drawing, previousCounts is still brought up to date, so the next shown trend compares
// with the last turn rather than the last drawn one.
void ScreenHost::ShowCounts() {
    if (!drawing) {
        for (int k = 1; k <= 3; ++k) world_.previousCounts[k] = world_.kindCounts[k];
        return;
    }
    // Kinds 1 to 3 go on rows 33, 50 and 67. The icon beside each is frame 20, 21 or 22 for fewer,
    // the same or more than before.
    for (int k = 1; k <= 3; ++k) PutText(screen_, gfxext::ZeroPad(world_.kindCounts[k], 4), 278, 16 + 17 * k);
    for (int k = 1; k <= 3; ++k) {
        const int difference = world_.kindCounts[k] - world_.previousCounts[k];
        const int sign = (difference > 0) - (difference < 0);
        PutIcon(screen_, 300, 12 + 17 * k, 21 + sign);
        world_.previousCounts[k] = world_.kindCounts[k];
    }
    PutText(screen_, gfxext::ZeroPad(world_.mutationCount, 3), 280, 155);
    // The turn number, padded to 10 digits.
    PutText(screen_, ZeroPadLong(world_.turn, 10), 259, 180);
}

}  // namespace app

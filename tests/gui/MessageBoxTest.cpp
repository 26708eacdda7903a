/*
 * Runs the message, confirm and input boxes on a headless machine that plays a script of keys,
 * pointer moves and clicks, then checks the answer each box returns. The Box fixture builds a
 * fresh machine for each case from a script, sets 320-pixel display mode on it, and points the
 * context at a kept scene and a last shown frame. After every box the tests check that the scene
 * matches the pattern it held before and that no IMGUNDO.TMP file is left in the scratch
 * directory. ConfirmBox is expected to give -1 for yes and 0 for any other answer.
 */
#include "gui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gfx/Display.h"
#include "gfx/Quit.h"
#include "gfxext/InputField.h"
#include "platform/Headless.h"
#include "platform/Script.h"
#include "tests/gfx/Files.h"
#include "tests/gui/GuiFixtures.h"

namespace {

// The tiny font (advance 3, height 5) makes the box for "Sure?" 30 x 19 at (144, 90): Ok over
// screen columns 145..159, No over 159..173, both on rows 97..107; the close box at 145..155,
// rows 91..97; the title bar at columns 157..172, rows 91..96.
constexpr const char* kMessage = "Sure?";
// Points inside Ok, No and the close box as laid out above: x 150 lies in Ok's columns 145..159, x
// 168 in No's 159..173, and row 102 in both buttons' rows 97..107.
constexpr int kOkX = 150, kOkY = 102;
constexpr int kNoX = 168, kNoY = 102;
constexpr int kCloseX = 148, kCloseY = 93;

// A headless machine running a script, a scene to be kept and a last shown frame to tint.
class Box {
public:
    // The machine must exist and the display mode be set before the scene and frame pointers are
    // set. Each script is parsed under the name "box" with a virtual clock, so its waits count
    // passes rather than real time.
    explicit Box(const std::string& script) {
        platform::HeadlessOptions options;
        options.virtualClock = true;
        options.script = platform::ParseScript(script, "box");
        machine_ = std::make_unique<platform::HeadlessMachine>(std::move(options));
        context.machine = machine_.get();
        gfx::SetDisplayMode(context, 320);
        context.sceneImage = &scene;
        context.frameImage = &frame;
        // Scene and frame start as the same pattern; flipping every frame pixel with 0x5A makes
        // the shown frame differ from the scene, so a tinted backdrop can be traced to the frame.
        for (std::uint8_t& p : frame.Pixels()) p = static_cast<std::uint8_t>(p ^ 0x5A);
    }

    // Reads the machine's 320-wide video memory directly: what the screen shows after the box has
    // closed.
    std::uint8_t Shown(int x, int y) const { return machine_->VideoMemory()[y * 320 + x]; }
    bool SaveFileExists() const { return std::filesystem::exists(dir.Path() / "IMGUNDO.TMP"); }

    testing_gfx::ScratchDirectory dir;
    gfx::GraphicsContext context;
    gfx::Image scene = testing_gui::PatternImage(320, 200);
    gfx::Image frame = testing_gui::PatternImage(320, 200);
    gfx::Font font = testing_gui::TinyFont();
    gfx::ImageSet cursor;

private:
    std::unique_ptr<platform::HeadlessMachine> machine_;
};

// Each click is followed by a wait of two in the script, before the next script line runs.
std::string Click(int x, int y) { return "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 2\n"; }

TEST(MessageBoxTest, YesNoFormAnswersKeysAndClicks) {
    struct Case {
        const char* what;
        std::string script;
        std::string_view answer;
    };
    const Case cases[] = {
        {"n", "key n\n", gui::kAnswerNo},
        {"N", "key N\n", gui::kAnswerNo},
        {"Esc", "key Esc\n", gui::kAnswerNo},
        {"y", "key y\n", gui::kAnswerYes},
        {"Y", "key Y\n", gui::kAnswerYes},
        {"Enter", "key Enter\n", gui::kAnswerYes},
        {"other keys ignored", "key x\nwait 3\nkey Space\nwait 3\nkey n\n", gui::kAnswerNo},
        {"Ok", Click(kOkX, kOkY), gui::kAnswerYes},
        {"No", Click(kNoX, kNoY), gui::kAnswerNo},
        {"close box", Click(kCloseX, kCloseY), gui::kAnswerNo},
        {"click beside the window ignored", Click(20, 20) + "key y\n", gui::kAnswerYes},
        {"press on Ok released beside it", "move 150 102\npress\nwait 2\nmove 20 20\nwait 2\nrelease\n",
         gui::kAnswerYes},
        // Dragged down by 40 rows: a click on No's old place does nothing, one on Ok's new place answers.
        {"dragged by the title bar",
         "move 165 93\npress\nwait 2\nmove 165 133\nwait 2\nrelease\nwait 2\n" + Click(kNoX, kNoY) +
             Click(kOkX, kOkY + 40),
         gui::kAnswerYes},
    };
    // Every case gets its own Box, so no drag, pointer or screen state carries over. The "wait 5"
    // tail keeps the script running after the last input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box box(c.script + "wait 5\n");
        const gfx::Image scene = box.scene;
        EXPECT_EQ(gui::MessageBox(box.context, false, "", kMessage, {223, 216, 213, 211}, box.cursor, box.font),
                  c.answer);
        EXPECT_EQ(box.scene, scene);
        EXPECT_FALSE(box.SaveFileExists());
    }
}

// The box is answered while its title bar is still held by a press. The drag lock must be back to
// 0, or the second box would ignore the click on No and not answer 0.
TEST(MessageBoxTest, AnswerGivenDuringADragLeavesTheNextBoxClickable) {
    Box box("move 165 93\npress\nwait 2\nmove 165 113\nwait 2\nkey y\nwait 2\nrelease\nwait 2\n" +
            Click(kNoX, kNoY));
    EXPECT_EQ(gui::ConfirmBox(box.context, kMessage, {223, 216, 213, 211}, box.cursor, box.font), -1);
    EXPECT_EQ(box.context.dragLock, 0);
    EXPECT_EQ(gui::ConfirmBox(box.context, kMessage, {223, 216, 213, 211}, box.cursor, box.font), 0);
}

TEST(MessageBoxTest, ConfirmBoxIsTrueOnlyForYes) {
    Box yes("key Enter\n");
    EXPECT_EQ(gui::ConfirmBox(yes.context, kMessage, {223, 216, 213, 211}, yes.cursor, yes.font), -1);
    Box no("key n\n");
    EXPECT_EQ(gui::ConfirmBox(no.context, kMessage, {223, 216, 213, 211}, no.cursor, no.font), 0);
    Box closed(Click(kCloseX, kCloseY));
    EXPECT_EQ(gui::ConfirmBox(closed.context, kMessage, {223, 216, 213, 211}, closed.cursor, closed.font), 0);
}

// Worked example at (300, 10): the pattern gives (300 + 30) mod 251 + 1 = 80, and 80 XOR 0x5A is
// 10. With back 3 the screen then shows 16 + max(10, 4) = 26; with back -3 it shows 10 unchanged.
TEST(MessageBoxTest, BackdropIsTintedOnlyForAPositiveBackground) {
    for (const int back : {3, -3}) {
        SCOPED_TRACE(back);
        Box box("wait 3\nkey n\n");
        const gfx::Image shown = box.frame;
        gui::ConfirmBox(box.context, kMessage, {back, 5, 3, 1}, box.cursor, box.font);
        // The last frame shown while the box was open, away from the window and the pointer.
        for (const auto& [x, y] : {std::pair{300, 10}, {10, 190}, {200, 150}}) {
            const int p = shown.At(x, y);
            EXPECT_EQ(box.Shown(x, y), back > 0 ? 16 + std::max(p % 16, 4) : p) << x << "," << y;
        }
        // Both signs of the background paint the window itself in colour 3, the absolute value.
        EXPECT_EQ(box.Shown(144, 100), 3);  // the window's own background: |back|
        EXPECT_EQ(box.scene, testing_gui::PatternImage(320, 200));
    }
}

TEST(MessageBoxTest, ClosingTheProgramWhileTheBoxWaitsRestoresTheScene) {
    for (const bool input : {false, true}) {
        SCOPED_TRACE(input);
        Box box("wait 5\nquit\n");
        EXPECT_THROW(gui::MessageBox(box.context, input, "[7#1]199", kMessage, {223, 216, 213, 211}, box.cursor, box.font),
                     gfx::QuitRequest);
        EXPECT_EQ(box.scene, testing_gui::PatternImage(320, 200));
        EXPECT_FALSE(box.SaveFileExists());
    }
}

TEST(InputBoxTest, ReturnsTheTypedTextOrTheCancelMark) {
    struct Case {
        std::string script;
        std::string answer;
    };
    const Case cases[] = {
        {"key Enter\n", "199"},
        {"key 5\nkey Enter\n", "599"},
        {"key 4\nkey 2\nkey Esc\n", std::string(gfxext::kInputCancelled)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Box box(c.script);
        // The input field may change the pointer frame while it runs; the box must put the
        // caller's cursorFrame back.
        const int cursorFrame = box.context.cursorFrame;
        EXPECT_EQ(gui::InputBox(box.context, "[7#1]199", "How many?", {-3, 5, 3, 1}, box.cursor, box.font), c.answer);
        EXPECT_EQ(box.context.cursorFrame, cursorFrame);
        EXPECT_EQ(box.scene, testing_gui::PatternImage(320, 200));
        EXPECT_FALSE(box.SaveFileExists());
    }
}

TEST(InputBoxTest, FieldLiesInTheWindowInItsOwnColour) {
    // "How many?" is 9 characters: a window 42 x 19 at (138, 90), a field of 42 / 3 - 2 = 12 cells
    // from (2, 9) of the window, typed from (141, 100) on the screen.
    for (const auto& [face, field] : {std::pair{3, 16}, {0x47, 0x45}}) {
        Box box("key Enter\n");
        gui::InputBox(box.context, "[7#1]7", "How many?", {-2, 5, face, 1}, box.cursor, box.font);
        // Each pair is a window face colour and the field colour expected for it: face 3 gives 16,
        // face 0x47 gives 0x45.
        EXPECT_EQ(box.Shown(140, 99), field);             // the field's top-left pixel
        EXPECT_EQ(box.Shown(140 + 12 * 3 + 1, 99), field);  // its last column
        // Colour 2 here is the absolute value of the -2 background, so the field ends at its 12th
        // cell.
        EXPECT_EQ(box.Shown(140 + 12 * 3 + 3, 99), 2);      // the window's background beyond its frame
        EXPECT_EQ(box.Shown(142, 101), testing_gui::kGlyphColor);  // the "7"
    }
}

TEST(InputBoxTest, FontWithoutPenAdvanceStillAsks) {
    Box box("key Enter\n");
    gfx::Font font;
    // Frames 1 pixel wide give pen advance 0 (frame width minus one, as in the tiny font). The box
    // must still open and return the preset "12" on Enter.
    font.Reset(95, 1, 6);  // pen advance 0
    EXPECT_EQ(gui::InputBox(box.context, "[7#1]12", "How many?", {-3, 5, 3, 1}, box.cursor, font), "12");
    EXPECT_FALSE(box.SaveFileExists());
}

// The box is 375 pixels wide on a 320-wide screen, yet it must still take the key, answer yes (-1)
// and leave no save file.
TEST(MessageBoxTest, MessageWiderThanTheScreenStillOpens) {
    const std::string message(120, 'W');  // 120 x 3 + 15 = 375 pixels wide
    Box box("key y\n");
    EXPECT_EQ(gui::ConfirmBox(box.context, message, {223, 216, 213, 211}, box.cursor, box.font), -1);
    EXPECT_FALSE(box.SaveFileExists());
}

}  // namespace

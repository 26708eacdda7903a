/*
 * Tests the window code against a fake machine. Opening a window clamps it to the screen and draws
 * it into its own image. Each frame's UpdateWindow turns the pointer and left button into hover,
 * armed buttons, clicks, closing and title-bar drags. ModalWindow and SceneSaveUnder keep the
 * scene in IMGUNDO.TMP and put it back. Desk holds the shared context, a 320 x 200 frame and the
 * tiny font, and TestWindow holds one window's state, buttons and image. A window must go through
 * Desk::Open before Desk::Frame updates it, and windows passed to one Frame share the context's
 * drag lock, so their order matters.
 */
#include "gui/Window.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "gfx/Quit.h"
#include "gui/DialogFrames.h"
#include "tests/gfx/FakeMachine.h"
#include "tests/gfx/Files.h"
#include "tests/gui/GuiFixtures.h"
#include "tests/support/Raised.h"

namespace {

using gui::WindowState;

// Distinct palette indices let each drawn part be told apart by its pixel value; frame, title bar
// and underline come out as 16, which none of these equals.
constexpr int kBack = 3;
constexpr int kLight = 15;
constexpr int kFace = 5;
constexpr int kShadow = 1;
constexpr gui::WindowColours kColours{kBack, kLight, kFace, kShadow};
constexpr int kWidth = 100;
constexpr int kHeight = 40;

// A 100 x 40 window with button 1 at (10, 15) and button 2 at (50, 15), both 30 x 12. The tiny
// font's glyphs are 5 high, so the title bar (the close box) is 7 high.
struct TestWindow {
    // Two user buttons; once the window is opened the close box is row 0 of the table, so these
    // are rows 1 and 2.
    gui::ButtonTable buttons{2};
    WindowState state;
    // Sized by WindowImage::For for a 100 x 40 window; tests that need a too-small image replace
    // it before opening.
    gui::WindowImage image = gui::WindowImage::For(kWidth, kHeight);
    TestWindow() {
        buttons.SetButton(1, 10, 15, 30, 12);
        buttons.SetButton(2, 50, 15, 30, 12);
    }
};

struct Desk {
    testing_gfx::FakeMachine machine;
    gfx::GraphicsContext context;
    // Cleared to 0 by every Frame call, so each check sees only what that frame's windows drew.
    gfx::Image frame{320, 200, 0};
    gfx::Font font = testing_gui::TinyFont();

    // The context points at this desk's machine, so a Desk must not be copied or moved, or the
    // copy's context would keep the old address.
    Desk() { context.machine = &machine; }

    // Asks for the top-left at (x, y); OpenWindow may move it to keep it on screen, as the first
    // test checks.
    void Open(TestWindow& w, int x, int y, std::string_view title = "Win") {
        gui::OpenWindow(context, title, {x, y, kWidth, kHeight}, kColours, w.state, w.buttons, font, w.image);
    }
    // One frame with the pointer at (x, y), the windows updated in the order given. Returns the
    // left button as a caller sees it after the windows had their turn.
    int Frame(int x, int y, bool down, std::initializer_list<TestWindow*> windows) {
        context.mouseX = x;
        context.mouseY = y;
        // Pressed is written as -1 and released as 0; a window that takes the press sets it to 0,
        // so the return shows whether the caller still sees a press.
        context.leftButton = down ? -1 : 0;
        frame.Fill(0);
        // Windows run one after another on the same context, so an earlier window's use of the
        // press or the drag lock is what later ones see.
        for (TestWindow* w : windows) gui::UpdateWindow(context, w->state, w->buttons, w->image, frame);
        return context.leftButton;
    }
    // Shorthand for a frame that updates only one window.
    int Frame(int x, int y, bool down, TestWindow& w) { return Frame(x, y, down, {&w}); }
};

// From the cases, x ends within -99..318 and y within -39..198 for a 100 x 40 window; e.g. x =
// -500 becomes -99 and y = 300 becomes 198, while in-range values are kept.
TEST(OpenWindowTest, KeepsAtLeastOneColumnAndRowOnTheScreen) {
    struct Case {
        int x, y, wantX, wantY;
    };
    const Case cases[] = {
        {50, 40, 50, 40},      {-500, 40, -99, 40}, {400, 40, 318, 40}, {319, 40, 318, 40}, {-99, 40, -99, 40},
        {50, -500, 50, -39},   {50, 300, 50, 198},  {-100, -40, -99, -39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Desk desk;
        TestWindow w;
        desk.Open(w, c.x, c.y);
        EXPECT_EQ(w.state.x, c.wantX);
        EXPECT_EQ(w.state.y, c.wantY);
        EXPECT_TRUE(w.state.isOpen);
        // -1 means no button pressed or clicked yet.
        EXPECT_EQ(w.state.pressedButton, -1);
    }
}

TEST(OpenWindowTest, DrawsFrameTitleBarButtonsAndCloseBox) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40, "Hi");
    const gfx::Image& p = w.image.Picture();
    ASSERT_EQ(p.Width(), kWidth);
    ASSERT_EQ(p.Height(), kHeight);
    EXPECT_EQ(p.At(0, 0), kBack);          // outside the frame
    EXPECT_EQ(p.At(1, 20), 16);            // frame
    EXPECT_EQ(p.At(98, 38), 16);
    EXPECT_EQ(p.At(60, 7), 16);            // title underline at glyph height + 2
    EXPECT_EQ(p.At(90, 3), 16);            // title bar
    EXPECT_EQ(p.At(16, 4), testing_gui::kGlyphColor);  // title text from (14, 2)
    EXPECT_EQ(p.At(95, 35), kBack);        // client area
    EXPECT_EQ(p.At(20, 20), kFace);        // button 1's face
    EXPECT_EQ(p.At(60, 20), kFace);        // button 2's face
    // Close box: row 0 of the table, at (1, 1), 11 x 7, with its light-over-dark mark.
    EXPECT_EQ(w.buttons.X(0), 1);
    EXPECT_EQ(w.buttons.Y(0), 1);
    EXPECT_EQ(w.buttons.Width(0), 11);
    EXPECT_EQ(w.buttons.Height(0), 7);
    EXPECT_EQ(p.At(6, 3), kLight);
    EXPECT_EQ(p.At(6, 4), kShadow);
    EXPECT_EQ(w.buttons.FaceColor(), kFace);
    EXPECT_EQ(w.buttons.LightColor(), kLight);
    EXPECT_EQ(w.buttons.ShadowColor(), kShadow);
}

TEST(OpenWindowTest, ImageWithExactlyTheWordsNeededIsEnough) {
    // 2073 words is the 4146 bytes the capacity report below names; one word fewer (2072, 4144
    // bytes) must fail.
    EXPECT_EQ(gui::FrameWords(100, 40), 2073);
    Desk desk;
    TestWindow w;
    w.image = gui::WindowImage(2073);
    desk.Open(w, 0, 0);
    EXPECT_EQ(w.image.Picture().Width(), 100);
}

// The report the program's entry prints as it stands.
template <typename Open>
std::string CapacityReport(Open open) {
    // Runs the call, which must throw WindowCapacityError, and hands back the report Raised makes
    // of it for comparison.
    return testing_support::Raised<gui::WindowCapacityError>(open);
}

TEST(OpenWindowTest, TooSmallAnImageIsReportedBeforeAnythingIsDrawn) {
    Desk desk;
    TestWindow w;
    w.image = gui::WindowImage(2072);
    EXPECT_EQ(CapacityReport([&] { desk.Open(w, 0, 0, "Tiny"); }),
              "PROGRAM BUG: window 'Tiny'\nBytes required: 4146\nAllocated     : 4144\n");
    EXPECT_EQ(gui::kWindowCapacityStatus, 17);
    // The check comes before any drawing: the picture stays 0 wide and the window stays closed.
    EXPECT_EQ(w.image.Picture().Width(), 0);
    EXPECT_FALSE(w.state.isOpen);
}

TEST(OpenWindowTest, ModalWindowTooLargeForItsImageTouchesNoFileNorPicture) {
    testing_gfx::ScratchDirectory dir;
    Desk desk;
    gfx::Image scene(320, 200, 7);
    desk.context.sceneImage = &scene;
    desk.context.frameImage = &desk.frame;
    desk.frame.Fill(9);
    TestWindow w;
    // 100 words give the 200 bytes in the report, far under the 4146 needed; the checks below show
    // the capacity error comes before the save file is written or the scene is tinted.
    w.image = gui::WindowImage(100);
    EXPECT_EQ(CapacityReport([&] {
                  gui::ModalWindow(desk.context, "Big", kWidth, kHeight, kColours, true, w.buttons, desk.font, w.image);
              }),
              "PROGRAM BUG: window 'Big'\nBytes required: 4146\nAllocated     : 200\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "IMGUNDO.TMP"));
    EXPECT_EQ(scene, gfx::Image(320, 200, 7));
    EXPECT_EQ(desk.frame, gfx::Image(320, 200, 9));
}

TEST(UpdateWindowTest, ClickIsReportedOnceOnTheReleaseFrame) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40);
    // (75, 60) is (25, 20) inside the window, on button 1 (10..39 by 15..26): the press is taken,
    // so 0 is returned, and button 1 is armed as kArmedButton - 1.
    EXPECT_EQ(desk.Frame(75, 60, true, w), 0);  // consumed
    EXPECT_EQ(w.state.pressedButton, gui::kArmedButton - 1);
    EXPECT_TRUE(w.state.pressedInside);
    desk.Frame(76, 61, true, w);
    EXPECT_EQ(w.state.pressedButton, gui::kArmedButton - 1);
    // The release frame reports the click as 1, and the frame after it clears it to -1.
    desk.Frame(76, 61, false, w);
    EXPECT_EQ(w.state.pressedButton, 1);
    EXPECT_TRUE(w.state.isOpen);
    desk.Frame(76, 61, false, w);
    EXPECT_EQ(w.state.pressedButton, -1);
    EXPECT_EQ(w.state.x, 50);
}

TEST(UpdateWindowTest, PressThatLeavesTheWindowStaysArmedAndSlidingOffInsideDisarms) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40);
    // (105, 60) is (55, 20) in the window, on button 2.
    desk.Frame(105, 60, true, w);  // button 2
    desk.Frame(5, 5, true, w);     // far outside the window, still held
    EXPECT_EQ(w.state.pressedButton, gui::kArmedButton - 2);
    // Button 2 stayed armed while the pointer was far away, so releasing there still clicks it.
    desk.Frame(5, 5, false, w);
    EXPECT_EQ(w.state.pressedButton, 2);

    desk.Frame(105, 60, true, w);
    desk.Frame(140, 70, true, w);  // client area, off every button
    // Sliding onto the client area, off every button, disarms, so the release below clicks
    // nothing.
    EXPECT_EQ(w.state.pressedButton, -1);
    desk.Frame(140, 70, false, w);
    EXPECT_EQ(w.state.pressedButton, -1);
    EXPECT_EQ(w.state.x, 50);
    EXPECT_EQ(w.state.y, 40);
}

TEST(UpdateWindowTest, CloseBoxClosesTheWindowAndNothingIsDrawnAfterwards) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40);
    // (55, 43) is (5, 3) in the window, inside the 11 x 7 close box at (1, 1), so row 0 is armed
    // as kArmedButton - 0.
    desk.Frame(55, 43, true, w);
    EXPECT_EQ(w.state.pressedButton, gui::kArmedButton);
    EXPECT_TRUE(w.state.isOpen);
    desk.Frame(55, 43, false, w);
    EXPECT_EQ(w.state.pressedButton, 0);
    EXPECT_FALSE(w.state.isOpen);
    desk.Frame(55, 43, false, w);
    EXPECT_EQ(w.state.pressedButton, -1);
    // Nothing is drawn for the closed window onto the frame Frame cleared.
    EXPECT_EQ(desk.frame, gfx::Image(320, 200, 0));
    EXPECT_EQ(desk.Frame(55, 43, true, w), -1);  // a closed window uses no press
}

TEST(UpdateWindowTest, TitleBarDragMovesTheWindowUntilRelease) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40);
    // (90, 43) is (40, 3) in the window, on the title bar away from the close box: a drag starts,
    // the press is taken and dragLock becomes -1.
    EXPECT_EQ(desk.Frame(90, 43, true, w), 0);
    EXPECT_TRUE(w.state.isDragging);
    EXPECT_EQ(desk.context.dragLock, -1);
    // The window moves by the pointer's offset from the press: (100 - 90, 48 - 43) added to (50,
    // 40) gives (60, 45).
    desk.Frame(100, 48, true, w);
    EXPECT_EQ(w.state.x, 60);
    EXPECT_EQ(w.state.y, 45);
    desk.Frame(-200, 300, true, w);  // not clamped to the screen
    EXPECT_EQ(w.state.x, -240);
    EXPECT_EQ(w.state.y, 297);
    // From (30, 20): 50 + (30 - 90) = -10 and 40 + (20 - 43) = 17; the release then clears the
    // lock.
    desk.Frame(30, 20, true, w);
    desk.Frame(30, 20, false, w);
    EXPECT_FALSE(w.state.isDragging);
    EXPECT_EQ(desk.context.dragLock, 0);
    EXPECT_EQ(w.state.x, -10);
    EXPECT_EQ(w.state.y, 17);
    EXPECT_EQ(w.state.pressedButton, -1);
    // The picture follows: the next frame lays the window at its new place.
    desk.Frame(300, 190, false, w);
    // With the window at (-10, 17), frame column 0 is window column 10; window row 35 is client
    // area and row 1 is title bar colour 16.
    EXPECT_EQ(desk.frame.At(0, 17 + 35), kBack);
    EXPECT_EQ(desk.frame.At(0, 17 + 1), 16);
}

TEST(UpdateWindowTest, PressSlidingOffAButtonIntoTheTitleBarDragsTheWindow) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40);
    desk.Frame(75, 60, true, w);
    // (75, 44) is (25, 4) in the window, on the title bar, so the armed button 1 is dropped and a
    // drag starts from here; moving 5 right gives x = 55.
    desk.Frame(75, 44, true, w);  // title bar
    EXPECT_EQ(w.state.pressedButton, -1);
    EXPECT_TRUE(w.state.isDragging);
    desk.Frame(80, 44, true, w);
    EXPECT_EQ(w.state.x, 55);
}

TEST(UpdateWindowTest, ClientAreaPressIsConsumedAndNeverDrags) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40);
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{140, 70}, {145, 72}, {100, 75}}) {
        EXPECT_EQ(desk.Frame(x, y, true, w), 0);
        EXPECT_FALSE(w.state.isDragging);
        EXPECT_EQ(w.state.pressedButton, -1);
    }
    desk.Frame(100, 75, false, w);
    EXPECT_EQ(w.state.x, 50);
    EXPECT_EQ(w.state.y, 40);
    EXPECT_EQ(desk.context.dragLock, 0);
    // A press away from the window is left for the caller.
    EXPECT_EQ(desk.Frame(10, 10, true, w), -1);
    EXPECT_FALSE(w.state.pressedInside);
}

TEST(UpdateWindowTest, DragLockKeepsOtherWindowsStill) {
    Desk desk;
    TestWindow a;
    TestWindow b;
    desk.Open(a, 10, 10);
    desk.Open(b, 150, 100);
    // b goes first each frame, so it sees the press while a drags.
    desk.Frame(40, 12, true, {&b, &a});
    ASSERT_TRUE(a.state.isDragging);
    desk.Frame(175, 120, true, {&b, &a});  // over b's button 1 and its client area
    EXPECT_EQ(b.state.pressedButton, -1);
    EXPECT_FALSE(b.state.isDragging);
    // b neither arms nor drags while a holds the lock; a follows the pointer to 10 + (190 - 40) =
    // 160.
    desk.Frame(190, 102, true, {&b, &a});  // over b's title bar
    EXPECT_FALSE(b.state.isDragging);
    EXPECT_EQ(b.state.x, 150);
    EXPECT_EQ(a.state.x, 160);
    // Releasing over b's title bar clicks nothing in b and frees the lock.
    desk.Frame(190, 102, false, {&b, &a});
    EXPECT_EQ(b.state.pressedButton, -1);
    EXPECT_FALSE(a.state.isDragging);
    EXPECT_EQ(desk.context.dragLock, 0);
}

TEST(UpdateWindowTest, HoverMarksTheButtonUnderThePointer) {
    Desk desk;
    TestWindow w;
    desk.Open(w, 50, 40);
    desk.Frame(75, 60, false, w);
    EXPECT_EQ(w.state.hoverButton, 1);
    EXPECT_TRUE(w.state.pointerInside);
    EXPECT_FALSE(w.state.pressedInside);
    // (70, 60) is (20, 20) in the window, on button 1, whose face is drawn in the light colour
    // while hovered.
    EXPECT_EQ(desk.frame.At(70, 60), kLight);   // button 1's face, hovered
    EXPECT_EQ(desk.frame.At(110, 60), kFace);   // button 2's face
    desk.Frame(140, 70, false, w);
    EXPECT_EQ(w.state.hoverButton, -1);
    desk.Frame(5, 5, false, w);
    EXPECT_FALSE(w.state.pointerInside);
    EXPECT_EQ(w.state.hoverButton, -1);
}

// A scene, a last shown frame, and a scratch directory for IMGUNDO.TMP.
struct Modal : Desk {
    // The directory SaveFile points into, where IMGUNDO.TMP is expected to appear.
    testing_gfx::ScratchDirectory dir;
    gfx::Image scene = testing_gui::PatternImage(320, 200);
    Modal() {
        frame = testing_gui::PatternImage(320, 200);
        // XOR with 0x55 changes every byte, so the last shown frame differs from the scene at each
        // pixel and the backdrop's source can be told.
        for (std::uint8_t& p : frame.Pixels()) p = static_cast<std::uint8_t>(p ^ 0x55);
        context.sceneImage = &scene;
        context.frameImage = &frame;
    }
    std::filesystem::path SaveFile() const { return dir.Path() / "IMGUNDO.TMP"; }
};

TEST(ModalWindowTest, BackdropIsTheTintedLastFrameAndTheSceneComesBackExactly) {
    for (const bool tint : {true, false}) {
        SCOPED_TRACE(tint);
        Modal m;
        const gfx::Image scene = m.scene;
        const gfx::Image shown = m.frame;
        TestWindow w;
        {
            gui::ModalWindow modal(m.context, "Sure?", kWidth, kHeight, kColours, tint, w.buttons,
                                   m.font, w.image);
            ASSERT_TRUE(std::filesystem::exists(m.SaveFile()));
            EXPECT_EQ(std::filesystem::file_size(m.SaveFile()), 64004u);
            EXPECT_EQ(modal.State().x, 109);  // (319 - 100) / 2
            EXPECT_EQ(modal.State().y, 79);   // (199 - 40) / 2
            for (std::size_t i = 0; i < shown.Pixels().size(); ++i) {
                const int p = shown.Pixels()[i];
                // Tinting maps p to 16 + max(p % 16, 4): p = 37 gives 21 and p = 2 gives 20;
                // without tint the backdrop is the shown frame unchanged.
                const int want = tint ? 16 + std::max(p % 16, 4) : p;
                ASSERT_EQ(m.scene.Pixels()[i], want) << i;
            }
            // Close restores the scene and deletes the file; the check after the scope shows the
            // destructor does not undo that.
            modal.Close();
            EXPECT_EQ(m.scene, scene);
            EXPECT_FALSE(std::filesystem::exists(m.SaveFile()));
        }
        EXPECT_EQ(m.scene, scene);
    }
}

TEST(ModalWindowTest, QuitRequestInTheFrameLoopStillRestoresTheScene) {
    Modal m;
    const gfx::Image scene = m.scene;
    TestWindow w;
    int frames = 0;
    EXPECT_THROW(
        {
            gui::ModalWindow modal(m.context, "Sure?", kWidth, kHeight, kColours, true, w.buttons,
                                   m.font, w.image);
            gfx::ImageSet cursor;
            gui::RunDialogFrames(m.context, cursor, [&]() -> std::optional<int> {
                modal.Update();
                // On the third frame the fake machine asks to quit, so RunDialogFrames throws
                // QuitRequest and the modal's destructor runs while unwinding.
                if (++frames == 3) m.machine.quit = true;
                return std::nullopt;
            });
        },
        gfx::QuitRequest);
    EXPECT_EQ(frames, 3);
    // Unwinding alone restored the scene and removed the file.
    EXPECT_EQ(m.scene, scene);
    EXPECT_FALSE(std::filesystem::exists(m.SaveFile()));
}

// Files may grow to `bytes` at most while it lives: writing past that fails as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ is ignored so a write past RLIMIT_FSIZE fails with an error the code can report
        // instead of ending the test process; only the soft limit changes.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undoes the constructor in reverse order: the size limit first, then the old signal
        // handling.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

TEST(ModalWindowTest, FailureToKeepTheSceneIsOneLineNamingTheFile) {
    auto expectOneLine = [](const gui::SaveUnderError& e, std::string_view start) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(start, 0), 0u) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    };
    {
        Modal m;  // a directory in the way
        // A non-empty directory at the save path cannot be replaced by the file, so opening must
        // fail, leave the directory in place and the scene as it was.
        std::filesystem::create_directories(m.SaveFile() / "inside");
        TestWindow w;
        try {
            gui::ModalWindow modal(m.context, "Sure?", kWidth, kHeight, kColours, true,
                                   w.buttons, m.font, w.image);
            ADD_FAILURE() << "opened without its save-under";
        } catch (const gui::SaveUnderError& e) {
            expectOneLine(e, "IMGUNDO.TMP: cannot be written: ");
        }
        EXPECT_EQ(m.scene, testing_gui::PatternImage(320, 200));
        EXPECT_TRUE(std::filesystem::exists(m.SaveFile() / "inside"));
    }
    {
        Modal m;  // the disk fills up
        try {
            // The limit lives only inside the try, so it is lifted before the checks below; 1000
            // bytes cuts the save short.
            FileSizeLimit full(1000);
            gui::SceneSaveUnder saved(m.context);
            ADD_FAILURE() << "a cut-short save-under went unnoticed";
        } catch (const gui::SaveUnderError& e) {
            expectOneLine(e, "IMGUNDO.TMP: cannot be written: ");
        }
        // The cut-short save file must not be left behind.
        EXPECT_FALSE(std::filesystem::exists(m.SaveFile()));
    }
    for (const bool remove : {true, false}) {
        Modal m;  // the file went away or was cut short while the dialog ran
        gui::SceneSaveUnder saved(m.context);
        if (remove) {
            std::filesystem::remove(m.SaveFile());
        } else {
            // Truncated to 1000 bytes, so Restore cannot read back a whole scene.
            std::filesystem::resize_file(m.SaveFile(), 1000);
        }
        try {
            saved.Restore();
            ADD_FAILURE() << "restored from nothing";
        } catch (const gui::SaveUnderError& e) {
            expectOneLine(e, "IMGUNDO.TMP: ");
        }
        // Either way the failed Restore leaves no file.
        EXPECT_FALSE(std::filesystem::exists(m.SaveFile()));
    }
}

TEST(ModalWindowTest, ALinkNamedLikeTheSaveFileIsReplacedNotWrittenThrough) {
    Modal m;
    const testing_gfx::Bytes victim{'k', 'e', 'e', 'p'};
    m.dir.Write("BRAINS.DAT", victim);
    // IMGUNDO.TMP starts as a symbolic link to BRAINS.DAT; saving must replace the link rather
    // than write the scene into BRAINS.DAT.
    std::filesystem::create_symlink(m.dir.Path() / "BRAINS.DAT", m.SaveFile());
    const gfx::Image scene = m.scene;
    {
        gui::SceneSaveUnder saved(m.context);
        EXPECT_FALSE(std::filesystem::is_symlink(m.SaveFile()));
        // The scene is wiped so the checks below prove the destructor brought it back from the
        // file.
        m.scene.Fill(0);
    }
    EXPECT_EQ(m.scene, scene);
    EXPECT_EQ(std::filesystem::file_size(m.dir.Path() / "BRAINS.DAT"), victim.size());
    EXPECT_FALSE(std::filesystem::exists(m.SaveFile()));
}

TEST(DialogFramesTest, PresentsEveryFrameButTheOneWithTheResult) {
    Desk desk;
    gfx::Image scene(320, 200, 4);
    desk.context.sceneImage = &scene;
    desk.context.frameImage = &desk.frame;
    desk.machine.SetVideoMode(320);
    gfx::ImageSet cursor;
    int frames = 0;
    const std::string result = gui::RunDialogFrames(desk.context, cursor, [&]() -> std::optional<std::string> {
        // Each call sees the scene copied into the frame anew, overwriting the 9 the previous call
        // wrote.
        EXPECT_EQ(desk.frame.At(0, 0), 4);  // the scene was copied in first
        desk.frame.At(0, 0) = 9;
        if (++frames == 4) return "done";
        return std::nullopt;
    });
    EXPECT_EQ(result, "done");
    // Four calls but three presents: the frame on which a result came back is not shown, and the
    // screen keeps the 9 from the third.
    EXPECT_EQ(desk.machine.framesPresented, 3);
    EXPECT_EQ(desk.machine.Screen(0, 0), 9);

    // With quit already set, QuitRequest is thrown before the callback runs even once.
    desk.machine.quit = true;
    frames = 0;
    EXPECT_THROW(gui::RunDialogFrames(desk.context, cursor, [&]() -> std::optional<int> { return ++frames; }),
                 gfx::QuitRequest);
    EXPECT_EQ(frames, 0);
}

}  // namespace

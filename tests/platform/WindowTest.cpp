// The SDL window backend on a real (virtual) X display: run by CTest under xvfb-run.
// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "platform/SdlMachine.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/Keys.h"

#ifdef TERRAVOX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif
#ifdef TERRAVOX_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace platform {
namespace {

using namespace std::chrono_literals;

// Polls the machine (as the program's loops do) until done() or a few seconds have passed.
bool PollUntil(Machine& m, const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    // The limit runs on the steady clock, so changes to the wall clock neither shorten nor stretch
    // the wait.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        (void)m.QuitRequested();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last check after the deadline, so a condition met during the final sleep still counts.
    return done();
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
        Open(Options{});
#ifdef TERRAVOX_HAVE_X11
        // A second X connection, apart from SDL's, reads the shown pixels and sends input events.
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
#endif
    }
    void TearDown() override {
        machine.reset();
#ifdef TERRAVOX_HAVE_X11
        if (x) XCloseDisplay(x);
#endif
    }

    void Open(Options options) {
        // Plain makes text mode write no terminal escape sequences.
        options.textStyle = TextStyle::Plain;
        // The old machine is destroyed before the new one is built, so only one window exists at a
        // time.
        machine.reset();
        machine = std::make_unique<SdlMachine>(options);
        machine->SetVideoMode(320);
        ASSERT_NE(machine->Window(), nullptr);
        // The palette starts all zero, three bytes per entry; entries 1, 2 and 3 get one channel
        // each, and the tests expect them shown as 0xFF0000, 0x00FF00 and 0x0000FF.
        Palette p{};
        auto set = [&](int i, int r, int g, int b) {
            p[i * 3] = static_cast<std::uint8_t>(r);
            p[i * 3 + 1] = static_cast<std::uint8_t>(g);
            p[i * 3 + 2] = static_cast<std::uint8_t>(b);
        };
        set(1, 63, 0, 0);
        set(2, 0, 63, 0);
        set(3, 0, 0, 63);
        machine->LoadPalette(p);
    }

    // Shows a red picture with a green 8 x 8 block at the top left and a blue bottom-right pixel.
    void DrawTestPicture() {
        std::uint8_t* vm = machine->VideoMemory();
        // Video memory holds one palette index per pixel, 320 per row, 200 rows.
        std::fill(vm, vm + 320 * 200, 1);
        for (int y = 0; y < 8; ++y) std::fill(vm + y * 320, vm + y * 320 + 8, 2);
        vm[199 * 320 + 319] = 3;
        // VideoChanged need not present at once (see the test of many writes), so the picture is
        // waited for until the count of shown frames grows.
        long before = machine->FramesShown();
        machine->VideoChanged();
        ASSERT_TRUE(PollUntil(*machine, [&] { return machine->FramesShown() > before; }))
            << "no frame was presented";
    }

#ifdef TERRAVOX_HAVE_X11
    ::Window XWindow() {
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo needs the caller's SDL version filled in first.
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(machine->Window(), &info));
        return info.info.x11.window;
    }

    // The colour the X server shows at a window point, as 0xRRGGBB.
    std::uint32_t ShownColour(int wx, int wy) {
        XImage* image = XGetImage(x, XWindow(), wx, wy, 1, 1, AllPlanes, ZPixmap);
        // A failed read returns a value no test expects, so the comparison fails.
        if (!image) return 0xDEAD;
        unsigned long pixel = XGetPixel(image, 0, 0);
        // Shifts mask and value down until the mask's lowest bit is set, then scales to 0..255: a
        // mask of 0xFF0000 on pixel 0xFF0000 gives 0xFF * 255 / 0xFF = 255, and a five-bit channel
        // at full gives 31 * 255 / 31 = 255.
        auto channel = [&](unsigned long mask) {
            unsigned long v = pixel & mask;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                v >>= 1;
            }
            return static_cast<std::uint32_t>(v * 255 / (mask ? mask : 1));
        };
        std::uint32_t rgb = (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) |
                            channel(image->blue_mask);
        XDestroyImage(image);
        return rgb;
    }

    bool Shows(int wx, int wy, std::uint32_t rgb) {
        return PollUntil(*machine, [&] { return ShownColour(wx, wy) == rgb; }, 3000ms);
    }

    Display* x = nullptr;
#endif
    std::unique_ptr<SdlMachine> machine;
};

TEST_F(Window, ShowsVideoMemoryScaledByAWholeFactorAt4To3) {
    // The virtual screen is 1280 x 1024: 4 times 320 x 240 fits.
    EXPECT_EQ(machine->Scale(), 4);
    PictureRect r = machine->Picture();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 960);
    DrawTestPicture();
#ifdef TERRAVOX_HAVE_X11
    EXPECT_TRUE(Shows(640, 480, 0xFF0000)) << std::hex << ShownColour(640, 480);
    EXPECT_TRUE(Shows(2, 2, 0x00FF00)) << std::hex << ShownColour(2, 2);
    // 8 rows times 4.8 is 38.4, so y 34 lies inside the green block and y 42 below it.
    EXPECT_TRUE(Shows(29, 34, 0x00FF00));  // picture row 7 ends at window row 38.4
    EXPECT_TRUE(Shows(29, 42, 0xFF0000));
    // Columns are 4 window pixels wide, so column 8 starts at 32 and x 33 is red.
    EXPECT_TRUE(Shows(33, 2, 0xFF0000));   // column 8 starts sharply at window column 32
    // Picture row 199 covers window rows 955.2 to 960 and column 319 covers 1276 to 1279.
    EXPECT_TRUE(Shows(1279, 958, 0x0000FF)) << std::hex << ShownColour(1279, 958);
#endif
}

TEST_F(Window, SquarePixelsAndAChosenScale) {
    Options o;
    // Square pixels at scale 2 give 640 x 400, two window pixels per picture pixel, so the 8-pixel
    // block ends at 16 both ways.
    o.scale = 2;
    o.aspect = false;
    Open(o);
    EXPECT_EQ(machine->Scale(), 2);
    PictureRect r = machine->Picture();
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 400);
    DrawTestPicture();
#ifdef TERRAVOX_HAVE_X11
    EXPECT_TRUE(Shows(15, 15, 0x00FF00));
    EXPECT_TRUE(Shows(16, 15, 0xFF0000));
    EXPECT_TRUE(Shows(15, 16, 0xFF0000));
    EXPECT_TRUE(Shows(639, 399, 0x0000FF));
#endif
}

TEST_F(Window, WritingVideoMemoryPresentsAtTheDisplayRateNotPerWrite) {
    DrawTestPicture();
    long before = machine->FramesShown();
    // Each of 2000 writes announces a change; fewer than 10 presented frames shows presentation is
    // paced, not done per call.
    for (int i = 0; i < 2000; ++i) {
        machine->VideoMemory()[i] = static_cast<std::uint8_t>(i);
        machine->VideoChanged();
    }
    EXPECT_LT(machine->FramesShown() - before, 10);
    // The last picture still reaches the screen once its refresh is due.
    long after = machine->FramesShown();
    EXPECT_TRUE(PollUntil(*machine, [&] { return machine->FramesShown() > after; }));
}

TEST_F(Window, TextModeLeavesTheWindowAndGraphicsModeBringsItBack) {
    // In text mode the window is closed, and with no window there is no key to read.
    machine->SetVideoMode(0);
    EXPECT_EQ(machine->Window(), nullptr);
    EXPECT_EQ(machine->ReadKey(), "");
    machine->SetVideoMode(320);
    ASSERT_NE(machine->Window(), nullptr);
    // Drawing again proves the reopened window presents frames.
    DrawTestPicture();
}

TEST_F(Window, ClosingTheWindowRequestsTheQuit) {
    DrawTestPicture();
    EXPECT_FALSE(machine->QuitRequested());
#ifdef TERRAVOX_HAVE_X11
    // What a window manager sends when the close box is clicked.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = XWindow();
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, XWindow(), False, NoEventMask, &e);
    XFlush(x);
#else
    // Without Xlib, an SDL window close event is pushed instead.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(machine->Window());
    SDL_PushEvent(&e);
#endif
    // The request arrives through polling, so QuitRequested is asked until it turns true.
    EXPECT_TRUE(PollUntil(*machine, [&] { return machine->QuitRequested(); }));
}

#ifdef TERRAVOX_HAVE_XTEST

// Adds XTEST pointer, button and key input to the window fixture; each test starts with the test
// picture shown, the pointer at its centre and the window focused.
class WindowInput : public Window {
protected:
    void SetUp() override {
        Window::SetUp();
        // GTEST_SKIP and ASSERT in the base only leave the base's SetUp, so their outcome is
        // checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(x, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTEST";
        DrawTestPicture();
        MovePointerTo(640, 480);
        XSetInputFocus(x, XWindow(), RevertToParent, CurrentTime);
        XSync(x, False);
        // A short poll lets SDL take the focus and pointer events before the test begins.
        PollUntil(*machine, [] { return false; }, 100ms);
    }

    void MovePointerTo(int wx, int wy) {
        int left = 0, top = 0;
        SDL_GetWindowPosition(machine->Window(), &left, &top);
        ::Window child;
        int rootX = 0, rootY = 0;
        // XTestFakeMotionEvent with screen -1 takes root window coordinates, so the window point
        // is translated first.
        XTranslateCoordinates(x, XWindow(), DefaultRootWindow(x), wx, wy, &rootX, &rootY, &child);
        XTestFakeMotionEvent(x, -1, rootX, rootY, CurrentTime);
        XSync(x, False);
    }

    // Moves the pointer and reads the mouse until it shows the expected place (or gives up).
    MouseState MouseAt(int wx, int wy, int column, int row) {
        MovePointerTo(wx, wy);
        // The last reading is returned even when it never matched, so the caller's checks print
        // what was seen.
        MouseState s;
        PollUntil(*machine, [&] {
            s = machine->ReadMouse();
            return s.column == column && s.row == row;
        }, 3000ms);
        return s;
    }

    void Key(KeySym sym, bool down) {
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), down ? True : False, CurrentTime);
        XSync(x, False);
        PollUntil(*machine, [] { return false; }, 5ms);  // a hand is not faster
    }

    // The modifier goes down before the key and up after it, so the key is read with it held.
    void Tap(KeySym sym, KeySym modifier = NoSymbol) {
        if (modifier != NoSymbol) Key(modifier, true);
        Key(sym, true);
        Key(sym, false);
        if (modifier != NoSymbol) Key(modifier, false);
        XSync(x, False);
    }

    std::vector<std::string> KeysRead(std::size_t count) {
        std::vector<std::string> keys;
        PollUntil(*machine, [&] {
            for (std::string k = machine->ReadKey(); !k.empty(); k = machine->ReadKey()) keys.push_back(k);
            return keys.size() >= count;
        });
        // After the expected count, 100 ms more and a final drain catch any extra key for the
        // caller's comparison; KeysRead(0) only waits and drains.
        PollUntil(*machine, [] { return false; }, 100ms);  // nothing more should come
        for (std::string k = machine->ReadKey(); !k.empty(); k = machine->ReadKey()) keys.push_back(k);
        return keys;
    }
};

TEST_F(WindowInput, PointerMapsToDriverUnitsAndHidesOverThePicture) {
    struct Case {
        int wx, wy, column, row;
    };
    // Columns run 0..639 across the 320-pixel picture and rows 0..199: at scale 4 a column is wx /
    // 2 and a row wy / 4.8, so (641, 481) gives 320 and 100, and (1279, 959) gives 639 and 199;
    // below the picture the row stays 199.
    const Case cases[] = {
        {0, 0, 0, 0},
        {641, 481, 320, 100},    // picture pixel (160, 100): a row is 4.8 window rows
        {1279, 959, 639, 199},
        {3, 1000, 1, 199},       // below the picture (the window is 1280 x 960): its edge
    };
    for (const auto& c : cases) {
        MouseState s = MouseAt(c.wx, c.wy, c.column, c.row);
        EXPECT_EQ(s.column, c.column) << c.wx << "," << c.wy;
        EXPECT_EQ(s.row, c.row) << c.wx << "," << c.wy;
    }
    MouseAt(640, 480, 320, 100);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(WindowInput, PointerFollowsThePictureWhenTheWindowIsResized) {
    // 1000 x 1000 fits scale 3 (960 x 720) but not 4 (1280 wide), and the picture is centred:
    // (1000 - 960) / 2 = 20 and (1000 - 720) / 2 = 140.
    SDL_SetWindowSize(machine->Window(), 1000, 1000);
    ASSERT_TRUE(PollUntil(*machine, [&] { return machine->Picture().width == 960; }));
    PictureRect r = machine->Picture();  // scale 3: 960 x 720, centred
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, 140);
    MouseState s = MouseAt(r.x + r.width - 1, r.y + r.height - 1, 639, 199);
    EXPECT_EQ(s.column, 639);
    EXPECT_EQ(s.row, 199);
    s = MouseAt(r.x, r.y, 0, 0);
    EXPECT_EQ(s.column, 0);
    EXPECT_EQ(s.row, 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // y 5 is above the picture's top at 140, so the row is held at 0; x is 3 pixels in, and 3 *
    // 640 / 960 = 2.
    s = MouseAt(r.x + 3, 5, 2, 0);  // on the border above: the system pointer shows
    EXPECT_EQ(s.column, 2);
    EXPECT_EQ(s.row, 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowInput, AClickIsSeenEvenWhenShorterThanAPoll) {
    MouseAt(100, 100, 50, 20);
    // The left button is pressed and released before the machine polls, and the right button stays
    // held.
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XTestFakeButtonEvent(x, 3, True, CurrentTime);
    XSync(x, False);
    int seen = 0;
    PollUntil(*machine, [&] {
        // Buttons are gathered over several reads, since one read need not show both.
        seen |= machine->ReadMouse().buttons;
        return seen == (kLeftButton | kRightButton);
    });
    EXPECT_EQ(seen, kLeftButton | kRightButton);
    // The short left click has been reported and is gone, while the held right button remains.
    EXPECT_EQ(machine->ReadMouse().buttons, kRightButton);  // still held
    XTestFakeButtonEvent(x, 3, False, CurrentTime);
    XSync(x, False);
    EXPECT_TRUE(PollUntil(*machine, [&] { return machine->ReadMouse().buttons == 0; }));
}

TEST_F(WindowInput, KeysTypedInTheWindowArriveAsPcKeysInOrder) {
    // Shift+a comes through text input as A, Alt+a and Ctrl+y as their PC keys only, and space and
    // 7 as text.
    Tap(XK_a);
    Tap(XK_a, XK_Shift_L);
    Tap(XK_Return);
    Tap(XK_Escape);
    Tap(XK_F1);
    Tap(XK_Up);
    Tap(XK_a, XK_Alt_L);
    Tap(XK_y, XK_Control_L);
    Tap(XK_BackSpace);
    Tap(XK_Page_Up, XK_Control_L);
    Tap(XK_space);
    Tap(XK_7);
    EXPECT_EQ(KeysRead(12),
              (std::vector<std::string>{"a", "A", "\r", "\x1b", ExtendedKey(59), ExtendedKey(72),
                                        ExtendedKey(30), "\x19", "\b", ExtendedKey(132), " ", "7"}));
}

TEST_F(WindowInput, AltEnterTogglesFullScreenAndTypesNothing) {
    // Alt+Enter sets the window's desktop full screen flag and, as checked next, types no key; the
    // second Alt+Enter clears it again.
    Tap(XK_Return, XK_Alt_L);
    EXPECT_TRUE(PollUntil(*machine, [&] {
        return (SDL_GetWindowFlags(machine->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }));
    EXPECT_TRUE(KeysRead(0).empty());
    Tap(XK_Return, XK_Alt_L);
    EXPECT_TRUE(PollUntil(*machine, [&] {
        return (SDL_GetWindowFlags(machine->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }));
}

#endif  // TERRAVOX_HAVE_XTEST

}  // namespace
}  // namespace platform

// The program in a real window on a virtual X display: it shows the world, and both Esc and the
// window's close box end the run as the exit command does, leaving whole world files.
// GoogleTest comes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "TestDir.h"

#include <gif_lib.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::TestDir;

// Only a failing run waits this long: a loaded machine running the sanitizer build may take many
// seconds for what takes a fraction of one alone.
constexpr std::chrono::milliseconds kPatience = 60000ms;

// Windows come and go while the program starts; a query about one already gone is no failure.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under Xvfb)";
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
        XSetErrorHandler(IgnoreXErrors);
    }
    void TearDown() override {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (x_) XCloseDisplay(x_);
    }

    // The program in the test directory, its window found.
    void Launch(std::vector<const char*> args) {
        args.insert(args.begin(), TERRAVOX_BINARY);
        for (const char* common : {"--seed", "11", "--scale", "2", "--aspect", "off", "--no-intro"}) args.push_back(common);
        args.push_back(nullptr);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            if (chdir(dir_.path().c_str()) != 0) _exit(99);
            execv(TERRAVOX_BINARY, const_cast<char* const*>(args.data()));
            _exit(98);
        }
        ASSERT_TRUE(WaitFor([&] { return (window_ = FindWindow(DefaultRootWindow(x_))) != 0; }, kPatience))
            << "no window named Terravox appeared";
    }

    void Start() {
        Launch({"--units", "300"});
        if (HasFatalFailure()) return;
        // A few turns saved: the world runs.
        ASSERT_TRUE(WaitFor([&] { return TurnSaved() >= 3; }, kPatience)) << "the world does not run";
    }

    bool HasXTest() {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(x_, &event, &error, &major, &minor);
    }

    // Keys go to the focus window; without a window manager the test gives the focus itself.
    // The window shown now: the window library may have put a new one in place of its first.
    bool TakeShownWindow() {
        if (const ::Window now = FindWindow(DefaultRootWindow(x_))) window_ = now;
        XWindowAttributes a{};
        return XGetWindowAttributes(x_, window_, &a) && a.map_state == IsViewable;
    }

    void Focus() {
        ASSERT_TRUE(WaitFor(
            [&] {
                if (!TakeShownWindow()) return false;
                XSetInputFocus(x_, window_, RevertToParent, CurrentTime);
                XSync(x_, False);
                ::Window focus = 0;
                int revert = 0;
                XGetInputFocus(x_, &focus, &revert);
                return focus == window_;
            },
            kPatience))
            << "the window never took the focus";
        std::this_thread::sleep_for(200ms);
    }

    void Type(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(x_, symbol);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XSync(x_, False);
        std::this_thread::sleep_for(50ms);
    }

    // Moves the pointer to pixel (px, py) of the 320 x 200 picture, which fills the window.
    void MoveTo(int px, int py) {
        XWindowAttributes a{};
        XGetWindowAttributes(x_, window_, &a);
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(x_, window_, DefaultRootWindow(x_), (2 * px + 1) * a.width / 640,
                              (2 * py + 1) * a.height / 400, &rootX, &rootY, &child);
        XTestFakeMotionEvent(x_, -1, rootX, rootY, CurrentTime);
        XSync(x_, False);
        std::this_thread::sleep_for(100ms);
    }

    void Click() {
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XSync(x_, False);
        std::this_thread::sleep_for(100ms);
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        XSync(x_, False);
    }

    long TurnSaved() {
        const std::string text = ReadFile(dir_ / app::kEnvironFile);
        return text.empty() ? -1 : std::atol(text.c_str());
    }

    // The window of the program this test started, not one of an earlier test that the display,
    // slow under load, has not yet taken away.
    bool OwnedByChild(::Window w) {
        const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", True);
        if (pidAtom == None) return true;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x_, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
                Success ||
            data == nullptr)
            return true;
        const long pid = items == 1 && format == 32 ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        return pid == -1 || pid == child_;
    }

    ::Window FindWindow(::Window w) {
        char* name = nullptr;
        if (XFetchName(x_, w, &name) && name) {
            const bool match = std::string(name) == "Terravox" && OwnedByChild(w);
            XFree(name);
            if (match) return w;
        }
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x_, w, &root, &parent, &children, &count)) return 0;
        ::Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(children[i]);
        if (children) XFree(children);
        return found;
    }

    // How many distinct colours the window shows: the ground, plants, animals and panel make many.
    int ColoursShown() {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x_, window_, &a) || a.map_state != IsViewable) {
            // The window library may put a new window in place of its first one: look again.
            if (const ::Window again = FindWindow(DefaultRootWindow(x_))) window_ = again;
            return 0;
        }
        if (a.width < 10 || a.height < 10) return 0;
        XImage* image = XGetImage(x_, window_, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        if (!image) return 0;
        std::vector<unsigned long> seen;
        for (int y = 0; y < a.height && seen.size() < 64; y += 7)
            for (int x = 0; x < a.width && seen.size() < 64; x += 5) {
                const unsigned long p = XGetPixel(image, x, y);
                if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
            }
        XDestroyImage(image);
        return static_cast<int>(seen.size());
    }

    int WaitExit() {
        int status = -1;
        const bool ended = WaitFor([&] { return waitpid(child_, &status, WNOHANG) == child_; }, kPatience);
        if (!ended) return -1;
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

    void ExpectWholeWorld() {
        EXPECT_EQ(std::filesystem::file_size(dir_ / app::kBiostatFile), 301u * 9);
        EXPECT_EQ(std::filesystem::file_size(dir_ / app::kHistoryFile), 15306u);
        EXPECT_EQ(std::filesystem::file_size(dir_ / app::kBrainsFile) % 4608, 0u);
        EXPECT_GE(TurnSaved(), 3);
        // It continues.
        const std::string command =
            "cd '" + dir_.path().string() + "' && '" TERRAVOX_BINARY "' --headless --turns 2 >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    TestDir dir_;
    Display* x_ = nullptr;
    ::Window window_ = 0;
    pid_t child_ = -1;
};

TEST_F(WindowRun, ShowsTheWorldAndEndsOnEsc) {
    Start();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitFor([&] { return ColoursShown() >= 16; }, kPatience)) << "the window shows no picture";
    if (!HasXTest()) GTEST_SKIP() << "no XTEST extension";
    Focus();
    Type(XK_Escape);
    EXPECT_EQ(WaitExit(), 0);
    ExpectWholeWorld();
}

// F12 in the window: the picture as shown, 320 x 200 whatever the window's size, in the run's directory.
TEST_F(WindowRun, F12SavesAScreenshot) {
    Start();
    if (HasFatalFailure()) return;
    if (!HasXTest()) GTEST_SKIP() << "no XTEST extension";
    Focus();
    Type(XK_F12);
    const std::filesystem::path shot = dir_ / "TERRAVOX-0001.png";
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(shot); }, kPatience)) << "no screenshot";
    Type(XK_Escape);
    EXPECT_EQ(WaitExit(), 0);
    const platform::PngPicture picture = platform::ReadPng(shot);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
}

TEST_F(WindowRun, CloseBoxEndsTheRunAsTheExitCommandDoes) {
    Start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return TakeShownWindow(); }, kPatience)) << "the window is not shown";
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, window_, False, NoEventMask, &e);
    XFlush(x_);
    EXPECT_EQ(WaitExit(), 0);
    ExpectWholeWorld();
}

// A first start asks how many units the world shall hold; the answer is typed over the 199 offered.
TEST_F(WindowRun, SetUpQuestionTakesTheTypedAnswer) {
    Launch({});
    if (HasFatalFailure()) return;
    if (!HasXTest()) GTEST_SKIP() << "no XTEST extension";
    ASSERT_TRUE(WaitFor([&] { return ColoursShown() >= 16; }, kPatience)) << "the window shows no picture";
    Focus();
    for (KeySym digit : {XK_3, XK_2, XK_1}) Type(digit);
    Type(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return TurnSaved() >= 3; }, kPatience)) << "the world does not run";
    Type(XK_Escape);
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(std::filesystem::file_size(dir_ / app::kBiostatFile), 322u * 9);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "IMGUNDO.TMP"));
}

// A next start offers the stored world; the pointer on "Exit" stops the countdown and a click leaves.
TEST_F(WindowRun, StoredWorldBoxAnswersTheMouse) {
    const std::string make =
        "cd '" + dir_.path().string() + "' && '" TERRAVOX_BINARY "' --headless --units 120 --turns 4 >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string before = ReadFile(dir_ / app::kBiostatFile) + ReadFile(dir_ / app::kEnvironFile);
    Launch({});
    if (HasFatalFailure()) return;
    if (!HasXTest()) GTEST_SKIP() << "no XTEST extension";
    // The pointer is on "Exit" from the start, so a slow first picture cannot let the countdown run out.
    ASSERT_TRUE(WaitFor(
        [&] {
            MoveTo(100, 75);
            return ColoursShown() >= 16;
        },
        kPatience))
        << "the window shows no picture";
    MoveTo(100, 75);
    std::this_thread::sleep_for(300ms);
    Click();
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(ReadFile(dir_ / app::kBiostatFile) + ReadFile(dir_ / app::kEnvironFile), before);
}

// --movie in a window: a frame of the screen as shown at the start and every second turn, until
// Esc ends the run; the movie is finished whole.
TEST_F(WindowRun, RecordsAMovieOfTheWindow) {
    Launch({"--units", "300", "--movie", "m.gif", "--movie-every", "2"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return TurnSaved() >= 6; }, kPatience)) << "the world does not run";
    if (!HasXTest()) GTEST_SKIP() << "no XTEST extension";
    Focus();
    Type(XK_Escape);
    ASSERT_EQ(WaitExit(), 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir_ / "m.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 200);
    EXPECT_EQ(gif->ImageCount, 1 + TurnSaved() / 2) << "turn 0 and every second turn up to " << TurnSaved();
    DGifCloseFile(gif, &error);
}

}  // namespace

/*
 * Exercises HeadlessMachine, which runs the program without a window. It feeds the program a
 * parsed script of keys, mouse actions, frame waits, clock jumps, shots and quit. A script step is
 * released only when the program polls (ReadKey, ReadMouse, QuitRequested, TimeOfDay) or presents
 * a frame with VideoChanged, and waits count frames. So the tests make those calls in set orders
 * and check what comes out. Other tests cover the virtual clock, video modes and memory, the
 * six-bit palette, text drawn as glyph cells or sent to a stream in text mode, PNG shots, and the
 * fallback machine that Current returns.
 */
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "platform/Font8x8.h"
#include "platform/Keys.h"
#include "platform/Png.h"

namespace platform {
namespace {

class Headless : public ::testing::Test {
protected:
    // A machine on the given script, writing text mode into `text`.
    std::unique_ptr<HeadlessMachine> Make(std::string_view script, HeadlessOptions options = {}) {
        // An empty script leaves options.script unset, for tests of a machine with no script at
        // all; "t.script" is the name that error messages report.
        if (!script.empty()) options.script = ParseScript(std::string(script), "t.script");
        // Text-mode output goes to the fixture's stream in plain style, so tests can compare the
        // exact characters.
        options.textOut = &text;
        options.textStyle = TextStyle::Plain;
        auto m = std::make_unique<HeadlessMachine>(std::move(options));
        // Every machine starts in the 320 mode, so pixel and mouse checks have a known size.
        m->SetVideoMode(320);
        return m;
    }

    static std::vector<std::string> DrainKeys(Machine& m) {
        std::vector<std::string> keys;
        // An empty string from ReadKey means no key is waiting, which ends the loop.
        for (std::string k = m.ReadKey(); !k.empty(); k = m.ReadKey()) keys.push_back(k);
        return keys;
    }

    std::ostringstream text;
};

TEST_F(Headless, KeysComeInScriptOrderAndPushedKeysFirst) {
    auto m = Make("key a F1 Enter\ntext \"bc\"\n");
    EXPECT_EQ(m->ReadKey(), "a");
    m->PushKey("7");  // as the brain editor puts a digit back
    m->PushKey(ExtendedKey(scan::kUp));
    // Pushed keys go ahead of script keys, and a later push is read before an earlier one: Up
    // comes before "7". Then F1, Enter and the typed text follow in script order.
    EXPECT_EQ(DrainKeys(*m), (std::vector<std::string>{ExtendedKey(72), "7", ExtendedKey(59), "\r",
                                                       "b", "c"}));
    m->PushKey(std::string("12\0H", 4));  // several keys at once keep their order
    // One push of "12\0H" gives three keys: '1', '2', and the two-byte extended key 72, whose
    // second byte is 'H'.
    EXPECT_EQ(DrainKeys(*m), (std::vector<std::string>{"1", "2", ExtendedKey(72)}));
    m->PushKey("");
    // Pushing an empty string adds no key.
    EXPECT_EQ(m->ReadKey(), "");
}

TEST_F(Headless, AFullTypeAheadBufferHoldsTheScriptBackWithoutLosingKeys) {
    HeadlessOptions o;
    // With room for only four waiting keys, the script pauses at its text step until keys are
    // read.
    o.keyCapacity = 4;
    const std::string typed = "the quick brown fox jumps over the lazy dog";
    auto m = Make("text \"" + typed + "\"\nkey Esc\n", o);
    // Nothing in the script runs before the first poll.
    EXPECT_EQ(m->KeysWaiting(), 0u);
    (void)m->QuitRequested();  // any poll runs the script
    EXPECT_EQ(m->KeysWaiting(), 4u);
    std::string got;
    for (std::string k = m->ReadKey(); !k.empty(); k = m->ReadKey()) got += k;
    // Every character comes through in order, with the Esc from the next script line last.
    EXPECT_EQ(got, typed + "\x1b");
}

TEST_F(Headless, WaitCountsPresentedFrames) {
    auto m = Make("key a\nwait 3\nkey b\nwait 0\nkey c\n");
    EXPECT_EQ(m->ReadKey(), "a");
    for (int frame = 0; frame < 2; ++frame) {
        m->VideoChanged();
        // Until the third frame the wait holds the script, so no key reaches the program.
        EXPECT_EQ(m->ReadKey(), "") << "frame " << frame;
    }
    m->VideoChanged();
    // wait 0 holds nothing back: b and c arrive together after the third frame.
    EXPECT_EQ(DrainKeys(*m), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(m->FramesPresented(), 3);
}

TEST_F(Headless, PollingWithoutPresentingStillLetsFramesPass) {
    HeadlessOptions o;
    // Ten polls without a presented frame count as one frame.
    o.idlePollsPerFrame = 10;
    auto m = Make("wait 2\nkey x\n", o);
    int polls = 0;
    while (m->ReadKey().empty()) {
        ASSERT_LT(++polls, 100) << "the script never went on";
    }
    EXPECT_EQ(polls, 19);  // two idle frames of ten polls, the key on the twentieth
}

TEST_F(Headless, MouseMovesMapToDriverUnits) {
    struct Case {
        int mode, x, y, column, row;
    };
    const Case cases[] = {
        {320, 0, 0, 0, 0},         {320, 160, 100, 320, 100}, {320, 319, 199, 638, 199},
        {320, 1000, 700, 638, 199},  // beyond the picture: its edge
        {640, 639, 479, 639, 479}, {1024, 1023, 767, 1023, 767},
    };
    // In the 320 mode a column is twice the pixel x, so 160 gives 320 and 319 gives 638, while
    // rows are unchanged; the 640 and 1024 modes map one to one. Positions past the picture are
    // held at its last pixel, giving 638 and 199.
    for (const auto& c : cases) {
        auto m = Make("move " + std::to_string(c.x) + " " + std::to_string(c.y));
        m->SetVideoMode(c.mode);
        MouseState s = m->ReadMouse();
        EXPECT_EQ(s.column, c.column) << c.mode << " " << c.x;
        EXPECT_EQ(s.row, c.row) << c.mode << " " << c.y;
        EXPECT_EQ(s.buttons, 0);
    }
}

TEST_F(Headless, EveryButtonChangeIsReadAtLeastOnce) {
    auto m = Make("press\nrelease\npress right\npress middle\nrelease right\nrelease middle\n");
    std::vector<int> seen;
    // Here each read lets one script step through, so every button state is seen: left is 1, right
    // is 2, middle is 4, and right with middle held gives 6.
    for (int i = 0; i < 6; ++i) seen.push_back(m->ReadMouse().buttons);
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 2, 6, 4, 0}));
    EXPECT_TRUE(m->ScriptFinished());
}

TEST_F(Headless, ClickHoldsTheButtonForTwoFrames) {
    auto m = Make("click 20 30 right\nkey k\n");
    MouseState s = m->ReadMouse();
    // The click's x of 20 becomes column 40 in the 320 mode.
    EXPECT_EQ(s.column, 40);
    EXPECT_EQ(s.row, 30);
    EXPECT_EQ(s.buttons, kRightButton);
    m->VideoChanged();
    EXPECT_EQ(m->ReadMouse().buttons, kRightButton);
    // The key after the click waits until the button has been released.
    EXPECT_EQ(m->ReadKey(), "");
    m->VideoChanged();
    // After the second presented frame the button is up, and the script moves on to the key.
    EXPECT_EQ(m->ReadMouse().buttons, 0);
    EXPECT_EQ(m->ReadKey(), "k");
}

TEST_F(Headless, QuitComesWhenTheScriptHasRunAndItsKeysAreRead) {
    auto m = Make("key Esc\n");
    EXPECT_FALSE(m->QuitRequested());  // Esc still waits: the program should see it first
    EXPECT_EQ(m->ReadKey(), "\x1b");
    EXPECT_TRUE(m->QuitRequested());

    HeadlessOptions keep;
    keep.quitAtScriptEnd = false;
    auto kept = Make("key Esc\n", keep);
    EXPECT_EQ(kept->ReadKey(), "\x1b");
    // With quitAtScriptEnd off, a finished script does not end the run.
    EXPECT_FALSE(kept->QuitRequested());

    auto noScript = Make("");
    // With no script, only RequestQuit ends the run.
    EXPECT_FALSE(noScript->QuitRequested());
    noScript->RequestQuit();
    EXPECT_TRUE(noScript->QuitRequested());

    auto quitting = Make("quit\nwait 100\n");
    // quit takes effect at once; the wait after it never runs.
    EXPECT_TRUE(quitting->QuitRequested());
}

TEST_F(Headless, KeysLeftUnreadDoNotHoldTheEndBackForever) {
    auto m = Make("key a\n");
    int frames = 0;
    while (!m->QuitRequested()) {
        m->VideoChanged();
        ASSERT_LT(++frames, 1000);
    }
    // An unread key holds quitting back for exactly 100 frames, then the run ends anyway.
    EXPECT_EQ(frames, 100);
}

TEST_F(Headless, VirtualClockStepsPerFrame) {
    HeadlessOptions o;
    o.virtualClock = true;
    o.clockStart = 10 * 3600;
    o.clockStep = 0.25;
    auto m = Make("wait 2\nsleep 5\n", o);
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 36000);
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 36000);  // reading does not move it
    m->VideoChanged();
    // One presented frame moves the virtual clock by one step of 0.25.
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 36000.25);
    m->VideoChanged();  // the wait ends and the sleep jumps ahead
    // The second frame adds 0.25 more, to 36000.5, and sleep 5 then adds five seconds: 36005.5.
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 36005.5);
}

TEST_F(Headless, VirtualClockStepsPerPollAndWrapsAtMidnight) {
    HeadlessOptions o;
    o.virtualClock = true;
    o.clockStart = 86399.5;
    o.clockStep = 0.25;
    o.clockAdvance = ClockAdvance::Poll;
    auto m = Make("", o);
    // In poll mode, reading the time is itself a poll: 86399.5 plus 0.25 gives 86399.75.
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 86399.75);
    (void)m->ReadKey();
    (void)m->ReadMouse();
    // ReadKey reaches 86400, which wraps to 0; ReadMouse gives 0.25, and this read gives 0.5.
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 0.5);
    m->VideoChanged();  // frames do not move it
    // Only the read counts here: 0.5 plus 0.25.
    EXPECT_DOUBLE_EQ(m->TimeOfDay(), 0.75);
}

TEST_F(Headless, WaitingForTimeOnTheVirtualClockEnds) {
    // A wait loop that only reads the clock, as WaitSeconds does, must not hang.
    HeadlessOptions o;
    o.virtualClock = true;
    // Even with a large idlePollsPerFrame, reads of the clock alone must add up to frames that
    // move it.
    o.idlePollsPerFrame = 1000;
    auto m = Make("", o);
    double start = m->TimeOfDay();
    long reads = 0;
    while (m->TimeOfDay() <= start + 0.1) ASSERT_LT(++reads, 1'000'000);
    // At the default step, getting past 0.1 seconds takes at least seven frames.
    EXPECT_GE(m->FramesPresented(), 7);
}

// Waiting loops idle once a pass; a scripted run must come out the same however often they do.
TEST_F(Headless, IdleChangesNothingAScriptOrTheVirtualClockSees) {
    // Both clock modes are checked, comparing a machine that idles a thousand times per pass with
    // one that never idles.
    for (ClockAdvance advance : {ClockAdvance::Frame, ClockAdvance::Poll}) {
        HeadlessOptions o;
        o.virtualClock = true;
        o.clockAdvance = advance;
        o.idlePollsPerFrame = 3;
        o.quitAtScriptEnd = false;
        auto plain = Make("wait 2\nkey a\nmove 10 20\nwait 1\nkey b\n", o);
        auto idling = Make("wait 2\nkey a\nmove 10 20\nwait 1\nkey b\n", o);
        for (int pass = 0; pass < 12; ++pass) {
            for (int i = 0; i < 1000; ++i) idling->Idle();
            SCOPED_TRACE(pass);
            EXPECT_DOUBLE_EQ(idling->TimeOfDay(), plain->TimeOfDay());
            EXPECT_EQ(idling->ReadKey(), plain->ReadKey());
            EXPECT_EQ(idling->ReadMouse().column, plain->ReadMouse().column);
            EXPECT_EQ(idling->FramesPresented(), plain->FramesPresented());
            EXPECT_EQ(idling->ScriptFinished(), plain->ScriptFinished());
            // Both machines present a frame every third pass, so waits end and the clock moves the
            // same way in each.
            if (pass % 3 == 0) {
                idling->VideoChanged();
                plain->VideoChanged();
            }
        }
        // Twelve passes give four frames, enough for the script's three frames of waiting to run
        // it to its end.
        EXPECT_TRUE(plain->ScriptFinished());
    }
}

TEST_F(Headless, RealClockIsTheTimeOfDay) {
    auto m = Make("");
    double t = m->TimeOfDay();
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 86400);
    // The headless machine's real clock agrees with RealTimeOfDay to within a second.
    EXPECT_NEAR(t, RealTimeOfDay(), 1.0);
}

TEST_F(Headless, VideoModesSizeAndClearVideoMemory) {
    auto m = Make("");
    EXPECT_EQ(m->VideoMode(), 320);
    EXPECT_EQ(m->VideoWidth(), 320);
    EXPECT_EQ(m->VideoHeight(), 200);
    m->VideoMemory()[123] = 9;
    m->SetVideoMode(13);  // not a mode: nothing changes
    EXPECT_EQ(m->VideoMode(), 320);
    EXPECT_EQ(m->VideoMemory()[123], 9);
    // Mode 0 is text mode: the picture is hidden, but the width and the memory stay.
    m->SetVideoMode(0);
    EXPECT_EQ(m->VideoMode(), 0);
    EXPECT_EQ(m->VideoWidth(), 320);  // video memory stays, unseen
    EXPECT_EQ(m->VideoMemory()[123], 9);
    m->SetVideoMode(800);
    EXPECT_EQ(m->VideoWidth(), 800);
    EXPECT_EQ(m->VideoHeight(), 600);
    m->VideoMemory()[800 * 600 - 1] = 1;
    m->SetVideoMode(320);
    // Entering the 320 mode from another mode clears its video memory, so the earlier 9 is gone.
    EXPECT_EQ(m->VideoMemory()[123], 0);
}

TEST_F(Headless, PaletteKeepsSixBitLevels) {
    auto m = Make("");
    Palette p{};
    p[0] = 63;
    p[1] = 64;
    p[2] = 255;
    m->LoadPalette(p);
    EXPECT_EQ(m->CurrentPalette()[0], 63);
    // Levels behave as if masked to six bits: 64 becomes 0 and 255 becomes 63.
    EXPECT_EQ(m->CurrentPalette()[1], 0);
    EXPECT_EQ(m->CurrentPalette()[2], 63);
}

TEST_F(Headless, CharacterOutputDrawsGlyphCellsIntoVideoMemory) {
    auto m = Make("");
    std::uint8_t* vm = m->VideoMemory();
    std::fill(vm, vm + 320 * 200, 77);
    long frames = m->FramesPresented();
    m->WriteText(1, 2, "A", 15);
    // Drawing text counts as presenting a frame.
    EXPECT_GT(m->FramesPresented(), frames);
    const auto& glyph = Glyph8x8('A');
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int expected = (glyph[y] & (0x80 >> x)) ? 15 : 0;
            // Row 1, column 2 is the cell at pixel y 8, x 16. Set glyph bits take colour 15 and
            // clear bits are written as 0, so the cell's old 77 is gone.
            EXPECT_EQ(vm[(8 + y) * 320 + 16 + x], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(vm[8 * 320 + 15], 77);  // the cell's neighbours stay
    EXPECT_EQ(vm[8 * 320 + 24], 77);
    EXPECT_EQ(vm[7 * 320 + 16], 77);

    // A count written over a longer one leaves no trace of it.
    m->WriteText(24, 1, "1234", 15);
    m->WriteText(24, 1, "9", 15);
    m->WriteText(-1, -1, "   ", 15);  // goes on after the last text
    // Row 24 is pixel y 192 and column 1 is x 8. The '9' overwrote the '1', and the three spaces
    // blanked columns 2 to 4, x 16 to 39, where "234" had been.
    EXPECT_NE(std::count(vm + 192 * 320 + 8, vm + 192 * 320 + 16, 15), 0);  // the '9'
    for (int y = 192; y < 200; ++y) {
        for (int x = 16; x < 40; ++x) EXPECT_EQ(vm[y * 320 + x], 0) << x << "," << y;
    }
}

TEST_F(Headless, CharacterOutputWrapsAtTheRightEdgeAndStopsAtTheBottom) {
    auto m = Make("");
    std::uint8_t* vm = m->VideoMemory();
    m->WriteText(0, 39, "HI", 3);  // 'I' continues at the start of row 1
    // 'H' fills the last cell, at x 312, so 'I' lands at row 1, column 0: y 8, x 0 to 7.
    EXPECT_NE(std::count(vm + 8 * 320, vm + 8 * 320 + 8, 3), 0);
    std::vector<std::uint8_t> before(vm, vm + 320 * 200);
    m->WriteText(25, 0, "below", 3);
    m->WriteText(24, 39, "XY", 3);  // 'Y' would wrap below the last row
    m->WriteText(0, 40, "off", 3);    // starts beyond the row
    m->WriteText(0, 1000, "far", 3);
    for (int y = 0; y < 8; ++y) {  // only the 'X' shows
        for (int x = 0; x < 8; ++x) {
            before[(192 + y) * 320 + 312 + x] = (Glyph8x8('X')[y] & (0x80 >> x)) ? 3 : 0;
        }
    }
    // Text past the bottom or right edge draws nothing, and a wrap below row 24 is dropped.
    EXPECT_EQ(std::vector<std::uint8_t>(vm, vm + 320 * 200), before);
}

TEST_F(Headless, TextModeGoesToStandardOutput) {
    auto m = Make("");
    m->SetVideoMode(0);
    m->WriteText(0, 0, "ERASING SIMULATION...", 7);
    // Writing at -1,-1 continues the same line.
    m->WriteText(-1, -1, "DONE", 7);
    m->SetVideoMode(0);
    m->WriteText(0, 0, "Farewell", 0x1F);
    m->WriteText(1, 0, "ZANTO SYSTEM 3.0R27-Vesa", 7);
    // Destroying the machine completes the last line, so the stream is read only afterwards.
    m.reset();
    // Farewell, written at row 0 after the mode is set again, starts a new line, as does row 1;
    // the colour attribute leaves no trace in plain style.
    EXPECT_EQ(text.str(), "ERASING SIMULATION...DONE\nFarewell\nZANTO SYSTEM 3.0R27-Vesa\n");
}

TEST_F(Headless, ShotSavesWhatIsDisplayed) {
    auto file = std::filesystem::temp_directory_path() / ("tv_shot_" + std::to_string(::getpid()) + ".png");
    auto m = Make("shot " + file.string() + "\n");
    Palette p{};
    p[3 * 5] = 63;  // colour 5 red
    m->LoadPalette(p);
    m->VideoMemory()[199 * 320 + 319] = 5;
    // The script's shot step runs when this frame is presented, after the palette and the pixel
    // are set.
    m->VideoChanged();
    PngPicture pic = ReadPng(file);
    EXPECT_EQ(pic.width, 320);
    EXPECT_EQ(pic.height, 200);
    EXPECT_EQ(pic.pixels[199 * 320 + 319], 5);
    // Six-bit level 63 becomes 255 in the picture, so colour 5 reads back as pure red.
    EXPECT_EQ(pic.Rgb(319, 199), 0xFF0000u);
    EXPECT_EQ(pic.Rgb(0, 0), 0x000000u);
    std::filesystem::remove(file);
}

// A picture asked for and not made ends the script there, and the run as a failure.
TEST_F(Headless, AFailedShotIsReportedAndEndsTheRun) {
    auto m = Make("shot /nonexistent-dir/x.png\nkey a\n");
    ::testing::internal::CaptureStderr();
    // The failing shot stops the script before its key, so no key ever arrives.
    EXPECT_EQ(m->ReadKey(), "");
    EXPECT_TRUE(m->QuitRequested());
    EXPECT_TRUE(m->ScriptFailed());
    std::string err = ::testing::internal::GetCapturedStderr();
    // The error names the script and its line, then the file and the system's reason.
    EXPECT_EQ(err, "t.script:1: /nonexistent-dir/x.png: cannot write: No such file or directory\n");
    EXPECT_FALSE(Make("key a\n")->ScriptFailed());
}

TEST(Current, IsAHeadlessMachineUntilOneIsSet) {
    Machine& fallback = Current();
    // Before any machine is set, Current gives a headless fallback.
    EXPECT_NE(dynamic_cast<HeadlessMachine*>(&fallback), nullptr);
    HeadlessMachine mine;
    SetCurrent(&mine);
    EXPECT_EQ(&Current(), &mine);
    SetCurrent(nullptr);
    // Clearing the current machine returns that same fallback object.
    EXPECT_EQ(&Current(), &fallback);
}

}  // namespace
}  // namespace platform

/*
 * Tests mouse reading and cursor drawing against a FakeMachine. The fixture points the context at
 * the machine, selects the 320 display mode and builds a two-frame 3 x 2 cursor. Each test then
 * sets the machine's mouse or the context's pointer state, calls one gfx function and reads back
 * the context, the image and the screen.
 */
#include <gtest/gtest.h>

#include "gfx/Display.h"
#include "gfx/Mouse.h"
#include "tests/gfx/FakeMachine.h"

namespace {

using testing_gfx::FakeMachine;

struct MouseFixture : ::testing::Test {
    MouseFixture() {
        context.machine = &machine;
        gfx::SetDisplayMode(context, 320);
        // Frame 0: a 3 x 2 block of colour 9 with one transparent pixel; frame 1: colour 12.
        cursor.Reset(2, 3, 2);
        auto arrow = cursor.FramePixels(0);
        std::fill(arrow.begin(), arrow.end(), 9);
        // Index 5 is the bottom-right pixel of the 3-wide frame, and 0 makes it transparent.
        arrow[5] = 0;
        auto cross = cursor.FramePixels(1);
        std::fill(cross.begin(), cross.end(), 12);
    }
    FakeMachine machine;
    gfx::GraphicsContext context;
    gfx::ImageSet cursor;
};

TEST_F(MouseFixture, ReadMouseHalvesTheDriverColumns) {
    struct Case {
        int column, row, buttons;
        int x, y, left, right;
    };
    // The driver's column is halved (639 gives 319, 1 gives 0) and the row is kept. Button bit 1
    // sets leftButton to -1, and bit 2 sets rightButton to -2.
    for (const Case& c : {Case{639, 199, 0, 319, 199, 0, 0}, Case{1, 0, 1, 0, 0, -1, 0}, Case{2, 7, 2, 1, 7, 0, -2},
                          Case{100, 50, 3, 50, 50, -1, -2}}) {
        machine.mouse = {c.column, c.row, c.buttons};
        context.middleButton = 5;
        gfx::ReadMouse(context);
        EXPECT_EQ(context.mouseX, c.x);
        EXPECT_EQ(context.mouseY, c.y);
        EXPECT_EQ(context.leftButton, c.left);
        EXPECT_EQ(context.rightButton, c.right);
        EXPECT_EQ(context.middleButton, 5);  // not touched
    }
}

TEST_F(MouseFixture, ScaledReaderSetsAllThreeButtons) {
    machine.mouse = {639, 199, 7};
    // With divisors 8 and 8, the driver position (639, 199) reads as (80, 25). Here the right
    // button reads -1, not -2 as in ReadMouse, and bit 4 sets the middle button.
    gfx::ReadMouseScaled(context, 8, 8, 1);
    EXPECT_EQ(context.mouseX, 80);
    EXPECT_EQ(context.mouseY, 25);
    EXPECT_EQ(context.leftButton, -1);
    EXPECT_EQ(context.rightButton, -1);
    EXPECT_EQ(context.middleButton, -1);
    machine.mouse = {10, 10, 0};
    gfx::ReadMouseScaled(context, 2, 1, 0);
    EXPECT_EQ(context.middleButton, 0);
    EXPECT_EQ(context.mouseX, 5);
}

TEST_F(MouseFixture, PresentWithCursorDrawsTheFrameUnlessItIsMinusOne) {
    gfx::Image frame(320, 200, 1);
    context.mouseX = 318;
    context.mouseY = 198;
    context.cursorFrame = 0;
    // At (318, 198) only 2 of the cursor's 3 columns, with both its rows, fit on the 320 x 200
    // picture.
    gfx::PresentWithCursor(context, cursor, frame);
    // Only the top-left 2 x 2 of the cursor is on the picture.
    EXPECT_EQ(machine.Screen(318, 198), 9);
    EXPECT_EQ(machine.Screen(319, 199), 9);
    EXPECT_EQ(machine.Screen(317, 198), 1);
    EXPECT_EQ(frame.At(319, 199), 9);  // drawn into the image it presents

    gfx::Image clean(320, 200, 2);
    context.cursorFrame = -1;
    gfx::PresentWithCursor(context, cursor, clean);
    EXPECT_EQ(clean, gfx::Image(320, 200, 2));
    EXPECT_EQ(machine.Screen(319, 199), 2);
    // Each call presents one frame, so two calls give 2.
    EXPECT_EQ(machine.framesPresented, 2);
}

TEST_F(MouseFixture, RepaintCursorShowsThePointerAndLeavesTheCopyClean) {
    gfx::Image last(320, 200, 3);
    last.At(101, 51) = 0;  // colour 0 under the pointer comes back too
    const gfx::Image before = last;
    context.mouseX = 100;
    context.mouseY = 50;
    context.cursorFrame = 1;
    // RepaintCursor draws the cursor on the screen only. The image it is given, holding the
    // picture under the pointer, must come out unchanged.
    gfx::RepaintCursor(context, cursor, last);
    EXPECT_EQ(last, before);
    EXPECT_EQ(machine.Screen(100, 50), 12);
    EXPECT_EQ(machine.Screen(102, 51), 12);
    EXPECT_EQ(machine.Screen(103, 51), 3);
    EXPECT_EQ(machine.Screen(100, 52), 3);

    // At the edge the saved pixels are put back clipped.
    context.mouseX = 319;
    context.mouseY = 199;
    context.cursorFrame = 0;
    gfx::RepaintCursor(context, cursor, last);
    EXPECT_EQ(last, before);
    EXPECT_EQ(machine.Screen(319, 199), 9);

    // With cursorFrame -1, the pixel under the last cursor shows the image's colour 3 again.
    context.cursorFrame = -1;
    gfx::RepaintCursor(context, cursor, last);
    EXPECT_EQ(machine.Screen(319, 199), 3);
}

}  // namespace

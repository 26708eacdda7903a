/*
 * Tests the button table and its drawing: colours are set on a table, DrawButton records a
 * rectangle in a row and paints it, and the pressed and hover looks are drawn later from that row.
 * HitTestButtons finds the row under a point and draws its look, and WaitMouseRelease polls until
 * the mouse is let go. Picture turns an image into rows of letters, so a drawing can be compared
 * with a written picture.
 */
#include "gui/Buttons.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/Quit.h"
#include "tests/gfx/FakeMachine.h"
#include "tests/gui/GuiFixtures.h"

namespace {

using gui::ButtonLook;
using gui::ButtonTable;

// The colours given to SetButtonColors in most tests; the outline comes out in colour 16, which
// Picture shows as 'o'.
constexpr int kBack = 9;
constexpr int kFace = 5;
constexpr int kLight = 15;
constexpr int kShadow = 1;

// The picture as rows of letters: o outline, L light, S shadow, F face, . background, ? other.
std::vector<std::string> Picture(const gfx::Image& image, std::map<int, char> legend = {}) {
    // merge keeps the keys already in legend, so a caller's entry wins over a default with the
    // same colour.
    legend.merge(std::map<int, char>{{16, 'o'}, {kLight, 'L'}, {kShadow, 'S'}, {kFace, 'F'}, {kBack, '.'}});
    std::vector<std::string> rows;
    for (int y = 0; y < image.Height(); ++y) {
        std::string row;
        for (int x = 0; x < image.Width(); ++x) {
            const auto it = legend.find(image.At(x, y));
            row += it != legend.end() ? it->second : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Drawn {
    ButtonTable table;
    // Filled with the background colour, so anything a button leaves undrawn reads as '.'.
    gfx::Image image{12, 9, kBack};
};

// A 10 x 7 button at (1, 1) on a 12 x 9 picture.
Drawn OneButton(int face = kFace, int light = kLight, int shadow = kShadow) {
    Drawn d;
    // The colours go into the table first; DrawButton then stores the rectangle in row 1 and
    // paints it.
    gui::SetButtonColors(face, light, shadow, d.table);
    gui::DrawButton(d.table, 1, 1, 10, 7, 1, d.image);
    return d;
}

TEST(ButtonTableTest, HoldsAtLeastThreeRowsAndKeepsValuesWhenResized) {
    // Even a table asked for no rows ends at row 2; Resize(7) keeps rows and colours already set
    // and adds rows of width 0.
    ButtonTable table(0);
    EXPECT_EQ(table.LastRow(), 2);
    gui::SetButtonColors(3, 4, 5, table);
    EXPECT_EQ(table.LightColor(), 4);
    EXPECT_EQ(table.ShadowColor(), 5);
    EXPECT_EQ(table.FaceColor(), 3);
    table.SetButton(2, 10, 20, 30, 40);
    table.Resize(7);
    EXPECT_EQ(table.LastRow(), 7);
    EXPECT_EQ(table.Width(2), 30);
    EXPECT_EQ(table.FaceColor(), 3);
    EXPECT_EQ(table.Width(7), 0);
    // Row 8 after resizing to 7, row -1 and column 5 are all outside the table and throw instead
    // of reading.
    EXPECT_THROW(table.At(8, 0), std::out_of_range);
    EXPECT_THROW(table.At(0, 5), std::out_of_range);
    EXPECT_THROW(table.At(-1, 0), std::out_of_range);
}

TEST(DrawButtonTest, DrawsFaceLightEdgeOutlineAndShadowEdge) {
    const Drawn d = OneButton();
    // Light runs along the top and left inner edges, and shadow along the right and bottom ones;
    // shadow takes both corners it shares with light.
    const std::vector<std::string> expected = {
        "............",
        ".oooooooooo.",
        ".oLLLLLLLSo.",
        ".oLFFFFFFSo.",
        ".oLFFFFFFSo.",
        ".oLFFFFFFSo.",
        ".oSSSSSSSSo.",
        ".oooooooooo.",
        "............",
    };
    EXPECT_EQ(Picture(d.image), expected);
    EXPECT_EQ(d.table.X(1), 1);
    EXPECT_EQ(d.table.Y(1), 1);
    EXPECT_EQ(d.table.Width(1), 10);
    EXPECT_EQ(d.table.Height(1), 7);
}

TEST(DrawButtonTest, ShadowEntryChoosesShadowColourAndOutline) {
    struct Case {
        int shadowEntry;
        char outline;     // the top-left corner (1, 1)
        char shadowEdge;  // the bottom edge (5, 6)
    };
    // An entry of 0 or more is the shadow colour drawn with the outline; from -1000 down the
    // shadow is -1000 minus the entry (-1003 gives 3) and no outline is drawn; -1 and -999 give
    // neither, so the bottom edge keeps the face.
    const Case cases[] = {
        {7, 'o', '7'},       // shadow 7 with the outline
        {-1003, '.', '3'},   // shadow 3, no outline
        {-1000, '.', '0'},   // shadow 0, no outline
        {-1, '.', 'F'},      // neither
        {-999, '.', 'F'},    // neither
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shadowEntry);
        const Drawn d = OneButton(kFace, kLight, c.shadowEntry);
        // These extra letters make the shadow colours readable; where no outline is drawn, (1, 1)
        // shows the background.
        const auto rows = Picture(d.image, {{7, '7'}, {3, '3'}, {0, '0'}});
        EXPECT_EQ(rows[1][1], c.outline);
        EXPECT_EQ(rows[6][5], c.shadowEdge);
    }
    // The no-outline request holds for one drawing only: the next button with 7 has its outline.
    Drawn d = OneButton(kFace, kLight, -1003);
    gui::SetButtonColors(kFace, kLight, 7, d.table);
    gui::DrawButton(d.table, 1, 1, 10, 7, 1, d.image);
    EXPECT_EQ(d.image.At(1, 1), 16);
}

TEST(DrawButtonTest, NegativeFaceAndLightLeaveWhatLiesUnder) {
    // With every colour negative, not even the outline is drawn.
    const Drawn d = OneButton(-1, -1, -1);
    for (const std::string& row : Picture(d.image)) EXPECT_EQ(row, "............");
}

TEST(DrawButtonTest, IndexOutsideTableIsRefusedAndDrawsNothing) {
    ButtonTable table;
    gfx::Image image(12, 9, kBack);
    EXPECT_THROW(gui::DrawButton(table, 1, 1, 10, 7, 3, image), std::out_of_range);
    // The refusal comes before any pixel is written.
    EXPECT_EQ(image, gfx::Image(12, 9, kBack));
}

TEST(DrawButtonTest, TextButtonIsSizedToItsLabel) {
    const gfx::Font font = testing_gui::TinyFont();  // advance 3, height 5
    ButtonTable table;
    gfx::Image image(40, 20, kBack);
    gui::SetButtonColors(kFace, kLight, kShadow, table);
    gui::DrawTextButton("Abc", table, 2, 4, 2, font, image);
    // Three glyphs of advance 3 plus 6 gives width 15, and a height of 5 plus 5 gives 10.
    EXPECT_EQ(table.Width(2), 3 * 3 + 6);
    EXPECT_EQ(table.Height(2), 5 + 5);
    // The first glyph's block starts one pixel inside the cell at (2 + 3, 4 + 3).
    EXPECT_EQ(image.At(6, 8), testing_gui::kGlyphColor);
    EXPECT_EQ(image.At(5, 7), kFace);
}

TEST(ButtonLooksTest, PressedMovesContentAndPutsDarkEdgeTopLeft) {
    Drawn d = OneButton();
    gui::DrawButtonPressed(1, d.table, d.image);
    // The interior moves one pixel right and down; shadow now fills the top row and left column,
    // and the old right shadow column runs into the outline and is lost. The column and row left
    // empty take the face colour.
    const std::vector<std::string> expected = {
        "............",
        ".oooooooooo.",
        ".oSSSSSSSSo.",
        ".oSLLLLLLFo.",
        ".oSLFFFFFFo.",
        ".oSLFFFFFFo.",
        ".oSFFFFFFFo.",
        ".oooooooooo.",
        "............",
    };
    EXPECT_EQ(Picture(d.image), expected);
}

TEST(ButtonLooksTest, HoverTurnsOnlyFacePixelsLight) {
    const gfx::Font font = testing_gui::TinyFont();
    ButtonTable table;
    gfx::Image image(40, 20, kBack);
    gui::SetButtonColors(kFace, kLight, kShadow, table);
    gui::DrawTextButton("A", table, 2, 2, 0, font, image);
    gfx::Image before = image;
    gui::DrawButtonHover(0, table, image);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            // Every pixel that was face becomes light, and nothing else changes.
            const int want = before.At(x, y) == kFace ? kLight : before.At(x, y);
            ASSERT_EQ(image.At(x, y), want) << x << "," << y;
        }
    }
    // The single glyph lies at (2 + 3 + 1, 2 + 3 + 1).
    EXPECT_EQ(image.At(6, 6), testing_gui::kGlyphColor);  // the label stays
}

TEST(ButtonLooksTest, WithoutColoursPressedOnlyMovesAndHoverChangesNothing) {
    gfx::Image image = testing_gui::PatternImage(12, 9);
    const gfx::Image before = image;
    ButtonTable table;
    gui::SetButtonColors(-1, -1, -1, table);
    gui::DrawButton(table, 1, 1, 10, 7, 0, image);
    // With no colours, the outline and edges are not drawn either.
    EXPECT_EQ(image, before);
    gui::DrawButtonHover(0, table, image);
    EXPECT_EQ(image, before);
    gui::DrawButtonPressed(0, table, image);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Rows 2..5 and columns 2..8 of the interior took the pixel up and to the left.
            const bool moved = x >= 3 && x <= 8 && y >= 3 && y <= 5;
            EXPECT_EQ(image.At(x, y), moved ? before.At(x - 1, y - 1) : before.At(x, y)) << x << "," << y;
        }
    }
}

TEST(ButtonLooksTest, LooksOfAButtonPartlyOffThePictureBringNothingIn) {
    gfx::Image image = testing_gui::PatternImage(8, 8);
    const gfx::Image before = image;
    ButtonTable table;
    gui::SetButtonColors(-1, -1, -1, table);
    table.SetButton(0, -5, -5, 14, 14);  // interior moves from columns and rows -4..5 to -3..6
    gui::DrawButtonPressed(0, table, image);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Column 0 and row 0 keep their pixels because their sources would lie outside the
            // picture, and column 7 lies past the interior's end.
            const bool moved = x >= 1 && x <= 6 && y >= 1 && y <= 6;
            EXPECT_EQ(image.At(x, y), moved ? before.At(x - 1, y - 1) : before.At(x, y)) << x << "," << y;
        }
    }
    // Far off every edge: nothing happens and nothing is touched outside the picture.
    gui::SetButtonColors(kFace, kLight, kShadow, table);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-300, 2}, {300, 2}, {2, -300}, {2, 300}}) {
        gfx::Image copy = before;
        table.SetButton(0, x, y, 20, 20);
        gui::DrawButtonPressed(0, table, copy);
        gui::DrawButtonHover(0, table, copy);
        EXPECT_EQ(copy, before);
    }
}

// Indices -1, 3 and 100 fall outside the table's rows; a negative width then marks row 1 disabled,
// and neither case draws a look.
TEST(ButtonLooksTest, InvalidOrDisabledIndexDrawsNoLook) {
    Drawn d = OneButton();
    const gfx::Image before = d.image;
    for (int index : {-1, 3, 100}) {
        gui::DrawButtonHover(index, d.table, d.image);
        gui::DrawButtonPressed(index, d.table, d.image);
    }
    d.table.SetWidth(1, -10);
    gui::DrawButtonHover(1, d.table, d.image);
    gui::DrawButtonPressed(1, d.table, d.image);
    EXPECT_EQ(d.image, before);
}

// Three buttons: 0 at (10, 10) 20 x 10, 1 overlapping it at (25, 12) 20 x 10, 2 at (60, 10) of
// width 0.
struct HitFixture {
    // Rows 0..2, enough for the three buttons.
    ButtonTable table{2};
    gfx::Image image{100, 40, kBack};
    HitFixture() {
        gui::SetButtonColors(kFace, kLight, kShadow, table);
        gui::DrawButton(table, 10, 10, 20, 10, 0, image);
        gui::DrawButton(table, 25, 12, 20, 10, 1, image);
        // Set directly, so button 2 has a row but no pixels on the picture.
        table.SetButton(2, 60, 10, 0, 10);
    }
};

TEST(HitTestButtonsTest, FindsTheLowestIndexWithinInclusiveEdges) {
    struct Case {
        int x, y, want;
    };
    // Button 0 covers x 10..29 and y 10..19, and button 1 covers x 25..44 and y 12..21: position
    // plus size minus one, both ends included.
    const Case cases[] = {
        {10, 10, 0}, {29, 19, 0},  // both corners of button 0
        {27, 15, 0},               // where 0 and 1 overlap
        {30, 15, 1}, {44, 21, 1},  // past button 0, inside 1
        {9, 10, -1}, {45, 12, -1}, {30, 11, -1}, {44, 22, -1},
        {60, 12, -1},              // width 0 is never found
        {0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // A fresh fixture for each case, because a hit draws its look onto the picture.
        HitFixture f;
        // The look changes only what is drawn, never which index is found.
        EXPECT_EQ(gui::HitTestButtons(ButtonLook::Hover, c.x, c.y, f.table, f.image), c.want);
        EXPECT_EQ(gui::HitTestButtons(ButtonLook::Pressed, c.x, c.y, f.table, f.image), c.want);
    }
}

TEST(HitTestButtonsTest, SignOfColumnChoosesTheLook) {
    HitFixture hover;
    HitFixture pressed;
    const gfx::Image before = hover.image;
    // Here the sign of the column chooses the look: -15 asks for hover at column 15 and 15 for
    // pressed. Each picture must equal one drawn by calling the look directly.
    EXPECT_EQ(gui::HitTestButtons(-15, 15, hover.table, hover.image), 0);
    EXPECT_EQ(gui::HitTestButtons(15, 15, pressed.table, pressed.image), 0);
    HitFixture hoverLook;
    HitFixture pressedLook;
    gui::DrawButtonHover(0, hoverLook.table, hoverLook.image);
    gui::DrawButtonPressed(0, pressedLook.table, pressedLook.image);
    EXPECT_EQ(hover.image, hoverLook.image);
    EXPECT_EQ(pressed.image, pressedLook.image);
    EXPECT_NE(hover.image, before);
    EXPECT_NE(pressed.image, before);
    // A miss draws nothing.
    HitFixture miss;
    EXPECT_EQ(gui::HitTestButtons(-5, 5, miss.table, miss.image), -1);
    EXPECT_EQ(miss.image, before);
}

TEST(HitTestButtonsTest, DisabledButtonIsSkippedUntilEnabledAgain) {
    HitFixture f;
    const gfx::Image before = f.image;
    // A negative width disables button 0, so the overlap at (27, 15) falls to button 1.
    f.table.SetWidth(0, -10);
    EXPECT_EQ(gui::HitTestButtons(ButtonLook::Pressed, 15, 15, f.table, f.image), -1);
    EXPECT_EQ(gui::HitTestButtons(ButtonLook::Pressed, 27, 15, f.table, f.image), 1);  // the overlap goes to 1
    // The pressed hit just drew on the picture, so it is restored before the hover check.
    f.image = before;
    EXPECT_EQ(gui::HitTestButtons(ButtonLook::Hover, 15, 15, f.table, f.image), -1);
    EXPECT_EQ(f.image, before);
    // A positive width enables the button again, with no other state to reset.
    f.table.SetWidth(0, 20);
    EXPECT_EQ(gui::HitTestButtons(ButtonLook::Pressed, 15, 15, f.table, f.image), 0);
}

TEST(HitTestButtonsTest, HoverAtColumnZero) {
    ButtonTable table;
    gfx::Image image(20, 20, kBack);
    gui::SetButtonColors(kFace, kLight, kShadow, table);
    gui::DrawButton(table, 0, 0, 10, 10, 0, image);
    EXPECT_EQ(gui::HitTestButtons(ButtonLook::Hover, 0, 5, table, image), 0);
    // (4, 4) was face; a pressed look would have put the dark edge or moved content there instead.
    EXPECT_EQ(image.At(4, 4), kLight);  // face turned light, content not moved
    EXPECT_EQ(image.At(1, 1), kLight);
}

// A mouse held for a few reads, then let go.
class ReleasingMachine : public testing_gfx::FakeMachine {
public:
    // Counts every read and reports the buttons up from read heldReads + 1 on.
    platform::MouseState ReadMouse() override {
        ++reads;
        platform::MouseState state = mouse;
        if (reads > heldReads) state.buttons = 0;
        return state;
    }
    int reads = 0;
    int heldReads = 5;
};

TEST(WaitMouseReleaseTest, WaitsForBothButtons) {
    for (int buttons : {platform::kLeftButton, platform::kRightButton, platform::kLeftButton | platform::kRightButton}) {
        ReleasingMachine machine;
        machine.mouse.buttons = buttons;
        gfx::GraphicsContext context;
        context.machine = &machine;
        gui::WaitMouseRelease(context);
        // Five held reads, then the first released one ends the wait, whichever buttons were down.
        EXPECT_EQ(machine.reads, 6);
        EXPECT_EQ(context.leftButton, 0);
        EXPECT_EQ(context.rightButton, 0);
    }
}

TEST(WaitMouseReleaseTest, ClosedWindowEndsTheWait) {
    ReleasingMachine machine;
    // The release never comes, so only the quit flag can end the loop, by throwing QuitRequest.
    machine.heldReads = 1 << 30;
    machine.mouse.buttons = platform::kLeftButton;
    machine.quit = true;
    gfx::GraphicsContext context;
    context.machine = &machine;
    EXPECT_THROW(gui::WaitMouseRelease(context), gfx::QuitRequest);
}

}  // namespace

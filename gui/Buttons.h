// Push buttons and menus: rectangles kept in a table, drawn with a light and a shadow edge, and
// found again under a point. A menu is a table of text buttons with the keyboard selection shown
// by the hover look. Hover and pressed looks are not state: draw them into the frame being shown
// (frameImage), again on every frame while they apply.
// Everything clips to the target image; an index outside the table draws and finds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx/GraphicsContext.h"
#include "gfx/Image.h"
#include "gfx/Text.h"

namespace gui {

// Rows 0 .. LastRow(), one a button, columns 0 .. 4 of signed 16-bit values: x, y, width, height
// of the button in the coordinates of the image it is drawn into. Column 4 of rows 0, 1 and 2
// holds the table's colours (light, shadow, face), so a table has at least three rows.
//   width < 0: the button is disabled (never found, no looks); width or height 0: never found.
//   face < 0: faces are not filled and hover changes nothing; light < 0: no light edge.
//   shadow >= 0: shadow edge in that colour and an outline in colour 16; -1 .. -999: neither;
//   -1000 or less: shadow edge in colour -shadow - 1000 and no outline.
class ButtonTable {
public:
    enum Column : int { kX = 0, kY = 1, kWidth = 2, kHeight = 3, kColors = 4 };
    static constexpr int kColumns = 5;
    static constexpr int kMinRows = 3;

    // Rows 0 .. lastRow (at least 0 .. 2), all values 0.
    explicit ButtonTable(int lastRow = kMinRows - 1);

    // Re-dimensions the table to rows 0 .. lastRow (at least 0 .. 2); rows kept keep their values.
    void Resize(int lastRow);
    int LastRow() const noexcept { return static_cast<int>(cells_.size() / kColumns) - 1; }
    bool HasRow(int row) const noexcept { return row >= 0 && row <= LastRow(); }

    // One value; a row or column outside the table raises std::out_of_range.
    std::int16_t& At(int row, int column);
    std::int16_t At(int row, int column) const;

    int X(int row) const { return At(row, kX); }
    int Y(int row) const { return At(row, kY); }
    int Width(int row) const { return At(row, kWidth); }
    int Height(int row) const { return At(row, kHeight); }
    // Stores a button's rectangle without drawing it (DrawButton stores and draws).
    void SetButton(int row, int x, int y, int width, int height);
    // A negative width disables the button, a positive one enables it again.
    void SetWidth(int row, int width) { At(row, kWidth) = static_cast<std::int16_t>(width); }
    bool Contains(int row, int px, int py) const;

    int LightColor() const { return At(0, kColors); }
    int ShadowColor() const { return At(1, kColors); }
    int FaceColor() const { return At(2, kColors); }

private:
    std::size_t CellIndex(int row, int column) const;

    std::vector<std::int16_t> cells_;
};

// Writes the three colours into column 4 (light to row 0, shadow to row 1, face to row 2).
void SetButtonColors(int face, int light, int shadow, ButtonTable& table);

// Stores (x, y, width, height) in row index, then draws the button: face, light edge (top and
// left), outline and shadow edge (bottom and right) as the table's colours say.
// An index outside the table is a programming error: std::out_of_range, nothing drawn.
void DrawButton(ButtonTable& table, int x, int y, int width, int height, int index, gfx::Image& image);

// A button sized to its label: width = characters x pen advance + 6, height = glyph height + 5;
// the label is drawn at (x + 3, y + 3).
void DrawTextButton(std::string_view text, ButtonTable& table, int x, int y, int index, const gfx::Font& font,
                    gfx::Image& image);

enum class ButtonLook { Hover, Pressed };

// Index of the first button (in index order) whose rectangle holds (px, py), or -1; draws that
// button's look into image.
int HitTestButtons(ButtonLook look, int px, int py, const ButtonTable& table, gfx::Image& image);
// The same with the look in the sign: a negative px asks for the hover look at column -px, a px of
// 0 or more for the pressed look. (Column 0 can only be tested for the pressed look this way.)
int HitTestButtons(int px, int py, const ButtonTable& table, gfx::Image& image);

// Hover: interior pixels of the face colour become the light colour; labels and edges stay.
void DrawButtonHover(int index, const ButtonTable& table, gfx::Image& image);
// Pressed: the interior moves one pixel right and down and the dark edge goes to the top and left.
void DrawButtonPressed(int index, const ButtonTable& table, gfx::Image& image);

// Reads the mouse until neither the left nor the right button is down, so one click acts once.
// Raises gfx::QuitRequest if the user closes the program meanwhile.
void WaitMouseRelease(gfx::GraphicsContext& context);

}  // namespace gui

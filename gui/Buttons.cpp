/*
 * Keeps button rectangles and three shared colours in a flat table of 16-bit cells, draws buttons
 * from it, and finds them again under a point. DrawButton stores a row before drawing, so a later
 * HitTestButtons on the same table tests exactly the rectangle that was drawn. The hit test then
 * draws the hover or pressed look of the first match into the image it is given. The colours live
 * in column 4 of rows 0 to 2, so a table never has fewer than three rows, and those rows can still
 * hold buttons in columns 0 to 3.
 */
#include "gui/Buttons.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "gfx/Draw.h"
#include "gfx/Mouse.h"
#include "gfx/Quit.h"

namespace gui {
namespace {

using gfx::DrawMode;

constexpr int kOutlineColor = 16;

// The shadow entry carries two things: the shadow colour and whether the outline is drawn.
struct ShadowLook {
    int color;
    bool outline;
};

// Entries of -1000 and below pack a colour with the outline turned off: -1005 gives colour 5 and
// no outline. Any other entry is used as it is; a negative colour then makes the callers skip both
// the outline and the shadow edge.
ShadowLook DecodeShadow(int entry) {
    if (entry < -999) return {-entry - 1000, false};
    return {entry, true};
}

// A row outside the table counts as disabled rather than throwing, so the look functions simply
// draw nothing.
bool Enabled(const ButtonTable& table, int index) { return table.HasRow(index) && table.Width(index) >= 0; }

}  // namespace

ButtonTable::ButtonTable(int lastRow) { Resize(lastRow); }

void ButtonTable::Resize(int lastRow) {
    // Rows are stored one after another, five cells each. Growing appends whole rows at the end,
    // so existing rows keep their values. The new cells are 0, so a new button has zero size and
    // is never found.
    const int rows = std::max(lastRow + 1, kMinRows);
    cells_.resize(static_cast<std::size_t>(rows) * kColumns, 0);
}

// The index is row-major: cell (2, 3) is 2 * 5 + 3 = 13. Every access through At passes this
// check.
std::size_t ButtonTable::CellIndex(int row, int column) const {
    if (!HasRow(row) || column < 0 || column >= kColumns) {
        throw std::out_of_range("button table: no cell (" + std::to_string(row) + ", " + std::to_string(column) +
                                ") in rows 0.." + std::to_string(LastRow()));
    }
    return static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
}

std::int16_t& ButtonTable::At(int row, int column) { return cells_[CellIndex(row, column)]; }
std::int16_t ButtonTable::At(int row, int column) const { return cells_[CellIndex(row, column)]; }

// Each value is narrowed to 16 bits here, which is why DrawButton reads the values back before
// drawing.
void ButtonTable::SetButton(int row, int x, int y, int width, int height) {
    At(row, kX) = static_cast<std::int16_t>(x);
    At(row, kY) = static_cast<std::int16_t>(y);
    At(row, kWidth) = static_cast<std::int16_t>(width);
    At(row, kHeight) = static_cast<std::int16_t>(height);
}

// The edges are inclusive: a button at x 10 with width 4 holds px 10 to 13. A width or height of 0
// or less gives an empty range, so zero-sized and disabled buttons are never found.
bool ButtonTable::Contains(int row, int px, int py) const {
    if (!HasRow(row)) return false;
    const int x = X(row);
    const int y = Y(row);
    return px >= x && px <= x + Width(row) - 1 && py >= y && py <= y + Height(row) - 1;
}

// The parameter order (face, light, shadow) differs from the row order (light in row 0, shadow in
// row 1, face in row 2).
void SetButtonColors(int face, int light, int shadow, ButtonTable& table) {
    table.At(0, ButtonTable::kColors) = static_cast<std::int16_t>(light);
    table.At(1, ButtonTable::kColors) = static_cast<std::int16_t>(shadow);
    table.At(2, ButtonTable::kColors) = static_cast<std::int16_t>(face);
}

void DrawButton(ButtonTable& table, int x, int y, int width, int height, int index, gfx::Image& image) {
    table.SetButton(index, x, y, width, height);
    // Read back, so the look matches the 16-bit values a hit test will use.
    x = table.X(index);
    y = table.Y(index);
    const int w = table.Width(index);
    const int h = table.Height(index);
    const int face = table.FaceColor();
    const int light = table.LightColor();
    // The face fills the interior inside a one-pixel border. The light edge then covers the top
    // and left inner lines.
    if (face >= 0) gfx::FillBox(DrawMode::Solid, x + 1, y + 1, face, 0, w - 2, h - 2, image);
    if (light >= 0) {
        gfx::DrawHLine(DrawMode::Solid, x + 1, y + 1, light, 0, w - 2, image);
        gfx::DrawVLine(DrawMode::Solid, x + 1, y + 1, light, 0, h - 2, image);
    }
    const ShadowLook shadow = DecodeShadow(table.ShadowColor());
    // A negative decoded colour, meaning an entry from -1 to -999, skips both the outline and the
    // shadow edge.
    if (shadow.color < 0) return;
    if (shadow.outline) gfx::DrawFrame(DrawMode::Solid, x, y, kOutlineColor, 0, w, h, image);
    gfx::DrawHLine(DrawMode::Solid, x + 1, y + h - 2, shadow.color, 0, w - 2, image);
    gfx::DrawVLine(DrawMode::Solid, x + w - 2, y + 1, shadow.color, 0, h - 2, image);
}

void DrawTextButton(std::string_view text, ButtonTable& table, int x, int y, int index, const gfx::Font& font,
                    gfx::Image& image) {
    // Example: a 5-character label with an advance of 8 and a glyph height of 8 gives a 46 by 13
    // button. The 3-pixel inset keeps the label clear of the border and the light edge.
    const int width = static_cast<int>(text.size()) * gfx::CharAdvance(font) + 6;
    const int height = gfx::CharHeight(font) + 5;
    DrawButton(table, x, y, width, height, index, image);
    gfx::DrawText(text, x + 3, y + 3, font, image);
}

int HitTestButtons(ButtonLook look, int px, int py, const ButtonTable& table, gfx::Image& image) {
    // Buttons are tested in index order and the first match wins, so overlapping buttons resolve
    // to the lowest index.
    for (int i = 0; i <= table.LastRow(); ++i) {
        if (!table.Contains(i, px, py)) continue;
        if (look == ButtonLook::Hover) {
            DrawButtonHover(i, table, image);
        } else {
            DrawButtonPressed(i, table, image);
        }
        return i;
    }
    return -1;
}

int HitTestButtons(int px, int py, const ButtonTable& table, gfx::Image& image) {
    // -px turns the sign-coded column back into a coordinate. A px of 0 cannot carry the hover
    // request.
    if (px < 0) return HitTestButtons(ButtonLook::Hover, -px, py, table, image);
    return HitTestButtons(ButtonLook::Pressed, px, py, table, image);
}

void DrawButtonHover(int index, const ButtonTable& table, gfx::Image& image) {
    if (!Enabled(table, index)) return;
    const int face = table.FaceColor();
    const int light = table.LightColor();
    // Without a face colour nothing marks the face; without a light colour there is nothing to show.
    if (face < 0 || light < 0) return;
    const int x = table.X(index);
    const int y = table.Y(index);
    // The scan covers x + 1 to x + w - 2, clipped to the image. Only pixels equal to the face
    // colour change, so labels and edges drawn in other colours stay as they are.
    const int right = std::min(x + table.Width(index) - 2, image.Width() - 1);
    const int bottom = std::min(y + table.Height(index) - 2, image.Height() - 1);
    for (int r = std::max(y + 1, 0); r <= bottom; ++r) {
        for (int c = std::max(x + 1, 0); c <= right; ++c) {
            if (image.At(c, r) == face) image.At(c, r) = static_cast<std::uint8_t>(light);
        }
    }
}

void DrawButtonPressed(int index, const ButtonTable& table, gfx::Image& image) {
    if (!Enabled(table, index)) return;
    const int x = table.X(index);
    const int y = table.Y(index);
    const int w = table.Width(index);
    const int h = table.Height(index);
    // Bottom-up and right-to-left, so nothing is read after it was overwritten. A pixel moves only
    // when both its places lie on the image: what lies off it is not known, so it brings nothing in.
    for (int r = y + h - 4; r >= y + 1; --r) {
        for (int c = x + w - 4; c >= x + 1; --c) {
            if (image.Contains(c, r) && image.Contains(c + 1, r + 1)) image.At(c + 1, r + 1) = image.At(c, r);
        }
    }
    // The old shadow line at the bottom and right is painted over in the face colour. The shadow
    // then moves to the top and left, reversing the raised look.
    const int face = table.FaceColor();
    if (face >= 0) {
        gfx::DrawHLine(DrawMode::Solid, x + 1, y + h - 2, face, 0, w - 2, image);
        gfx::DrawVLine(DrawMode::Solid, x + w - 2, y + 1, face, 0, h - 2, image);
    }
    const ShadowLook shadow = DecodeShadow(table.ShadowColor());
    if (shadow.color < 0) return;
    if (shadow.outline) gfx::DrawFrame(DrawMode::Solid, x, y, kOutlineColor, 0, w, h, image);
    gfx::DrawHLine(DrawMode::Solid, x + 1, y + 1, shadow.color, 0, w - 2, image);
    gfx::DrawVLine(DrawMode::Solid, x + 1, y + 1, shadow.color, 0, h - 2, image);
}

void WaitMouseRelease(gfx::GraphicsContext& context) {
    for (;;) {
        // CheckQuit runs before each read, so a close request while a button is held still raises
        // instead of waiting for the release.
        gfx::CheckQuit(context);
        gfx::ReadMouse(context);
        if (context.leftButton == 0 && context.rightButton == 0) return;
        gfx::MachineOf(context).Idle();
    }
}

}  // namespace gui

// The brain editor ("BrainElaborator"): one animal's or egg's 256 neurons as a 16 x 16 grid, changed
// live. BRAINS.DAT is the master copy: every pass re-reads the unit's record and every change is
// written back at once, so the animal acts on the edited brain from the next turn on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MainScreen.h"
#include "app/WorldSession.h"
#include "gui/Buttons.h"
#include "sim/World.h"

namespace app {

// What the editor remembers: the neuron stays selected from unit to unit within one click (and
// starts at 0 with each click), the connection for the whole run.
struct EditorSelection {
    int neuron = 0;
    int connection = 0;
};

// What a key leaves to the editor after it has been applied to the record.
enum class EditorStep {
    Nothing,      // no key, an unknown key, or only the selection moved
    Changed,      // the record changed: write it back
    EnterValue,   // a field for the selected neuron's value (a digit key is its first key)
    EnterTarget,  // a field for the selected connection's target
    Leave,        // on to the next unit near the click
};

// The keys that need no field: c/C, o/O, f/F, the arrows, F5 (one evaluation), F7 (one mutation,
// drawn from random), Space; Enter, the digits and d/D only ask for their field.
EditorStep ApplyEditorKey(std::string_view key, sim::BrainRecord& record, EditorSelection& selection,
                          sim::Random& random);

// The byte a field's text names: a decimal number, a fraction rounded half to even, the empty text
// 0. Nothing for a cancelled field, a text that is not a number or a number outside 0..255.
std::optional<std::uint8_t> ParseByteEntry(std::string_view text);

// Where a brain typed as name is saved: name + ".BRA" in dir. Nothing when the name is not a plain
// file name (empty, holding "/" or "\", or only dots), so nothing is written outside dir.
std::optional<std::filesystem::path> BrainSavePath(const std::filesystem::path& dir, std::string_view name);

// Writes the record as record 1 of the file, creating it if absent and keeping the rest of a longer
// one. A link in its place is not followed. False when the file cannot be written.
bool SaveBrainFile(const std::filesystem::path& file, const sim::BrainRecord& record);

// Cell geometry of the grid for a font of pen advance charW and glyph height charH.
struct NeuronGrid {
    int charW = 0;
    int charH = 0;

    int CellX(int n) const;
    int CellY(int n) const;
    int CentreX(int n) const;
    int CentreY(int n) const;
    // The neuron a click at (x, y) selects: the first whose cell's right and bottom edges lie beyond
    // the point, or -1.
    int NeuronAt(int x, int y) const;
};

// Slots of the adult animals and eggs within 15 pixels of (x, y), in index order.
std::vector<int> UnitsNear(const sim::World& world, int x, int y);

// The once-drawn picture of the editor for unit slot on sceneImage: ground, tints, title, key
// line and the two buttons (stored in buttons). Loads "FNTMicro" into the panel font slot.
void DrawEditorScene(Screen& screen, const sim::World& world, int slot, gui::ButtonTable& buttons);
// One pass's picture on frameImage: the grid of values, the selected neuron's connections and
// the neurons aiming at it, darkened idle neurons, the selection mark (blinking by clock).
void DrawEditorPass(Screen& screen, sim::BrainRecord& record, const EditorSelection& selection, double clock);

// A click in the world that hit no panel button: opens the editor on every adult animal and egg
// within 15 pixels of (pointerX, pointerY) in turn, then redraws the main screen. Raises
// gfx::QuitRequest when the user ends the run meanwhile; every change is on disk by then.
void OpenBrainEditorAt(Screen& screen, WorldSession& session, EditorSelection& selection, int pointerX,
                       int pointerY);

}  // namespace app

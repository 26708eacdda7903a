/*
 * Edits brain records on the spot. OpenBrainEditorAt collects the adult animals and eggs near a
 * click and runs a UnitEditor on each in turn. That editor draws the fixed scene once, then loops:
 * it re-reads the unit's record from the world, draws the pass, presents it and reads a key or
 * click. ApplyEditorKey applies a key to the record or to the shared EditorSelection and returns
 * an EditorStep. UnitEditor::Execute acts on that step, either opening a byte field checked by
 * ParseByteEntry or writing the record straight back. The panel font and the pointer hot spot are
 * restored however the editors end.
 */
#include "app/BrainEditor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <utility>

#include "gfx/Display.h"
#include "gfx/Draw.h"
#include "gfx/ImageSet.h"
#include "gfx/Mouse.h"
#include "gfx/Quit.h"
#include "gfx/Text.h"
#include "gfxext/Format.h"
#include "gfxext/InputField.h"
#include "picture/Picture.h"
#include "platform/FileSystem.h"
#include "platform/FileWrite.h"
#include "platform/Keys.h"
#include "sim/Brain.h"
#include "sim/Inheritance.h"

namespace app {
namespace {

// The test is inclusive: a unit whose looked-up distance is exactly 15 is still opened.
constexpr int kReach = 15;  // pixels from the click to a unit that is opened

// The once-drawn picture.
constexpr int kScreenHue = 5;
constexpr int kStripHue = 15;
constexpr const char* kKeyLine =
    "[Enter]Mem [C]Conn [D]Dest [o,O]Op [f,F]Fltr [F5]Run [F7]Mutation [Spc]Continue";
constexpr int kButtonLight = 92;
constexpr int kButtonShadow = 2;
constexpr int kContinueButton = 1;
constexpr int kSaveButton = 2;
constexpr const char* kContinueLabel = "  Continue  ";
constexpr const char* kSaveLabel = " SAVE brain ";
// The save button's left edge is 13 character advances left of Continue's. With a 4-pixel advance
// that is 260 - 52 = 208.
constexpr int kButtonsRight = 260;  // " SAVE brain " ends 13 characters left of it
constexpr int kButtonsY = 155;

// Each pass.
constexpr int kOwnLineHue = 9;     // the selected neuron's connections
constexpr int kTargetOuter = 159;  // frames of the cells it writes
constexpr int kTargetInner = 150;
constexpr int kSourceLineHue = 11;  // connections of other neurons into it
constexpr int kSourceOuter = 207;
constexpr int kSourceInner = 198;
constexpr int kSelectedStripHue = 7;
constexpr int kIdleDarken = 5;
constexpr int kMarkColour = 15;
constexpr double kMarkBlinksPerSecond = 5;

// The save dialog, on the frame.
constexpr int kBoxX = 80, kBoxY = 80, kBoxWidth = 150, kBoxHeight = 30, kBoxDarken = 9;
constexpr int kPromptX = 82, kPromptY = 82;
constexpr int kNameX = 112;
constexpr int kNameLength = 8;
constexpr const char* kBadNameNote = "Bad name, nothing saved";
constexpr const char* kWriteFailedNote = "Write failed, not saved";

// A code byte packs the filter in its high four bits and the operator in its low four. For
// example, 58 = 3 * 16 + 10 gives operator 10 and filter 3. Code masks both back to four bits, so
// a step past 15 wraps instead of spilling into the other half.
int Operator(int code) { return code & 15; }
int Filter(int code) { return code >> 4; }
std::uint8_t Code(int op, int filter) { return static_cast<std::uint8_t>((filter & 15) << 4 | (op & 15)); }
// std::nearbyint uses the current rounding mode; under the default one, halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int Round(double value) { return static_cast<int>(std::nearbyint(value)); }

// Puts the panel font back when the editor closes, however it closes.
class PanelFontKeeper {
public:
    // Copies the font as it is now; the destructor moves that copy back into the slot, so it also
    // runs when the editors are left by an exception.
    explicit PanelFontKeeper(gfx::Font& slot) : slot_(slot), saved_(slot) {}
    ~PanelFontKeeper() { slot_ = std::move(saved_); }
    PanelFontKeeper(const PanelFontKeeper&) = delete;
    PanelFontKeeper& operator=(const PanelFontKeeper&) = delete;

private:
    gfx::Font& slot_;
    gfx::Font saved_;
};

}  // namespace

// ---- the record ----

EditorStep ApplyEditorKey(std::string_view key, sim::BrainRecord& record, EditorSelection& selection,
                          sim::Random& random) {
    // code is a reference into the record's primary view, so o/O/f/F change the record in place.
    // One-byte keys are plain characters; two-byte keys with a leading NUL carry a scan code.
    sim::BrainView brain = record.PrimaryView();
    const int n = selection.neuron;
    const int c = selection.connection;
    std::uint8_t& code = brain.Code(n, c);
    if (key.size() == 1) {
        switch (key[0]) {
            case 'c':
            // The connection cycles 0, 1, 2, 3 and back to 0, and it stays selected when the
            // neuron changes.
            case 'C': selection.connection = (c + 1) % 4; return EditorStep::Nothing;
            case 'd':
            case 'D': return EditorStep::EnterTarget;
            case 'o': code = Code((Operator(code) + 1) % 16, Filter(code)); return EditorStep::Changed;
            // Adding 15 modulo 16 steps back by one without going negative, so operator 0 becomes
            // 15. F does the same for the filter.
            case 'O': code = Code((Operator(code) + 15) % 16, Filter(code)); return EditorStep::Changed;
            case 'f': code = Code(Operator(code), (Filter(code) + 1) % 16); return EditorStep::Changed;
            case 'F': code = Code(Operator(code), (Filter(code) + 15) % 16); return EditorStep::Changed;
            case platform::kEnter: return EditorStep::EnterValue;
            case ' ': return EditorStep::Leave;
            // A digit only asks for the value field; the digit itself is pushed back into the key
            // buffer by Execute, so it becomes the field's first key.
            default: return key[0] >= '0' && key[0] <= '9' ? EditorStep::EnterValue : EditorStep::Nothing;
        }
    }
    // The empty string (no key) and any longer or non-extended key end up here as Nothing.
    if (key.size() != 2 || key[0] != '\0') return EditorStep::Nothing;
    switch (static_cast<unsigned char>(key[1])) {
        case platform::scan::kRight: selection.neuron = (n + 1) % sim::kNeurons; return EditorStep::Nothing;
        case platform::scan::kLeft: selection.neuron = (n + sim::kNeurons - 1) % sim::kNeurons; return EditorStep::Nothing;
        case platform::scan::kDown: selection.neuron = (n + 16) % sim::kNeurons; return EditorStep::Nothing;
        // C++ % keeps the sign of a negative left side, so Up adds kNeurons by hand. With 256
        // neurons, neuron 5 goes to 245, the same column on the bottom row.
        case platform::scan::kUp: selection.neuron = n - 16 < 0 ? n - 16 + sim::kNeurons : n - 16; return EditorStep::Nothing;
        case platform::scan::kF5: sim::EvaluateBrain(record.Primary()); return EditorStep::Changed;
        case platform::scan::kF7:
            // MutateOnce's result, divided by kNeuronBytes, becomes the selected neuron, so the
            // mark moves to the neuron it reports.
            selection.neuron = sim::MutateOnce(random, record.Primary()) / sim::kNeuronBytes;
            return EditorStep::Changed;
        default: return EditorStep::Nothing;
    }
}

// Parses an optional sign, digits and an optional fraction. For example, "12.5" builds 12.5 and
// rounds to 12, and "-0.4" rounds to -0.0, which is not below 0 and so yields 0. "1e3" stops at
// 'e' and is refused.
std::optional<std::uint8_t> ParseByteEntry(std::string_view text) {
    if (gfxext::InputCancelled(text)) return std::nullopt;
    // The cancel check comes first, so only a field left empty (not a cancelled one) means 0.
    if (text.empty()) return 0;
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++i;
    double value = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    // digits counts both sides of the point, so "+", "-" and "." alone are refused; i short of the
    // end means a stray character followed the number.
    if (digits == 0 || i != text.size()) return std::nullopt;
    const double rounded = std::nearbyint(negative ? -value : value);
    if (rounded < 0 || rounded > 255) return std::nullopt;
    return static_cast<std::uint8_t>(rounded);
}

// find_first_not_of('.') finding nothing catches ".", ".." and longer runs of dots. A name like
// "a.b" still passes and becomes "a.b.BRA".
std::optional<std::filesystem::path> BrainSavePath(const std::filesystem::path& dir, std::string_view name) {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
        name.find_first_not_of('.') == std::string_view::npos)
        return std::nullopt;
    return dir / (std::string(name) + ".BRA");
}

bool SaveBrainFile(const std::filesystem::path& file, const sim::BrainRecord& record) {
    // Opened in place, not replaced: a longer file keeps its other records. O_NOFOLLOW keeps a
    // link planted under the name from sending the write elsewhere; O_NONBLOCK a FIFO nobody reads
    // from holding the editor for ever (it is refused, as a write that failed).
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // The open fails on a symbolic link because of O_NOFOLLOW, and on a FIFO with no reader
    // because of O_NONBLOCK; both are reported as a failed write.
    if (fd < 0) return false;
    bool ok = platform::WriteAllAt(
        fd, std::string_view(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()));
    // The descriptor is closed even after a failed write, and an error reported by close also
    // makes the save count as failed.
    if (::close(fd) != 0) ok = false;
    return ok;
}

// ---- geometry ----

int NeuronGrid::CellX(int n) const { return Round(1.5 * charW * (3 * (n % 16) + 1)); }
// Rows are 1.5 glyph heights apart and start two heights down, below the title strip. With charH
// 6, neuron 33 (row 2) lies at 12 + 18 = 30.
int NeuronGrid::CellY(int n) const { return Round(2.0 * charH + 1.5 * charH * (n / 16)); }
// Columns are 4.5 advances apart, starting 1.5 in. With charW 4, neuron 33 (column 1) has CellX =
// round(6 * 4) = 24 and centre 24 + 6 = 30.
int NeuronGrid::CentreX(int n) const { return Round(CellX(n) + 1.5 * charW); }
int NeuronGrid::CentreY(int n) const { return Round(CellY(n) + 0.5 * charH); }

// Cells are scanned in row order and only their far edges are tested. A point in a gap or above
// the grid therefore goes to the next cell, and -1 comes only right of the last column or below
// the last row.
int NeuronGrid::NeuronAt(int x, int y) const {
    for (int n = 0; n < sim::kNeurons; ++n)
        if (x < CellX(n) + 3 * charW && y < CellY(n) + charH) return n;
    return -1;
}

// Scans slots 0..maxUnit inclusive and keeps only adult animals and eggs. Distance is SqrtLookup
// of the squared offset, so no floating square root is taken.
std::vector<int> UnitsNear(const sim::World& world, int x, int y) {
    std::vector<int> slots;
    for (int j = 0; j <= world.maxUnit; ++j) {
        const sim::BioUnit& u = world.units[static_cast<std::size_t>(j)];
        if (u.kind != sim::AdultAnimal && u.kind != sim::AnimalEgg) continue;
        const int dx = u.x - x;
        const int dy = u.y - y;
        if (sim::SqrtLookup(dx * dx + dy * dy) <= kReach) slots.push_back(j);
    }
    return slots;
}

// ---- drawing ----

void DrawEditorScene(Screen& screen, const sim::World& world, int slot, gui::ButtonTable& buttons) {
    using gfx::DrawMode;
    gfx::Image& scene = screen.Scene();
    gfx::Font& font = screen.resources.panelFont;
    const int maxX = screen.Context().maxX;
    const int maxY = screen.Context().maxY;
    // The font is loaded before the advance and height are measured, because every position below
    // is derived from them.
    gfx::LoadImageSet("FNTMicro", font);
    picture::LoadBsvBackground("Ground", scene);
    const int charW = gfx::CharAdvance(font);
    const int charH = gfx::CharHeight(font);

    // The whole screen is tinted first, then the title strip over it; the key-line strip at the
    // bottom is tinted the same way before its text.
    gfx::FillBox(DrawMode::Tint, 0, 0, kScreenHue, 0, maxX + 2, maxY + 1, scene);
    gfx::FillBox(DrawMode::Tint, 0, 0, kStripHue, 0, maxX + 2, charH + 1, scene);
    const sim::BioUnit& u = world.units[static_cast<std::size_t>(slot)];
    using gfxext::IntToText;
    gfx::DrawText("BrainElaborator " + IntToText(slot) + " (" + sim::KindName(u.kind) + " at pos. " + IntToText(u.x) +
                      "," + IntToText(u.y) + " Energy=" + IntToText(u.energy) + ")",
                  1, 1, font, scene);
    gfx::FillBox(DrawMode::Tint, 0, maxY - charH, kStripHue, 0, maxX, charH + 1, scene);
    gfx::DrawText(kKeyLine, 0, maxY - charH + 1, font, scene);

    // The table is resized before the buttons are drawn, since each DrawTextButton stores its
    // button under its id in it.
    buttons.Resize(gui::ButtonTable::kMinRows - 1);
    gui::SetButtonColors(-1, kButtonLight, kButtonShadow, buttons);
    gui::DrawTextButton(kSaveLabel, buttons, kButtonsRight - 13 * charW, kButtonsY, kSaveButton, font, scene);
    gui::DrawTextButton(kContinueLabel, buttons, kButtonsRight, kButtonsY, kContinueButton, font, scene);
}

// Draws on the frame, which Run has just refreshed from the scene. For each neuron it draws the
// zero-padded value, then walks its four connections, where an operator of 0 means the connection
// is off. The selected neuron's text rows sit above the key line: with charH 6 and maxY 199,
// connections 0..3 go at 169, 175, 181 and 187, and "NEURON" at 163.
void DrawEditorPass(Screen& screen, sim::BrainRecord& record, const EditorSelection& selection, double clock) {
    using gfx::DrawMode;
    gfx::Image& frame = screen.Frame();
    const gfx::Font& font = screen.resources.panelFont;
    const int maxX = screen.Context().maxX;
    const int maxY = screen.Context().maxY;
    const NeuronGrid grid{gfx::CharAdvance(font), gfx::CharHeight(font)};
    const int charW = grid.charW;
    const int charH = grid.charH;
    const int selected = selection.neuron;
    // Two nested frames one pixel apart, around the cell with a one-pixel gap.
    auto frameCell = [&](int n, int outer, int inner) {
        gfx::DrawFrame(DrawMode::Solid, grid.CellX(n) - 2, grid.CellY(n) - 2, outer, 0, 3 * charW + 3, charH + 3, frame);
        gfx::DrawFrame(DrawMode::Solid, grid.CellX(n) - 1, grid.CellY(n) - 1, inner, 0, 3 * charW + 1, charH + 1, frame);
    };

    sim::BrainView brain = record.PrimaryView();
    for (int n = 0; n < sim::kNeurons; ++n) {
        gfx::DrawText(gfxext::ZeroPad(brain.Value(n), 3), grid.CellX(n), grid.CellY(n), font, frame);
        bool active = false;
        for (int c = 0; c < 4; ++c) {
            const int t = brain.Target(n, c);
            const int k = brain.Code(n, c);
            std::string description;
            if (n == selected)
                description = " to Neuron " + gfxext::ZeroPad(t, 3) + "  Operator: " + sim::OperatorName(Operator(k)) +
                              "  Filter: " + sim::FilterName(Filter(k));
            // A neuron counts as active if any of its four connections has a nonzero operator;
            // only idle ones are darkened at the end.
            if (Operator(k) != 0) {
                active = true;
                if (n == selected) {
                    gfx::DrawLine(DrawMode::Tint, grid.CentreX(n), grid.CentreY(n), grid.CentreX(t), grid.CentreY(t),
                                  kOwnLineHue, 0, frame);
                    frameCell(t, kTargetOuter, kTargetInner);
                    // The description is built target-first, and " ON" or " --" is put in front
                    // afterwards.
                    description = " ON" + description;
                } else if (t == selected) {
                    gfx::DrawLine(DrawMode::Tint, grid.CentreX(n), grid.CentreY(n), grid.CentreX(selected),
                                  grid.CentreY(selected), kSourceLineHue, 0, frame);
                    frameCell(n, kSourceOuter, kSourceInner);
                }
            } else if (n == selected) {
                description = " --" + description;
            }
            if (n == selected) {
                const int row = maxY - (5 - c) * charH;
                if (c == selection.connection)
                    gfx::FillBox(DrawMode::Tint, 0, row - 1, kSelectedStripHue, 0, maxX + 1, charH + 1, frame);
                gfx::DrawText("CONNECTION " + gfxext::IntToText(c) + description, 0, row, font, frame);
            }
        }
        if (n == selected) gfx::DrawText("NEURON " + gfxext::ZeroPad(n, 3), 0, maxY - 6 * charH, font, frame);
        // The darkening comes after the number is drawn, so idle values stay readable but dimmed.
        if (!active) gfx::DarkenBox(grid.CellX(n), grid.CellY(n), 3 * charW - 2, charH - 2, kIdleDarken, frame);
    }

    // Two frame sizes in turn, five times a second.
    const int x = grid.CellX(selected);
    const int y = grid.CellY(selected);
    // With clock 10.5 s, 52.5 rounds to the even 52 and the outer frame is drawn; the mark changes
    // size each fifth of a second.
    if (Round(clock * kMarkBlinksPerSecond) % 2 != 0)
        gfx::DrawFrame(DrawMode::Solid, x - 1, y - 1, kMarkColour, 0, 3 * charW + 1, charH + 1, frame);
    else
        gfx::DrawFrame(DrawMode::Solid, x - 2, y - 2, kMarkColour, 0, 3 * charW + 3, charH + 3, frame);
}

// ---- the editor at work ----

namespace {

// Holds references to the screen, the world, the shared selection and the machine, and keeps its
// own working copy of the record in record_. One instance edits one slot.
class UnitEditor {
public:
    UnitEditor(Screen& screen, WorldSession& session, EditorSelection& selection, int slot)
        : screen_(screen),
          world_(session.World()),
          dir_(session.Dir()),
          selection_(selection),
          slot_(slot),
          machine_(gfx::MachineOf(screen.Context())) {}

    // Runs until Space or "Continue". Not the dialogs' frame loop: each pass shows its frame
    // before it reads its key, so that a field or the save box opens over the frame just shown.
    void Run() {
        DrawEditorScene(screen_, world_, slot_, buttons_);
        gfx::GraphicsContext& context = screen_.Context();
        sim::BrainRecord& record = record_;
        for (;;) {
            // CheckQuit runs each pass, so a quit request ends the editor from here as an
            // exception; every change has already been written by then.
            gfx::CheckQuit(context);
            gfx::SnapshotScene(context);
            // The record is re-read on every pass, after the scene is copied to the frame, so the
            // grid always shows what the world holds.
            world_.ReadBrain(slot_, record);
            DrawEditorPass(screen_, record, selection_, machine_.TimeOfDay());
            // Set again each pass because EnterByte and SaveDialog set it to -1 while their fields
            // are open.
            context.cursorFrame = 1;
            gfx::PresentWithCursor(context, screen_.resources.cursor, screen_.Frame());
            machine_.Idle();

            std::string key = machine_.ReadKey();
            if (context.leftButton != 0) {
                // The hot point is the cursor's centre, matching the hot spot OpenBrainEditorAt
                // sets.
                const int hotX = context.mouseX + screen_.resources.cursor.FrameWidth() / 2;
                const int hotY = context.mouseY + screen_.resources.cursor.FrameHeight() / 2;
                // A click on a cell selects it; the key read this pass is still executed
                // afterwards.
                const int n = Grid().NeuronAt(hotX, hotY);
                if (n >= 0) {
                    selection_.neuron = n;
                } else {
                    const int button = gui::HitTestButtons(gui::ButtonLook::Pressed, hotX, hotY, buttons_, screen_.Frame());
                    if (button >= 0) {
                        // The pressed look while the button is held; it acts once, on release.
                        gfx::PresentWithCursor(context, screen_.resources.cursor, screen_.Frame());
                        gui::WaitMouseRelease(context);
                        // Continue is turned into Space, which ApplyEditorKey answers with Leave.
                        if (button == kContinueButton) key = " ";
                        if (button == kSaveButton) SaveDialog(record);
                    }
                }
            }
            // An empty key comes back as Nothing, so a pass without input just redraws.
            if (Execute(key, record) == EditorStep::Leave) return;
        }
    }

private:
    // Recomputed from the panel font each time, because DrawEditorScene loads a font into that
    // slot.
    NeuronGrid Grid() const {
        const gfx::Font& font = screen_.resources.panelFont;
        return NeuronGrid{gfx::CharAdvance(font), gfx::CharHeight(font)};
    }

    EditorStep Execute(const std::string& key, sim::BrainRecord& record) {
        const EditorStep step = ApplyEditorKey(key, record, selection_, world_.random);
        // The view is taken after ApplyEditorKey, and the bytes handed to EnterByte are references
        // into the record, so an accepted entry edits it directly.
        sim::BrainView brain = record.PrimaryView();
        switch (step) {
            case EditorStep::Changed: Write(record); break;
            case EditorStep::EnterValue:
                // A digit starts the entry: it goes back into the keyboard buffer for the field.
                if (key[0] != platform::kEnter) machine_.PushKey(key);
                // Only an accepted entry is written; a cancelled or invalid one leaves the byte
                // and the file as they were.
                if (EnterByte(brain.Value(selection_.neuron))) Write(record);
                break;
            case EditorStep::EnterTarget:
                if (EnterByte(brain.Target(selection_.neuron, selection_.connection))) Write(record);
                break;
            case EditorStep::Nothing:
            case EditorStep::Leave: break;
        }
        return step;
    }

    // A field over the selected cell, starting in overwrite mode on the first digit of the
    // current number. True when the byte took a new entry.
    bool EnterByte(std::uint8_t& byte) {
        gfx::GraphicsContext& context = screen_.Context();
        const NeuronGrid grid = Grid();
        const int n = selection_.neuron;
        // -1 is set while the field is open; Run sets 1 again on its next pass.
        context.cursorFrame = -1;
        // The field takes its background from the picture under the cell, not from the frame,
        // where the first glyph of the value may cover the corner pixel.
        const std::string text =
            gfxext::InputField(context, grid.CellX(n), grid.CellY(n), 3, 3, std::string(gfxext::kFieldFromStart) +
                               gfxext::IntToText(byte), screen_.resources.panelFont, screen_.Scene());
        // A cancelled field or one outside 0..255 returns false before the byte is touched.
        const std::optional<std::uint8_t> entry = ParseByteEntry(text);
        if (!entry) return false;
        byte = *entry;
        return true;
    }

    void Write(const sim::BrainRecord& record) { world_.WriteBrain(slot_, record); }

    // Draws over the frame just presented, then opens a name field two text-font lines below the
    // prompt. An empty or cancelled name returns with nothing saved and no note.
    void SaveDialog(const sim::BrainRecord& record) {
        gfx::GraphicsContext& context = screen_.Context();
        gfx::Image& frame = screen_.Frame();
        const gfx::Font& font = screen_.resources.textFont;
        gfx::DarkenBox(kBoxX, kBoxY, kBoxWidth, kBoxHeight, kBoxDarken, frame);
        gfx::DrawText("Enter file name (no ext.)", kPromptX, kPromptY, font, frame);
        gfx::PresentWithCursor(context, screen_.resources.cursor, frame);
        const int nameY = 2 * gfx::CharHeight(font) + kPromptY;
        context.cursorFrame = -1;
        const std::string name = gfxext::InputField(context, kNameX, nameY, kNameLength, kNameLength, "", font, frame);
        if (name.empty() || gfxext::InputCancelled(name)) return;
        const std::optional<std::filesystem::path> file = BrainSavePath(dir_, name);
        // A refused name gives the bad-name note; a failed write gives the write-failed note. Only
        // a successful write reaches OfferDownload.
        const char* note = !file ? kBadNameNote : !SaveBrainFile(*file, record) ? kWriteFailedNote : nullptr;
        if (note) ShowNote(note, nameY + 2 * gfx::CharHeight(font));
        else platform::OfferDownload(*file);
    }

    // A line under the name field, shown until a key or a click.
    void ShowNote(const char* note, int y) {
        // The note is drawn once into a copy of the frame; each pass presents a fresh copy of it.
        gfx::GraphicsContext& context = screen_.Context();
        gfx::Image shown = screen_.Frame();
        gfx::DrawText(note, kPromptX, y, screen_.resources.textFont, shown);
        // The wait comes first, so a button still held is not taken as the click that closes the
        // note.
        gui::WaitMouseRelease(context);
        context.cursorFrame = 1;
        for (;;) {
            gfx::CheckQuit(context);
            gfx::Image frame = shown;
            gfx::ReadMouse(context);
            gfx::PresentWithCursor(context, screen_.resources.cursor, frame);
            machine_.Idle();
            if (!machine_.ReadKey().empty()) return;
            if (context.leftButton != 0 || context.rightButton != 0) {
                // The closing click is waited out, so Run's next pass does not see the button down
                // and pick a cell.
                gui::WaitMouseRelease(context);
                return;
            }
        }
    }

    Screen& screen_;
    sim::World& world_;
    // The session's directory is copied; saves go into it through BrainSavePath.
    std::filesystem::path dir_;
    EditorSelection& selection_;
    int slot_;
    platform::Machine& machine_;
    sim::BrainRecord record_;  // the unit's record as last read, edited and written back
    // DrawEditorScene fills this table; Run hit-tests it.
    gui::ButtonTable buttons_;
};

}  // namespace

void OpenBrainEditorAt(Screen& screen, WorldSession& session, EditorSelection& selection, int pointerX,
                       int pointerY) {
    // The click that opened the editor must not also pick a neuron in it.
    gui::WaitMouseRelease(screen.Context());
    {
        // The editor draws the cross-hair from the pointer and aims with its centre.
        platform::Machine& machine = gfx::MachineOf(screen.Context());
        const gfx::ImageSet& cursor = screen.resources.cursor;
        // The hot spot is moved to the cursor's centre, so the pointer aims the way Run computes
        // its hot point.
        machine.SetPointerHotSpot(cursor.FrameWidth() / 2, cursor.FrameHeight() / 2);
        struct HotSpotBack {
            platform::Machine& machine;
            // Puts the hot spot back to the corner when the block is left, by return or by
            // exception.
            ~HotSpotBack() { machine.SetPointerHotSpot(0, 0); }
        } back{machine};
        // DrawEditorScene loads its own font into the panel font slot; the keeper restores the
        // main screen's font afterwards.
        PanelFontKeeper keeper(screen.resources.panelFont);
        // The neuron starts at 0 for each click but carries over between units of the same click;
        // the connection is not reset.
        selection.neuron = 0;
        // Units are edited in index order, each until Leave; with no unit in reach, no editor
        // opens and only the redraw follows.
        for (const int slot : UnitsNear(session.World(), pointerX, pointerY))
            UnitEditor(screen, session, selection, slot).Run();
    }
    // The redraw comes after the block, so the font and hot spot are already restored; an
    // exception from the editors skips it.
    DrawMainScreen(screen);
}

}  // namespace app

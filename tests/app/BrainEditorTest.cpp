// The brain editor's work on a record (each key changes exactly the bytes it names), its entries,
// the save name and file, the grid geometry, who a click opens, and what one pass draws.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <set>

#include "app/BrainEditor.h"
#include "gfx/Draw.h"
#include "gfx/ImageSet.h"
#include "gfx/Text.h"
#include "gfxext/InputField.h"
#include "gfx/Quit.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "sim/Brain.h"
#include "sim/Inheritance.h"
#include "TestDir.h"

namespace {

using app::EditorSelection;
using app::EditorStep;
using platform::ExtendedKey;
namespace scan = platform::scan;

sim::BrainRecord RandomRecord(unsigned seed) {
    std::mt19937 rng(seed);
    sim::BrainRecord record;
    for (auto& b : record.bytes) b = static_cast<std::uint8_t>(rng());
    return record;
}

// Positions of the bytes that differ.
std::set<int> Changed(const sim::BrainRecord& before, const sim::BrainRecord& after) {
    std::set<int> positions;
    for (int i = 0; i < sim::kRecordBytes; ++i)
        if (before.bytes[static_cast<std::size_t>(i)] != after.bytes[static_cast<std::size_t>(i)]) positions.insert(i);
    return positions;
}

int CodeByte(int neuron, int connection) { return 9 * neuron + 2 + 2 * connection; }

TEST(BrainEditorKeys, OperatorAndFilterKeysWrapAndTouchOnlyTheirCode) {
    struct Case {
        const char* key;
        std::uint8_t code, expected;
    } cases[] = {
        {"o", 0x3F, 0x30},  // operator 15 wraps to 0 (OFF), filter kept
        {"o", 0x30, 0x31},
        {"O", 0x50, 0x5F},  // operator 0 wraps to 15 (Media)
        {"O", 0x52, 0x51},
        {"f", 0xF4, 0x04},  // filter 15 wraps to 0
        {"f", 0x14, 0x24},
        {"F", 0x07, 0xF7},  // filter 0 wraps to 15
        {"F", 0x27, 0x17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " on " + std::to_string(c.code));
        sim::BrainRecord record = RandomRecord(1);
        record.bytes[CodeByte(77, 2)] = c.code;
        const sim::BrainRecord before = record;
        EditorSelection selection{77, 2};
        sim::Random random(5);
        EXPECT_EQ(app::ApplyEditorKey(c.key, record, selection, random), EditorStep::Changed);
        EXPECT_EQ(record.bytes[CodeByte(77, 2)], c.expected);
        EXPECT_EQ(Changed(before, record), (std::set<int>{CodeByte(77, 2)}));
        EXPECT_EQ(random.State(), sim::Random(5).State());  // no draw
    }
}

TEST(BrainEditorKeys, SelectionKeysWrapAndChangeNothing) {
    struct Case {
        std::string key;
        EditorSelection from, to;
    } cases[] = {
        {"c", {10, 0}, {10, 1}},
        {"C", {10, 3}, {10, 0}},
        {ExtendedKey(scan::kRight), {254, 1}, {255, 1}},
        {ExtendedKey(scan::kRight), {255, 1}, {0, 1}},
        {ExtendedKey(scan::kLeft), {0, 2}, {255, 2}},
        {ExtendedKey(scan::kLeft), {100, 2}, {99, 2}},
        {ExtendedKey(scan::kDown), {20, 0}, {36, 0}},
        {ExtendedKey(scan::kDown), {250, 0}, {10, 0}},  // modulo 256
        {ExtendedKey(scan::kUp), {5, 0}, {245, 0}},
        {ExtendedKey(scan::kUp), {16, 0}, {0, 0}},
        {ExtendedKey(scan::kUp), {255, 0}, {239, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::KeyName(c.key) + " from " + std::to_string(c.from.neuron));
        sim::BrainRecord record = RandomRecord(2);
        const sim::BrainRecord before = record;
        EditorSelection selection = c.from;
        sim::Random random(5);
        EXPECT_EQ(app::ApplyEditorKey(c.key, record, selection, random), EditorStep::Nothing);
        EXPECT_EQ(selection.neuron, c.to.neuron);
        EXPECT_EQ(selection.connection, c.to.connection);
        EXPECT_TRUE(record.bytes == before.bytes);
    }
}

TEST(BrainEditorKeys, FieldKeysLeaveAndOtherKeys) {
    struct Case {
        std::string key;
        EditorStep step;
    } cases[] = {
        {"\r", EditorStep::EnterValue}, {"0", EditorStep::EnterValue}, {"9", EditorStep::EnterValue},
        {"d", EditorStep::EnterTarget}, {"D", EditorStep::EnterTarget}, {" ", EditorStep::Leave},
        {"", EditorStep::Nothing},      {"x", EditorStep::Nothing},     {"\x1b", EditorStep::Nothing},
        {ExtendedKey(scan::kF1), EditorStep::Nothing}, {ExtendedKey(scan::kF6), EditorStep::Nothing},
        {std::string("\0", 1), EditorStep::Nothing},   {"oo", EditorStep::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::KeyName(c.key));
        sim::BrainRecord record = RandomRecord(3);
        const sim::BrainRecord before = record;
        EditorSelection selection{40, 1};
        sim::Random random(5);
        EXPECT_EQ(app::ApplyEditorKey(c.key, record, selection, random), c.step);
        EXPECT_TRUE(record.bytes == before.bytes);
        EXPECT_EQ(selection.neuron, 40);
        EXPECT_EQ(selection.connection, 1);
    }
}

TEST(BrainEditorKeys, RunEvaluatesThePrimaryBrainOnce) {
    // Neuron 40 copies its value into 41, which passes it on to 10 (a lower neuron: same pass).
    sim::BrainRecord record;
    sim::BrainView brain = record.PrimaryView();
    brain.Value(40) = 99;
    brain.Target(40, 0) = 41;
    brain.Code(40, 0) = 1;
    brain.Target(41, 3) = 10;
    brain.Code(41, 3) = 2;  // Add
    brain.Value(10) = 50;
    record.Secondary()[0] = 7;
    EditorSelection selection{3, 0};
    sim::Random random(5);
    const sim::BrainRecord before = record;
    EXPECT_EQ(app::ApplyEditorKey(ExtendedKey(scan::kF5), record, selection, random), EditorStep::Changed);
    EXPECT_EQ(brain.Value(41), 99);
    EXPECT_EQ(brain.Value(10), 149);
    EXPECT_EQ(Changed(before, record), (std::set<int>{9 * 10, 9 * 41}));
    EXPECT_EQ(selection.neuron, 3);
    EXPECT_EQ(random.State(), sim::Random(5).State());
}

TEST(BrainEditorKeys, MutationDrawsPositionThenValueAndSelectsItsNeuron) {
    for (std::uint64_t seed : {1u, 2u, 3u, 40u, 99u}) {
        SCOPED_TRACE(seed);
        sim::BrainRecord record = RandomRecord(4);
        const sim::BrainRecord before = record;
        EditorSelection selection{200, 3};
        sim::Random random(seed);
        sim::Random expected(seed);
        const int p = static_cast<int>(expected.Draw() * 2304);
        const int v = static_cast<int>(expected.Draw() * 255);
        EXPECT_EQ(app::ApplyEditorKey(ExtendedKey(scan::kF7), record, selection, random), EditorStep::Changed);
        EXPECT_EQ(record.bytes[static_cast<std::size_t>(p)], v);
        EXPECT_EQ(selection.neuron, p / 9);
        EXPECT_EQ(selection.connection, 3);
        EXPECT_EQ(random.State(), expected.State());  // two draws, no more
        const std::set<int> changed = Changed(before, record);
        EXPECT_LE(changed.size(), 1u);  // none when the byte already held v
        if (!changed.empty()) {
            EXPECT_EQ(*changed.begin(), p);
        }
    }
}

TEST(BrainEditorEntry, NumbersInRangeOnly) {
    struct Case {
        std::string text;
        int value;  // -1: no change
    } cases[] = {
        {"", 0},      {"0", 0},    {"7", 7},      {"042", 42},   {"255", 255}, {"+12", 12},
        {"1.5", 2},   {"2.5", 2},  {"3.", 3},     {".5", 0},     {"254.6", 255},
        {"256", -1},  {"-1", -1},  {"999", -1},   {"255.5", -1}, {"-.4", 0},
        {"12a", -1},  {"abc", -1}, {"1 2", -1},   {".", -1},     {"-", -1},    {"1e2", -1},
        {std::string(gfxext::kInputCancelled), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const auto entry = app::ParseByteEntry(c.text);
        if (c.value < 0) {
            EXPECT_FALSE(entry.has_value());
        } else {
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(*entry, c.value);
        }
    }
}

TEST(BrainEditorSave, OnlyPlainNamesInTheDirectory) {
    const std::filesystem::path dir = "/some/world";
    for (const char* name : {"brain", "A", "x.y", ".hidden", "a b", "12345678", "...a"}) {
        const auto path = app::BrainSavePath(dir, name);
        ASSERT_TRUE(path.has_value()) << name;
        EXPECT_EQ(*path, dir / (std::string(name) + ".BRA"));
        EXPECT_EQ(path->parent_path(), dir);
    }
    for (const char* name : {"", ".", "..", "...", "../up", "/etc/x", "a/b", "a\\b", "..\\x", "sub/"})
        EXPECT_FALSE(app::BrainSavePath(dir, name).has_value()) << name;
}

TEST(BrainEditorSave, WritesRecordOneInPlaceAndNeverThroughALink) {
    testing_support::TestDir dir;
    const sim::BrainRecord record = RandomRecord(6);
    const std::string bytes(record.bytes.begin(), record.bytes.end());

    ASSERT_TRUE(app::SaveBrainFile(dir / "NEW.BRA", record));
    EXPECT_EQ(testing_support::ReadFile(dir / "NEW.BRA"), bytes);

    // A longer file keeps what follows the first record.
    const std::string tail(100, 'z');
    testing_support::WriteFile(dir / "OLD.BRA", std::string(4608, 'a') + tail);
    ASSERT_TRUE(app::SaveBrainFile(dir / "OLD.BRA", record));
    EXPECT_EQ(testing_support::ReadFile(dir / "OLD.BRA"), bytes + tail);

    // A link planted under the name is not followed: the file it points at stays as it was.
    testing_support::TestDir elsewhere;
    testing_support::WriteFile(elsewhere / "target", "keep");
    std::filesystem::create_symlink(elsewhere / "target", dir / "LINK.BRA");
    EXPECT_FALSE(app::SaveBrainFile(dir / "LINK.BRA", record));
    EXPECT_EQ(testing_support::ReadFile(elsewhere / "target"), "keep");
    std::filesystem::create_symlink(elsewhere / "absent", dir / "DANGLE.BRA");
    EXPECT_FALSE(app::SaveBrainFile(dir / "DANGLE.BRA", record));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "absent"));

    // A directory of that name, or a missing directory: reported, nothing made.
    std::filesystem::create_directory(dir / "DIR.BRA");
    EXPECT_FALSE(app::SaveBrainFile(dir / "DIR.BRA", record));
    EXPECT_FALSE(app::SaveBrainFile(dir / "gone" / "X.BRA", record));

    // A FIFO nobody reads from: refused at once, not waited on.
    ASSERT_EQ(::mkfifo((dir / "FIFO.BRA").c_str(), 0600), 0);
    EXPECT_FALSE(app::SaveBrainFile(dir / "FIFO.BRA", record));
}

TEST(BrainEditorGrid, CellsAndClicks) {
    const app::NeuronGrid grid{4, 6};  // the editor's font: pen advance 4, glyphs 6 high
    EXPECT_EQ(grid.CellX(0), 6);
    EXPECT_EQ(grid.CellX(15), 276);
    EXPECT_EQ(grid.CellX(16), 6);
    EXPECT_EQ(grid.CellY(0), 12);
    EXPECT_EQ(grid.CellY(255), 147);
    EXPECT_EQ(grid.CentreX(17), 30);
    EXPECT_EQ(grid.CentreY(17), 24);
    // Halves round to even: 1.5 x 5 x 4 = 30; 2 x 5 + 1.5 x 5 = 17.5 -> 18; 1.5 x 5 x 7 = 52.5 -> 52.
    const app::NeuronGrid odd{5, 5};
    EXPECT_EQ(odd.CellX(1), 30);
    EXPECT_EQ(odd.CellY(16), 18);
    EXPECT_EQ(odd.CellX(2), 52);

    struct Case {
        int x, y, neuron;
    } cases[] = {
        {6, 12, 0},     {17, 17, 0},   {18, 12, 1},    {30, 24, 17},   {287, 152, 255},
        {0, 0, 0},      // above and left of the grid: the first cell
        {5, 100, 160},  // between rows: the next row down
        {20, 19, 17},   // in the gap under cell 1: the cell below
        {288, 20, -1},  // right of the last column
        {100, 153, -1}, // below the last row
        {230, 160, -1}, // the buttons
    };
    for (const Case& c : cases) EXPECT_EQ(grid.NeuronAt(c.x, c.y), c.neuron) << c.x << "," << c.y;
}

TEST(BrainEditorOpen, AnimalsAndEggsWithinFifteenPixelsInIndexOrder) {
    sim::World world;
    world.Resize(80);
    auto place = [&](int slot, int x, int y, std::uint8_t kind) {
        world.units[static_cast<std::size_t>(slot)].x = static_cast<std::uint8_t>(x);
        world.units[static_cast<std::size_t>(slot)].y = static_cast<std::uint8_t>(y);
        world.units[static_cast<std::size_t>(slot)].kind = kind;
    };
    place(2, 100, 100, sim::AnimalEgg);     // 0
    place(3, 115, 100, sim::AdultAnimal);   // 15
    place(4, 116, 100, sim::AdultAnimal);   // 16
    place(5, 110, 111, sim::AdultAnimal);   // sqrt(221) = 14.9
    place(6, 111, 111, sim::AnimalEgg);     // sqrt(242) = 15.6
    place(7, 100, 100, sim::Autotroph);
    place(8, 100, 100, sim::Free);
    place(9, 100, 100, 7);                  // a bad kind byte
    place(80, 90, 90, sim::AdultAnimal);    // the last slot: 14.1
    EXPECT_EQ(app::UnitsNear(world, 100, 100), (std::vector<int>{2, 3, 5, 80}));
    EXPECT_TRUE(app::UnitsNear(world, 30, 30).empty());
    place(10, 255, 200, sim::AdultAnimal);  // from the panel's corner
    EXPECT_EQ(app::UnitsNear(world, 265, 199), (std::vector<int>{10}));
    EXPECT_TRUE(app::UnitsNear(world, 319, 199).empty());
}

TEST(BrainEditorOpen, EndingTheRunInsidePutsThePanelFontBack) {
    testing_support::TestDir dir;
    platform::HeadlessOptions options;
    options.script = platform::ParseScript("wait 5\n", "script");
    options.virtualClock = true;
    platform::HeadlessMachine machine(options);
    app::Screen screen;
    screen.graphics = gfx::StartGraphics(machine);
    screen.graphics->context.machine = &machine;
    screen.resources.Load();
    gfx::LoadImageSet("FNTLED", screen.resources.panelFont);
    const gfx::Font before = screen.resources.panelFont;
    app::WorldSession session(dir.path());
    session.CreateNew(80);
    sim::BioUnit& animal = session.World().units[3];
    animal = sim::BioUnit{};
    animal.x = 100;
    animal.y = 100;
    animal.kind = sim::AdultAnimal;

    app::EditorSelection selection{40, 2};
    EXPECT_THROW(app::OpenBrainEditorAt(screen, session, selection, 100, 100), gfx::QuitRequest);
    EXPECT_TRUE(screen.resources.panelFont == before);
    EXPECT_EQ(selection.neuron, 0);  // a click starts at neuron 0
    EXPECT_EQ(selection.connection, 2);
}

// ---- one pass on the frame ----

constexpr std::uint8_t kGround = 0x48;  // hue 4, shade 8

struct PassFixture {
    app::Screen screen;
    PassFixture() {
        screen.graphics = std::make_unique<gfx::Graphics>();
        gfx::Graphics& g = *screen.graphics;
        g.sceneImage = gfx::Image(320, 200, kGround);
        g.frameImage = g.sceneImage;
        g.context.sceneImage = &g.sceneImage;
        g.context.frameImage = &g.frameImage;
        // Blank glyphs of the editor's size: text leaves the picture alone.
        screen.resources.panelFont.Reset(95, 5, 7);
    }
    gfx::Image& Frame() { return screen.Frame(); }
};

// Neuron 17 selected, its connection 1 into 50 on; neuron 100 aims at 17, neuron 200 would but
// is off; everything else off.
sim::BrainRecord PassRecord() {
    sim::BrainRecord record;
    sim::BrainView brain = record.PrimaryView();
    brain.Target(17, 1) = 50;
    brain.Code(17, 1) = 0x21;
    brain.Target(100, 3) = 17;
    brain.Code(100, 3) = 0x04;
    brain.Target(200, 0) = 17;
    brain.Code(200, 0) = 0x50;
    return record;
}

TEST(BrainEditorPass, FramesLinesStripAndDarkenedNeurons) {
    PassFixture f;
    sim::BrainRecord record = PassRecord();
    app::DrawEditorPass(f.screen, record, EditorSelection{17, 1}, 0.3);
    const gfx::Image& frame = f.Frame();
    const app::NeuronGrid grid{4, 6};
    auto at = [&](int x, int y) { return static_cast<int>(frame.At(x, y)); };

    // The cell the selected neuron writes, and the neuron writing into it, are framed.
    EXPECT_EQ(at(grid.CellX(50) - 2, grid.CellY(50) - 2), 159);
    EXPECT_EQ(at(grid.CellX(50) + 12, grid.CellY(50) + 6), 159);
    EXPECT_EQ(at(grid.CellX(50) - 1, grid.CellY(50) - 1), 150);
    EXPECT_EQ(at(grid.CellX(100) - 2, grid.CellY(100) - 2), 207);
    EXPECT_EQ(at(grid.CellX(100) - 1, grid.CellY(100) + 5), 198);
    EXPECT_EQ(at(grid.CellX(200) - 2, grid.CellY(200) - 2), kGround);  // its connection is off

    // Lines end at the cell centres: hue 9 from the selected neuron, hue 11 into it. Neuron 50
    // has no connection of its own, so its cell, line end included, is darkened afterwards.
    EXPECT_EQ(at(grid.CentreX(100), grid.CentreY(100)), 0xB8);
    EXPECT_EQ(at(grid.CentreX(17), grid.CentreY(17)), 0xB8);  // the line into it came last
    EXPECT_EQ(at(grid.CentreX(50), grid.CentreY(50)), 0x93);
    EXPECT_EQ(at(grid.CellX(200) + 1, grid.CellY(200) + 1), 0x43);  // idle: 5 shades darker
    EXPECT_EQ(at(grid.CellX(200) + 10, grid.CellY(200)), kGround);   // the box is 10 x 4
    EXPECT_EQ(at(grid.CellX(200), grid.CellY(200) + 4), kGround);
    EXPECT_EQ(at(grid.CellX(17) + 1, grid.CellY(17) + 1), kGround);  // active: left bright

    // The selected connection's row is tinted in hue 7, the others are not.
    for (int y = 168; y <= 185; ++y) EXPECT_EQ(at(300, y), y >= 174 && y <= 180 ? 0x78 : kGround) << y;
}

TEST(BrainEditorPass, SelectionMarkAlternatesFiveTimesASecond) {
    const app::NeuronGrid grid{4, 6};
    struct Case {
        double clock;
        bool inner;  // round(clock x 5) odd
    } cases[] = {{0.2, true}, {0.3, false}, {0.5, false}, {0.62, true}, {0.7, false}, {36000.1, false}, {36000.19, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        PassFixture f;
        sim::BrainRecord record = PassRecord();
        app::DrawEditorPass(f.screen, record, EditorSelection{17, 1}, c.clock);
        const int x = grid.CellX(17), y = grid.CellY(17);
        EXPECT_EQ(f.Frame().At(x - 1, y - 1), c.inner ? 15 : kGround);
        EXPECT_EQ(f.Frame().At(x + 12, y + 6), c.inner ? kGround : 15);
        EXPECT_EQ(f.Frame().At(x - 2, y + 3), c.inner ? kGround : 15);
    }
}

TEST(BrainEditorPass, TextsOfTheSelectedNeuron) {
    PassFixture f;
    gfx::Font& font = f.screen.resources.panelFont;
    gfx::LoadImageSet("FNTMicro", font);
    sim::BrainRecord record = PassRecord();
    sim::BrainView brain = record.PrimaryView();
    brain.Value(5) = 5;  // a neuron on its own, active, neither selected nor aiming at it
    brain.Code(5, 0) = 1;
    brain.Target(5, 0) = 5;
    app::DrawEditorPass(f.screen, record, EditorSelection{17, 1}, 0.3);

    // What the rows must show, drawn on their own over the same ground.
    // The strip of connection 1 comes after the row above it: it tints that row's lowest pixels.
    gfx::Image expected(320, 200, kGround);
    gfx::DrawText("CONNECTION 0 -- to Neuron 000  Operator: OFF      Filter: ---    ", 0, 169, font, expected);
    gfx::FillBox(gfx::DrawMode::Tint, 0, 174, 7, 0, 320, 7, expected);
    gfx::DrawText("NEURON 017", 0, 163, font, expected);
    gfx::DrawText("CONNECTION 1 ON to Neuron 050  Operator: OverWrt  Filter: Digital", 0, 175, font, expected);
    gfx::DrawText("CONNECTION 2 -- to Neuron 000  Operator: OFF      Filter: ---    ", 0, 181, font, expected);
    gfx::DrawText("CONNECTION 3 -- to Neuron 000  Operator: OFF      Filter: ---    ", 0, 187, font, expected);
    int differing = 0;
    for (int y = 160; y < 194; ++y)
        for (int x = 0; x < 320; ++x) differing += f.Frame().At(x, y) != expected.At(x, y);
    EXPECT_EQ(differing, 0);

    // The value in its cell, three digits.
    gfx::Image cell(320, 200, kGround);
    gfx::DrawText("005", 0, 0, font, cell);
    const app::NeuronGrid grid{4, 6};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(f.Frame().At(grid.CellX(5) + x, grid.CellY(5) + y), cell.At(x, y)) << x << "," << y;
}

}  // namespace

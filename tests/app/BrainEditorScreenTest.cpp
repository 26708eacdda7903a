// The brain editor driven as a user drives it: a click in a paused world, keys and buttons from a
// script, then BRAINS.DAT checked byte for byte, and the next turn run on the edited brain.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "app/BrainEditor.h"
#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "RunTerravox.h"
#include "sim/Brain.h"
#include "sim/Random.h"
#include "TestDir.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunTerravox;
using testing_support::TestDir;
using testing_support::WriteFile;

// Every scripted run gets this seed; the mutation test builds its own sim::Random from it to
// predict the editor's draws.
constexpr std::uint64_t kSeed = 17;

// One unit to put into the test world: `slot` indexes World::units, and energy defaults to 150
// where a case does not care.
struct Placed {
    int slot;
    int x, y;
    std::uint8_t kind;
    std::uint8_t energy = 150;
};

// Fills all 4608 bytes, both brains, from a Mersenne Twister keeping the low byte of each draw, so
// the same seed always gives the same record and a test can compare the file against what it
// wrote.
sim::BrainRecord RandomRecord(unsigned seed) {
    std::mt19937 rng(seed);
    sim::BrainRecord record;
    for (auto& b : record.bytes) b = static_cast<std::uint8_t>(rng());
    return record;
}

// A paused world of 81 slots holding the units given, with the brain records given.
void WriteWorld(const TestDir& dir, const std::vector<Placed>& placed, const std::map<int, sim::BrainRecord>& brains) {
    sim::World world;
    // Slots 0..80 with every byte zero, so any slot not in `placed` stays Free.
    world.Resize(80);
    world.turn = 500;
    // Saved into ENVIRON.DAT, so the run starts paused and no turn moves units or draws from the
    // generator before the editor opens.
    world.viewMode = sim::ViewMode::Paused;
    for (const Placed& p : placed) {
        sim::BioUnit& u = world.units[static_cast<std::size_t>(p.slot)];
        u.x = static_cast<std::uint8_t>(p.x);
        u.y = static_cast<std::uint8_t>(p.y);
        u.kind = p.kind;
        u.energy = p.energy;
        // Eggs get a timer of 20 in the shared byte; every other kind gets heading 0.
        u.headingOrTimer = p.kind == sim::AnimalEgg ? 20 : 0;
    }
    {
        // The file is sized for every possible slot, kMaxUnits + 1 records.
        app::BrainFile file(dir / app::kBrainsFile, sim::kMaxUnits + 1, true);
        // Record slot + 1 holds the brain of `slot`, as World::BrainRecordNumber maps it.
        for (const auto& [slot, record] : brains) file.Write(slot + 1, record);
        // Flushed before the turn files are saved, so the file on disk is complete when the
        // program reads it.
        file.Flush();
    }
    app::SaveTurnFiles(world, dir.path());
    app::SaveHistory(world.history, dir.path());
}

// The record as the raw bytes ReadFile returns, for comparing a whole record or a slice of
// BRAINS.DAT.
std::string RecordBytes(const sim::BrainRecord& record) { return std::string(record.bytes.begin(), record.bytes.end()); }

// Positions in BRAINS.DAT that differ between two versions of it.
std::set<long> Differences(const std::string& a, const std::string& b) {
    std::set<long> positions;
    // Walks to the longer length, so a file that grew or shrank shows every extra position as a
    // difference; equal files give an empty set.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) positions.insert(static_cast<long>(i));
    return positions;
}

// File offset of a byte of slot's brain; the expectations rely on record slot + 1 starting at slot
// * kRecordBytes, e.g. At(5, 27) = 5 * 4608 + 27 = 23067.
long At(int slot, int byte) { return static_cast<long>(slot) * sim::kRecordBytes + byte; }

// The fixed clock and seed make every scripted run repeat exactly; `out` receives the program's
// output and the exit status is returned.
int RunScript(const TestDir& dir, const std::string& script, std::string* out = nullptr) {
    WriteFile(dir / "s.txt", script);
    return RunTerravox(dir, "--script s.txt --no-intro --clock 10:00 --seed " + std::to_string(kSeed), out);
}

// The script opens the editor with a click at (x, y) on a paused world.
std::string OpenAt(int x, int y) {
    return "key Enter\nwait 3\nclick " + std::to_string(x) + " " + std::to_string(y) + "\nwait 3\n";
}

// The click at (100, 100) lands on autotroph 3 and animal 5, with egg 9 about nine pixels away and
// animal 12 far off; only slots 5 and 9 may change, so the autotroph and the distant animal must
// be passed over.
TEST(BrainEditorScreen, ClickNearTwoUnitsEditsBothInTurnKeepingTheNeuron) {
    TestDir dir;
    const std::map<int, sim::BrainRecord> brains = {{5, RandomRecord(5)}, {9, RandomRecord(9)}, {12, RandomRecord(12)}};
    WriteWorld(dir,
               {{3, 100, 100, sim::Autotroph}, {5, 100, 100, sim::AdultAnimal}, {9, 104, 108, sim::AnimalEgg},
                {12, 200, 150, sim::AdultAnimal}},
               brains);
    // The whole file is kept so that every byte outside the expected changes is checked as well.
    const std::string before = ReadFile(dir / app::kBrainsFile);
    std::string out;
    ASSERT_EQ(RunScript(dir, OpenAt(100, 100) +
                                 "key Right Right Right\nwait 3\n"
                                 "key 0 4 2 Enter\nwait 3\n"   // a digit starts the value's field: 42
                                 "key d 1 7 7 Enter\nwait 3\n" // the target of connection 0: 177
                                 "key Space\nwait 3\n"         // on to the egg: still neuron 3
                                 "key o\nwait 3\n"
                                 "click 277 160\nwait 3\n"   // "  Continue  ": back to the world
                                 "key Esc\n",
                        &out),
              0)
        << out;
    const std::string after = ReadFile(dir / app::kBrainsFile);
    // Neuron 3 starts at byte 27: its value, then connection 0's target at 28 in animal 5, and
    // connection 0's code at 29 in egg 9, changed by o after Space.
    EXPECT_EQ(Differences(before, after), (std::set<long>{At(5, 27), At(5, 28), At(9, 29)}));
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 27)]), 42);
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 28)]), 177);
    const int code = brains.at(9).bytes[29];
    // o adds one to the operator in the low four bits, wrapping 15 to 0, and keeps the filter in
    // the high four.
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(9, 29)]), (code & 0xF0) | ((code + 1) & 15));
    EXPECT_NE(out.find("Thank you"), std::string::npos);
}

// Codes 2 + 2k hold connection k of neuron 0; a zero low nibble counts as off, so only connection
// 0 starts active.
TEST(BrainEditorScreen, OperatorAndFilterKeysWrapAndAnIdleNeuronDarkens) {
    TestDir dir;
    sim::BrainRecord record = RandomRecord(1);
    sim::BrainView brain = record.PrimaryView();
    brain.Code(0, 0) = 0x0F;  // Media, the neuron's only active connection
    brain.Code(0, 1) = 0x20;
    brain.Code(0, 2) = 0xF0;
    brain.Code(0, 3) = 0x50;
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
    const std::string before = ReadFile(dir / app::kBrainsFile);
    ASSERT_EQ(RunScript(dir, OpenAt(100, 100) +
                                 "shot on.png\n"
                                 "key o\nwait 3\nshot off.png\n"  // operator 15 -> 0: off
                                 "key c O c f c F c f\nwait 3\n"   // the fourth c comes back to connection 0
                                 "key Space\nwait 3\nkey Esc\n"),
              0);
    const std::string after = ReadFile(dir / app::kBrainsFile);
    // Starting from connection 0 after o, each c moves to the next connection and the fourth wraps
    // to 0, so the bytes touched are 4 (O), 6 (f), 8 (F) and 2 (o then f).
    EXPECT_EQ(Differences(before, after), (std::set<long>{At(5, 2), At(5, 4), At(5, 6), At(5, 8)}));
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 2)]), 0x10);  // o: 15 -> 0, then f: filter 0 -> 1
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 4)]), 0x2F);  // O: 0 -> 15
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 6)]), 0x00);  // f: 15 -> 0
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 8)]), 0x40);  // F: 5 -> 4

    // The value of neuron 0 (cell at 6, 12) is bright while a connection is on, darkened after.
    auto brightPixels = [](const platform::PngPicture& shot) {
        // Counts pixels of the 320-wide frame in the box x 6..15, y 12..15 whose palette index has
        // its low four bits at 12 or more.
        int n = 0;
        for (int y = 12; y < 16; ++y)
            for (int x = 6; x < 16; ++x) n += (shot.pixels[static_cast<std::size_t>(y * 320 + x)] & 15) >= 12;
        return n;
    };
    // on.png is shot before any key, while connection 0's operator is 15, and off.png after o
    // turned it to 0.
    EXPECT_GT(brightPixels(platform::ReadPng(dir / "on.png")), 0);
    EXPECT_EQ(brightPixels(platform::ReadPng(dir / "off.png")), 0);
}

// The grid is 16 neurons wide: Left from 0 gives 255, Up from 0 gives 240, and from 5 Up gives 5 -
// 16 + 256 = 245.
TEST(BrainEditorScreen, ArrowsWrapAroundTheGridAndAClickSelectsACell) {
    TestDir dir;
    sim::BrainRecord record = RandomRecord(2);
    sim::BrainView brain = record.PrimaryView();
    // Operator 1 on the neurons the arrows reach, so one o on each gives a predictable 0x32.
    for (int n : {0, 240, 245, 255}) brain.Code(n, 0) = 0x31;
    // Neuron 0 is reached twice, by Right and by Down, so its operator goes 14, 15, then wraps to
    // 0.
    brain.Code(0, 0) = 0x3E;
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
    const std::string before = ReadFile(dir / app::kBrainsFile);
    ASSERT_EQ(RunScript(dir, OpenAt(100, 100) +
                                 "key Left o\nwait 3\n"    // 0 -> 255
                                 "key Right o\nwait 3\n"   // 255 -> 0
                                 "key Up o\nwait 3\n"      // 0 -> 240
                                 "key Down o\nwait 3\n"    // 240 -> 0
                                 "key Right Right Right Right Right Up o\nwait 3\n"  // 5 -> 245
                                 "wait 20\nclick 28 23\nwait 3\nkey o\nwait 3\n"  // a click on the cell of neuron 17
                                 "key Space\nwait 3\nkey Esc\n"),
              0);
    const std::string after = ReadFile(dir / app::kBrainsFile);
    // The code bytes of neurons 255, 0, 240, 245 and 17 in visiting order, each at 9 * n + 2.
    const int codes[] = {9 * 255 + 2, 2, 9 * 240 + 2, 9 * 245 + 2, 9 * 17 + 2};
    EXPECT_EQ(Differences(before, after), (std::set<long>{At(5, codes[0]), At(5, codes[1]), At(5, codes[2]),
                                                           At(5, codes[3]), At(5, codes[4])}));
    const int code17 = record.bytes[9 * 17 + 2];
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 9 * 17 + 2)]), (code17 & 0xF0) | ((code17 + 1) & 15));
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 2)]), 0x30);  // 14 + 2 wraps to 0
    for (int n : {240, 245, 255}) EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 9 * n + 2)]), 0x32) << n;
}

// F5 evaluates the primary brain in the editor and stores the result; two presses must match two
// calls of EvaluateBrain byte for byte over the whole record, secondary brain included.
TEST(BrainEditorScreen, RunEvaluatesTheStoredBrain) {
    TestDir dir;
    sim::BrainRecord record = RandomRecord(3);
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
    ASSERT_EQ(RunScript(dir, OpenAt(100, 100) + "key F5\nwait 3\nkey F5\nwait 3\nkey Space\nwait 3\nkey Esc\n"), 0);
    sim::BrainRecord expected = record;
    sim::EvaluateBrain(expected.Primary());
    sim::EvaluateBrain(expected.Primary());
    EXPECT_EQ(ReadFile(dir / app::kBrainsFile).substr(At(5, 0), sim::kRecordBytes), RecordBytes(expected));
}

TEST(BrainEditorScreen, MutationDrawsFromTheWorldsGeneratorAndSelectsItsNeuron) {
    TestDir dir;
    sim::BrainRecord record = RandomRecord(4);
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
    // A paused world draws nothing: the mutation takes the generator's first two draws.
    sim::Random random(kSeed);
    // The first draw times 2304 picks a byte of the primary brain, the second times 255 its new
    // value; e.g. p = 1000 is neuron 111, byte 1, connection 0's target.
    const int p = static_cast<int>(random.Draw() * 2304);
    const int v = static_cast<int>(random.Draw() * 255);
    const int neuron = p / 9;
    const std::string before = ReadFile(dir / app::kBrainsFile);
    // Enter then asks for the value of the neuron the mutation selected.
    ASSERT_EQ(RunScript(dir, OpenAt(100, 100) + "key F7\nwait 3\nkey Enter 2 5 0 Enter\nwait 3\nkey Space\nwait 3\nkey Esc\n"),
              0);
    const std::string after = ReadFile(dir / app::kBrainsFile);
    // The value typed after Enter, 250, lands in the selected neuron's value byte, which shows
    // that the mutation selected neuron p / 9.
    std::set<long> expected = {At(5, 9 * neuron)};
    // When p is a value byte (p % 9 == 0) the typed 250 overwrites the mutated byte, and a
    // mutation to the value already there changes nothing.
    if (p % 9 != 0 && record.bytes[static_cast<std::size_t>(p)] != v) expected.insert(At(5, p));
    EXPECT_EQ(Differences(before, after), expected) << "byte " << p;
    EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 9 * neuron)]), 250);
    if (p % 9 != 0) {
        EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, p)]), v);
    }
}

// Each entry is refused: 999 and 256 exceed a byte, -1 is negative, two are cancelled with Esc and
// one is not a number; not a single byte of the file may change.
TEST(BrainEditorScreen, CancelledAndOutOfRangeEntriesChangeNothing) {
    TestDir dir;
    sim::BrainRecord record = RandomRecord(6);
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
    const std::string before = ReadFile(dir / app::kBrainsFile);
    ASSERT_EQ(RunScript(dir, OpenAt(100, 100) +
                                 "key 9 9 9 Enter\nwait 3\n"   // 999
                                 "key Enter 2 5 6 Enter\nwait 3\n"
                                 "key d - 1 Enter\nwait 3\n"
                                 "key d 1 2 Esc\nwait 3\n"     // cancelled
                                 "key 7 Esc\nwait 3\n"
                                 "key d x y Enter\nwait 3\n"   // not a number
                                 "key Space\nwait 3\nkey Esc\n"),
              0);
    EXPECT_EQ(ReadFile(dir / app::kBrainsFile), before);
}

// Right selects neuron 1 so that a later o touches byte 11, which proves the editor survives the
// save attempts.
TEST(BrainEditorScreen, SaveWritesTheBrainAndRefusesAnythingButAPlainName) {
    TestDir dir;
    sim::BrainRecord record = RandomRecord(7);
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
    const std::string before = ReadFile(dir / app::kBrainsFile);
    // A name leading out of the world's folder would land here; it must never appear.
    const std::filesystem::path outside = dir.path().parent_path() / "zq9up.BRA";
    ASSERT_FALSE(std::filesystem::exists(outside));
    // " SAVE brain " lies at (208, 155), 54 x 11.
    // Typed keys wait in the buffer while the script runs on: a click waits until they are read.
    const std::string save = "wait 20\nclick 230 160\nwait 3\n";
    std::string out;
    ASSERT_EQ(RunScript(dir, OpenAt(100, 100) +
                                 "key Right\nwait 3\n" + save + "shot prompt.png\ntext \"mybrain\"\nkey Enter\nwait 3\n" +
                                 save + "text \"../zq9up\"\nkey Enter\nwait 20\nshot note.png\nkey x\nwait 3\n" +
                                 save + "text \"..\"\nkey Enter\nwait 3\nkey x\nwait 3\n" +
                                 save + "text \"a\\\\b\"\nkey Enter\nwait 3\nkey x\nwait 3\n" +
                                 save + "text \"gone\"\nkey Esc\nwait 3\n" +  // cancelled
                                 save + "key Enter\nwait 3\n" +               // empty
                                 "key o\nwait 3\n"  // the editor goes on: neuron 1 still selected
                                 "key Space\nwait 3\nkey Esc\n",
                        &out),
              0)
        << out;
    // The saved file holds the whole record as it stood before the o, both brains.
    EXPECT_EQ(ReadFile(dir / "mybrain.BRA"), RecordBytes(record));
    EXPECT_FALSE(std::filesystem::exists(outside));
    int saved = 0;
    // Counts every .BRA file in the folder, so a bad name saved under another name is caught too.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        saved += entry.path().extension() == ".BRA";
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(Differences(before, ReadFile(dir / app::kBrainsFile)), (std::set<long>{At(5, 11)}));

    // The prompt darkens its box; the note after a bad name is drawn inside it.
    const platform::PngPicture prompt = platform::ReadPng(dir / "prompt.png");
    const platform::PngPicture note = platform::ReadPng(dir / "note.png");
    // Compares the band y 102..106, x 82..229 between the prompt and the note shot; more than 20
    // changed pixels shows the note was drawn there.
    int noteRows = 0;
    for (int y = 102; y < 107; ++y)
        for (int x = 82; x < 230; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 320 + x);
            noteRows += note.pixels[i] != prompt.pixels[i];
        }
    EXPECT_GT(noteRows, 20);
}

// Only the autotroph in slot 6 sits at (30, 60); the animal is far away, so the click opens
// nothing.
TEST(BrainEditorScreen, ClickNearNobodyOnlyRedrawsTheMainScreen) {
    TestDir dir;
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}, {6, 30, 60, sim::Autotroph}}, {{5, RandomRecord(8)}});
    const std::string before = ReadFile(dir / app::kBrainsFile);
    // move puts the cross-hair at (30, 60) before both shots, so the pointer itself cannot make
    // the pictures differ.
    ASSERT_EQ(RunScript(dir, "key Enter\nwait 3\nmove 30 60\nwait 5\nshot before.png\nclick 30 60\nwait 5\n"
                             "shot after.png\nkey Esc\n"),
              0);
    EXPECT_EQ(ReadFile(dir / app::kBrainsFile), before);
    const platform::PngPicture a = platform::ReadPng(dir / "before.png");
    const platform::PngPicture b = platform::ReadPng(dir / "after.png");
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x >= 296 && x <= 299 && y >= 95 && y <= 98) continue;  // the activity mark blinks by itself
            differing += a.pixels[static_cast<std::size_t>(y * 320 + x)] != b.pixels[static_cast<std::size_t>(y * 320 + x)];
        }
    EXPECT_EQ(differing, 0);
}

// The world is made by the program itself from --units and --seed; g switches to the graph before
// the click.
TEST(BrainEditorScreen, TheGraphViewComesBackAfterTheEditor) {
    TestDir dir;
    WriteFile(dir / "s.txt", "wait 5\nkey g\nwait 25\nclick 30 30\nwait 4\nshot graph.png\nkey Esc\n");
    ASSERT_EQ(RunTerravox(dir, "--script s.txt --no-intro --clock 10:00 --units 120 --seed 2"), 0);
    const platform::PngPicture graph = platform::ReadPng(dir / "graph.png");
    // Colour 36 must cover more than 20000 of the 25600 pixels in x 0..255, y 100..199.
    int background = 0;  // the graph's background colour over the lower half of the world area
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 256; ++x) background += graph.pixels[static_cast<std::size_t>(y * 320 + x)] == 36;
    EXPECT_GT(background, 20000);
}

// A script's click acts where it names, the cross-hair's centre: at the top-left pixel of a cell it
// selects that cell, not the one below, where the cross-hair's corner would sit.
TEST(BrainEditorScreen, AScriptClickActsAtTheCrossHairsCentre) {
    TestDir dir;
    const sim::BrainRecord record = RandomRecord(4);
    WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
    const std::string before = ReadFile(dir / app::kBrainsFile);
    // Cell positions come from the same grid the editor draws with, so CellX and CellY give a
    // cell's top-left pixel.
    const app::NeuronGrid grid{4, 6};  // the editor's font
    std::string script = OpenAt(100, 100);
    std::set<long> changed;
    for (const int n : {17, 100, 230}) {
        // o changes connection 0's code at 9 * n + 2, so each click must have selected exactly
        // neuron n.
        script += "click " + std::to_string(grid.CellX(n)) + " " + std::to_string(grid.CellY(n)) + "\nwait 3\nkey o\nwait 3\n";
        changed.insert(At(5, 9 * n + 2));
    }
    ASSERT_EQ(RunScript(dir, script + "key Space\nwait 3\nkey Esc\n"), 0);
    EXPECT_EQ(Differences(before, ReadFile(dir / app::kBrainsFile)), changed);
}

// 0x21 becomes 0x22 by o; in each way the run can end the change already made must stay in the
// file, and an unconfirmed field or save prompt must leave nothing behind.
TEST(BrainEditorScreen, EndingTheRunInsideTheEditorKeepsTheLastChange) {
    struct Case {
        const char* label;
        std::string tail;  // after the editor opened
        bool changed;
    } cases[] = {
        {"script ends in the editor", "key o\nwait 3\n", true},
        {"window closed in the editor", "key o\nwait 3\nquit\nwait 100\n", true},
        {"window closed at the save prompt", "key o\nwait 3\nclick 230 160\nwait 3\ntext \"ab\"\nquit\nwait 100\n", true},
        {"window closed in a field", "key Enter 1 2\nwait 3\nquit\nwait 100\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDir dir;
        sim::BrainRecord record = RandomRecord(9);
        record.PrimaryView().Code(0, 0) = 0x21;
        WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
        const std::string before = ReadFile(dir / app::kBrainsFile);
        std::string out;
        ASSERT_EQ(RunScript(dir, OpenAt(100, 100) + c.tail, &out), 0) << out;
        EXPECT_NE(out.find("Thank you"), std::string::npos) << out;
        const std::string after = ReadFile(dir / app::kBrainsFile);
        // A field still open when the window closes is dropped, so in that case the file is
        // unchanged.
        EXPECT_EQ(Differences(before, after), c.changed ? std::set<long>{At(5, 2)} : std::set<long>{});
        if (c.changed) {
            EXPECT_EQ(static_cast<std::uint8_t>(after[At(5, 2)]), 0x22);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "ab.BRA"));
        // The history file's size is checked in every ending as well.
        EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
    }
}

// The script sleeps 60 seconds on the real clock, so the program is still inside the editor when
// the signal arrives.
TEST(BrainEditorScreen, SignalInsideTheEditorEndsTheRunWithTheLastChange) {
    struct Case {
        int signal;
        std::string tail;  // after the change, while the script sleeps on the real clock
        const char* label;
    } cases[] = {
        {SIGTERM, "", "SIGTERM in the editor"},
        {SIGINT, "click 230 160\nwait 3\ntext \"ab\"\n", "SIGINT at the save prompt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDir dir;
        sim::BrainRecord record = RandomRecord(10);
        record.PrimaryView().Code(0, 0) = 0x21;
        WriteWorld(dir, {{5, 100, 100, sim::AdultAnimal}}, {{5, record}});
        WriteFile(dir / "s.txt", OpenAt(100, 100) + "key o\nwait 3\n" + c.tail + "sleep 60\n");
        // The child runs the program in the test folder, with stdout and stderr going to out.txt
        // for the parent to read afterwards.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // 99 marks a failed set-up and 98 a failed exec, both exit statuses that the check for
            // 0 below rejects.
            if (chdir(dir.path().c_str()) != 0) _exit(99);
            const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(99);
            // The program keeps a signal its starter ignores (as a shell's background commands
            // ignore SIGINT); this test is about the program's own handling.
            std::signal(c.signal, SIG_DFL);
            execl(TERRAVOX_BINARY, TERRAVOX_BINARY, "--script", "s.txt", "--no-intro", nullptr);
            _exit(98);
        }
        // The change is on disk as soon as it is made; then the user asks the run to end.
        auto changed = [&] {
            const std::string brains = ReadFile(dir / app::kBrainsFile);
            // The size is checked first, so a shorter file read while it is being written is never
            // indexed past its end.
            return brains.size() > static_cast<std::size_t>(At(5, 2)) && brains[At(5, 2)] == 0x22;
        };
        // Polls for at most 1000 * 10 ms, about 10 seconds, for the change to reach the disk.
        for (int i = 0; i < 1000 && !changed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(changed());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(child, c.signal);
        int status = 0;
        pid_t done = 0;
        // Again up to about 10 seconds for the program to end by itself after the signal.
        for (int i = 0; i < 1000 && done == 0; ++i) {
            done = waitpid(child, &status, WNOHANG);
            if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A child still running is killed with SIGKILL and reaped, so no process outlives the
        // test.
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the run did not end";
        }
        // A normal exit with status 0, not death by the signal, shows that the program handled the
        // signal itself.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(ReadFile(dir / "out.txt").find("Thank you"), std::string::npos);
        EXPECT_TRUE(changed());
        EXPECT_FALSE(std::filesystem::exists(dir / "ab.BRA"));
        EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
    }
}

TEST(BrainEditorScreen, TheNextTurnRunsOnTheEditedBrain) {
    // An animal whose energy sensor is wired to its speed output, the wire switched off. Switched
    // on in the editor it moves; the same byte changed in the file gives the same world.
    sim::BrainRecord record;
    // Every other byte is zero, so the one connection's code is 0 (off) and the animal starts with
    // no wired output.
    record.PrimaryView().Target(0, 0) = 254;
    const std::vector<Placed> units = {{5, 100, 100, sim::AdultAnimal, 200}, {20, 60, 40, sim::Autotroph, 9}};
    TestDir edited, direct, untouched;
    // Three identical worlds: one edited through the editor, one by writing the byte directly, one
    // left alone.
    for (const TestDir* d : {&edited, &direct, &untouched}) WriteWorld(*d, units, {{5, record}});

    ASSERT_EQ(RunScript(edited, OpenAt(100, 100) + "key o\nwait 3\nkey Space\nwait 3\nkey Esc\n"), 0);
    std::string brains = ReadFile(direct / app::kBrainsFile);
    brains[static_cast<std::size_t>(At(5, 2))] = 1;  // OverWrt
    WriteFile(direct / app::kBrainsFile, brains);

    for (const TestDir* d : {&edited, &direct, &untouched})
        ASSERT_EQ(RunTerravox(*d, "--headless --turns 2 --seed 5"), 0);
    // The editor's change and the direct byte write must give the same files, and both differ from
    // the untouched world's units.
    EXPECT_EQ(testing_support::WorldFilesThatDiffer(edited, direct), std::vector<std::string>{});
    EXPECT_NE(ReadFile(edited / app::kBiostatFile), ReadFile(untouched / app::kBiostatFile));
}

}  // namespace

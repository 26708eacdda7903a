// Damaged data files and scripts met by the real program: one line naming the file, and nothing
// changed, neither the world nor a folder or a log the command line asks for. A data file spoilt
// while the world runs ends the run with the world as whole as at the exit command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/WorldFiles.h"
#include "RunTerravox.h"
#include "sim/World.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunTerravox;
using testing_support::TestDir;
using testing_support::WriteFile;

// What the folder holds, file by file (spare files and all), but for the test's own files.
std::map<std::string, std::string> FolderBytes(const TestDir& dir) {
    auto files = testing_support::FolderFiles(dir.path());
    files.erase("out.txt");
    files.erase("s.txt");
    return files;
}

// The data file as the build ships it.
std::string Shipped(const std::string& name) {
    return ReadFile(fs::path(TERRAVOX_BINARY).parent_path() / "data" / name);
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

void MakeWorld(const TestDir& dir) {
    ASSERT_EQ(RunTerravox(dir, "--headless --units 100 --turns 3 --seed 1"), 0);
}

TEST(DataFileFaults, EachDamagedFileStopsTheStartWithOneLineAndChangesNothing) {
    struct Case {
        const char* file;
        std::string damage;
        bool intro = false;  // read only for the intro: harmless when the intro is left out
    };
    const auto half = [](const std::string& name) {
        const std::string bytes = Shipped(name);
        return bytes.substr(0, bytes.size() / 2);
    };
    const Case cases[] = {
        {"COLORS.PAL", half("COLORS.PAL")},
        {"MouseCur.MFI", half("MouseCur.MFI")},
        {"FNT5X5.MFI", half("FNT5X5.MFI")},
        {"Bio.MFI", half("Bio.MFI")},
        {"FNT6x8B.MFI", half("FNT6x8B.MFI")},
        {"FNTLED.MFI", half("FNTLED.MFI")},
        {"Ground.BSV", half("Ground.BSV")},
        // Read only when the editor opens or the help is asked for, long after the world has run.
        {"FNTMicro.MFI", half("FNTMicro.MFI")},
        {"TERRAVOX.TXT", std::string("\x01Help\r\nbroken\0text\r\n", 21)},
        {"KWOM.MFI", half("KWOM.MFI"), true},
        {"ZANTONEW.MFI", half("ZANTONEW.MFI"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestDir dir;
        MakeWorld(dir);
        WriteFile(dir / c.file, c.damage);
        WriteFile(dir / "s.txt", "wait 300\nkey Enter\nwait 5\nkey Esc\n");
        const auto before = FolderBytes(dir);
        std::string out;
        const int status = RunTerravox(dir, "--script s.txt --clock 10:00 --log log.csv --dir run", &out);
        EXPECT_EQ(status, 1) << out;
        EXPECT_EQ(out.rfind(std::string("terravox: ") + c.file + ": ", 0), 0u) << out;
        EXPECT_EQ(Lines(out), 1) << out;
        EXPECT_TRUE(FolderBytes(dir) == before) << "the folder changed";
        EXPECT_FALSE(fs::exists(dir / "run"));
        if (c.intro) {
            // Without the intro the set is never read: the run goes on.
            EXPECT_EQ(RunTerravox(dir, "--script s.txt --clock 10:00 --no-intro", &out), 0) << out;
        }
    }
}

TEST(DataFileFaults, ABadScriptMakesNoFolderNoLogAndNoWorld) {
    TestDir dir;
    fs::create_directory(dir / "folder");
    WriteFile(dir / "bad.txt", "key Enter\njump 3\n");
    const struct {
        const char* script;
        const char* mention;
    } cases[] = {
        {"missing.txt", "missing.txt: cannot read script: file not found"},
        {"bad.txt", "bad.txt:2: unknown command 'jump'"},
        {"folder", "folder: cannot read script: is a directory"},
        {"/dev/zero", "/dev/zero: cannot read script: is not a regular file"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(RunTerravox(dir, std::string("--script ") + c.script + " --log log.csv --dir run --units 100", &out), 1)
            << c.script;
        EXPECT_NE(out.find(c.mention), std::string::npos) << out;
        EXPECT_EQ(Lines(out), 1) << out;
        EXPECT_FALSE(fs::exists(dir / "run")) << c.script;
        EXPECT_FALSE(fs::exists(dir / "log.csv")) << c.script;
        EXPECT_FALSE(fs::exists(dir / app::kBrainsFile)) << c.script;
    }
}

// The script's own "shot" spoils a data file in the middle of the run (a picture where the file
// should be, found first in the world's folder), then the user asks for what needs it.
TEST(DataFileFaults, AFileSpoiltWhileTheWorldRunsEndsItWhole) {
    TestDir dir;
    MakeWorld(dir);
    // Paused, so that no turn changes the files, and with a unit to click on.
    sim::World world;
    app::LoadWorld(world, dir.path());
    world.viewMode = sim::ViewMode::Paused;
    app::SaveTurnFiles(world, dir.path());
    app::RemoveSpareFiles(dir.path());
    const auto unit = std::find_if(world.units.begin(), world.units.end(), [](const sim::BioUnit& u) {
        return u.kind == sim::AdultAnimal || u.kind == sim::AnimalEgg;
    });
    ASSERT_NE(unit, world.units.end());
    const std::string click = "click " + std::to_string(unit->x) + " " + std::to_string(unit->y) + "\n";
    const struct {
        const char* file;
        std::string asks;  // what makes the program read it
    } cases[] = {
        {"FNTMicro.MFI", click},  // the brain editor's font, read when a click opens it mid-turn
        {"TERRAVOX.TXT", "key F1\n"},
    };
    const auto before = FolderBytes(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(dir / "s.txt", "key Enter\nwait 3\nshot " + std::string(c.file) + "\nwait 2\n" + c.asks +
                                     "wait 5\nkey Esc\nwait 3\nkey Esc\n");
        std::string out;
        EXPECT_EQ(RunTerravox(dir, "--script s.txt --no-intro --clock 10:00", &out), 1) << out;
        EXPECT_NE(out.find(std::string(c.file) + ": "), std::string::npos) << out;
        EXPECT_EQ(Lines(out), 1) << out;
        fs::remove(dir / c.file);
        EXPECT_TRUE(FolderBytes(dir) == before) << "the world changed or spare files were left";
    }
    // And it goes on as before.
    WriteFile(dir / "s.txt", "key Enter\nwait 3\nkey v\nwait 5\nkey Esc\n");
    EXPECT_EQ(RunTerravox(dir, "--script s.txt --no-intro --clock 10:00"), 0);
    EXPECT_GT(std::stol(ReadFile(dir / app::kEnvironFile)), 3);
}

}  // namespace

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <map>
#include <vector>

#include "app/WorldFiles.h"
#include "sim/Turn.h"
#include "TestDir.h"

namespace {

using namespace app;
using testing_support::ReadFile;
using testing_support::TestDir;
using testing_support::WriteFile;

TEST(EnvironFile, LinesHaveSignPositionDigitsAndTrailingBlank) {
    sim::World world;
    world.turn = 12345;
    world.mutationCount = 1;
    world.Resize(199);
    world.viewMode = sim::ViewMode::World;
    EXPECT_EQ(EnvironText(world), " 12345 \r\n 1 \r\n 199 \r\n-1 \r\n 0 \r\n");
}

// A small but complete stored world in dir.
sim::World MakeStoredWorld(const std::filesystem::path& dir) {
    sim::World world;
    world.random.Seed(3);
    world.brains = nullptr;
    sim::CreateWorld(world, 80);
    world.turn = 4321;
    world.mutationCount = 17;
    world.viewMode = sim::ViewMode::Graph;
    world.worldStats[sim::LastExtinction] = 4000;
    for (int r = 0; r < sim::kHistoryRows; ++r) world.history[r] = {0, static_cast<std::int16_t>(r), -1, static_cast<std::int16_t>(-r)};
    SaveTurnFiles(world, dir);
    SaveHistory(world.history, dir);
    WriteFile(dir / kBrainsFile, std::string(sim::kRecordBytes, '\x07'));
    return world;
}

TEST(WorldFiles, SaveAndLoadRoundTrip) {
    TestDir dir;
    const sim::World saved = MakeStoredWorld(dir.path());
    EXPECT_EQ(std::filesystem::file_size(dir / kBiostatFile), 81u * 9);
    EXPECT_EQ(std::filesystem::file_size(dir / kHistoryFile), 15306u);
    ASSERT_TRUE(WorldExists(dir.path()));

    sim::World loaded;
    EXPECT_TRUE(LoadWorld(loaded, dir.path()));  // saved in the graph view
    EXPECT_EQ(loaded.turn, 4321);
    EXPECT_EQ(loaded.mutationCount, 17);
    EXPECT_EQ(loaded.maxUnit, 80);
    EXPECT_EQ(loaded.viewMode, sim::ViewMode::Graph);
    EXPECT_EQ(loaded.LastExtinctionTurn(), 4000);
    EXPECT_EQ(BiostatBytes(loaded), BiostatBytes(saved));
    EXPECT_EQ(HistoryBytes(loaded.history), HistoryBytes(saved.history));
    EXPECT_EQ(loaded.history[2550][3], -2550);
}

// Whatever a first save cut short leaves is a set-up to start afresh; once BIOSTAT.DAT stands
// beside BRAINS.DAT, the world is stored whatever else is missing.
TEST(WorldFiles, OnlyBrainsWithBiostatIsAStoredWorld) {
    struct Case {
        std::vector<std::string> files;
        bool stored;
    };
    const std::string brains = kBrainsFile, biostat = kBiostatFile, environ = kEnvironFile, history = kHistoryFile;
    const Case cases[] = {
        {{brains}, false},
        {{brains, history}, false},
        {{brains, history, environ}, false},
        {{brains, history, environ, biostat + ".spare", environ + ".spare", history + ".spare"}, false},
        {{brains, history, environ, biostat + ".new"}, false},
        {{biostat, environ, history}, false},
        {{brains, biostat}, true},
        {{brains, history, environ, biostat}, true},
    };
    for (const Case& c : cases) {
        TestDir dir;
        std::string names;
        for (const std::string& f : c.files) {
            WriteFile(dir / f, "x");
            names += f + " ";
        }
        EXPECT_EQ(WorldExists(dir.path()), c.stored) << names;
    }
}

TEST(WorldFiles, DamagedWorldIsRefusedAndNothingChanges) {
    struct Case {
        const char* what;
        const char* file;
        std::string contents;  // empty with remove = delete the file
        bool remove;
        const char* mention;
    };
    const std::string goodEnviron = " 4321 \r\n 17 \r\n 80 \r\n 0 \r\n 4000 \r\n";
    const Case cases[] = {
        {"history missing", kHistoryFile, "", true, "HISTORY.DAT"},
        {"history short", kHistoryFile, std::string(15304, '\0'), false, "HISTORY.DAT"},
        {"history long", kHistoryFile, std::string(15308, '\0'), false, "HISTORY.DAT"},
        {"environ missing", kEnvironFile, "", true, "ENVIRON.DAT"},
        {"environ four numbers", kEnvironFile, " 4321 \r\n 17 \r\n 80 \r\n 0 \r\n", false, "ENVIRON.DAT"},
        {"environ six numbers", kEnvironFile, goodEnviron + " 1 \r\n", false, "ENVIRON.DAT"},
        {"environ not a number", kEnvironFile, " 4321 \r\n x17 \r\n 80 \r\n 0 \r\n 4000 \r\n", false, "ENVIRON.DAT"},
        {"maxUnit too small", kEnvironFile, " 4321 \r\n 17 \r\n 79 \r\n 0 \r\n 4000 \r\n", false, "maxUnit"},
        {"maxUnit too large", kEnvironFile, " 4321 \r\n 17 \r\n 3601 \r\n 0 \r\n 4000 \r\n", false, "maxUnit"},
        {"view mode 1", kEnvironFile, " 4321 \r\n 17 \r\n 80 \r\n 1 \r\n 4000 \r\n", false, "view mode"},
        {"mutation count 256", kEnvironFile, " 4321 \r\n 256 \r\n 80 \r\n 0 \r\n 4000 \r\n", false, "mutation"},
        {"negative turn", kEnvironFile, "-1 \r\n 17 \r\n 80 \r\n 0 \r\n 4000 \r\n", false, "turn"},
        {"turn too large", kEnvironFile, " 100000000 \r\n 17 \r\n 80 \r\n 0 \r\n 4000 \r\n", false, "turn"},
        {"biostat missing", kBiostatFile, "", true, "BIOSTAT.DAT"},
        {"biostat short", kBiostatFile, std::string(81 * 9 - 1, '\0'), false, "BIOSTAT.DAT"},
        {"biostat for another size", kBiostatFile, std::string(82 * 9, '\0'), false, "BIOSTAT.DAT"},
        {"environ far too long", kEnvironFile, " 1 \r\n" + std::string(5000, ' '), false, "ENVIRON.DAT: 5005 bytes"},
        {"unit below the last row", kBiostatFile, std::string(9 * 5, '\0') + "\x05\xC9" + std::string(81 * 9 - 47, '\0'),
         false, "row 201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        MakeStoredWorld(dir.path());
        if (c.remove)
            std::filesystem::remove(dir / c.file);
        else
            WriteFile(dir / c.file, c.contents);
        const auto before = testing_support::FolderFiles(dir.path());

        sim::World world;
        const std::string untouched = BiostatBytes(world);
        try {
            LoadWorld(world, dir.path());
            ADD_FAILURE() << "accepted";
        } catch (const WorldFileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.mention), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
        EXPECT_EQ(world.maxUnit, 80);
        EXPECT_EQ(world.turn, 0);
        EXPECT_EQ(BiostatBytes(world), untouched);
        EXPECT_EQ(before, testing_support::FolderFiles(dir.path()));
    }
}

TEST(BrainFile, RecordsLiveInTheFileItself) {
    TestDir dir;
    sim::BrainRecord record;
    for (int i = 0; i < sim::kRecordBytes; ++i) record.bytes[i] = static_cast<std::uint8_t>(i * 7);
    {
        BrainFile file(dir / kBrainsFile, 81, true);
        EXPECT_EQ(file.Size(), 0);
        file.Write(3, record);
        EXPECT_EQ(file.Size(), 3 * sim::kRecordBytes);

        sim::BrainRecord back;
        back.bytes.fill(9);
        file.Read(1, back);  // never written: inside the file, zeros
        EXPECT_EQ(back.bytes[0], 0);
        file.Read(5, back);  // past the end reads as zeros
        EXPECT_EQ(back.bytes[100], 0);
        file.Read(3, back);
        EXPECT_EQ(back.bytes, record.bytes);
        file.Read(0, back);   // no such record: zeros, nothing touched
        file.Read(82, back);
        file.Write(82, record);
        EXPECT_EQ(file.Size(), 3 * sim::kRecordBytes);
    }
    const std::string bytes = ReadFile(dir / kBrainsFile);
    ASSERT_EQ(bytes.size(), 3u * sim::kRecordBytes);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2 * sim::kRecordBytes + 5]), record.bytes[5]);

    // A file that ends inside a record: the missing tail reads as zeros.
    WriteFile(dir / kBrainsFile, std::string(sim::kRecordBytes + 10, '\x05'));
    BrainFile file(dir / kBrainsFile, 81, false);
    sim::BrainRecord partial;
    file.Read(2, partial);
    EXPECT_EQ(partial.bytes[9], 5);
    EXPECT_EQ(partial.bytes[10], 0);
}

// Records read in place are the file's bytes as they stand, a later write included; a record the
// file does not hold whole is not lent.
TEST(BrainFile, WholeRecordsAreLentFromTheMap) {
    TestDir dir;
    sim::BrainRecord record;
    for (int i = 0; i < sim::kRecordBytes; ++i) record.bytes[i] = static_cast<std::uint8_t>(i * 3);
    {
        BrainFile file(dir / kBrainsFile, 81, true);
        EXPECT_EQ(file.Lend(1, sim::kRecordBytes), nullptr);  // empty file
        file.Write(3, record);
        std::uint8_t* lent = file.Lend(3, sim::kRecordBytes);
        ASSERT_NE(lent, nullptr);
        EXPECT_TRUE(std::equal(record.bytes.begin(), record.bytes.end(), lent));
        ASSERT_NE(file.Lend(1, sim::kRecordBytes), nullptr);
        EXPECT_EQ(file.Lend(1, sim::kRecordBytes)[77], 0);
        record.bytes[77] = 1;
        file.Write(3, record);
        EXPECT_EQ(file.Lend(3, sim::kRecordBytes)[77], 1);
        file.Lend(3, sim::kRecordBytes)[78] = 200;  // a change in place is the file's
        sim::BrainRecord back;
        file.Read(3, back);
        EXPECT_EQ(back.bytes[78], 200);
        for (int outside : {-1, 0, 4, 81, 82}) EXPECT_EQ(file.Lend(outside, sim::kRecordBytes), nullptr) << outside;
    }
    WriteFile(dir / kBrainsFile, std::string(sim::kRecordBytes + 10, '\x05'));
    BrainFile file(dir / kBrainsFile, 81, false);
    EXPECT_NE(file.Lend(1, sim::kRecordBytes), nullptr);
    EXPECT_EQ(file.Lend(2, sim::kRecordBytes), nullptr) << "the file ends inside record 2";
}

// Where files are not mapped (the browser build), the records are held in memory and written
// back in runs: the file ends up with the same bytes as through the map, holes, a cut-off last
// record and records the file held already written again beside new ones included. Whole records
// are lent and shown where the map would lend them.
TEST(BrainFile, UnmappedRecordsGiveTheBytesOfTheMap) {
    TestDir mappedDir, unmappedDir;
    const std::string start(sim::kRecordBytes + 10, '\x05');  // ends inside record 2
    WriteFile(mappedDir / kBrainsFile, start);
    WriteFile(unmappedDir / kBrainsFile, start);
    BrainFile mapped(mappedDir / kBrainsFile, 81, false, true);
    BrainFile unmapped(unmappedDir / kBrainsFile, 81, false, false);
    sim::BrainRecord record;
    for (int i = 0; i < sim::kRecordBytes; ++i) record.bytes[i] = static_cast<std::uint8_t>(i * 11 + 1);
    for (int number : {5, 1, 81, 0, 82, 2}) {  // past the end with a hole, in place, outside
        record.bytes[0] = static_cast<std::uint8_t>(number);
        mapped.Write(number, record);
        unmapped.Write(number, record);
        EXPECT_EQ(unmapped.Size(), mapped.Size()) << "after record " << number;
    }
    for (int number : {-1, 0, 1, 2, 3, 4, 5, 80, 81, 82}) {
        sim::BrainRecord a, b;
        b.bytes.fill(9);
        mapped.Read(number, a);
        unmapped.Read(number, b);
        EXPECT_EQ(a.bytes, b.bytes) << "record " << number;
        // Shown to be read where the map would lend it, with the same bytes.
        const std::uint8_t* shown = unmapped.Peek(number);
        EXPECT_EQ(shown != nullptr, mapped.Lend(number, 0) != nullptr) << "record " << number;
        EXPECT_EQ(unmapped.Lend(number, 0), shown) << "record " << number;
        if (shown) {
            EXPECT_TRUE(std::equal(a.bytes.begin(), a.bytes.end(), shown)) << "record " << number;
        }
    }
    mapped.Flush();
    unmapped.Flush();
    EXPECT_EQ(ReadFile(unmappedDir / kBrainsFile), ReadFile(mappedDir / kBrainsFile));

    // Runs with short gaps between them, and one far past the end.
    for (int number : {3, 7, 10, 11, 60}) {
        record.bytes[1] = static_cast<std::uint8_t>(number);
        mapped.Write(number, record);
        unmapped.Write(number, record);
    }
    unmapped.WriteBack();
    EXPECT_EQ(ReadFile(unmappedDir / kBrainsFile), ReadFile(mappedDir / kBrainsFile));

    // One byte changed at the edges of the parts written back alone, and a record written again
    // as it is: the file follows each.
    for (int at : {0, 511, 512, 2600, sim::kRecordBytes - 1}) {
        sim::BrainRecord changed;
        mapped.Read(7, changed);
        changed.bytes[static_cast<std::size_t>(at)] ^= 0x5A;
        for (int again = 0; again < 2; ++again) {
            mapped.Write(7, changed);
            unmapped.Write(7, changed);
            unmapped.WriteBack();
            EXPECT_EQ(ReadFile(unmappedDir / kBrainsFile), ReadFile(mappedDir / kBrainsFile)) << "byte " << at;
        }
    }
}

// A record lent from memory and changed in place, anywhere within the part its borrower said it
// may change (at the edges of the blocks written back alone too), reaches the file at WriteBack,
// as through the map.
TEST(BrainFile, UnmappedLentRecordsChangedInPlaceAreWrittenBack) {
    TestDir mappedDir, unmappedDir;
    std::string start(3 * sim::kRecordBytes, '\0');
    for (std::size_t i = 0; i < start.size(); ++i) start[i] = static_cast<char>(i * 7);
    WriteFile(mappedDir / kBrainsFile, start);
    WriteFile(unmappedDir / kBrainsFile, start);
    BrainFile mapped(mappedDir / kBrainsFile, 81, false, true);
    BrainFile unmapped(unmappedDir / kBrainsFile, 81, false, false);
    for (int changed : {1, 511, 512, 513, sim::kBrainBytes, sim::kRecordBytes}) {
        for (int at : {0, changed / 2, changed - 1}) {
            for (int number : {1, 3}) {
                mapped.Lend(number, changed)[at] ^= 0x3C;
                std::uint8_t* lent = unmapped.Lend(number, changed);
                ASSERT_NE(lent, nullptr);
                lent[at] ^= 0x3C;
            }
            unmapped.WriteBack();
            ASSERT_EQ(ReadFile(unmappedDir / kBrainsFile), ReadFile(mappedDir / kBrainsFile))
                << "byte " << at << " of the first " << changed;
        }
    }
    EXPECT_EQ(unmapped.Lend(4, sim::kRecordBytes), nullptr) << "past the end";
}

// Paused, a turn only looks at the animals' records: a file held in memory gets nothing written
// back (in the browser, nothing would be stored again while the world stands still).
TEST(BrainFile, UnmappedPausedTurnWritesNothingBack) {
    TestDir dir;
    BrainFile file(dir / kBrainsFile, 201, true, false);
    sim::World world;
    world.random.Seed(11);
    world.brains = &file;
    sim::CreateWorld(world, 200);
    sim::TurnHost host;
    int turns = 0;
    while (world.kindCounts[sim::AdultAnimal] <= 0 && turns < 200) {
        sim::RunTurn(world, host);
        ++turns;
    }
    ASSERT_GT(world.kindCounts[sim::AdultAnimal], 0) << "no animal hatched in " << turns << " turns";
    file.WriteBack();
    // Bytes changed behind the file's back, in the same file: anything written back shows.
    const std::string marked(static_cast<std::size_t>(file.Size()), '\x5A');
    {
        const int fd = ::open((dir / kBrainsFile).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, marked.data(), marked.size(), 0), static_cast<ssize_t>(marked.size()));
        ::close(fd);
    }
    world.viewMode = sim::ViewMode::Paused;
    sim::RunTurn(world, host);
    file.WriteBack();
    EXPECT_EQ(ReadFile(dir / kBrainsFile), marked);
}

// A record the file holds only in part, written with the bytes it reads as (the file's, then
// zeros): the file still grows to hold all of it, as through the map.
TEST(BrainFile, UnmappedRecordReadAsItIsStillGrowsTheFile) {
    TestDir dir;
    WriteFile(dir / kBrainsFile, std::string(sim::kRecordBytes + 10, '\x05'));
    {
        BrainFile file(dir / kBrainsFile, 81, false, false);
        sim::BrainRecord record;
        file.Read(2, record);
        file.Write(2, record);
        EXPECT_EQ(file.Size(), 2 * sim::kRecordBytes);
    }
    std::string expected(2 * sim::kRecordBytes, '\0');
    std::fill_n(expected.begin(), sim::kRecordBytes + 10, '\x05');
    EXPECT_EQ(ReadFile(dir / kBrainsFile), expected);
}

TEST(WorldFiles, EraseRemovesTheFourFilesEvenIfSomeAreGone) {
    TestDir dir;
    MakeStoredWorld(dir.path());
    std::filesystem::remove(dir / kEnvironFile);
    EraseWorld(dir.path());
    for (const char* name : {kBrainsFile, kBiostatFile, kEnvironFile, kHistoryFile})
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

}  // namespace

namespace {

using namespace app;

// A FIFO would block a read for ever and /dev/zero never ends: both are refused at once, by name.
TEST(WorldFiles, OddFilesInPlaceOfWorldFilesAreRefused) {
    for (const char* file : {kEnvironFile, kBiostatFile, kHistoryFile}) {
        for (const char* odd : {"fifo", "zero", "folder"}) {
            SCOPED_TRACE(std::string(file) + " as " + odd);
            TestDir dir;
            MakeStoredWorld(dir.path());
            std::filesystem::remove(dir / file);
            if (std::string(odd) == "fifo") { ASSERT_EQ(::mkfifo((dir / file).c_str(), 0644), 0); }
            if (std::string(odd) == "zero") std::filesystem::create_symlink("/dev/zero", dir / file);
            if (std::string(odd) == "folder") std::filesystem::create_directory(dir / file);
            sim::World world;
            try {
                LoadWorld(world, dir.path());
                ADD_FAILURE() << "accepted";
            } catch (const WorldFileError& e) {
                EXPECT_EQ(std::string(e.what()), std::string(file) + ": not a regular file");
            }
            EXPECT_THROW(CheckWorldFolder(dir.path()), WorldFileError);
        }
    }
}

TEST(WorldFiles, ControlCharactersInAQuotedTextAreEscaped) {
    TestDir dir;
    MakeStoredWorld(dir.path());
    WriteFile(dir / kEnvironFile, " 4321 \r\n 1\r7\x01\xff \r\n 80 \r\n 0 \r\n 4000 \r\n");
    sim::World world;
    try {
        LoadWorld(world, dir.path());
        ADD_FAILURE() << "accepted";
    } catch (const WorldFileError& e) {
        EXPECT_EQ(std::string(e.what()), "ENVIRON.DAT: line 2 is not a number: \"1\\r7\\x01\\xff\"");
    }
    EXPECT_EQ(QuoteFileText(std::string(50, 'a')), "\"" + std::string(40, 'a') + "\"...");
    EXPECT_EQ(QuoteFileText("a\\b\"\t\n"), "\"a\\\\b\\\"\\t\\n\"");
}

ino_t Inode(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each save rewrites the spare copy and exchanges the two names: the live name always holds a
// whole version, the spare the one before, and no file is made anew once both exist.
TEST(WorldFiles, SavesExchangeTheLiveFileWithItsSpare) {
    TestDir dir;
    sim::World world;
    world.Resize(80);
    world.turn = 123456;
    SaveTurnFiles(world, dir.path());  // the first save: no live file yet
    EXPECT_EQ(ReadFile(dir / kEnvironFile).substr(0, 10), " 123456 \r\n");
    EXPECT_FALSE(std::filesystem::exists(SpareFile(dir / kEnvironFile)));

    world.turn = 7;  // a shorter file than the one before
    SaveTurnFiles(world, dir.path());
    const ino_t live = Inode(dir / kEnvironFile), spare = Inode(SpareFile(dir / kEnvironFile));
    EXPECT_EQ(ReadFile(dir / kEnvironFile), EnvironText(world));
    EXPECT_EQ(ReadFile(SpareFile(dir / kEnvironFile)).substr(0, 10), " 123456 \r\n");

    world.turn = 8;
    SaveTurnFiles(world, dir.path());
    EXPECT_EQ(ReadFile(dir / kEnvironFile), EnvironText(world));
    EXPECT_EQ(ReadFile(SpareFile(dir / kEnvironFile)), " 7 \r\n 1 \r\n 80 \r\n-1 \r\n 0 \r\n");
    EXPECT_EQ(Inode(dir / kEnvironFile), spare);
    EXPECT_EQ(Inode(SpareFile(dir / kEnvironFile)), live);
    EXPECT_FALSE(WorldExists(dir.path()));  // spares and saved files without BRAINS.DAT

    // The erase takes the spares too.
    WriteFile(dir / kBrainsFile, "");
    SaveHistory(world.history, dir.path());
    SaveHistory(world.history, dir.path());
    EraseWorld(dir.path());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Held open between saves, the two copies must still change places at every save: the live name
// the newest whole version, the spare the one before, whether the file grows or shrinks.
TEST(WorldFiles, TurnFilesKeepTheirCopiesInStep) {
    TestDir dir;
    sim::World world;
    world.Resize(80);
    TurnFiles files(dir.path());
    std::string environBefore, biostatBefore;
    ino_t liveBefore = 0;
    for (const int turn : {123456, 7, 8, 1234567, 9, 10, 11}) {
        SCOPED_TRACE(turn);
        world.turn = turn;
        world.units[1].energy = static_cast<std::uint8_t>(turn);
        files.Save(world);
        EXPECT_EQ(ReadFile(dir / kEnvironFile), EnvironText(world));
        EXPECT_EQ(ReadFile(dir / kBiostatFile), BiostatBytes(world));
        if (liveBefore != 0) {
            EXPECT_EQ(ReadFile(SpareFile(dir / kEnvironFile)), environBefore);
            EXPECT_EQ(ReadFile(SpareFile(dir / kBiostatFile)), biostatBefore);
            EXPECT_EQ(Inode(SpareFile(dir / kEnvironFile)), liveBefore);
        }
        environBefore = EnvironText(world);
        biostatBefore = BiostatBytes(world);
        liveBefore = Inode(dir / kEnvironFile);
    }
    // Files removed from under it (a new world's set-up): forgotten first, it starts again by name.
    files.Forget();
    EraseWorld(dir.path());
    world.turn = 3;
    files.Save(world);
    files.Save(world);
    EXPECT_EQ(ReadFile(dir / kEnvironFile), EnvironText(world));
    EXPECT_EQ(ReadFile(SpareFile(dir / kEnvironFile)), EnvironText(world));
}

// Whatever stands in place of a spare copy, a save that cannot use it changes no world file and
// writes nothing through it.
TEST(WorldFiles, SaveThatCannotUseItsSpareChangesNothing) {
    for (const char* odd : {"folder", "fifo", "link"}) {
        SCOPED_TRACE(odd);
        TestDir dir;
        const sim::World saved = MakeStoredWorld(dir.path());
        const std::filesystem::path spare = SpareFile(dir / kBiostatFile);
        std::filesystem::remove(spare);
        WriteFile(dir / "elsewhere", "keep");
        if (std::string(odd) == "folder") std::filesystem::create_directory(spare);
        if (std::string(odd) == "fifo") { ASSERT_EQ(::mkfifo(spare.c_str(), 0644), 0); }
        if (std::string(odd) == "link") std::filesystem::create_symlink(dir / "elsewhere", spare);
        const std::string before = ReadFile(dir / kBiostatFile);
        sim::World changed = saved;
        changed.units[3].energy = 99;
        try {
            SaveTurnFiles(changed, dir.path());
            ADD_FAILURE() << "saved";
        } catch (const WorldFileError& e) {
            EXPECT_EQ(std::string(e.what()), "BIOSTAT.DAT.spare: not a regular file");
        }
        EXPECT_EQ(ReadFile(dir / kBiostatFile), before);
        EXPECT_EQ(ReadFile(dir / "elsewhere"), "keep");
        EXPECT_THROW(CheckWorldFolder(dir.path()), WorldFileError);
        RemoveSpareFiles(dir.path());  // leaves what is not its own
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(spare)));
    }
}

TEST(WorldFiles, FolderCheckMakesTheSparesOrNothing) {
    TestDir dir;
    MakeStoredWorld(dir.path());
    CheckWorldFolder(dir.path());
    for (const char* name : {kEnvironFile, kBiostatFile, kHistoryFile})
        EXPECT_TRUE(std::filesystem::is_regular_file(SpareFile(dir / name))) << name;
    RemoveSpareFiles(dir.path());
    // The last spare cannot be made: the ones made before it go again.
    std::filesystem::create_directory(SpareFile(dir / kHistoryFile));
    EXPECT_THROW(CheckWorldFolder(dir.path()), WorldFileError);
    EXPECT_FALSE(std::filesystem::exists(SpareFile(dir / kEnvironFile)));
    EXPECT_FALSE(std::filesystem::exists(SpareFile(dir / kBiostatFile)));
}

// Space is reserved, not only promised: a file with holes is filled at the start, and growth
// allocates its blocks, so a full disk can never fault a page of the map.
TEST(BrainFile, DiskSpaceIsReservedForEveryMappedRecord) {
    TestDir dir;
    const std::filesystem::path path = dir / kBrainsFile;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 10 * sim::kRecordBytes), 0);  // all hole
        ::close(fd);
    }
    auto allocated = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return static_cast<std::int64_t>(st.st_blocks) * 512;
    };
    ASSERT_LT(allocated(), sim::kRecordBytes);
    BrainFile file(path, 81, false);
    EXPECT_GE(allocated(), 10 * sim::kRecordBytes);
    sim::BrainRecord record;
    record.bytes.fill(1);
    file.Write(40, record);
    EXPECT_GE(allocated(), 40 * sim::kRecordBytes);
    EXPECT_EQ(file.Size(), 40 * sim::kRecordBytes);
}

// A record the file cannot grow to hold (a full disk, a file size limit) is one error naming the
// file, and leaves no part of itself behind: the file still ends after its last whole record.
TEST(BrainFile, GrowthThatFailsLeavesTheFileAsItWas) {
    TestDir dir;
    const std::filesystem::path path = dir / kBrainsFile;
    BrainFile file(path, 81, true);
    sim::BrainRecord record;
    record.bytes.fill(3);
    file.Write(1, record);
    file.Write(2, record);
    {
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = 2 * sim::kRecordBytes + sim::kRecordBytes / 2;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            file.Write(3, record);
            ADD_FAILURE() << "grew past the limit";
        } catch (const WorldFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("BRAINS.DAT: cannot grow: ", 0), 0u) << e.what();
        }
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 2u * sim::kRecordBytes);
    EXPECT_EQ(file.Size(), 2 * sim::kRecordBytes);
    // Room again: the same record goes in whole.
    file.Write(3, record);
    EXPECT_EQ(std::filesystem::file_size(path), 3u * sim::kRecordBytes);
    EXPECT_EQ(ReadFile(path).substr(2 * sim::kRecordBytes), std::string(sim::kRecordBytes, '\x03'));
}

TEST(BrainFile, OnlyARegularFileIsOpened) {
    TestDir dir;
    ASSERT_EQ(::mkfifo((dir / kBrainsFile).c_str(), 0644), 0);
    EXPECT_THROW(BrainFile(dir / kBrainsFile, 81, true), WorldFileError);
    std::filesystem::remove(dir / kBrainsFile);
    std::filesystem::create_symlink("/dev/zero", dir / kBrainsFile);
    try {
        BrainFile file(dir / kBrainsFile, 81, true);
        ADD_FAILURE() << "opened";
    } catch (const WorldFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "BRAINS.DAT: a link where the run writes its own file; remove the link (or put the file itself "
                  "there)");
    }
}

// QUIT.TMP is made without following a link planted after the start: the file it points at is
// neither made nor emptied. One left by an earlier run is emptied in place.
TEST(WorldFiles, QuitMarkerFollowsNoLink) {
    TestDir dir;
    WriteFile(dir / "victim", "keep");
    std::filesystem::create_symlink(dir / "victim", dir / kQuitFile);
    EXPECT_THROW(CreateQuitMarker(dir.path()), WorldFileError);
    EXPECT_EQ(ReadFile(dir / "victim"), "keep");
    std::filesystem::remove(dir / kQuitFile);
    std::filesystem::create_symlink(dir / "gone", dir / kQuitFile);
    EXPECT_THROW(CreateQuitMarker(dir.path()), WorldFileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    std::filesystem::remove(dir / kQuitFile);
    WriteFile(dir / kQuitFile, "old");
    CreateQuitMarker(dir.path());
    EXPECT_EQ(ReadFile(dir / kQuitFile), "");
}

}  // namespace

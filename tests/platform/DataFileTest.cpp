/*
 * Tests DataFile, which resolves a data file's name. The current directory is searched first, then
 * a "data" folder next to the running program, and names match whatever their case. A name found
 * nowhere comes back as a plain relative name. The fixture moves into a fresh temporary directory
 * for each test, and afterwards removes only the files it created beside the program.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

class DataFileLookup : public ::testing::Test {
protected:
    void SetUp() override {
        saved = fs::current_path();
        work = fs::temp_directory_path() / ("tv_data_" + std::to_string(::getpid()));
        fs::create_directories(work);
        fs::current_path(work);
        // The program's own path is read from /proc/self/exe, so this lookup works only on Linux.
        beside = fs::read_symlink("/proc/self/exe").parent_path() / "data";
        fs::create_directories(beside);
        // The process id in every file name keeps the test away from real data files and from
        // other runs.
        unique = "TvLookup" + std::to_string(::getpid());
    }
    void TearDown() override {
        fs::current_path(saved);
        fs::remove_all(work);
        for (const auto& name : created) fs::remove(beside / name);
    }
    void Touch(const fs::path& file) {
        std::ofstream(file) << "x";
        // Only files beside the program are recorded, since TearDown removes the work directory
        // whole.
        if (file.parent_path() == beside) created.push_back(file.filename());
    }

    fs::path saved, work, beside;
    std::string unique;
    std::vector<fs::path> created;
};

TEST_F(DataFileLookup, CurrentDirectoryComesFirst) {
    Touch(beside / (unique + ".PAL"));
    Touch(work / (unique + ".PAL"));
    // When the file is found in the current directory, the result is the bare name, not a path
    // into the work folder.
    EXPECT_EQ(DataFile(unique + ".PAL"), fs::path(unique + ".PAL"));
}

TEST_F(DataFileLookup, ThenTheDataFolderBesideTheProgram) {
    Touch(beside / (unique + ".MFI"));
    EXPECT_EQ(DataFile(unique + ".MFI"), beside / (unique + ".MFI"));
}

TEST_F(DataFileLookup, NamesMatchWithoutRegardToCase) {
    Touch(work / (unique + "GROUND.BSV"));
    // The name as spelled on disk is returned, so a later open succeeds on a case-sensitive file
    // system.
    EXPECT_EQ(DataFile(unique + "Ground.BSV"), fs::path(unique + "GROUND.BSV"));
    Touch(beside / (unique + "fnt5x5.mfi"));
    EXPECT_EQ(DataFile(unique + "FNT5X5.MFI"), beside / (unique + "fnt5x5.mfi"));
}

TEST_F(DataFileLookup, FoundNowhereGivesTheCurrentDirectoryName) {
    EXPECT_EQ(DataFile(unique + "Nowhere.MFI"), fs::path(unique + "Nowhere.MFI"));
    // A folder of that name is no data file.
    fs::create_directories(work / (unique + "Dir.PAL"));
    // A directory is not taken as a match, so the name falls back to the current directory, as in
    // the case above.
    EXPECT_EQ(DataFile(unique + "Dir.PAL"), fs::path(unique + "Dir.PAL"));
}

TEST_F(DataFileLookup, AbsoluteNamesStandAsTheyAre) {
    EXPECT_EQ(DataFile("/no/such/COLORS.PAL"), fs::path("/no/such/COLORS.PAL"));
}

}  // namespace
}  // namespace platform

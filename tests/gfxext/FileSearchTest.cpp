/*
 * Tests file search. FileExists is checked in a scratch directory: it answers -1 when a name or
 * wildcard pattern finds an ordinary file and 0 otherwise. MatchesPattern is checked on names and
 * patterns alone, with no files involved.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gfxext/FileSearch.h"
#include "tests/gfx/Files.h"

namespace {

using testing_gfx::ScratchDirectory;

TEST(FileSearchTest, FindsOrdinaryFilesOnly) {
    ScratchDirectory directory;
    directory.Write("BRAINS.DAT", {1});
    directory.Write(".HIDDEN.DAT", {});
    std::filesystem::create_directory(directory.Path() / "SAVES.BRA");
    std::filesystem::create_directory(directory.Path() / "sub");
    directory.Write("sub/LOCKED.TXT", {});
    // The file is made read-only, and it must still be found.
    std::filesystem::permissions(directory.Path() / "sub/LOCKED.TXT", std::filesystem::perms::owner_read);

    struct Case {
        const char* name;
        int expected;
    };
    // Directories never count, so SAVES.BRA and *.BRA give 0, since the only .BRA entry is a
    // directory. A name starting with a dot is found, and an empty name or one ending in a slash
    // finds nothing.
    for (const Case& c : {Case{"BRAINS.DAT", -1}, Case{"ENVIRON.DAT", 0}, Case{"SAVES.BRA", 0}, Case{"*.BRA", 0},
                          Case{"*.DAT", -1}, Case{".HIDDEN.DAT", -1}, Case{"?RAINS.DAT", -1}, Case{"B*", -1},
                          Case{"sub/LOCKED.TXT", -1}, Case{"sub/*.TXT", -1}, Case{"sub/*.DAT", 0}, Case{"sub", 0},
                          Case{"nowhere/*.*", 0}, Case{"nowhere/X.DAT", 0}, Case{"", 0}, Case{"sub/", 0}}) {
        EXPECT_EQ(gfxext::FileExists(c.name), c.expected) << c.name;
    }
    // A brain file saved later is found by the pattern.
    directory.Write("MYBRAIN.BRA", {});
    EXPECT_EQ(gfxext::FileExists("*.BRA"), -1);
    // The new file is found both through the relative pattern and through the directory's full
    // path.
    EXPECT_EQ(gfxext::FileExists((directory.Path() / "*.BRA").string()), -1);
}

TEST(FileSearchTest, WildcardsMatchAsOnTheOldSystem) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // *.* also matches a name with no dot, ? stands for exactly one character, the pattern must
    // cover the whole name, and case counts.
    for (const Case& c : {Case{"BRAINS.DAT", "*.DAT", true}, Case{"BRAINS.DAT", "*.BRA", false},
                          Case{"BRAINS.DAT", "*.*", true}, Case{"README", "*.*", true}, Case{"README", "READ*.*", true},
                          Case{"BRAINS.DAT", "BRAIN?.DAT", true}, Case{"BRAIN.DAT", "BRAIN?.DAT", false},
                          Case{"A.B.C", "*.C", true}, Case{"ABC", "A*B*C", true}, Case{"ABXC", "A*B", false},
                          Case{"", "*", true}, Case{"X", "", false}, Case{"brains.dat", "BRAINS.DAT", false}}) {
        EXPECT_EQ(gfxext::MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

}  // namespace

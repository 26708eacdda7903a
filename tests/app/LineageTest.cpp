// The genealogy through the real program: LINEAGE.DAT against the reference world's events, kills
// and restarts, gaps, damaged files, and the exports made from it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/WorldFiles.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FolderFiles;
using testing_support::Lines;
using testing_support::Outcome;
using testing_support::ScriptInBoth;
using testing_support::ReadFile;
using testing_support::Shell;
using testing_support::Terravox;
using testing_support::TestDir;
using testing_support::WorldFilesThatDiffer;
using testing_support::WriteFile;

// One life of the phylogeny CSV.
struct Row {
    // A row read back through the defaulted comparison below, so every field here takes part when
    // two phylogenies are compared; destruction and hatch hold -1 when the CSV leaves them empty.
    long id = 0;
    std::vector<long> ancestors;  // empty for [none]
    long origin = 0, destruction = -1, slot = 0, hatch = -1, species = 0, generation = 0;
    std::string implantedFrom;
    bool operator==(const Row&) const = default;
};

long NumberOr(const std::string& text, long none) { return text.empty() ? none : std::stol(text); }

// Parses the CSV that --phylogeny-csv writes into rows keyed by id, so iterating the map visits
// lives in ascending id order, which ExpectLivesOfASlotInTurn depends on.
std::map<long, Row> ReadPhylogeny(const fs::path& csv) {
    const auto lines = Lines(ReadFile(csv));
    EXPECT_FALSE(lines.empty());
    // After the failure above, the empty map is returned so that the header check never reads
    // lines[0] of an empty file.
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0], "id,ancestor_list,origin_time,destruction_time,slot,hatch_time,species,generation,"
                        "implanted_from");
    std::map<long, Row> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The ancestor list is the one quoted field ("[3, 7]"); [none] stands bare.
        std::string line = lines[i];
        // The ancestor list is cut out between the first '[' and ']' and the rest is glued back
        // together. For 5,"[3, 7]",120,,4,130,1,2, the list is "3, 7" and the rest becomes
        // 5,,120,,4,130,1,2, once the quotes are gone.
        const std::size_t open = line.find('['), close = line.find(']');
        const std::string list = line.substr(open + 1, close - open - 1);
        std::string rest = line.substr(0, open) + line.substr(close + 1);
        rest.erase(std::remove(rest.begin(), rest.end(), '"'), rest.end());
        std::vector<std::string> f;
        std::stringstream fields(rest);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        // std::getline yields no field after a trailing comma, so the example above splits into 8
        // fields; the empty implanted_from is added here to make 9.
        if (!rest.empty() && rest.back() == ',') f.push_back("");
        EXPECT_EQ(f.size(), 9u) << line;
        // A line with the wrong field count is reported above and skipped, so the indexing below
        // never runs past f.
        if (f.size() != 9u) continue;
        Row r;
        r.id = std::stol(f[0]);
        if (list != "none") {
            std::stringstream ids(list);
            // Splitting "3, 7" on commas gives "3" and " 7"; std::stol skips the leading space.
            for (std::string id; std::getline(ids, id, ',');) r.ancestors.push_back(std::stol(id));
        }
        r.origin = std::stol(f[2]);
        r.destruction = NumberOr(f[3], -1);
        r.slot = std::stol(f[4]);
        r.hatch = NumberOr(f[5], -1);
        r.species = std::stol(f[6]);
        r.generation = std::stol(f[7]);
        r.implantedFrom = f[8];
        // A repeated id replaces the earlier row rather than adding a second one.
        rows[r.id] = r;
    }
    return rows;
}

// Runs the program's export in dir, which leaves phylogeny.csv there, then parses that file; the
// Newick test's script later reads the same file.
std::map<long, Row> Phylogeny(const fs::path& dir) {
    const Outcome r = Terravox(dir, "--phylogeny-csv phylogeny.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadPhylogeny(dir / "phylogeny.csv");
}

// Slot -> egg (true) or adult (false), for every animal and egg of BIOSTAT.DAT.
std::map<long, bool> StoredAnimals(const fs::path& dir) {
    // BIOSTAT.DAT is read as 9-byte records, one per slot, with the unit's kind in byte 4.
    const std::string units = ReadFile(dir / app::kBiostatFile);
    std::map<long, bool> animals;
    // Only whole records count. With 1085 bytes, slot 119 ends at byte 1079 and is read, while
    // slot 120 would need byte 1088 and stops the loop.
    for (std::size_t slot = 0; slot * 9 + 8 < units.size(); ++slot) {
        const int kind = units[slot * 9 + 4];
        // Kind 3 maps to true (egg) and kind 2 to false (adult); every other kind, empty slots
        // included, is left out.
        if (kind == 2 || kind == 3) animals[static_cast<long>(slot)] = kind == 3;
    }
    return animals;
}

// The lives the phylogeny holds alive are the animals and eggs of BIOSTAT.DAT, hatched or not as
// they are there (a life found already hatched when tracking began has no hatch turn).
void ExpectLivingAreStored(const std::map<long, Row>& rows, const fs::path& dir) {
    const std::map<long, bool> stored = StoredAnimals(dir);
    std::set<long> living;
    for (const auto& [id, r] : rows) {
        // Lives with a destruction turn are dead and have nothing to match in the stored world.
        if (r.destruction >= 0) continue;
        // insert reports false when the slot is already in the set, so two living lives in one
        // slot fail here.
        EXPECT_TRUE(living.insert(r.slot).second) << "two living lives in slot " << r.slot;
        const auto unit = stored.find(r.slot);
        if (unit == stored.end()) {
            ADD_FAILURE() << "id " << id << " lives in slot " << r.slot << ", which holds no animal or egg";
            continue;
        }
        // A stored egg must have no hatch turn. A stored adult must have one, unless it has no
        // ancestors, the case of a life found already hatched.
        if (unit->second) EXPECT_LT(r.hatch, 0) << "id " << id << " is an egg";
        else EXPECT_TRUE(r.hatch >= 0 || r.ancestors.empty()) << "id " << id << " has hatched";
    }
    // Each living slot was found among the stored ones above, so equal sizes also mean that no
    // stored animal or egg lacks a living life.
    EXPECT_EQ(living.size(), stored.size());
}

// Lives of one slot follow each other: none begins before the one before it ended.
void ExpectLivesOfASlotInTurn(const std::map<long, Row>& rows) {
    // Maps each slot to the destruction turn of the latest life seen in it, -1 while that life
    // still lives.
    std::map<long, long> endOfSlot;
    long expectedId = 1;
    for (const auto& [id, r] : rows) {
        // Rows come in ascending id order from the map, so this also checks that the ids run 1, 2,
        // 3 with no gap.
        EXPECT_EQ(id, expectedId++) << "ids count up from 1 without a gap";
        const auto last = endOfSlot.find(r.slot);
        if (last != endOfSlot.end()) {
            // The previous life of the slot must have ended (-1 means it still lives) before a new
            // id takes the slot.
            EXPECT_GE(last->second, 0) << "id " << id << " born into the slot of a living one";
            // Equality is allowed: a slot freed at turn 40 may hold a new life whose origin is
            // also 40.
            EXPECT_LE(last->second, r.origin) << "id " << id;
        }
        endOfSlot[r.slot] = r.destruction;
        if (r.hatch >= 0) {
            EXPECT_GE(r.hatch, r.origin);
        }
        if (r.destruction >= 0) {
            // std::max with a hatch of -1 leaves origin as the bound, so eggs that never hatched
            // are checked against their origin only.
            EXPECT_GE(r.destruction, std::max(r.origin, r.hatch));
        }
    }
}

// TERRAVOX_ORACLE_DIR is a path given at build time as a string literal.
std::string OracleDir() { return TERRAVOX_ORACLE_DIR; }
bool HaveOracle() {
    // std::system returns 0 only when python3 runs the empty program, so the reference script both
    // exists and has an interpreter to run it.
    return fs::exists(OracleDir() + "/lineage_events.py") && std::system("python3 -c '' 2>/dev/null") == 0;
}

TEST(Lineage, AgreesWithTheReferenceWorldEventByEventAndChangesNoWorldFile) {
    if (!HaveOracle()) GTEST_SKIP() << "python3 or the reference world is missing";
    TestDir tracked, plain, reference;
    // Both runs get exactly the same world arguments, so --lineage is the only difference between
    // them.
    const std::string world = "--headless --units 120 --seed 3 --turns 600";
    ASSERT_EQ(Terravox(tracked.path(), world + " --lineage").status, 0);
    ASSERT_EQ(Terravox(plain.path(), world).status, 0);
    auto files = FolderFiles(tracked.path());
    // LINEAGE.DAT must exist in the tracked folder; once it is erased, the remaining files must
    // match the untracked run byte for byte.
    ASSERT_EQ(files.erase("LINEAGE.DAT"), 1u);
    EXPECT_TRUE(files == FolderFiles(plain.path())) << "the world files are the same with and without --lineage";

    // The reference script prints one event per line: kind, turn, slot, and for an egg the layer's
    // and the mate's slots.
    const Outcome events = Shell("python3 '" + OracleDir() + "/lineage_events.py' --dir ref --units 120 --seed 3 --turns 600",
                               reference.path());
    ASSERT_EQ(events.status, 0) << events.err;
    // Each egg and founder egg is a new id, in the order the world makes them; parents are the ids
    // of whoever lived in the layer's and the mate's slots at that moment.
    std::map<long, Row> expected;
    std::map<long, long> idInSlot;
    long lastId = 0;
    for (const std::string& line : Lines(events.out)) {
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ',');) f.push_back(field);
        const long turn = std::stol(f[1]), slot = std::stol(f[2]);
        // Eggs and founders take consecutive ids in event order. A founder in slot 5 at turn 0
        // becomes id 1; an egg at turn 30 in slot 9 laid by slots 5 and 12 gets ancestors {1, id
        // of slot 12}.
        if (f[0] == "egg" || f[0] == "founder") {
            Row r;
            r.id = ++lastId;
            r.slot = slot;
            r.origin = turn;
            // map::at throws std::out_of_range when a parent slot holds no life, which fails the
            // test rather than inventing a parent.
            if (f[0] == "egg") r.ancestors = {idInSlot.at(std::stol(f[3])), idInSlot.at(std::stol(f[4]))};
            expected[r.id] = r;
            idInSlot[slot] = r.id;
        } else if (f[0] == "hatch") {
            expected[idInSlot.at(slot)].hatch = turn;
        } else {
            expected[idInSlot.at(slot)].destruction = turn;
            idInSlot.erase(slot);
        }
    }
    // More than 40 lives are required so that the comparison below covers real births.
    ASSERT_GT(expected.size(), 40u) << "a world with births to check";
    auto rows = Phylogeny(tracked.path());
    for (auto& [id, r] : rows) {
        // Checked elsewhere: species, generation, the file of an implant.
        r.species = r.generation = 0;
        r.implantedFrom.clear();
    }
    EXPECT_TRUE(rows == expected);
    // The map comparison above prints only true or false, so this loop names the first expected id
    // that is missing or differs; count is checked first so that operator[] never inserts.
    for (const auto& [id, r] : expected) {
        if (rows.count(id) && rows[id] == r) continue;
        ADD_FAILURE() << "first difference at id " << id;
        break;
    }
    // The living lives of the tracked run must match the animals and eggs left in its BIOSTAT.DAT.
    ExpectLivingAreStored(Phylogeny(tracked.path()), tracked.path());
}

// The screen's passes keep the lineage as the unattended ones do; paused passes add nothing.
TEST(Lineage, OnTheScreenTooWithPausedPasses) {
    TestDir plain, tracked;
    // The same script runs in both folders, with --lineage only in the second; between the two
    // "key p" lines the world is paused for 6 frames.
    const auto runs = ScriptInBoth(plain, tracked, "wait 40\nkey p\nwait 6\nkey p\nwait 40\nkey Esc\n", "--lineage");
    ASSERT_EQ(runs.plain.status, 0) << runs.plain.err;
    ASSERT_EQ(runs.other.status, 0) << runs.other.err;
    // An empty list means no world file differs between the plain and tracked runs.
    EXPECT_EQ(WorldFilesThatDiffer(plain, tracked), std::vector<std::string>{});
    const auto rows = Phylogeny(tracked.path());
    EXPECT_GE(rows.size(), 8u) << "the founder eggs at least";
    ExpectLivesOfASlotInTurn(rows);
    ExpectLivingAreStored(rows, tracked.path());
}

TEST(Lineage, KilledAtAnyMomentGoesOnWithoutLossOrRepeat) {
    TestDir dir;
    // Six runs in one folder, each killed at a different moment.
    for (int kill = 0; kill < 6; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // In the child, exit codes 99 and 98 mark a failed chdir or exec; the parent then sees
            // a normal exit, and WIFSIGNALED fails.
            if (chdir(dir.path().c_str()) != 0) _exit(99);
            // No --turns is given, so the run has no set end and is stopped by the kill.
            execl(TERRAVOX_BINARY, TERRAVOX_BINARY, "--headless", "--units", "400", "--seed", "4", "--lineage",
                  nullptr);
            _exit(98);
        }
        // Waits of 150, 187, 224, 261, 298 and 335 ms make the kills fall at different points of
        // the work.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * kill));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // A final normal run of 20 turns starts from whatever the last kill left.
    const Outcome r = Terravox(dir.path(), "--headless --turns 20 --lineage");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Phylogeny(dir.path());
    ASSERT_GT(rows.size(), 30u);
    ExpectLivesOfASlotInTurn(rows);
    ExpectLivingAreStored(rows, dir.path());
    // std::stol reads the leading number of ENVIRON, the world's current turn; every recorded
    // origin, hatch and death must lie before it.
    const long turn = std::stol(ReadFile(dir / app::kEnvironFile));
    for (const auto& [id, row] : rows) EXPECT_LT(std::max({row.origin, row.hatch, row.destruction}), turn);
}

// A pass whose records reached the file but not the world files: they are dropped and made anew.
TEST(Lineage, RecordsOfAPassTheWorldDoesNotHoldAreDropped) {
    TestDir dir, saved;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 600 --seed 6 --turns 300 --lineage").status, 0);
    // Keeps a copy of every file as it was at turn 300.
    for (const auto& [name, bytes] : FolderFiles(dir.path())) WriteFile(saved / name, bytes);
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 30 --lineage").status, 0);
    // The world as it was 30 turns ago, with the lineage of now: as if killed after writing the
    // lineage of a pass but before saving it, many times over.
    for (const char* name : {app::kBiostatFile, app::kEnvironFile, app::kHistoryFile})
        WriteFile(dir / name, ReadFile(saved / name));
    const std::string lineage = ReadFile(dir / "LINEAGE.DAT");
    Outcome r = Terravox(dir.path(), "--headless --turns 0 --lineage");
    // With --turns 0 the run only loads; a lineage 30 passes ahead must be refused, and the check
    // below shows it is left untouched.
    EXPECT_NE(r.status, 0) << "thirty passes are more than a kill can leave";
    EXPECT_TRUE(ReadFile(dir / "LINEAGE.DAT") == lineage);
    // One pass ahead is what a kill leaves: the genealogy goes back to what the world holds.
    WriteFile(dir / "LINEAGE.DAT", ReadFile(saved / "LINEAGE.DAT"));
    const auto held = Phylogeny(dir.path());
    // One pass with another seed in the saved copy produces a lineage exactly one pass ahead of
    // dir's world, which is at the same turn.
    ASSERT_EQ(Terravox(saved.path(), "--headless --turns 1 --seed 11 --lineage").status, 0);
    // If that pass made no births, hatchings or deaths, the drop below could not be seen, so the
    // test stops here.
    ASSERT_FALSE(Phylogeny(saved.path()) == held) << "a pass with births, hatchings or deaths to drop";
    WriteFile(dir / "LINEAGE.DAT", ReadFile(saved / "LINEAGE.DAT"));
    r = Terravox(dir.path(), "--headless --turns 0 --lineage");
    EXPECT_EQ(r.status, 0) << r.err;
    // Loading drops the extra pass's records, leaving exactly the genealogy of before.
    EXPECT_TRUE(Phylogeny(dir.path()) == held);
    // Tracking then goes on from the trimmed file and must stay consistent with the world.
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 5 --lineage").status, 0);
    const auto rows = Phylogeny(dir.path());
    ExpectLivesOfASlotInTurn(rows);
    ExpectLivingAreStored(rows, dir.path());
}

TEST(Lineage, AGapIsToldOnceAndItsUnitsGetNewIdsWithoutParents) {
    TestDir dir;
    // Tracked for 150 turns, then 40 more untracked turns, which the message below names as
    // 150..189.
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --seed 7 --turns 150 --lineage").status, 0);
    const auto before = Phylogeny(dir.path());
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 40").status, 0);
    Outcome r = Terravox(dir.path(), "--headless --turns 10 --lineage");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("turns 150..189 ran without --lineage"), std::string::npos) << r.err;
    // A second tracked run must write nothing to stderr: the gap is reported only once.
    r = Terravox(dir.path(), "--headless --turns 10 --lineage");
    EXPECT_EQ(r.err, "") << "said once";

    const auto rows = Phylogeny(dir.path());
    ExpectLivingAreStored(rows, dir.path());
    ExpectLivesOfASlotInTurn(rows);
    for (const auto& [id, row] : before) {
        if (row.destruction >= 0) continue;
        // Alive when tracking stopped: its end is the first turn nobody watched.
        EXPECT_EQ(rows.at(id).destruction, 150) << id;
    }
    long found = 0;
    // Units found at turn 190, where the gap ends, are new lives without ancestors.
    for (const auto& [id, row] : rows)
        if (row.origin == 190 && row.ancestors.empty()) ++found;
    EXPECT_GT(found, 0);
}

TEST(Lineage, ATornRecordIsDroppedWithOneLine) {
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --seed 2 --turns 100 --lineage").status, 0);
    const std::string whole = ReadFile(dir / "LINEAGE.DAT");
    const auto lives = Phylogeny(dir.path());
    // Part of a record, bytes of nothing after a power cut, a record whose end never came.
    for (const std::string& tail : {std::string(5, 'B'), std::string(4096, '\0'), whole.substr(whole.size() - 16, 10)}) {
        WriteFile(dir / "LINEAGE.DAT", whole + tail);
        const Outcome r = Terravox(dir.path(), "--headless --turns 0 --lineage");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("LINEAGE.DAT: a torn record dropped"), std::string::npos) << r.err;
        // Only the part before the tail is checked: the original records must be intact.
        EXPECT_TRUE(ReadFile(dir / "LINEAGE.DAT").substr(0, whole.size()) == whole);
        EXPECT_TRUE(Phylogeny(dir.path()) == lives);
        // Restores the whole file so that each tail is tested on its own.
        WriteFile(dir / "LINEAGE.DAT", whole);
    }
}

TEST(Lineage, BadInputGetsOneLineAndChangesNothing) {
    TestDir other;
    // Seed 1 worlds serve as foreign lineages: one further on (turn 300), one at the same turn 100
    // as the target, and one with 80 units.
    ASSERT_EQ(Terravox(other.path(), "--headless --units 120 --seed 1 --turns 300 --lineage").status, 0);
    const std::string otherLineage = ReadFile(other / "LINEAGE.DAT");
    TestDir sameTurn;
    ASSERT_EQ(Terravox(sameTurn.path(), "--headless --units 120 --seed 1 --turns 100 --lineage").status, 0);
    TestDir smaller;
    ASSERT_EQ(Terravox(smaller.path(), "--headless --units 80 --seed 1 --turns 50 --lineage").status, 0);
    std::string damaged = otherLineage;
    // Flipping one bit in the middle of a copy gives a lineage that is damaged but keeps its
    // length.
    damaged[damaged.size() / 2] ^= 0x40;

    struct Case {
        std::string name;
        std::string lineage;  // LINEAGE.DAT put beside a world of 120 units at turn 100 (none: left out)
        std::string args;
        std::string mention;
        // The cases expect 1 for a bad or missing file and 2 for bad command-line arguments.
        int status;
    } cases[] = {
        {"another world, further on", otherLineage, "--headless --turns 3 --lineage", "past this world's turn 100", 1},
        {"another world, same turn", ReadFile(sameTurn / "LINEAGE.DAT"), "--headless --turns 3 --lineage",
         "living animals and eggs are not this world's", 1},
        {"another world's size", ReadFile(smaller / "LINEAGE.DAT"), "--headless --turns 3 --lineage", "of 80 units", 1},
        {"damaged", damaged, "--headless --turns 3 --lineage", "LINEAGE.DAT: damaged", 1},
        {"no lineage", "my notes\n", "--headless --turns 3 --lineage", "not a terravox lineage", 1},
        {"export without a lineage", "", "--phylogeny-csv p.csv", "LINEAGE.DAT: no lineage here", 1},
        {"tree without a lineage", "", "--newick t.nwk", "LINEAGE.DAT: no lineage here", 1},
        {"export of a damaged one", damaged, "--phylogeny-csv p.csv", "LINEAGE.DAT: damaged", 1},
        {"threshold too high", "", "--headless --turns 3 --lineage --species-threshold 256", "--species-threshold", 2},
        {"threshold not a number", "", "--headless --turns 3 --lineage --species-threshold x", "--species-threshold", 2},
        {"threshold without lineage", "", "--headless --turns 3 --species-threshold 3", "needs --lineage", 2},
        {"export while tracking", "", "--lineage --phylogeny-csv p.csv", "--lineage runs with the world", 2},
    };
    for (const Case& c : cases) {
        TestDir dir;
        // Each case gets a fresh untracked world (seed 5, 120 units, turn 100) with no LINEAGE.DAT
        // of its own.
        ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --seed 5 --turns 100").status, 0);
        // An empty lineage means no file is written at all.
        if (!c.lineage.empty()) WriteFile(dir / "LINEAGE.DAT", c.lineage);
        const auto files = FolderFiles(dir.path());
        const Outcome r = Terravox(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << c.name << ": " << r.err;
        // The folder snapshot taken before the run must be unchanged: no partial write, no export
        // and no new lineage.
        EXPECT_TRUE(FolderFiles(dir.path()) == files) << c.name << ": nothing changed";
    }
}

// Slot `slot`'s brain record of BRAINS.DAT, as a saved brain holds it.
std::string BrainRecordOf(const fs::path& dir, long slot) {
    // Records are 4608 bytes each, at slot times 4608; std::string::substr throws
    // std::out_of_range if that offset lies past the end of the file.
    return ReadFile(dir / app::kBrainsFile).substr(static_cast<std::size_t>(slot) * 4608, 4608);
}

// Debian's Python, where its python3-biopython lives, before any other python3 on the path.
std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
// Works only if the chosen interpreter can import Bio.Phylo; its stderr is discarded.
bool HaveBiopython() { return std::system((Python() + " -c 'import Bio.Phylo' 2>/dev/null").c_str()) == 0; }

TEST(Newick, BiopythonReadsTheLivingAsLeavesAtTheirBirthTurns) {
    if (!HaveBiopython()) GTEST_SKIP() << "python3-biopython is missing";
    TestDir dir;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --seed 3 --turns 600 --lineage").status, 0);
    // Besides the rows, this call leaves phylogeny.csv in dir for check.py to read.
    const auto rows = Phylogeny(dir.path());
    const Outcome r = Terravox(dir.path(), "--newick tree.nwk");
    ASSERT_EQ(r.status, 0) << r.err;
    // Each leaf lies as far from the root as its birth is from the earliest root's.
    WriteFile(dir / "check.py", R"(import csv
from Bio import Phylo
tree = Phylo.read("tree.nwk", "newick")
rows = {r["id"]: r for r in csv.DictReader(open("phylogeny.csv"))}
living = sorted(i for i, r in rows.items() if r["destruction_time"] == "")
leaves = sorted(t.name[2:] for t in tree.get_terminals())
print("leaves", leaves == living, len(leaves))
roots = [int(r["origin_time"]) for r in rows.values() if r["ancestor_list"] == "[none]"]
far = [int(rows[t.name[2:]]["origin_time"]) - tree.distance(t) for t in tree.get_terminals()]
print("depths", len(set(far)) == 1)
print("ancestors", all(rows[c.name[2:]]["destruction_time"] != "" for c in tree.get_nonterminals() if c.name))
)");
    // check.py prints three lines: whether the leaves are exactly the living ids, whether every
    // leaf gives the same birth turn minus distance from the root, and whether every named inner
    // node is a dead life.
    const Outcome check = Shell(Python() + " check.py", dir.path());
    ASSERT_EQ(check.status, 0) << check.err;
    const auto lines = Lines(check.out);
    ASSERT_EQ(lines.size(), 3u) << check.out;
    EXPECT_EQ(lines[0].rfind("leaves True", 0), 0u) << lines[0];
    // "leaves True 0" would mean both sides were empty, so at least one leaf is required.
    EXPECT_NE(lines[0], "leaves True 0");
    EXPECT_EQ(lines[1], "depths True");
    EXPECT_EQ(lines[2], "ancestors True");
}

// Whoever lives is in the species of its mother or in a new one; species numbers count up and are
// never given twice; the first founders are one species at any threshold.
TEST(Species, NewOnesBranchOffPastTheThresholdAndTheLogCountsThoseAlive) {
    std::map<int, std::size_t> speciesCount;
    // Runs the same world at three thresholds: 0, 24 and 255.
    for (const int threshold : {0, 24, 255}) {
        TestDir dir;
        const std::string args = "--headless --units 120 --seed 3 --turns 600 --lineage --log log.csv --log-every 50"
                                 " --species-threshold " + std::to_string(threshold);
        ASSERT_EQ(Terravox(dir.path(), args).status, 0);
        const auto rows = Phylogeny(dir.path());
        std::set<long> species;
        long newest = 0;
        std::set<long> living;
        for (const auto& [id, r] : rows) {
            if (r.ancestors.empty()) {
                EXPECT_EQ(r.species, 1) << "founder " << id << " at threshold " << threshold;
            } else if (r.species != rows.at(r.ancestors[0]).species) {
                EXPECT_GT(r.species, newest) << "id " << id << " founds a species with a new number";
            }
            newest = std::max(newest, r.species);
            species.insert(r.species);
            if (r.destruction < 0) living.insert(r.species);
        }
        speciesCount[threshold] = species.size();
        const auto log = Lines(ReadFile(dir / "log.csv"));
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0].substr(log[0].rfind(',') + 1), "species_alive");
        // The last field of the last log row must equal the number of species with at least one
        // living member.
        EXPECT_EQ(log.back().substr(log.back().rfind(',') + 1), std::to_string(living.size()));
    }
    // At 255 the whole run has a single species, and a threshold of 0 must split off more species
    // than 24.
    EXPECT_EQ(speciesCount[255], 1u);
    EXPECT_GT(speciesCount[0], speciesCount[24]);
}

TEST(Species, ALogBegunBeforeTheSpeciesColumnGoesOnWithoutIt) {
    TestDir dir;
    // A log header with nine columns and no species_alive column.
    const std::string older =
        "turn,autotrophs,adult_animals,eggs,eldest_age,mean_age,mean_growth,turns_since_extinction,mutation_count\n";
    WriteFile(dir / "log.csv", older);
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 80 --seed 2 --turns 20 --lineage --log log.csv --log-every 10").status, 0);
    const auto lines = Lines(ReadFile(dir / "log.csv"));
    ASSERT_EQ(lines.size(), 4u);
    // Eight commas mean nine fields, matching the older header: no species column is added to an
    // existing log.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 8) << lines[i];
}

TEST(Implant, ANewEggCarriesTheBrainAndASeededRunRepeatsExactly) {
    TestDir source;
    ASSERT_EQ(Terravox(source.path(), "--headless --units 120 --seed 3 --turns 300").status, 0);
    const auto animals = StoredAnimals(source.path());
    ASSERT_FALSE(animals.empty());
    // The brain comes from the animal in the lowest slot of a separate 300-turn world.
    const std::string brain = BrainRecordOf(source.path(), animals.begin()->first);
    std::map<std::string, std::string> runs[2];
    for (auto& files : runs) {
        TestDir dir;
        WriteFile(dir / "HUNTER.BRA", brain);
        // Each of the two runs builds the same world, so the two passes of the loop should end in
        // identical folders.
        ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --seed 9 --turns 5").status, 0);
        const std::string before = ReadFile(dir / app::kBiostatFile);
        // No unit number is given, so the brain goes into a new egg.
        Outcome r = Terravox(dir.path(), "--seed 4 --implant HUNTER.BRA --lineage");
        ASSERT_EQ(r.status, 0) << r.err;
        // Placed in the lowest free slot as a founder egg, its brain written, the world saved.
        const std::string after = ReadFile(dir / app::kBiostatFile);
        long slot = 0;
        while (before[static_cast<std::size_t>(slot) * 9 + 4] != 0) ++slot;
        EXPECT_EQ(after[static_cast<std::size_t>(slot) * 9 + 4], 3);
        EXPECT_EQ(after[static_cast<std::size_t>(slot) * 9 + 2], 10);
        // char may be signed, and then 128 would read as -128, so the byte is compared as
        // unsigned.
        EXPECT_EQ(static_cast<unsigned char>(after[static_cast<std::size_t>(slot) * 9 + 3]), 128);
        EXPECT_TRUE(BrainRecordOf(dir.path(), slot) == brain);
        const auto rows = Phylogeny(dir.path());
        ASSERT_FALSE(rows.empty());
        // The highest id is the newest life: it must be the implant, in the chosen slot, with no
        // ancestors.
        EXPECT_EQ(rows.rbegin()->second.implantedFrom, "HUNTER.BRA");
        EXPECT_EQ(rows.rbegin()->second.slot, slot);
        EXPECT_TRUE(rows.rbegin()->second.ancestors.empty());
        r = Terravox(dir.path(), "--headless --seed 5 --turns 40 --lineage");
        ASSERT_EQ(r.status, 0) << r.err;
        files = FolderFiles(dir.path());
    }
    // Both passes ran the same seeded commands, so every file must match byte for byte.
    EXPECT_TRUE(runs[0] == runs[1]);

    // Into a unit that lives: its record, nothing else.
    TestDir dir;
    WriteFile(dir / "HUNTER.BRA", brain);
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --seed 3 --turns 300").status, 0);
    // This time the target is the animal in the highest stored slot, given by number.
    const long unit = StoredAnimals(dir.path()).rbegin()->first;
    const std::string units = ReadFile(dir / app::kBiostatFile);
    ASSERT_EQ(Terravox(dir.path(), "--implant HUNTER.BRA " + std::to_string(unit)).status, 0);
    EXPECT_TRUE(BrainRecordOf(dir.path(), unit) == brain);
    // Only BRAINS.DAT may change: BIOSTAT.DAT keeps every byte.
    EXPECT_TRUE(ReadFile(dir / app::kBiostatFile) == units);
}

// A run killed in the pass after an implant: the implant stays in the lineage, the pass goes.
TEST(Implant, KilledInThePassAfterItKeepsTheImplantedRoot) {
    TestDir dir, saved;
    ASSERT_EQ(Terravox(dir.path(), "--headless --units 120 --seed 3 --turns 150 --lineage").status, 0);
    WriteFile(dir / "HUNTER.BRA", BrainRecordOf(dir.path(), StoredAnimals(dir.path()).begin()->first));
    ASSERT_EQ(Terravox(dir.path(), "--implant HUNTER.BRA --lineage").status, 0);
    // The copy holds the world and lineage just after the implant.
    for (const auto& [name, bytes] : FolderFiles(dir.path())) WriteFile(saved / name, bytes);
    ASSERT_EQ(Terravox(dir.path(), "--headless --turns 1 --lineage").status, 0);
    // The world goes back to just after the implant while the lineage keeps the following pass, as
    // a kill in that pass would leave them.
    for (const char* name : {app::kBiostatFile, app::kEnvironFile, app::kHistoryFile})
        WriteFile(dir / name, ReadFile(saved / name));
    const Outcome r = Terravox(dir.path(), "--headless --turns 3 --lineage");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Phylogeny(dir.path());
    ExpectLivesOfASlotInTurn(rows);
    ExpectLivingAreStored(rows, dir.path());
    long implanted = 0;
    for (const auto& [id, row] : rows) implanted += row.implantedFrom == "HUNTER.BRA";
    // The implant's record survives the dropped pass, and exactly once.
    EXPECT_EQ(implanted, 1);
}

TEST(Implant, BadBrainsUnitsAndFullTablesGetOneLine) {
    TestDir source;
    ASSERT_EQ(Terravox(source.path(), "--headless --units 120 --seed 3 --turns 100").status, 0);
    const std::string brain = BrainRecordOf(source.path(), StoredAnimals(source.path()).begin()->first);
    long autotroph = 0;
    const std::string units = ReadFile(source / app::kBiostatFile);
    while (units[static_cast<std::size_t>(autotroph) * 9 + 4] != 1) ++autotroph;
    struct Case {
        std::string args;
        std::string mention;
        bool full = false;
    } cases[] = {
        {"--implant SHORT.BRA", "SHORT.BRA: 4607 bytes; a saved brain has 4608"},
        {"--implant MISSING.BRA", "MISSING.BRA"},
        {"--implant GOOD.BRA " + std::to_string(autotroph), "holds no brain (it is an autotroph)"},
        {"--implant GOOD.BRA 121", "there is no unit 121"},
        {"--implant GOOD.BRA", "slots are all taken", true},
    };
    for (const Case& c : cases) {
        TestDir dir;
        if (c.full) {
            // TERRAVOX_TEST_DIR is a string literal glued onto the command at compile time; the
            // script builds a world whose slots are all taken.
            const Outcome made = Shell("python3 '" TERRAVOX_TEST_DIR "/make_world.py' --dir . --scenario full", dir.path());
            // GTEST_SKIP returns from the whole test; this is the last case, so the earlier cases
            // have already run.
            if (made.status != 0) GTEST_SKIP() << "python3 is missing";
        } else {
            for (const auto& [name, bytes] : FolderFiles(source.path())) WriteFile(dir / name, bytes);
        }
        // Both brain files are written before the snapshot, so they count as part of the folder
        // that must stay unchanged.
        WriteFile(dir / "SHORT.BRA", brain.substr(1));
        WriteFile(dir / "GOOD.BRA", brain);
        const auto files = FolderFiles(dir.path());
        const Outcome r = Terravox(dir.path(), c.args);
        // Every case here is a bad file or unit, not a bad argument, so each must end with status
        // 1.
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(FolderFiles(dir.path()) == files) << c.args << ": nothing changed";
    }
}

}  // namespace

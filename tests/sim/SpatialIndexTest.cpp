// The scans through the position index must give exactly what the walk over the whole table
// gives: the same meals, fights, neighbours and mates, turn after turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sim/SpatialIndex.h"
#include "sim/Turn.h"
#include "tests/support/MemoryBrains.h"

namespace {

// Two identical worlds with their own in-memory brain stores, one scanning through the position
// index and one walking the whole table.
struct Pair {
    testing_support::MemoryBrains brains;
    sim::World world;
    explicit Pair(bool useIndex) {
        world.brains = &brains;
        world.scratch.useIndex = useIndex;
    }
};

// Compares every slot field, the age included, then the newest history row, then every brain
// record byte for byte. The first difference names the turn and the slot or record.
void ExpectSame(const Pair& a, const Pair& b, int turn) {
    ASSERT_EQ(a.world.units.size(), b.world.units.size());
    for (std::size_t i = 0; i < a.world.units.size(); ++i) {
        const sim::BioUnit& u = a.world.units[i];
        const sim::BioUnit& v = b.world.units[i];
        ASSERT_TRUE(u.x == v.x && u.y == v.y && u.kind == v.kind && u.energy == v.energy &&
                    u.headingOrTimer == v.headingOrTimer && u.variety == v.variety && u.Age() == v.Age())
            << "turn " << turn << ", slot " << i;
    }
    ASSERT_EQ(a.world.history[sim::kNewestRow], b.world.history[sim::kNewestRow]) << "turn " << turn;
    for (std::size_t r = 0; r < a.brains.records.size(); ++r)
        ASSERT_EQ(a.brains.records[r].bytes, b.brains.records[r].bytes) << "turn " << turn << ", record " << r + 1;
}

void RunBoth(Pair& indexed, Pair& plain, int turns) {
    sim::NullHost host;
    for (int t = 0; t < turns; ++t) {
        // Both worlds run the same turn and advance the turn number before they are compared, so
        // the check sees exactly what the next turn will start from.
        sim::RunTurn(indexed.world, host);
        sim::RunTurn(plain.world, host);
        sim::AdvanceTurnNumber(indexed.world);
        sim::AdvanceTurnNumber(plain.world);
        ExpectSame(indexed, plain, t);
        // An ASSERT inside ExpectSame returns only from ExpectSame, so the loop must stop here
        // itself once a fatal failure has been recorded.
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(SpatialIndex, NewWorldsEvolveAsWithoutIt) {
    // Three sizes of world. The largest runs 150 turns and the others 400.
    for (int units : {80, 600, 1500}) {
        SCOPED_TRACE(units);
        Pair indexed(true), plain(false);
        for (Pair* r : {&indexed, &plain}) {
            // Both worlds get the same seed before CreateWorld, so they start from the same table
            // and draw the same sequence afterwards. Any later difference can come only from the
            // index.
            r->world.random.Seed(static_cast<std::uint64_t>(units) * 7 + 1);
            r->world.mutationCount = 3;
            sim::CreateWorld(r->world, units);
        }
        RunBoth(indexed, plain, units > 1000 ? 150 : 400);
    }
}

// Crowds at the corners and edges of the field, on cell borders, and units a damaged file could
// hold (rows past 200, odd kind bytes, random brains).
TEST(SpatialIndex, CrowdsAtEdgesAndOddUnitsAsWithoutIt) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Pair indexed(true), plain(false);
        sim::Random r(seed);
        // The 301 units and their brains are built once from their own generator and then copied
        // into both worlds, after Resize(300).
        std::vector<sim::BioUnit> units(301);
        std::vector<sim::BrainRecord> brains(units.size());
        const int corners[][2] = {{0, 0}, {255, 0}, {0, 200}, {255, 200}, {7, 8}, {128, 100}, {250, 255}};
        for (std::size_t i = 0; i < units.size(); ++i) {
            sim::BioUnit& u = units[i];
            const auto& c = corners[r.Below(7)];
            u.x = static_cast<std::uint8_t>(std::clamp(c[0] + r.Below(13) - 6, 0, 255));
            u.y = static_cast<std::uint8_t>(std::clamp(c[1] + r.Below(13) - 6, 0, 255));
            const int pick = r.Below(100);
            // Kinds by pick: 40 in 100 adult animals, 30 autotrophs, 10 eggs, 17 free and 3 with
            // the odd kind byte 9. Positions lie within 6 of a chosen spot, clamped to 0..255, so
            // rows past 200 occur.
            u.kind = static_cast<std::uint8_t>(pick < 40 ? sim::AdultAnimal : pick < 70 ? sim::Autotroph
                                               : pick < 80 ? sim::AnimalEgg : pick < 97 ? sim::Free : 9);
            u.energy = static_cast<std::uint8_t>(r.Below(256));
            u.headingOrTimer = static_cast<std::uint8_t>(r.Below(20));
            // Autotrophs get variety 1..16 and every other kind 0..15. Energy, timer, age and
            // every brain byte are drawn at random.
            u.variety = static_cast<std::uint8_t>(r.Below(16) + (u.kind == sim::Autotroph ? 1 : 0));
            u.SetAge(r.Below(1000));
            for (auto& byte : brains[i].bytes) byte = static_cast<std::uint8_t>(r.Below(256));
        }
        for (Pair* run : {&indexed, &plain}) {
            run->world.Resize(300);
            run->world.units = units;
            for (std::size_t i = 0; i < brains.size(); ++i) run->brains.records[i] = brains[i];
            run->world.random.Seed(seed + 100);
            run->world.mutationCount = 5;
        }
        RunBoth(indexed, plain, 60);
    }
}

// Edits between turns (a loaded or edited table) are seen: the index of the last turn is kept only
// while the table is as that turn left it.
TEST(SpatialIndex, EditsBetweenTurnsAsWithoutIt) {
    Pair indexed(true), plain(false);
    for (Pair* r : {&indexed, &plain}) {
        r->world.random.Seed(5);
        r->world.mutationCount = 3;
        sim::CreateWorld(r->world, 400);
    }
    sim::NullHost host;
    // Edits come from a generator of their own, so the draws of each world's generator stay the
    // same in both runs.
    sim::Random edits(17);
    for (int t = 0; t < 200; ++t) {
        // Every third turn from t = 1, one slot in 0..400 is set to the same drawn position, kind
        // and energy 100 in both worlds. The change is not reported to the index.
        if (t % 3 == 1) {
            const int slot = edits.Below(401);
            const std::uint8_t x = static_cast<std::uint8_t>(edits.Below(256));
            const std::uint8_t y = static_cast<std::uint8_t>(edits.Below(201));
            const std::uint8_t kind = static_cast<std::uint8_t>(edits.Below(4));
            for (Pair* r : {&indexed, &plain}) {
                sim::BioUnit& u = r->world.units[static_cast<std::size_t>(slot)];
                u.x = x;
                u.y = y;
                u.kind = kind;
                u.energy = 100;
            }
        }
        sim::RunTurn(indexed.world, host);
        sim::RunTurn(plain.world, host);
        sim::AdvanceTurnNumber(indexed.world);
        sim::AdvanceTurnNumber(plain.world);
        ExpectSame(indexed, plain, t);
        if (HasFatalFailure()) return;
    }
}

// The reference answer: the two nearest units of a kind, excluding self, at distances up to 254,
// with a negative unit marking an empty place. The strict comparisons keep the lower slot on ties.
// For example, slots 3, 5 and 8 all at distance 10 give unit {3, 5}, and slot 8 displaces neither.
sim::SpatialIndex::Nearest NearestByWalk(const std::vector<sim::BioUnit>& units, int kind, int x, int y, int self) {
    sim::SpatialIndex::Nearest best;
    for (int j = 0; j < static_cast<int>(units.size()); ++j) {
        const sim::BioUnit& u = units[static_cast<std::size_t>(j)];
        if (u.kind != kind || j == self) continue;
        // The distance is the looked-up square root of the squared Euclidean distance, the same
        // measure the index must give.
        const int d = sim::SqrtLookup((u.x - x) * (u.x - x) + (u.y - y) * (u.y - y));
        if (d > 254) continue;
        if (best.unit[0] < 0 || d < best.distance[0]) {
            best.unit[1] = best.unit[0];
            best.distance[1] = best.distance[0];
            best.unit[0] = j;
            best.distance[0] = d;
        } else if (best.unit[1] < 0 || d < best.distance[1]) {
            best.unit[1] = j;
            best.distance[1] = d;
        }
    }
    // The count is 0, 1 or 2, depending on how many places were filled.
    best.count = (best.unit[0] >= 0) + (best.unit[1] >= 0);
    return best;
}

// Many small tables, units piled on a few spots and at equal distances around the places asked
// about, so that most answers are decided by ties; the index is moved along with the table. Both
// searches, along the kind's list and by discs, on every table.
TEST(SpatialIndex, NearestAndWithinAsTheWalkOverTheTable) {
    for (std::uint64_t seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE(seed);
        // Even seeds pass 0 to SetSparse and odd seeds kMaxUnits, so across the seeds both
        // searches named above are exercised.
        const bool discs = seed % 2 == 0;
        sim::Random r(seed);
        // The table holds 1..400 units when (seed / 2) % 4 is 0 (seeds 1, 8, 9, 16, 17, ...) and
        // 1..40 otherwise.
        const int n = 1 + r.Below((seed / 2) % 4 == 0 ? 400 : 40);
        std::vector<sim::BioUnit> units(static_cast<std::size_t>(n));
        const int spots[][2] = {{0, 0}, {255, 255}, {63, 100}, {64, 100}, {128, 200}, {10, 250}, {200, 5}};
        auto place = [&](sim::BioUnit& u) {
            const auto& c = spots[r.Below(7)];
            // In one case in three the spread is zero and the unit sits exactly on its spot.
            // Otherwise it is 1..5 when seed % 3 is 0, which piles units closely, and 1..120 for
            // the other seeds.
            const int spread = r.Below(3) == 0 ? 0 : 1 + r.Below(seed % 3 == 0 ? 5 : 120);
            u.x = static_cast<std::uint8_t>(std::clamp(c[0] + r.Below(2 * spread + 1) - spread, 0, 255));
            u.y = static_cast<std::uint8_t>(std::clamp(c[1] + r.Below(2 * spread + 1) - spread, 0, 255));
            const int pick = r.Below(10);
            // Kinds: 3 in 10 autotrophs, 3 adult animals, 2 eggs, 1 free and 1 with the odd kind
            // byte 7. Only the kinds from Autotroph to AnimalEgg are asked about.
            u.kind = static_cast<std::uint8_t>(pick < 3 ? sim::Autotroph : pick < 6 ? sim::AdultAnimal
                                                       : pick < 8 ? sim::AnimalEgg : pick < 9 ? sim::Free : 7);
        };
        for (sim::BioUnit& u : units) place(u);
        sim::SpatialIndex index;
        index.SetSparse(discs ? 0 : sim::kMaxUnits);
        index.Build(units);
        for (int step = 0; step < 60; ++step) {
            for (int q = 0; q < 8; ++q) {
                const int self = r.Below(n);
                const sim::BioUnit& s = units[static_cast<std::size_t>(self)];
                // From a unit's own place, or from a spot's, or anywhere.
                int x = s.x, y = s.y;
                // q % 3 chooses the query point: 0 is self's own place, 1 is spot q % 7 (so q = 1,
                // 4 and 7 give spots 1, 4 and 0), and 2 is any point with both coordinates in
                // 0..255.
                if (q % 3 == 1) {
                    x = spots[q % 7][0];
                    y = spots[q % 7][1];
                } else if (q % 3 == 2) {
                    x = r.Below(256);
                    y = r.Below(256);
                }
                for (int kind = sim::Autotroph; kind <= sim::AnimalEgg; ++kind) {
                    const auto want = NearestByWalk(units, kind, x, y, self);
                    const auto got = index.FindNearest(kind, x, y, self);
                    // Count, units and distances must all match, so the index has to resolve ties
                    // in the same order as the walk.
                    ASSERT_EQ(got.count, want.count) << "kind " << kind << " at " << x << "," << y;
                    ASSERT_EQ(got.unit, want.unit) << "kind " << kind << " at " << x << "," << y;
                    ASSERT_EQ(got.distance, want.distance) << "kind " << kind << " at " << x << "," << y;

                    std::vector<int> within, walked;
                    // A search of radius 2 covers the square of 5 by 5 around the point, as the
                    // walk below does with |dx| and |dy| at most 2. Self is not excluded, and each
                    // callback gets the signed offset from the point.
                    index.ForEachWithin(kind, x, y, 2, [&](int j, int dx, int dy) {
                        within.push_back(j);
                        EXPECT_EQ(dx, units[static_cast<std::size_t>(j)].x - x);
                        EXPECT_EQ(dy, units[static_cast<std::size_t>(j)].y - y);
                    });
                    for (int j = 0; j < n; ++j) {
                        const sim::BioUnit& u = units[static_cast<std::size_t>(j)];
                        if (u.kind == kind && std::abs(u.x - x) <= 2 && std::abs(u.y - y) <= 2) walked.push_back(j);
                    }
                    // The index may report units in any order, so its answer is sorted to match
                    // the walk, which runs in slot order.
                    std::sort(within.begin(), within.end());
                    ASSERT_EQ(within, walked) << "kind " << kind << " at " << x << "," << y;
                }
            }
            // Moves, births and deaths, some onto a place another unit holds.
            for (int m = 0; m < 3; ++m) {
                const int j = r.Below(n);
                sim::BioUnit& u = units[static_cast<std::size_t>(j)];
                // Half of the changes move a unit onto the exact place of another unit with a kind
                // drawn from 0..3. The rest place the unit afresh.
                if (r.Below(2) == 0) {
                    const sim::BioUnit& other = units[static_cast<std::size_t>(r.Below(n))];
                    u.x = other.x;
                    u.y = other.y;
                    u.kind = static_cast<std::uint8_t>(r.Below(4));
                } else {
                    place(u);
                }
                // Every change is passed to Update, so the index stays in step with the table for
                // the next queries.
                index.Update(j, u);
            }
            // After each round of changes the per-kind counts of the index must equal a count over
            // the table.
            for (int kind = sim::Autotroph; kind <= sim::AnimalEgg; ++kind)
                ASSERT_EQ(index.Count(kind), std::count_if(units.begin(), units.end(),
                                                           [&](const sim::BioUnit& u) { return u.kind == kind; }));
        }
    }
}

}  // namespace

// The search for the lowest free slot starts where the slots below are known to be taken: a slot
// freed below that point during a turn is found again, a full table gives -1.
TEST(SpatialIndex, LowestFreeSlotWithTheHint) {
    testing_support::MemoryBrains brains;
    sim::World world;
    world.brains = &brains;
    // Every slot is taken except 40 and 60, and the index is built over this table.
    for (sim::BioUnit& u : world.units) u.kind = sim::Autotroph;
    world.units[40].kind = sim::Free;
    world.units[60].kind = sim::Free;
    world.scratch.index.Build(world.units);
    EXPECT_EQ(sim::FindFreeSlot(world), 40);
    world.units[40].kind = sim::AnimalEgg;
    // Moved reports each change of kind, so the index knows which slots below its starting point
    // are taken.
    world.Moved(40);
    EXPECT_EQ(sim::FindFreeSlot(world), 60);
    world.units[60].kind = sim::Autotroph;
    world.Moved(60);
    // With slots 40 and 60 filled, no slot is free.
    EXPECT_EQ(sim::FindFreeSlot(world), -1);
    world.units[7].kind = sim::Free;  // eaten
    world.Moved(7);
    // A slot freed below the point where the last search ended is still found, because Moved
    // reported it.
    EXPECT_EQ(sim::FindFreeSlot(world), 7);
    world.units[7].kind = sim::Autotroph;
    world.Moved(7);
    world.units[world.maxUnit].kind = sim::Free;
    world.Moved(world.maxUnit);
    // The last slot, maxUnit, is found too, so the search covers the whole table.
    EXPECT_EQ(sim::FindFreeSlot(world), world.maxUnit);
    // Outside a turn nothing is assumed: a slot freed behind the index's back is found.
    world.scratch.index.Invalidate();
    world.units[3].kind = sim::Free;
    EXPECT_EQ(sim::FindFreeSlot(world), 3);
}

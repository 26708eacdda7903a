// Whatever the world files hold, loading them either refuses them with one line or gives a world
// whose turns run without reading or writing outside any table (the sanitizer build watches).
#include <gtest/gtest.h>

#include <algorithm>

#include "app/WorldSession.h"
#include "sim/Random.h"
#include "TestDir.h"

namespace {

using testing_support::TestDir;
using testing_support::WriteFile;

std::string RandomBytes(sim::Random& r, std::size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(r.Below(256));
    return bytes;
}

TEST(WorldFuzz, DamagedFilesAreRefusedOrRunSafely) {
    sim::Random r(2024);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        TestDir dir;
        const int maxUnit = round % 5 == 0 ? r.Below(4000) : 80 + r.Below(300);
        const long turn = round % 7 == 0 ? -r.Below(5) : r.Below(1000);
        constexpr int kViews[] = {-1, 0, 2, 1};
        const int view = kViews[r.Below(4)];
        std::string environ = " " + std::to_string(turn) + " \r\n " + std::to_string(r.Below(300)) + " \r\n " +
                              std::to_string(maxUnit) + " \r\n" + (view < 0 ? "-1" : " " + std::to_string(view)) +
                              " \r\n " + std::to_string(r.Below(2000)) + " \r\n";
        if (round % 11 == 0) environ = RandomBytes(r, 30);
        WriteFile(dir / app::kEnvironFile, environ);

        // Unit records: random bytes, rows mostly inside the field so that many worlds load.
        std::string units = RandomBytes(r, static_cast<std::size_t>(maxUnit + 1) * 9 + (round % 13 == 0 ? 1 : 0));
        for (std::size_t i = 1; i < units.size(); i += 9)
            if (round % 9 != 0) units[i] = static_cast<char>(r.Below(201));
        for (std::size_t i = 4; i < units.size(); i += 9)
            if (r.Below(3) != 0) units[i] = static_cast<char>(r.Below(4));
        WriteFile(dir / app::kBiostatFile, units);
        WriteFile(dir / app::kHistoryFile, RandomBytes(r, round % 17 == 0 ? 15000 : 15306));
        // Mostly long enough for the brains of the unit table's animals and eggs, now and then cut short.
        const int records = round % 4 == 0 ? r.Below(60) : std::min(maxUnit, 400) + 1;
        WriteFile(dir / app::kBrainsFile, RandomBytes(r, static_cast<std::size_t>(records) * 4608 + r.Below(100)));

        app::WorldSession session(dir.path());
        bool graphView = false;
        try {
            ASSERT_TRUE(session.ContinueStored(graphView));
        } catch (const app::WorldFileError& e) {
            ++refused;
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
            continue;
        }
        ++accepted;
        sim::World& world = session.World();
        world.random.Seed(static_cast<std::uint64_t>(round));
        app::FileHost host(dir.path());
        for (int t = 0; t < 15; ++t) {
            sim::RunTurn(world, host);
            session.CompletePass();
        }
        for (const sim::BioUnit& u : world.units) EXPECT_LE(u.y, 200);
    }
    EXPECT_GT(accepted, 10);
    EXPECT_GT(refused, 5);
}

}  // namespace

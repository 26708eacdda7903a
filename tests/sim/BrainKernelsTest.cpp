// Every SIMD target the processor runs, the scalar baseline among them, against the plain loops on
// the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/BrainKernels.h"
#include "sim/DistanceKernels.h"
#include "sim/Turn.h"
#include "tests/sim/PlainBrains.h"
#include "tests/support/MemoryBrains.h"

namespace {

using sim::BrainRecord;

// A record of random bytes in which about one connection in `oneIn` is on: the others keep random
// targets and filter bits with operator 0, as evolved brains do.
BrainRecord RandomRecord(sim::Random& r, int oneIn) {
    BrainRecord record;
    for (auto& byte : record.bytes) byte = static_cast<std::uint8_t>(r.Below(256));
    for (int half = 0; half < 2; ++half)
        for (int n = 0; n < sim::kNeurons; ++n)
            for (int k = 0; k < 4; ++k) {
                std::uint8_t& code = record.bytes[half * sim::kBrainBytes + n * 9 + 2 + 2 * k];
                if (r.Below(oneIn) != 0) code &= 0xF0;
                else if ((code & 15) == 0) code |= 1;
            }
    return record;
}

// The parent with `changes` random bytes of its primary brain changed: a typical neighbour.
BrainRecord Mutated(sim::Random& r, BrainRecord record, int changes) {
    for (int i = 0; i < changes; ++i) record.bytes[r.Below(sim::kBrainBytes)] = static_cast<std::uint8_t>(r.Below(256));
    return record;
}

class EveryTarget : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override { sim::kernels::Use(GetParam()); }
    void TearDown() override { sim::kernels::Use(0); }
};

std::string NameOf(const ::testing::TestParamInfo<std::int64_t>& info) {
    std::string name = sim::kernels::TargetName(info.param);
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryTarget, ::testing::ValuesIn(sim::kernels::Targets()), NameOf);

TEST(BrainKernelTargets, TheScalarBaselineIsBuiltAndRuns) {
    const auto targets = sim::kernels::Targets();
    ASSERT_FALSE(targets.empty());
    const bool scalar = std::any_of(targets.begin(), targets.end(), [](std::int64_t t) {
        const std::string name = sim::kernels::TargetName(t);
        return name.find("EMU128") != std::string::npos || name.find("SCALAR") != std::string::npos;
    });
    EXPECT_TRUE(scalar) << "no scalar target among " << targets.size();
}

TEST_P(EveryTarget, BrainDifferenceAgreesWithThePlainCount) {
    sim::Random r(11);
    struct Case {
        const char* what;
        BrainRecord a, b;
    };
    std::vector<Case> cases;
    for (int oneIn : {1, 4, 36, 1000}) {
        const BrainRecord a = RandomRecord(r, oneIn);
        cases.push_back({"unrelated", a, RandomRecord(r, oneIn)});
        for (int changes : {0, 1, 5, 40, 300}) cases.push_back({"neighbour", a, Mutated(r, a, changes)});
    }
    // Differences only where the rules ignore them: other neuron values, connections off in both.
    BrainRecord quiet = RandomRecord(r, 36);
    BrainRecord shadow = quiet;
    for (int n = 0; n < 252; ++n) shadow.bytes[n * 9] ^= 0x5A;
    for (int n = 0; n < sim::kNeurons; ++n)
        for (int k = 0; k < 4; ++k)
            if ((quiet.bytes[n * 9 + 2 + 2 * k] & 15) == 0) {
                shadow.bytes[n * 9 + 1 + 2 * k] ^= 0xFF;
                shadow.bytes[n * 9 + 2 + 2 * k] ^= 0xF0;
            }
    shadow.bytes[sim::kBrainBytes] ^= 1;  // the secondary brain never counts
    cases.push_back({"ignored differences", quiet, shadow});
    // Every connection turned on in one brain only, at the last neuron too.
    BrainRecord off = RandomRecord(r, 1000000), on = off;
    for (int n = 0; n < sim::kNeurons; ++n) on.bytes[n * 9 + 8] |= 1;
    cases.push_back({"on in one only", off, on});

    for (const Case& c : cases) {
        EXPECT_EQ(sim::kernels::BrainDifference(c.a.bytes.data(), c.b.bytes.data()),
                  plain::BrainDifference(c.a.Primary(), c.b.Primary()))
            << c.what;
        EXPECT_EQ(sim::kernels::BrainDifference(c.b.bytes.data(), c.a.bytes.data()),
                  plain::BrainDifference(c.b.Primary(), c.a.Primary()))
            << c.what << " (swapped)";
    }
    EXPECT_EQ(sim::kernels::BrainDifference(quiet.bytes.data(), shadow.bytes.data()), 0);
    EXPECT_EQ(sim::kernels::BrainDifference(off.bytes.data(), on.bytes.data()), 255);
}

TEST_P(EveryTarget, RecombineDrawsAndPicksAsOneDrawPerByte) {
    sim::Random r(5);
    // Seeds near the wrap of the 64-bit state as well.
    for (std::uint64_t seed : {0ULL, 1ULL, 0xFFFFFFFFFFFFFFF0ULL, 0x123456789ABCDEFULL}) {
        const BrainRecord parent = RandomRecord(r, 4), mate = RandomRecord(r, 4);
        BrainRecord expected, child;
        sim::Random reference(seed);
        plain::Recombine(reference, parent.bytes.data(), mate.bytes.data(), expected.bytes.data());
        std::uint64_t state = seed;
        sim::kernels::Recombine(state, parent.bytes.data(), mate.bytes.data(), child.bytes.data());
        EXPECT_EQ(child.bytes, expected.bytes) << "seed " << seed;
        EXPECT_EQ(state, reference.State()) << "seed " << seed;
    }
    // A child of one parent with itself, both brains alike, is that brain.
    BrainRecord same = RandomRecord(r, 4), child;
    std::copy(same.Primary(), same.Primary() + sim::kBrainBytes, same.Secondary());
    std::uint64_t state = 9;
    sim::kernels::Recombine(state, same.bytes.data(), same.bytes.data(), child.bytes.data());
    EXPECT_EQ(child.bytes, same.bytes);
}

TEST_P(EveryTarget, EvaluateBrainAgreesWithThePlainPass) {
    sim::Random r(3);
    std::vector<BrainRecord> brains;
    // Dense and sparse brains, and some with about as many connections on as the kept list holds.
    for (int oneIn : {1, 2, 14, 16, 18, 36, 1000000}) brains.push_back(RandomRecord(r, oneIn));
    // Connections into the neuron itself and into earlier neurons, four onto one target: on in
    // every neuron, and on in few enough neurons to be listed.
    for (int every : {1, 23}) {
        BrainRecord loops = RandomRecord(r, 1);
        for (int n = 0; n < sim::kNeurons; ++n) {
            loops.bytes[n * 9 + 1] = static_cast<std::uint8_t>(n);
            loops.bytes[n * 9 + 3] = static_cast<std::uint8_t>(n / 2);
            loops.bytes[n * 9 + 5] = loops.bytes[n * 9 + 7] = 255;
            if (n % every != 0)
                for (int k = 0; k < 4; ++k) loops.bytes[n * 9 + 2 + 2 * k] &= 0xF0;
        }
        brains.push_back(loops);
    }
    for (BrainRecord& brain : brains) {
        BrainRecord expected = brain, kept = brain;
        sim::kernels::ActiveConnections active;
        sim::kernels::FindConnections(kept.Primary(), active);
        // Several passes in a row, as on successive turns: values carry over, and the connections
        // found once serve every pass.
        for (int pass = 0; pass < 3; ++pass) {
            plain::EvaluateBrain(expected.Primary());
            sim::kernels::EvaluateBrain(brain.Primary());
            sim::kernels::RunConnections(kept.Primary(), active);
            ASSERT_EQ(brain.bytes, expected.bytes) << "pass " << pass;
            ASSERT_EQ(kept.bytes, expected.bytes) << "kept, " << active.listed << " listed, pass " << pass;
        }
    }
}

// A new world run for some hundred turns under the target in use: laying, sensing and thinking all
// go through the kernels.
struct Evolved {
    testing_support::MemoryBrains brains;
    sim::World world;
    int eggsCounted = 0;
};

std::unique_ptr<Evolved> Evolve() {
    auto run = std::make_unique<Evolved>();
    run->world.brains = &run->brains;
    run->world.random.Seed(11);
    run->world.mutationCount = 4;
    sim::CreateWorld(run->world, 160);
    sim::NullHost host;
    for (int t = 0; t < 400; ++t) {
        sim::RunTurn(run->world, host);
        sim::AdvanceTurnNumber(run->world);
        run->eggsCounted += run->world.kindCounts[sim::AnimalEgg];
    }
    return run;
}

TEST_P(EveryTarget, AWorldEvolvesAsOnTheScalarBaseline) {
    sim::kernels::Use(0);  // the list of every target, not only the one the fixture chose
    const auto targets = sim::kernels::Targets();
    const auto scalar = std::find_if(targets.begin(), targets.end(), [](std::int64_t t) {
        const std::string name = sim::kernels::TargetName(t);
        return name.find("EMU128") != std::string::npos || name.find("SCALAR") != std::string::npos;
    });
    ASSERT_NE(scalar, targets.end());
    // The baseline's run, once for all targets.
    static const std::unique_ptr<Evolved> expected = [&] {
        sim::kernels::Use(*scalar);
        return Evolve();
    }();
    sim::kernels::Use(GetParam());
    const auto actual = Evolve();
    // Eggs beyond the founders' show that brains were recombined along the way.
    ASSERT_GT(expected->eggsCounted, 200) << expected->eggsCounted;
    ASSERT_EQ(actual->world.units.size(), expected->world.units.size());
    for (std::size_t i = 0; i < actual->world.units.size(); ++i) {
        const sim::BioUnit& u = actual->world.units[i];
        const sim::BioUnit& v = expected->world.units[i];
        ASSERT_TRUE(u.x == v.x && u.y == v.y && u.kind == v.kind && u.energy == v.energy &&
                    u.headingOrTimer == v.headingOrTimer && u.variety == v.variety && u.Age() == v.Age())
            << "slot " << i;
    }
    EXPECT_EQ(actual->world.history, expected->world.history);
    EXPECT_EQ(actual->world.random.State(), expected->world.random.State());
    for (std::size_t r = 0; r < actual->brains.records.size(); ++r)
        ASSERT_EQ(actual->brains.records[r].bytes, expected->brains.records[r].bytes) << "record " << r + 1;
}

// The two nearest of a list by (rounded distance, place in the list), against the plain walk: lists
// as long as a vector, one more and one less, positions piled up and at equal distances, the one
// left out holding the nearest place, and positions past reach.
TEST_P(EveryTarget, TwoNearestAgreesWithThePlainWalk) {
    sim::Random r(9);
    for (int count : {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200, 1000}) {
        for (int round = 0; round < 40; ++round) {
            std::vector<std::uint8_t> xs(static_cast<std::size_t>(count) + sim::kernels::kPositionPadding, 7);
            std::vector<std::uint8_t> ys(xs.size(), 7);
            const bool far = round % 5 == 0;
            const int x = far ? 0 : r.Below(256), y = far ? 0 : r.Below(256);
            for (int k = 0; k < count; ++k) {
                const int spread = round % 2 == 0 ? 3 : 255;
                xs[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::clamp(x + r.Below(2 * spread + 1) - spread, 0, 255));
                ys[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::clamp(y + r.Below(2 * spread + 1) - spread, 0, 255));
                if (far) xs[static_cast<std::size_t>(k)] = ys[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(180 + r.Below(76));
            }
            const int skip = count == 0 || round % 3 == 0 ? -1 : r.Below(count);
            if (skip >= 0 && round % 4 == 1) {
                xs[static_cast<std::size_t>(skip)] = static_cast<std::uint8_t>(x);
                ys[static_cast<std::size_t>(skip)] = static_cast<std::uint8_t>(y);
            }
            sim::kernels::TwoNearest want;
            std::array<int, 2> wantDistance{255, 255};
            for (int k = 0; k < count; ++k) {
                const int dx = xs[static_cast<std::size_t>(k)] - x, dy = ys[static_cast<std::size_t>(k)] - y;
                const int n = dx * dx + dy * dy;
                const int d = sim::SqrtLookup(n);
                if (k == skip || d > 254) continue;
                if (want.k[0] < 0 || d < wantDistance[0]) {
                    want.k[1] = want.k[0];
                    want.square[1] = want.square[0];
                    wantDistance[1] = wantDistance[0];
                    want.k[0] = k;
                    want.square[0] = n;
                    wantDistance[0] = d;
                } else if (want.k[1] < 0 || d < wantDistance[1]) {
                    want.k[1] = k;
                    want.square[1] = n;
                    wantDistance[1] = d;
                }
            }
            std::vector<std::uint16_t> scratch(xs.size());
            const auto got = sim::kernels::FindTwoNearest(xs.data(), ys.data(), count, x, y, skip, scratch.data());
            SCOPED_TRACE(testing::Message() << count << " positions, round " << round);
            EXPECT_EQ(got.k, want.k);
            for (std::size_t k = 0; k < 2; ++k) {
                if (want.k[k] >= 0) {
                    EXPECT_EQ(got.square[k], want.square[k]);
                }
            }
        }
    }
}

TEST(BrainKernelConnect, EveryCodeAndPairOfValuesGivesTheRuleByte) {
    int wrong = 0;
    for (int code = 0; code < 256; ++code)
        for (int c = 0; c < 256; ++c)
            for (int f = 0; f < 256; ++f)
                if (sim::kernels::Connect(c, f, code) != sim::ApplyConnection(c, f, code) && ++wrong <= 5)
                    ADD_FAILURE() << "code " << code << ", c " << c << ", f " << f;
    EXPECT_EQ(wrong, 0);
}

}  // namespace

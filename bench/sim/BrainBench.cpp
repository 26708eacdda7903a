// Each row of the turn's profile three ways: the plain loop of before, what the turn runs now (per
// SIMD target for the brain kernels), and a floor, the same work done the simplest fast way, so the
// distance left stays visible. Per call; a 3,600-unit world makes about 400 evaluations, 600
// brain differences and record reads, and 50 recombinations a turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/AngleTables.h"
#include "sim/Bearings.h"
#include "sim/BrainKernels.h"
#include "sim/PhaseTicks.h"
#include "sim/WiringCache.h"
#include "sim/World.h"
#include "tests/sim/PlainBrains.h"
#include "tests/support/MemoryBrains.h"

namespace {

using sim::BrainRecord;

// About one connection in 36 on, as in evolved brains (28 of 1,024).
BrainRecord Record(sim::Random& r) {
    BrainRecord record;
    for (auto& byte : record.bytes) byte = static_cast<std::uint8_t>(r.Below(256));
    for (int p = 0; p < sim::kRecordBytes; ++p)
        if (p % 9 != 0 && p % 9 % 2 == 0 && r.Below(36) != 0) record.bytes[p] &= 0xF0;
    return record;
}

struct Brains {
    std::vector<BrainRecord> records;
    Brains() {
        sim::Random r(1);
        for (int i = 0; i < 64; ++i) {
            records.push_back(Record(r));
            // A neighbour: a relative with a few changes.
            BrainRecord kin = records.back();
            for (int k = 0; k < 20; ++k) kin.bytes[r.Below(sim::kBrainBytes)] = static_cast<std::uint8_t>(r.Below(256));
            records.push_back(kin);
        }
    }
    const BrainRecord& operator[](std::size_t i) const { return records[i % records.size()]; }
};
const Brains& TheBrains() {
    static const Brains brains;
    return brains;
}

// Runs the kernels on one SIMD target for the length of a benchmark.
struct OnTarget {
    explicit OnTarget(std::int64_t target) { sim::kernels::Use(target); }
    ~OnTarget() { sim::kernels::Use(0); }
};

// ---- brain difference ----

void BM_BrainDifference_Plain(benchmark::State& state) {
    const Brains& b = TheBrains();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain::BrainDifference(b[i].Primary(), b[i + 1].Primary()));
        i += 2;
    }
}
BENCHMARK(BM_BrainDifference_Plain);

void BrainDifferenceKernel(benchmark::State& state, std::int64_t target) {
    OnTarget on(target);
    const Brains& b = TheBrains();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::kernels::BrainDifference(b[i].bytes.data(), b[i + 1].bytes.data()));
        i += 2;
    }
}

// Now, in the turn: the wiring part kept per pair of records between writes, only the outputs
// compared afresh (every call here is a hit, as for neighbours whose records were not written).
void BM_BrainDifference_Cached(benchmark::State& state) {
    const Brains& b = TheBrains();
    sim::WiringCache cache;
    std::size_t i = 0;
    for (auto _ : state) {
        const int slot = static_cast<int>(i % b.records.size());
        benchmark::DoNotOptimize(cache.Difference(slot, b[i].bytes.data(), slot + 1, b[i + 1].bytes.data()));
        i += 2;
    }
}
BENCHMARK(BM_BrainDifference_Cached);

// Floor: differing bytes of the two primary brains, nothing else.
void BM_BrainDifference_Floor(benchmark::State& state) {
    const Brains& b = TheBrains();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint8_t* x = b[i].Primary();
        const std::uint8_t* y = b[i + 1].Primary();
        int n = 0;
        for (int p = 0; p < sim::kBrainBytes; ++p) n += x[p] != y[p];
        benchmark::DoNotOptimize(n);
        i += 2;
    }
}
BENCHMARK(BM_BrainDifference_Floor);

// ---- recombination ----

void BM_Recombine_Plain(benchmark::State& state) {
    const Brains& b = TheBrains();
    BrainRecord child;
    sim::Random random(7);
    std::size_t i = 0;
    for (auto _ : state) {
        plain::Recombine(random, b[i].bytes.data(), b[i + 1].bytes.data(), child.bytes.data());
        benchmark::DoNotOptimize(child.bytes.data());
        i += 2;
    }
}
BENCHMARK(BM_Recombine_Plain);

void RecombineKernel(benchmark::State& state, std::int64_t target) {
    OnTarget on(target);
    const Brains& b = TheBrains();
    BrainRecord child;
    std::uint64_t randomState = 7;
    std::size_t i = 0;
    for (auto _ : state) {
        sim::kernels::Recombine(randomState, b[i].bytes.data(), b[i + 1].bytes.data(), child.bytes.data());
        benchmark::DoNotOptimize(child.bytes.data());
        i += 2;
    }
}

// Floor: the child's bytes copied from the parents, no draws.
void BM_Recombine_Floor(benchmark::State& state) {
    const Brains& b = TheBrains();
    BrainRecord child;
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(child.Primary(), b[i].Primary(), sim::kBrainBytes);
        std::memcpy(child.Secondary(), b[i + 1].Secondary(), sim::kBrainBytes);
        benchmark::DoNotOptimize(child.bytes.data());
        i += 2;
    }
}
BENCHMARK(BM_Recombine_Floor);

// ---- evaluation ----

void BM_EvaluateBrain_Plain(benchmark::State& state) {
    std::vector<BrainRecord> brains = TheBrains().records;
    std::size_t i = 0;
    for (auto _ : state) plain::EvaluateBrain(brains[i++ % brains.size()].Primary());
}
BENCHMARK(BM_EvaluateBrain_Plain);

void EvaluateKernel(benchmark::State& state, std::int64_t target) {
    OnTarget on(target);
    std::vector<BrainRecord> brains = TheBrains().records;
    std::size_t i = 0;
    for (auto _ : state) sim::kernels::EvaluateBrain(brains[i++ % brains.size()].Primary());
}

// Now, in the turn: the connections that are on kept per record between writes (every call here
// finds them kept, as for an animal whose record was not written since its last turn).
void BM_EvaluateBrain_Kept(benchmark::State& state) {
    std::vector<BrainRecord> brains = TheBrains().records;
    sim::WiringCache cache;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t b = i++ % brains.size();
        std::uint8_t* brain = brains[b].Primary();
        sim::kernels::RunConnections(brain, cache.Connections(static_cast<int>(b), brain));
    }
}
BENCHMARK(BM_EvaluateBrain_Kept);

// Floor: the connections that are on, from a list made beforehand.
void BM_EvaluateBrain_Floor(benchmark::State& state) {
    std::vector<BrainRecord> brains = TheBrains().records;
    std::vector<std::vector<int>> active(brains.size());
    for (std::size_t b = 0; b < brains.size(); ++b)
        for (int p = 0; p < sim::kBrainBytes; ++p)
            if (p % 9 != 0 && p % 9 % 2 == 0 && (brains[b].bytes[p] & 15) != 0) active[b].push_back(p);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t b = i++ % brains.size();
        std::uint8_t* brain = brains[b].Primary();
        for (int p : active[b]) {
            std::uint8_t& target = brain[brain[p - 1] * sim::kNeuronBytes];
            target = sim::kernels::Connect(brain[p / 9 * 9], target, brain[p]);
        }
    }
}
BENCHMARK(BM_EvaluateBrain_Floor);

// ---- record reads ----

// Before: the record zero-filled and copied out of the store.
void BM_RecordRead_Copy(benchmark::State& state) {
    testing_support::MemoryBrains store;
    for (int n = 1; n <= sim::kMaxUnits + 1; ++n) store.records[static_cast<std::size_t>(n - 1)] = TheBrains()[n];
    BrainRecord into;
    std::int32_t n = 1;
    for (auto _ : state) {
        into.bytes.fill(0);
        store.Read(n, into);
        benchmark::DoNotOptimize(into.bytes.data());
        benchmark::ClobberMemory();
        n = n % sim::kMaxUnits + 1;
    }
}
BENCHMARK(BM_RecordRead_Copy);

// Now: the record lent in place.
void BM_RecordRead_Lent(benchmark::State& state) {
    testing_support::MemoryBrains store;
    for (int n = 1; n <= sim::kMaxUnits + 1; ++n) store.records[static_cast<std::size_t>(n - 1)] = TheBrains()[n];
    std::int32_t n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Lend(n, sim::kBrainBytes)[252 * 9]);
        n = n % sim::kMaxUnits + 1;
    }
}
BENCHMARK(BM_RecordRead_Lent);

// ---- bearings ----

void BM_Bearing_ArcTangent(benchmark::State& state) {
    int dx = -255, dy = -200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::DegToCode(geometry::BearingDegrees(0, 0, dx, dy)));
        dx = dx == 255 ? -255 : dx + 7;
        dy = dy == 200 ? -200 : dy + 1;
    }
}
BENCHMARK(BM_Bearing_ArcTangent);

void BM_Bearing_Table(benchmark::State& state) {
    int dx = -255, dy = -200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::BearingCode(dx, dy));
        dx = dx == 255 ? -255 : dx + 7;
        dy = dy == 200 ? -200 : dy + 1;
    }
}
BENCHMARK(BM_Bearing_Table);

// ---- lowest free slot in a table filled to its middle ----

sim::World& HalfFullWorld() {
    static sim::World world = [] {
        sim::World w;
        w.Resize(sim::kMaxUnits);
        for (int i = 0; i < sim::kMaxUnits / 2; ++i) w.units[static_cast<std::size_t>(i)].kind = sim::Autotroph;
        return w;
    }();
    return world;
}

void BM_FreeSlot_Scan(benchmark::State& state) {
    sim::World& world = HalfFullWorld();
    world.scratch.index.Invalidate();
    for (auto _ : state) benchmark::DoNotOptimize(sim::FindFreeSlot(world));
}
BENCHMARK(BM_FreeSlot_Scan);

void BM_FreeSlot_Hint(benchmark::State& state) {
    sim::World& world = HalfFullWorld();
    world.scratch.index.Build(world.units);
    for (auto _ : state) benchmark::DoNotOptimize(sim::FindFreeSlot(world));
    world.scratch.index.Invalidate();
}
BENCHMARK(BM_FreeSlot_Hint);

// ---- phase timer reads ----

void BM_PhaseClock_Steady(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_PhaseClock_Steady);

void BM_PhaseClock_Ticks(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sim::PhaseTicksNow());
}
BENCHMARK(BM_PhaseClock_Ticks);

// The kernels once per target the processor runs, the scalar baseline included.
[[maybe_unused]] const bool kRegistered = [] {
    for (std::int64_t target : sim::kernels::Targets()) {
        const std::string name = sim::kernels::TargetName(target);
        benchmark::RegisterBenchmark(("BM_BrainDifference_Kernel/" + name).c_str(), BrainDifferenceKernel, target);
        benchmark::RegisterBenchmark(("BM_Recombine_Kernel/" + name).c_str(), RecombineKernel, target);
        benchmark::RegisterBenchmark(("BM_EvaluateBrain_Kernel/" + name).c_str(), EvaluateKernel, target);
    }
    return true;
}();

}  // namespace

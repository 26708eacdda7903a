// Turns per second of worlds that have evolved for a while, and where the time goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "lab/Lineage.h"
#include "sim/Turn.h"
#include "tests/support/MemoryBrains.h"

namespace {

using testing_support::MemoryBrains;

struct Evolved {
    std::unique_ptr<MemoryBrains> brains;
    std::unique_ptr<sim::World> world;
};

// Each size is evolved once for 2,000 turns from a fixed seed, then copied for every run.
const Evolved& EvolvedWorld(int units) {
    static std::map<int, Evolved> cache;
    auto it = cache.find(units);
    if (it != cache.end()) return it->second;
    Evolved e;
    e.brains = std::make_unique<MemoryBrains>();
    e.world = std::make_unique<sim::World>();
    e.world->brains = e.brains.get();
    e.world->random.Seed(1);
    sim::CreateWorld(*e.world, units);
    sim::NullHost host;
    for (int t = 0; t < 2000; ++t) {
        sim::RunTurn(*e.world, host);
        sim::AdvanceTurnNumber(*e.world);
    }
    return cache.emplace(units, std::move(e)).first->second;
}

void RunTurns(benchmark::State& state, bool useIndex, bool lineage = false) {
    const Evolved& evolved = EvolvedWorld(static_cast<int>(state.range(0)));
    MemoryBrains brains = *evolved.brains;
    sim::World world = *evolved.world;
    world.brains = &brains;
    world.scratch.useIndex = useIndex;
    world.phases.interactTime = world.phases.senseTime = world.phases.thinkTime = world.phases.breedTime = 0;
    sim::NullHost host;
    int animals = 0;
    // The genealogy kept as --lineage keeps it, written to a file after every pass.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("terravox-bench-lineage-" + std::to_string(::getpid()));
    std::unique_ptr<lab::LineageTracker> tracker;
    if (lineage) tracker = std::make_unique<lab::LineageTracker>(file, world, lab::kDefaultSpeciesThreshold);
    for (auto _ : state) {
        sim::RunTurn(world, host);
        if (tracker) tracker->EndPass();
        sim::AdvanceTurnNumber(world);
        animals = world.kindCounts[sim::AdultAnimal];
    }
    if (tracker) {
        tracker.reset();
        std::filesystem::remove(file);
    }
    const double phases = world.phases.interactTime + world.phases.senseTime + world.phases.thinkTime + world.phases.breedTime;
    state.counters["turns/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["animals"] = animals;
    if (phases > 0) {
        state.counters["interact%"] = 100.0 * world.phases.interactTime / phases;
        state.counters["sense%"] = 100.0 * world.phases.senseTime / phases;
        state.counters["think%"] = 100.0 * world.phases.thinkTime / phases;
        state.counters["breed%"] = 100.0 * world.phases.breedTime / phases;
    }
}

void BM_RunTurn(benchmark::State& state) { RunTurns(state, true); }
BENCHMARK(BM_RunTurn)->Arg(600)->Arg(1800)->Arg(3600)->Unit(benchmark::kMillisecond);

// The same turns with every scan walking the whole table: what the position index saves.
void BM_RunTurn_PlainScans(benchmark::State& state) { RunTurns(state, false); }
BENCHMARK(BM_RunTurn_PlainScans)->Arg(3600)->Unit(benchmark::kMillisecond);

// The same 400 turns without (0) and with (1) the genealogy kept as --lineage keeps it: births,
// hatchings, deaths and species, written after every pass. The world changes as it runs, so both
// rows run the same turns from the same start to be compared.
void BM_RunTurn_Lineage(benchmark::State& state) { RunTurns(state, true, state.range(1) != 0); }
BENCHMARK(BM_RunTurn_Lineage)->Args({3600, 0})->Args({3600, 1})->Iterations(400)->Unit(benchmark::kMillisecond);

// ---- the two nearest units of each kind, for every animal of the evolved 3,600-unit world ----

// The walk over the whole table that the index replaces, one pass for the three kinds.
void BM_Nearest_Walk(benchmark::State& state) {
    const sim::World& world = *EvolvedWorld(3600).world;
    for (auto _ : state) {
        for (int i = 0; i <= world.maxUnit; ++i) {
            const sim::BioUnit& self = world.units[static_cast<std::size_t>(i)];
            if (self.kind != sim::AdultAnimal) continue;
            std::array<int, 8> best{};
            std::array<int, 8> distance;
            distance.fill(255);
            for (int j = 0; j <= world.maxUnit; ++j) {
                const sim::BioUnit& u = world.units[static_cast<std::size_t>(j)];
                if (u.kind < sim::Autotroph || u.kind > sim::AnimalEgg || j == i) continue;
                const int r = 2 * u.kind;
                const int d = sim::SqrtLookup(sim::Square(u.x - self.x) + sim::Square(u.y - self.y));
                if (d < distance[r]) {
                    best[r + 1] = best[r];
                    distance[r + 1] = distance[r];
                    best[r] = j;
                    distance[r] = d;
                } else if (d < distance[r + 1]) {
                    best[r + 1] = j;
                    distance[r + 1] = d;
                }
            }
            benchmark::DoNotOptimize(best);
        }
    }
}
BENCHMARK(BM_Nearest_Walk)->Unit(benchmark::kMicrosecond);

// What the turn runs: cells for the autotrophs, the SIMD walk along the list for animals and eggs.
void BM_Nearest_Index(benchmark::State& state) {
    const sim::World& world = *EvolvedWorld(3600).world;
    sim::SpatialIndex index;
    index.Build(world.units);
    for (auto _ : state) {
        for (int i = 0; i <= world.maxUnit; ++i) {
            const sim::BioUnit& self = world.units[static_cast<std::size_t>(i)];
            if (self.kind != sim::AdultAnimal) continue;
            for (int kind = sim::Autotroph; kind <= sim::AnimalEgg; ++kind)
                benchmark::DoNotOptimize(index.FindNearest(kind, self.x, self.y, i));
        }
    }
    state.counters["animals"] = index.Count(sim::AdultAnimal);
    state.counters["eggs"] = index.Count(sim::AnimalEgg);
    state.counters["autotrophs"] = index.Count(sim::Autotroph);
}
BENCHMARK(BM_Nearest_Index)->Unit(benchmark::kMicrosecond);

// Floor: the answers known, only their positions read and their distances looked up.
void BM_Nearest_Floor(benchmark::State& state) {
    const sim::World& world = *EvolvedWorld(3600).world;
    sim::SpatialIndex index;
    index.Build(world.units);
    std::vector<std::array<int, 7>> answers;  // the animal, then two units per kind
    for (int i = 0; i <= world.maxUnit; ++i) {
        const sim::BioUnit& self = world.units[static_cast<std::size_t>(i)];
        if (self.kind != sim::AdultAnimal) continue;
        std::array<int, 7> a{i, 0, 0, 0, 0, 0, 0};
        for (int kind = sim::Autotroph; kind <= sim::AnimalEgg; ++kind) {
            const auto found = index.FindNearest(kind, self.x, self.y, i);
            a[static_cast<std::size_t>(2 * kind - 1)] = std::max(found.unit[0], 0);
            a[static_cast<std::size_t>(2 * kind)] = std::max(found.unit[1], 0);
        }
        answers.push_back(a);
    }
    for (auto _ : state) {
        for (const auto& a : answers) {
            const sim::BioUnit& self = world.units[static_cast<std::size_t>(a[0])];
            int sum = 0;
            for (std::size_t k = 1; k < a.size(); ++k) {
                const sim::BioUnit& u = world.units[static_cast<std::size_t>(a[k])];
                sum += sim::SqrtLookup(sim::Square(u.x - self.x) + sim::Square(u.y - self.y));
            }
            benchmark::DoNotOptimize(sum);
        }
    }
}
BENCHMARK(BM_Nearest_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Turns per second of worlds that have evolved for a while, and where the time goes.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();

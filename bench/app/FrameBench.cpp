// Whole frames of a 3,600-unit world: snapshot, the turn drawing every unit with a live pointer,
// the panel, and the picture presented; against the same turn with no screen at all.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "app/MainScreen.h"
#include "platform/Backend.h"
#include "bench/app/BenchWorld.h"
#include "platform/Headless.h"

namespace {

using bench_support::Evolved;
using bench_support::EvolvedWorld;
using bench_support::ScreenFixture;
using bench_support::UnwatchedWorldScreen;

// One pass as the main loop makes it in the world view: turn with drawing, then present.
void BM_FrameOf3600Units(benchmark::State& state) {
    Evolved copy = EvolvedWorld();
    copy.world.brains = &copy.brains;
    ScreenFixture f;
    app::ScreenHost host(f.screen, copy.world, std::filesystem::temp_directory_path());
    for (auto _ : state) {
        sim::RunTurn(copy.world, host);
        sim::AdvanceTurnNumber(copy.world);
        f.screen.Present();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOf3600Units)->Unit(benchmark::kMillisecond);

// The same turn drawn where nobody watches: no poll, nothing shown.
void BM_DrawnTurnOf3600UnitsUnwatched(benchmark::State& state) {
    UnwatchedWorldScreen s;
    for (auto _ : state) {
        sim::RunTurn(s.copy.world, s.host);
        sim::AdvanceTurnNumber(s.copy.world);
    }
}
BENCHMARK(BM_DrawnTurnOf3600UnitsUnwatched)->Unit(benchmark::kMillisecond);

// The turn a headless run's movie takes, as the turns' thread makes it: what would be drawn is
// written down for the encoder's thread to draw.
void BM_RecordedTurnOf3600Units(benchmark::State& state) {
    UnwatchedWorldScreen s;
    app::FrameRecording recording;
    s.fixture.screen.frameRecording = &recording;
    for (auto _ : state) {
        sim::RunTurn(s.copy.world, s.host);
        sim::AdvanceTurnNumber(s.copy.world);
        recording.Clear();
    }
    s.fixture.screen.frameRecording = nullptr;
}
BENCHMARK(BM_RecordedTurnOf3600Units)->Unit(benchmark::kMillisecond);

// The same turns without a screen: the difference is what drawing and polling cost.
void BM_TurnOf3600UnitsWithoutScreen(benchmark::State& state) {
    Evolved copy = EvolvedWorld();
    copy.world.brains = &copy.brains;
    sim::NullHost host;
    for (auto _ : state) {
        sim::RunTurn(copy.world, host);
        sim::AdvanceTurnNumber(copy.world);
    }
    state.counters["turns/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurnOf3600UnitsWithoutScreen)->Unit(benchmark::kMillisecond);

// The poll made before every unit: activity mark, mouse, pointer.
void BM_PollInterface(benchmark::State& state) {
    sim::World world;
    ScreenFixture f;
    app::ScreenHost host(f.screen, world, std::filesystem::temp_directory_path());
    for (auto _ : state) benchmark::DoNotOptimize(host.PollInterface());
}
BENCHMARK(BM_PollInterface);

// The same poll in a real window (skipped without a display).
void BM_PollInterfaceInWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    std::unique_ptr<platform::Machine> machine = platform::CreateSdlMachine(platform::Options{});
    app::Screen screen;
    screen.graphics = gfx::StartGraphics(*machine);
    screen.graphics->context.machine = machine.get();
    screen.resources.Load();
    app::DrawMainScreen(screen);
    screen.cleanFrameImage = screen.Scene();
    sim::World world;
    app::ScreenHost host(screen, world, std::filesystem::temp_directory_path());
    for (auto _ : state) benchmark::DoNotOptimize(host.PollInterface());
}
BENCHMARK(BM_PollInterfaceInWindow);

}  // namespace

BENCHMARK_MAIN();

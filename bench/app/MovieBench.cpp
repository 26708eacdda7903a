// The cost of a time-lapse of a 3,600-unit world: one frame of each format (the processor time
// of the whole process: the encoders' own threads count), and ten passes with one recorded frame
// against ten passes without (a frame every 10 turns, the default).
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>

#include "app/MovieRecorder.h"
#include "bench/app/BenchWorld.h"
#include "movie/Movie.h"
#include "platform/Png.h"

namespace {

using bench_support::Evolved;
using bench_support::EvolvedWorld;
using bench_support::ScreenFixture;

constexpr movie::Format kFormats[] = {movie::Format::Gif, movie::Format::Mp4, movie::Format::WebM};
const char* const kFiles[] = {"terravox-bench.gif", "terravox-bench.mp4", "terravox-bench.webm"};

movie::Palette PaletteOf(const platform::Machine& machine) {
    movie::Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = platform::Level8(machine.CurrentPalette()[i]);
    return palette;
}

// Ten drawn passes of the evolved world.
void TenPasses(sim::World& world, app::ScreenHost& host, app::Screen& screen) {
    for (int t = 0; t < 10; ++t) {
        sim::RunTurn(world, host);
        sim::AdvanceTurnNumber(world);
        screen.Present();
    }
}

// One frame into the movie, ten turns after the one before: what --movie adds per frame.
void BM_MovieFrame(benchmark::State& state) {
    const auto format = kFormats[state.range(0)];
    const std::filesystem::path file = std::filesystem::temp_directory_path() / kFiles[state.range(0)];
    Evolved copy = EvolvedWorld();
    copy.world.brains = &copy.brains;
    ScreenFixture f;
    app::ScreenHost host(f.screen, copy.world, std::filesystem::temp_directory_path());
    auto film = movie::OpenMovie(file, {format, 30, movie::DefaultScale(format)}, false);
    const movie::Palette palette = PaletteOf(*f.machine);
    for (auto _ : state) {
        state.PauseTiming();
        TenPasses(copy.world, host, f.screen);
        state.ResumeTiming();
        film->AddFrame(f.screen.cleanFrameImage.Pixels(), palette, copy.world.turn);
    }
    film->Finish();
    state.counters["bytes/frame"] = static_cast<double>(std::filesystem::file_size(file)) / static_cast<double>(state.iterations());
    std::filesystem::remove(file);
}
BENCHMARK(BM_MovieFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("gif0_mp4_1_webm2")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Ten passes as the headless --movie run makes them: nine not drawn, the tenth drawn (nobody
// watches: no poll, nothing shown) into a recording that the encoder's thread draws and encodes;
// against ten passes of the run without a screen (-1). The time is the turns' thread's processor
// time, what the run waits for while the encoder keeps up; process_cpu_ms adds the encoder
// thread's.
void BM_TenPassesRecorded(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    bench_support::UnwatchedWorldScreen s;
    sim::World& world = s.copy.world;
    sim::NullHost none;
    std::unique_ptr<app::MovieRecorder> recorder;
    if (which >= 0) {
        app::Options options;
        options.movie.file = (std::filesystem::temp_directory_path() / kFiles[which]).string();
        std::string notice;
        recorder = std::make_unique<app::MovieRecorder>(options, false, notice);
        recorder->Watch(s.fixture.screen, true);
    }
    const auto processCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    const double cpuStart = processCpu();
    for (auto _ : state) {
        for (int t = 0; t < 10; ++t) {
            if (recorder) s.host.drawing = recorder->TakesNextTurn(world);
            sim::RunTurn(world, recorder ? static_cast<sim::TurnHost&>(s.host) : none);
            sim::AdvanceTurnNumber(world);
            if (recorder) recorder->Record(world);
        }
    }
    if (recorder) {
        recorder->Finish();
        std::filesystem::remove(std::filesystem::temp_directory_path() / kFiles[which]);
    }
    state.counters["process_cpu_ms"] = 1000.0 * (processCpu() - cpuStart) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TenPassesRecorded)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->ArgName("none_gif0_mp4_1_webm2")->Unit(benchmark::kMillisecond);

}  // namespace

// The time-lapse as the user records it: the program itself, headless, on an evolved 3,600-unit
// world, 500 and 3,000 turns with no movie (-1) and with a frame every 10 turns as GIF, MP4 or WebM
// (the longer run shows the cost of each frame, the shorter one the start of the encoder too). The
// time is the run's wall time; cpu_ms is the processor time of the whole run, every thread's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the program in dir; false when it fails. cpuSeconds receives its processor time. Quiet: its
// standard output goes nowhere.
bool RunProgram(const fs::path& dir, std::vector<std::string> args, double& cpuSeconds, bool quiet = false) {
    args.insert(args.begin(), TERRAVOX_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        if (quiet) {
            const int nowhere = open("/dev/null", O_WRONLY);
            if (nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) _exit(97);
        }
        execv(TERRAVOX_BINARY, argv.data());
        _exit(98);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 3,600-unit world evolved for 1,000 turns, made once and removed at exit.
struct WorldDir {
    fs::path path = fs::temp_directory_path() / ("terravox-bench-world-" + std::to_string(getpid()));
    bool made = false;
    WorldDir() {
        fs::create_directories(path);
        double cpu = 0;
        made = RunProgram(path, {"--headless", "--units", "3600", "--turns", "1000", "--seed", "1"}, cpu);
    }
    ~WorldDir() { fs::remove_all(path); }
};

const WorldDir& EvolvedWorldDir() {
    static const WorldDir dir;
    return dir;
}

void BM_HeadlessRun(benchmark::State& state) {
    const char* const files[] = {"m.gif", "m.mp4", "m.webm"};
    const int which = static_cast<int>(state.range(0));
    const fs::path run = fs::temp_directory_path() / ("terravox-bench-run-" + std::to_string(getpid()));
    if (!EvolvedWorldDir().made) {
        state.SkipWithError("the world could not be made");
        return;
    }
    double cpuTotal = 0;
    for (auto _ : state) {
        fs::remove_all(run);
        fs::copy(EvolvedWorldDir().path, run, fs::copy_options::recursive);
        std::vector<std::string> args = {"--headless", "--turns", std::to_string(state.range(1)), "--seed", "2"};
        if (which >= 0) args.insert(args.end(), {"--movie", files[which], "--movie-every", "10"});
        double cpu = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!RunProgram(run, args, cpu)) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuTotal += cpu;
    }
    fs::remove_all(run);
    state.counters["cpu_ms"] = 1000.0 * cpuTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessRun)
    ->ArgsProduct({{-1, 0, 1, 2}, {500, 3000}})
    ->ArgNames({"none_gif0_mp4_1_webm2", "turns"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// What every run pays before its first turn: the program loaded, linked and started, its help
// printed, and ended (FFmpeg's libraries, loaded only for MP4 and WebM, are not part of it).
void BM_ProgramStartAndEnd(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path();
    double cpuTotal = 0;
    for (auto _ : state) {
        double cpu = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!RunProgram(dir, {"--help"}, cpu, true)) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuTotal += cpu;
    }
    state.counters["cpu_ms"] = 1000.0 * cpuTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProgramStartAndEnd)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

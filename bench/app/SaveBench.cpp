// Saving a turn's files (ENVIRON.DAT and BIOSTAT.DAT of a 3,600-unit world): as the program saves
// them (both copies of each file held open, written and exchanged), beside the floor (the same
// calls with nothing else around them), the exchange with the spare opened by name on every save
// (as a world's first save and the set-up make them), and the way it once was (a new file written
// beside the old and renamed over it, which frees a file and makes one on every save).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app/WorldFiles.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder beside the others of the machine's temporary directory (TMPDIR to choose the
// file system to measure).
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "terravox-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

sim::World TurnWorld(int units) {
    sim::World world;
    world.random.Seed(1);
    sim::CreateWorld(world, units);
    world.turn = 123456;
    return world;
}

void WriteAll(int fd, const std::string& bytes, off_t at = 0) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

void BM_SaveTurnFiles(benchmark::State& state) {
    ScratchDir dir;
    sim::World world = TurnWorld(static_cast<int>(state.range(0)));
    app::TurnFiles files(dir.Path());
    files.Save(world);
    for (auto _ : state) {
        ++world.turn;
        files.Save(world);
    }
}
BENCHMARK(BM_SaveTurnFiles)->Arg(3600)->Arg(199)->Unit(benchmark::kMicrosecond);

void BM_SaveTurnFilesOpenedByName(benchmark::State& state) {
    ScratchDir dir;
    sim::World world = TurnWorld(static_cast<int>(state.range(0)));
    app::SaveTurnFiles(world, dir.Path());
    for (auto _ : state) {
        ++world.turn;
        app::SaveTurnFiles(world, dir.Path());
    }
}
BENCHMARK(BM_SaveTurnFilesOpenedByName)->Arg(3600)->Arg(199)->Unit(benchmark::kMicrosecond);

// The former saving: each file written anew beside the old one and renamed over it.
void BM_SaveTurnFilesByRenameOver(benchmark::State& state) {
    ScratchDir dir;
    sim::World world = TurnWorld(static_cast<int>(state.range(0)));
    auto replace = [](const fs::path& path, const std::string& bytes) {
        const fs::path temporary = fs::path(path).concat(".new");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        WriteAll(fd, bytes);
        ::close(fd);
        if (::rename(temporary.c_str(), path.c_str()) != 0) std::abort();
    };
    for (auto _ : state) {
        ++world.turn;
        replace(dir.Path() / app::kEnvironFile, app::EnvironText(world));
        replace(dir.Path() / app::kBiostatFile, app::BiostatBytes(world));
    }
}
BENCHMARK(BM_SaveTurnFilesByRenameOver)->Arg(3600)->Arg(199)->Unit(benchmark::kMicrosecond);

// The floor: both copies of each file open for the whole run, rewritten in place and exchanged.
void BM_SaveTurnFilesFloor(benchmark::State& state) {
    ScratchDir dir;
    sim::World world = TurnWorld(static_cast<int>(state.range(0)));
    struct Pair {
        fs::path live, spare;
        int liveFd, spareFd;
    };
    auto open = [](const fs::path& p) {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        return fd;
    };
    Pair pairs[2];
    const char* names[2] = {app::kEnvironFile, app::kBiostatFile};
    for (int i = 0; i < 2; ++i) {
        pairs[i].live = dir.Path() / names[i];
        pairs[i].spare = app::SpareFile(pairs[i].live);
        pairs[i].liveFd = open(pairs[i].live);
        pairs[i].spareFd = open(pairs[i].spare);
    }
    for (auto _ : state) {
        ++world.turn;
        const std::string bytes[2] = {app::EnvironText(world), app::BiostatBytes(world)};
        for (int i = 0; i < 2; ++i) {
            WriteAll(pairs[i].spareFd, bytes[i]);
            if (::renameat2(AT_FDCWD, pairs[i].spare.c_str(), AT_FDCWD, pairs[i].live.c_str(), RENAME_EXCHANGE) != 0)
                std::abort();
            std::swap(pairs[i].liveFd, pairs[i].spareFd);
        }
    }
    for (const Pair& p : pairs) {
        ::close(p.liveFd);
        ::close(p.spareFd);
    }
}
BENCHMARK(BM_SaveTurnFilesFloor)->Arg(3600)->Arg(199)->Unit(benchmark::kMicrosecond);

}  // namespace

// The worlds and screens the app benchmarks share: a 3,600-unit world evolved for 2,000 turns,
// and the main screen on the headless machine.
#pragma once

#include <filesystem>
#include <memory>

#include "app/MainScreen.h"
#include "platform/Backend.h"
#include "platform/Headless.h"
#include "tests/support/MemoryBrains.h"

namespace bench_support {

struct Evolved {
    testing_support::MemoryBrains brains;
    sim::World world;
};

inline const Evolved& EvolvedWorld() {
    static const std::unique_ptr<Evolved> evolved = [] {
        auto e = std::make_unique<Evolved>();
        e->world.brains = &e->brains;
        e->world.random.Seed(1);
        sim::CreateWorld(e->world, 3600);
        sim::NullHost host;
        for (int t = 0; t < 2000; ++t) {
            sim::RunTurn(e->world, host);
            sim::AdvanceTurnNumber(e->world);
        }
        return e;
    }();
    return *evolved;
}

struct ScreenFixture {
    std::unique_ptr<platform::HeadlessMachine> machine = platform::CreateHeadlessMachine(platform::Options{});
    app::Screen screen;
    ScreenFixture() {
        screen.graphics = gfx::StartGraphics(*machine);
        screen.graphics->context.machine = machine.get();
        screen.resources.Load();
        app::DrawMainScreen(screen);
        screen.cleanFrameImage = screen.Scene();
    }
};

// A copy of the evolved world drawn on the main screen where nobody watches (no poll, nothing
// shown), as a headless run with a movie has it.
struct UnwatchedWorldScreen {
    Evolved copy = EvolvedWorld();
    ScreenFixture fixture;
    app::ScreenHost host{fixture.screen, copy.world, std::filesystem::temp_directory_path()};
    UnwatchedWorldScreen() {
        copy.world.brains = &copy.brains;
        host.watched = false;
    }
};

}  // namespace bench_support

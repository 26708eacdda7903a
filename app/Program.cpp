#include "app/Program.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "app/BrainEditor.h"
#include "app/ExitScreen.h"
#include "app/MainScreen.h"
#include "app/Seed.h"
#include "gfx/DataError.h"
#include "gfx/Draw.h"
#include "gfx/Mouse.h"
#include "gfx/Quit.h"
#include "platform/Headless.h"
#include "platform/Png.h"

namespace app {
namespace {

const std::string kEscape(1, '\x1b');

struct LoopState {
    bool rdMode = false;
    double runStart = 0;
    std::int64_t passes = 0;
    EditorSelection editorSelection;
};

// Step 5 of a pass; returns false when the run ends.
bool ExecuteCommand(const std::string& key, Screen& screen, sim::World& world, WorldSession& session, bool rdMode) {
    auto mutation = [&](int step) {
        int count = world.mutationCount + step;
        world.mutationCount = static_cast<std::int16_t>(count < 0 ? 0 : count > 255 ? 255 : count);
    };
    if (key == "V" || key == "v") {
        world.viewMode = -1;
        DrawMainScreen(screen);
    } else if (key == "G" || key == "g") {
        world.viewMode = 0;
    } else if (key == "P" || key == "p") {
        world.viewMode = 2;
        DrawMainScreen(screen);
    } else if (key == "T") {
        mutation(-10);
    } else if (key == "t") {
        mutation(-1);
    } else if (key == "r") {
        mutation(1);
    } else if (key == "R") {
        mutation(10);
    } else if (key == kEscape) {
        session.Exit(rdMode);
        return false;
    }
    return true;
}

// The world view as last shown, without the pointer.
void WriteShot(const std::string& file, Screen& screen) {
    gfx::PresentImage(screen.Context(), 0, 0, screen.cleanFrameImage);
    platform::SaveScreen(gfx::MachineOf(screen.Context()), file);
}

}  // namespace

int RunProgram(const Options& options) {
    std::unique_ptr<platform::Machine> machine;
    Screen screen;
    WorldSession session;
    sim::World& world = session.World();
    try {
        machine = platform::CreateMachine(options.platform);
        platform::SetCurrent(machine.get());
        screen.graphics = gfx::StartGraphics(*machine);
        screen.graphics->context.machine = machine.get();
        screen.resources.Load();
    } catch (const std::exception& e) {
        if (machine) platform::SetCurrent(nullptr);
        std::cerr << "terravox: " << e.what() << '\n';
        return 1;
    }

    LoopState loop;
    loop.rdMode = options.rdMode;
    loop.runStart = machine->TimeOfDay();
    world.random.Seed(options.seed ? *options.seed : SeedFromTimeOfDay());
    ScreenHost host(screen, world, session.Dir());
    int status = 0;
    try {
        DrawMainScreen(screen);
        screen.cleanFrameImage = screen.Scene();

        bool graphView = false;
        if (session.ContinueStored(graphView)) {
            if (graphView) host.keyCommand = "G";
            if (options.Batch() && world.viewMode == 2) world.viewMode = -1;  // nobody is there to unpause it
        } else {
            session.CreateNew(options.units.value_or(kDefaultUnits));
        }
        world.cachedColour = -1;

        bool running = true;
        while (running) {
            // Checked before the pass, so that --turns 0 runs none.
            if (options.turns && loop.passes >= *options.turns) {
                session.Exit(loop.rdMode);
                break;
            }
            const bool stopped = sim::RunTurn(world, host);
            gfx::GraphicsContext& context = screen.Context();
            if (!stopped) host.keyCommand = machine->ReadKey();
            if (context.leftButton != 0) {
                // A click on a panel button stands for its key; anywhere else it opens the brain
                // editor on the animals and eggs near the pointer.
                const int button = PanelButtonAt(context.mouseX, context.mouseY);
                host.keyCommand = button >= 0 ? PanelButtonKey(button) : "";
                if (button < 0) {
                    // Over the world the cross-hair is centred on the pointer: aim at its centre.
                    const bool centred = context.cursorFrame == 1;
                    const int x = context.mouseX + (centred ? screen.resources.cursor.WidthWord() / 2 : 0);
                    const int y = context.mouseY + (centred ? screen.resources.cursor.HeightWord() / 2 : 0);
                    try {
                        OpenBrainEditorAt(screen, session, loop.editorSelection, x, y);
                    } catch (const gfx::QuitRequest&) {
                        // Ends the run below, once this pass is saved, as the exit command does.
                    }
                }
                if (button >= 0) {
                    // One command a click: the picture stands while the button is held.
                    while (context.leftButton != 0 && !machine->QuitRequested()) {
                        gfx::ReadMouse(context);
                        gfx::RepaintCursor(context, screen.resources.cursor, screen.cleanFrameImage);
                    }
                }
            }
            if (!world.Paused()) DrawPhaseShares(screen, world);
            session.CompletePass();
            ++loop.passes;
            running = ExecuteCommand(host.keyCommand, screen, world, session, loop.rdMode);
            if (!running) break;
            screen.Present();
            // A paused world only redraws itself: in a window, no need to do so faster than the screen.
            if (world.Paused() && !options.Headless()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (machine->QuitRequested()) {
                session.Exit(loop.rdMode);
                break;
            }
            if (loop.rdMode && std::abs(machine->TimeOfDay() - loop.runStart) > 3600) {
                session.HourlyEnd();
                break;
            }
        }
        if (!options.shot.empty()) WriteShot(options.shot, screen);
    } catch (const gfx::DataError& e) {
        std::cerr << "terravox: " << e.what() << '\n';
        status = 1;
    } catch (const WorldFileError& e) {
        std::cerr << "terravox: " << e.what() << '\n';
        status = 1;
    } catch (const platform::Error& e) {
        std::cerr << "terravox: " << e.what() << '\n';
        status = 1;
    }
    if (status == 0) ShowExitScreen(screen.Context());
    else gfx::SetDisplayMode(screen.Context(), 0);
    platform::SetCurrent(nullptr);
    return status;
}

}  // namespace app

#include "app/Program.h"

#include <iostream>

#include "app/BrainEditor.h"
#include "app/ErrorLine.h"
#include "app/ExitScreen.h"
#include "app/FoundBox.h"
#include "app/HelpCommand.h"
#include "app/MainScreen.h"
#include "app/Seed.h"
#include "app/SetUp.h"
#include "gfx/DataError.h"
#include "gfx/Draw.h"
#include "gfx/Mouse.h"
#include "gfx/Quit.h"
#include "gfxext/Intro.h"
#include "gui/Buttons.h"
#include "gui/Window.h"
#include "platform/Headless.h"
#include "platform/Png.h"

namespace app {
namespace {



// Step 5 of a pass; returns false for the exit command.
bool ExecuteCommand(Command command, Screen& screen, sim::World& world, WorldSession& session) {
    auto mutation = [&](int step) {
        int count = world.mutationCount + step;
        world.mutationCount = static_cast<std::int16_t>(count < 0 ? 0 : count > 255 ? 255 : count);
        gui::WaitMouseRelease(screen.Context());
    };
    switch (command) {
        case Command::WorldView:
            world.viewMode = sim::ViewMode::World;
            DrawMainScreen(screen);
            break;
        case Command::GraphView: world.viewMode = sim::ViewMode::Graph; break;
        case Command::Pause:
            world.viewMode = sim::ViewMode::Paused;
            DrawMainScreen(screen);
            break;
        case Command::MutationDown10: mutation(-10); break;
        case Command::MutationDown1: mutation(-1); break;
        case Command::MutationUp1: mutation(1); break;
        case Command::MutationUp10: mutation(10); break;
        case Command::Help: ShowHelp(screen, session); break;
        case Command::Exit: return false;
        case Command::None: break;
    }
    return true;
}

// Step 3 of a pass, with the left button down: a panel button stands for its command, a click
// anywhere else opens the brain editor on the animals and eggs near the pointer.
void DispatchClick(Screen& screen, WorldSession& session, ScreenHost& host, EditorSelection& editorSelection) {
    gfx::GraphicsContext& context = screen.Context();
    const int button = PressPanelButton(screen);
    if (button < 0) {
        host.command = Command::None;
        // Over the world the cross-hair is centred on the pointer: aim at its centre.
        const bool centred = context.cursorFrame == 1;
        const gfx::ImageSet& cursor = screen.resources.cursor;
        OpenBrainEditorAt(screen, session, editorSelection, context.mouseX + (centred ? cursor.WidthWord() / 2 : 0),
                          context.mouseY + (centred ? cursor.HeightWord() / 2 : 0));
        // It ends on the world view's picture: in the graph view the graph comes back at the end
        // of the next turn, as the graph view command brings it, not only at the next tenth turn.
        if (session.World().InGraphView()) host.command = Command::GraphView;
        return;
    }
    host.command = CommandForButton(button);
    if (IsMutationCommand(host.command)) return;  // the command itself waits for the release
    // One command a click: the pressed button stands while it is held.
    platform::Machine& machine = gfx::MachineOf(context);
    while (context.leftButton != 0 && !machine.QuitRequested()) {
        gfx::ReadMouse(context);
        gfx::RepaintCursor(context, screen.resources.cursor, screen.cleanFrameImage);
        machine.Idle();
    }
}

// Continues the stored world, or sets up a new one; false when the user left or erased the
// stored world instead. Nobody is there to answer in the unattended run: it continues, or makes
// the world the options ask for.
bool SelectWorld(Screen& screen, WorldSession& session, ScreenHost& host, const Options& options) {
    sim::World& world = session.World();
    if (WorldExists(session.Dir())) {
        const FoundAnswer answer =
            options.Batch() ? FoundAnswer::Continue : ShowFoundBox(screen, options.rdMode, session.Dir());
        if (answer != FoundAnswer::Continue) return false;
        bool graphView = false;
        session.ContinueStored(graphView);
        if (graphView) host.command = Command::GraphView;
        if (options.Batch() && world.Paused()) world.viewMode = sim::ViewMode::World;  // nobody is there to unpause it
        return true;
    }
    // A number given beforehand answers the question: nothing to show.
    if (options.units || options.Batch())
        session.CreateNew(options.units.value_or(kDefaultUnits));
    else
        SetUpWorld(screen, session);
    return true;
}

// The main screen's steps of a pass: the command read from the keyboard or a click, carried out
// after the save, and the frame shown. With `onlyFor`, nobody watches and nothing else needs the
// picture: only the turns that movie takes are drawn (the world view; a graph view is drawn
// every turn, as its picture grows from one to the next).
class ScreenFrontEnd : public PassFrontEnd {
public:
    ScreenFrontEnd(Screen& screen, WorldSession& session, ScreenHost& host, const MovieRecorder* onlyFor)
        : screen_(screen), session_(session), host_(host), onlyFor_(onlyFor) {
        if (onlyFor_) host_.watched = false;
    }

    bool MayRunTurn() override {
        if (onlyFor_) {
            const sim::World& world = session_.World();
            host_.drawing = world.InGraphView() || onlyFor_->TakesNextTurn(world);
        }
        return true;
    }

    void AfterTurn(bool stopped) override {
        gfx::GraphicsContext& context = screen_.Context();
        if (!stopped) host_.command = CommandForKey(gfx::MachineOf(context).ReadKey());
        if (context.leftButton != 0) DispatchClick(screen_, session_, host_, editorSelection_);
        if (session_.World().Paused()) return;
        if (host_.drawing) DrawPhaseShares(screen_, session_.World());
        else ClearPhaseTimes(session_.World());
    }

    bool AfterSave() override {
        sim::World& world = session_.World();
        if (!ExecuteCommand(host_.command, screen_, world, session_)) return false;
        // The help ends on the world view's picture: in the graph view the graph comes back at the
        // end of the next turn, as the graph view command brings it, not only at the next tenth turn.
        if (host_.command == Command::Help && world.InGraphView()) host_.command = Command::GraphView;
        if (host_.watched) screen_.Present();
        platform::Machine& machine = gfx::MachineOf(screen_.Context());
        // A paused world only redraws itself: in a window, no need to do so faster than the screen.
        if (world.Paused()) machine.Idle();
        return !machine.QuitRequested();
    }

private:
    Screen& screen_;
    WorldSession& session_;
    ScreenHost& host_;
    const MovieRecorder* onlyFor_;
    EditorSelection editorSelection_;
};

// Ends the world as the hourly end does, on the way out after another failure: a second one
// (the disk gone as well) changes nothing more than that failure's own line already says.
void EndQuietly(WorldSession& session) {
    try {
        session.HourlyEnd();
    } catch (const std::exception&) {
    }
}

// The world view as last shown, without the pointer.
void WriteShot(const std::string& file, Screen& screen) {
    gfx::PresentImage(screen.Context(), 0, 0, screen.cleanFrameImage);
    platform::SaveScreen(gfx::MachineOf(screen.Context()), file);
}

}  // namespace

int RunProgram(const Options& options, const std::vector<PassDuty*>& duties, MovieRecorder* movie) {
    std::unique_ptr<platform::Machine> machine;
    Screen screen;
    WorldSession session;
    sim::World& world = session.World();
    try {
        machine = platform::CreateMachine(options.platform);
        platform::SetCurrent(machine.get());
        screen.graphics = gfx::StartGraphics(*machine);
        screen.graphics->context.machine = machine.get();
    } catch (const std::exception& e) {
        if (machine) platform::SetCurrent(nullptr);
        PrintErrorLine(e.what());
        return 1;
    }

    ScreenHost host(screen, world, session.Dir());
    ScreenFrontEnd frontEnd(screen, session, host, options.Batch() && options.shot.empty() ? movie : nullptr);
    int status = 0;
    bool worldOpen = false;
    try {
        try {
            // RAM-disk mode restarts every hour and the unattended run has nobody to watch it.
            if (!options.rdMode && !options.noIntro && !options.Batch()) gfxext::GraphicsIntro(*screen.graphics);
            const PassLimits limits{options.turns, options.rdMode, machine->TimeOfDay()};
            world.random.Seed(options.seed ? *options.seed : SeedFromTimeOfDay());
            screen.resources.Load();
            DrawMainScreen(screen);
            screen.cleanFrameImage = screen.Scene();
            const bool stored = WorldExists(session.Dir());
            worldOpen = SelectWorld(screen, session, host, options);
            if (worldOpen) {
                std::vector<PassDuty*> passDuties = duties;
                if (movie) {
                    movie->Watch(screen, options.Batch() && options.shot.empty());
                    passDuties.push_back(movie);
                }
                PassLoop loop(session, host, frontEnd, limits, passDuties);
                loop.StartDuties();
                if (const std::string note = StoredWorldNote(options, world.maxUnit); stored && !note.empty())
                    PrintErrorLine(note);
                loop.Run();
            }
        } catch (const gfx::QuitRequest&) {
            // Closed at any screen: the run ends as the exit command ends it.
            if (worldOpen) {
                if (movie) movie->End();
                session.Exit(options.rdMode);
            }
        }
        if (worldOpen && !options.shot.empty()) WriteShot(options.shot, screen);
        if (movie) {
            worldOpen = false;  // ended already: a failure now concerns only the movie
            movie->Finish();
        }
    } catch (const gfx::DataError& e) {
        PrintErrorLine(e.what());
        // A data file spoilt while the world ran: the world is left as whole as at the exit command.
        if (worldOpen) EndQuietly(session);
        status = 1;
    } catch (const WorldFileError& e) {
        PrintErrorLine(e.what());
        status = 1;
    } catch (const platform::Error& e) {
        PrintErrorLine(e.what());
        status = 1;
    } catch (const PassDutyError& e) {
        PrintErrorLine(e.what());
        if (worldOpen) EndAfterDutyError(session, e);
        status = 1;
    } catch (const movie::MovieError& e) {
        PrintErrorLine(e.what());
        // The world is whole; the movie keeps its frames up to the failed one.
        if (worldOpen) EndQuietly(session);
        status = 1;
    } catch (const gui::WindowCapacityError& e) {
        // A programming error: its report as it stands, and nothing of the world written.
        std::cerr << e.what() << std::flush;
        status = gui::kWindowCapacityStatus;
    }
    // A script step that failed (a shot not saved) ended the run as a quit does; it is no success.
    if (const auto* headless = dynamic_cast<const platform::HeadlessMachine*>(machine.get());
        status == 0 && headless && headless->ScriptFailed())
        status = 1;
    if (status == 0) ShowExitScreen(screen.Context());
    else gfx::SetDisplayMode(screen.Context(), 0);
    platform::SetCurrent(nullptr);
    return status;
}

}  // namespace app

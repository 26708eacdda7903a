// One pass of the simulation, and the small interface through which it shows itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/World.h"

namespace sim {

// How one adult animal is drawn: its turned sprite and the two bars beside it.
struct AnimalLook {
    int x = 0, y = 0;
    int colour = 15;      // the hue of its sprite, SpriteColour
    int frame = 16;       // 16 standing, 17..19 walking
    int rotation = 360;   // degrees to turn the sprite, 1..360
    int energyBar = 0;    // 0..10 pixels
    int energyColour = 0;
    int attackBar = 0;    // 0..10 pixels
};

struct StatisticTexts {
    std::array<std::string, 4> texts;  // elder animal, medium age, medium growth, last extinction
};

struct TurnTiming {
    std::int32_t milliseconds = 0;
    std::int32_t animalsPerSecond = 0;
    bool hasRate = false;
};

// What the turn asks of the program around it. Every call has a do-nothing default, so a
// headless run implements only what it needs.
class TurnHost {
public:
    virtual ~TurnHost() = default;

    // Seconds since midnight; turn timing and the status panel use it.
    virtual double Clock();

    // Refreshes the frame picture from the scene picture.
    virtual void SnapshotScene() {}
    // Runs before each unit; true stops the pass (the left button is down).
    virtual bool PollInterface() { return false; }
    // Asked once a turn: whether PollInterface is called before each unit, and whether the units
    // are drawn. A turn that nobody watches and nothing draws spares a call for every unit.
    virtual bool Watched() { return true; }
    virtual bool DrawsUnits() { return true; }

    virtual void DrawAutotroph(int /*x*/, int /*y*/, int /*frame*/) {}
    // colour: the hue of the sprite, SpriteColour.
    virtual void DrawEgg(int /*x*/, int /*y*/, int /*frame*/, int /*colour*/) {}
    virtual void DrawAnimal(const AnimalLook& /*look*/) {}
    virtual void ShowTypeError(int /*kind*/) {}

    // End of the turn, in this order.
    virtual bool GraphRequested() { return false; }  // the pass's command is the graph view
    virtual void ClearGraph() {}
    virtual void ShowPaused() {}
    virtual void PlotHistoryPoint(int /*x*/, int /*y*/, int /*colour*/) {}
    virtual void PlotExtinction(int /*x*/) {}
    // Every tenth turn: the whole history as it stands before the shift.
    virtual void WriteHistory(const HistoryTable& /*history*/) {}
    virtual void ShowTurnTime(const TurnTiming& /*timing*/) {}
    virtual void ShowStatistics(const StatisticTexts& /*texts*/) {}
    virtual void ShowCounts() {}

private:
    // Clock's local time of the last whole second it worked out.
    std::int64_t clockSecond_ = -1;
    double clockSecondOfDay_ = 0;
};

// The hue an egg or animal is drawn in, by its variety.
inline int SpriteColour(const BioUnit& unit) { return 15 - unit.variety; }

// The host of a run without a screen.
class NullHost : public TurnHost {
public:
    bool Watched() override { return false; }
    bool DrawsUnits() override { return false; }
};

// One pass: returns true when it was cut short by a click.
bool RunTurn(World& world, TurnHost& host);
void BeginTurn(World& world, TurnHost& host);
void ProcessUnit(World& world, TurnHost& host, int i);
void FinishTurn(World& world, TurnHost& host);

void SeedAutotrophs(World& world, int x, int y, int spread, int count);

// The world as it stands, drawn without a turn and changing nothing of it (the picture a run
// starts from): the scene, then every unit as its last turn left it, in the world view whatever
// the view. An animal shows the outputs its brain left.
void DrawStandingWorld(World& world, TurnHost& host);
void DrawStandingAnimal(World& world, TurnHost& host, int i);
void ProcessAnimal(World& world, TurnHost& host, int i);

// Statistics and history.
void StoreTurnCounts(World& world);
void AdvanceHistory(World& world, TurnHost& host);
StatisticTexts MakeStatisticTexts(const World& world);
TurnTiming MakeTurnTiming(const World& world, double now);

// The main loop's end of an unpaused pass: walk phase and turn number.
void AdvanceTurnNumber(World& world);

}  // namespace sim

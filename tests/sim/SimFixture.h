// Small hand-built worlds for the simulation tests: an in-memory brain store, a host that records
// what the turn shows, and helpers that place units and brains.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Turn.h"
#include "sim/World.h"

namespace simtest {

// BRAINS.DAT in memory. A record never written reads as zeros, like a fresh file.
class MemoryBrainStore : public sim::BrainStore {
public:
    struct Access {
        char op;  // 'R' or 'W'
        std::int32_t record;
    };

    std::vector<sim::BrainRecord> records;  // index = record number
    std::vector<Access> log;

    // Room for the largest world, so that a reference to a record survives later records.
    MemoryBrainStore() { records.reserve(sim::kMaxUnits + 2); }

    void Read(std::int32_t recordNumber, sim::BrainRecord& into) override {
        log.push_back({'R', recordNumber});
        into = recordNumber < static_cast<std::int32_t>(records.size()) ? records[recordNumber] : sim::BrainRecord{};
    }
    // Like the mapped file: records inside are lent in place, those past the end are read.
    // lend = false: every record goes through Read and Write.
    bool lend = true;
    std::uint8_t* Lend(std::int32_t recordNumber, int /*changedBytes*/) override {
        if (!lend || recordNumber >= static_cast<std::int32_t>(records.size())) return nullptr;
        log.push_back({'R', recordNumber});
        return records[recordNumber].bytes.data();
    }
    void Write(std::int32_t recordNumber, const sim::BrainRecord& from) override {
        log.push_back({'W', recordNumber});
        Grow(recordNumber);
        records[recordNumber] = from;
    }

    // The record of the unit in a slot (record slot + 1).
    sim::BrainRecord& ForSlot(int slot) {
        Grow(slot + 1);
        return records[slot + 1];
    }
    int Writes() const {
        int n = 0;
        for (const Access& a : log) n += a.op == 'W';
        return n;
    }
    bool Wrote(std::int32_t recordNumber) const {
        for (const Access& a : log)
            if (a.op == 'W' && a.record == recordNumber) return true;
        return false;
    }

private:
    void Grow(std::int32_t recordNumber) {
        if (recordNumber >= static_cast<std::int32_t>(records.size())) records.resize(recordNumber + 1);
    }
};

struct SpriteDraw {
    int x, y, frame;
    int colour = -1;  // eggs only
};
struct Plot {
    int x, y, colour;
};

// Records everything the turn asks of the screen, and lets a test click and set the clock.
class RecordingHost : public sim::TurnHost {
public:
    double clock = 1000.0;
    int clickAtPoll = -1;  // the poll (0 = before unit 0) at which the left button is down
    int polls = 0;
    bool graphKey = false;
    bool watched = true, drawsUnits = true;

    std::vector<std::string> events;
    std::vector<SpriteDraw> autotrophs, eggs;
    std::vector<sim::AnimalLook> animals;
    std::vector<int> typeErrors, extinctions;
    std::vector<Plot> plots;
    std::vector<sim::HistoryTable> writtenHistories;
    std::vector<sim::TurnTiming> timings;
    std::vector<sim::StatisticTexts> statistics;

    double Clock() override { return clock; }
    void SnapshotScene() override { events.push_back("SnapshotScene"); }
    bool PollInterface() override { return polls++ == clickAtPoll; }
    bool Watched() override { return watched; }
    bool DrawsUnits() override { return drawsUnits; }
    void DrawAutotroph(int x, int y, int frame) override { autotrophs.push_back({x, y, frame}); }
    void DrawEgg(int x, int y, int frame, int colour) override { eggs.push_back({x, y, frame, colour}); }
    void DrawAnimal(const sim::AnimalLook& look) override { animals.push_back(look); }
    void ShowTypeError(int kind) override { typeErrors.push_back(kind); }
    bool GraphRequested() override { return graphKey; }
    void ClearGraph() override { events.push_back("ClearGraph"); }
    void ShowPaused() override { events.push_back("ShowPaused"); }
    void PlotHistoryPoint(int x, int y, int colour) override { plots.push_back({x, y, colour}); }
    void PlotExtinction(int x) override { extinctions.push_back(x); }
    void WriteHistory(const sim::HistoryTable& history) override {
        events.push_back("WriteHistory");
        writtenHistories.push_back(history);
    }
    void ShowTurnTime(const sim::TurnTiming& timing) override {
        events.push_back("ShowTurnTime");
        timings.push_back(timing);
    }
    void ShowStatistics(const sim::StatisticTexts& texts) override {
        events.push_back("ShowStatistics");
        statistics.push_back(texts);
    }
    void ShowCounts() override { events.push_back("ShowCounts"); }

    void ClearDraws() {
        autotrophs.clear();
        eggs.clear();
        animals.clear();
    }
    bool Saw(const std::string& event) const {
        for (const std::string& e : events)
            if (e == event) return true;
        return false;
    }
};

// The four outputs of a brain, neurons 252..255.
struct Outputs {
    int attack = 0;
    int direction = 0;
    int speed = 0;
    int layEgg = 0;
};

// A world of 81 slots (80 chosen units), all free, on turn 1 (no extra metabolism), with a
// seeded generator and an in-memory brain store.
class SimTest : public ::testing::Test {
protected:
    sim::World world;
    MemoryBrainStore store;
    RecordingHost host;

    void SetUp() override {
        sim::BuildLookupTables();
        world.brains = &store;
        world.random.Seed(20240611);
        world.turn = 1;
    }

    sim::BioUnit& Put(int slot, int kind, int x, int y, int energy = 0, int variety = 0) {
        sim::BioUnit& u = world.units[slot];
        u.kind = static_cast<std::uint8_t>(kind);
        u.x = static_cast<std::uint8_t>(x);
        u.y = static_cast<std::uint8_t>(y);
        u.energy = static_cast<std::uint8_t>(energy);
        u.variety = static_cast<std::uint8_t>(variety);
        return u;
    }

    // An adult animal whose brain has no active connection: its outputs stay as given, turn
    // after turn, and its record shows the sensor values it was given last.
    sim::BrainRecord& PutAnimal(int slot, int x, int y, int energy, Outputs out = {}, int variety = 0) {
        Put(slot, sim::AdultAnimal, x, y, energy, variety);
        sim::BrainRecord& record = store.ForSlot(slot);
        record = sim::BrainRecord{};
        sim::BrainView brain = record.PrimaryView();
        brain.Value(252) = static_cast<std::uint8_t>(out.attack);
        brain.Value(253) = static_cast<std::uint8_t>(out.direction);
        brain.Value(254) = static_cast<std::uint8_t>(out.speed);
        brain.Value(255) = static_cast<std::uint8_t>(out.layEgg);
        return record;
    }

    // Fills every free slot with a young plant of growth rate 15 far away in a corner, so that the
    // end of the turn finds no free slot (no top-up, no founder egg) and enough autotrophs.
    void FillFreeWithPlants(int x = 255, int y = 0) {
        for (int i = 0; i <= world.maxUnit; ++i)
            if (world.units[i].kind == sim::Free) Put(i, sim::Autotroph, x, y, 0, 15);
    }

    // Neuron value n of the record stored for a slot.
    int StoredNeuron(int slot, int n) { return store.ForSlot(slot).Primary()[n * sim::kNeuronBytes]; }

    int CountKind(int kind) const {
        int n = 0;
        for (const sim::BioUnit& u : world.units) n += u.kind == kind;
        return n;
    }

    bool Turn() { return sim::RunTurn(world, host); }
};

}  // namespace simtest

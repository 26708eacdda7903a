/*
 * Runs one pass over the unit table and settles it. RunTurn resets the turn's statistics, reopens
 * the spatial index and wiring cache, and hands each slot up to maxUnit to its kind's handler.
 * FinishTurn then applies the damage and food the handlers recorded in the interaction rows, shows
 * history and statistics, and adds an autotroph or founder egg when numbers run low. While paused,
 * units are still drawn and some statistics gathered, but no unit, count or history row changes.
 */
#include "sim/Turn.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "sim/Inheritance.h"
#include "sim/PhaseTicks.h"

namespace sim {

double TurnHost::Clock() {
    // Read twice a turn: the local time of the whole second is worked out once a second (in the
    // browser each working out is a round of the page's date functions, a sizeable part of a turn).
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The local time is worked out only when the whole second changes; between those, only the
    // fraction is added.
    if (static_cast<std::int64_t>(seconds) != clockSecond_) {
        std::tm local{};
        localtime_r(&seconds, &local);
        clockSecond_ = static_cast<std::int64_t>(seconds);
        clockSecondOfDay_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    }
    const auto sinceEpoch = now.time_since_epoch();
    const double fraction =
        std::chrono::duration<double>(sinceEpoch - std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch)).count();
    return clockSecondOfDay_ + fraction;
}

void BeginTurn(World& world, TurnHost& host) {
    // Reset even while paused, because the units' handlers gather these again during the pass.
    world.worldStats[EldestAge] = 0;
    world.worldStats[AgeSum] = 0;
    world.worldStats[GrowthSum] = 0;
    world.scratch.drawUnits = host.DrawsUnits();
    host.SnapshotScene();
    if (!world.Paused()) {
        world.phases.turnStart = host.Clock();
        std::fill(world.scratch.interactions.begin(), world.scratch.interactions.end(), InteractionRow{});
        // Last pass's counts go into the history before this pass counts the units again from
        // zero.
        StoreTurnCounts(world);
    }
}

void SeedAutotrophs(World& world, int x, int y, int spread, int count) {
    Random& r = world.random;
    int n = 0;
    // The index's count is current during a turn; otherwise the table is walked.
    if (world.scratch.index.Valid()) {
        n = world.scratch.index.Count(Autotroph);
    } else {
        for (int i = 0; i <= world.maxUnit; ++i)
            if (world.units[i].kind == Autotroph) ++n;
    }
    // With maxUnit 999 the limit is 749.25, so seeding stops once 750 autotrophs stand.
    const double limit = 0.75 * world.maxUnit;
    // Only a damaged table holds a row below the last one; from there no draw could land inside
    // the field and the search below would never end, so such a unit seeds from the last row.
    if (y > kWorldHeight - 1) y = kWorldHeight - 1;
    // Draws an offset in [-spread, spread], scales it by the multiplier and redraws until the
    // result lies within 0..high.
    auto place = [&](int origin, int high) {
        for (;;) {
            const int offset = r.Below(2 * spread + 1) - spread;
            const int multiplier = static_cast<int>((r.Draw() * 101.0) / 100.0) + 2;
            const int value = origin + offset * multiplier;
            if (value >= 0 && value <= high) return value;
        }
    };
    for (int j = 1; j <= count; ++j) {
        if (n >= limit) return;
        const int slot = FindFreeSlot(world);
        // A full table skips this seed but the loop goes on to the remaining ones.
        if (slot < 0) continue;
        ++n;
        BioUnit& u = world.units[slot];
        u.kind = Autotroph;
        u.x = static_cast<std::uint8_t>(place(x, 255));
        u.y = static_cast<std::uint8_t>(place(y, 200));
        u.energy = 0;
        // The variety follows the parent's count, shifted by a small draw and clamped to 1..15.
        int variety = count + r.Below(3) - 1;
        u.variety = static_cast<std::uint8_t>(variety < 1 ? 1 : variety > 15 ? 15 : variety);
        world.Moved(slot);
    }
}

namespace {

void ProcessAutotroph(World& world, TurnHost& host, int i) {
    BioUnit& u = world.units[i];
    const int k = u.variety;
    world.worldStats[GrowthSum] += k;
    if (world.Paused()) return;
    ++world.kindCounts[Autotroph];
    // Energy counts turns through a cycle of 16 × variety: with variety 3, energy 38 makes e = 39
    // = 13 × 3, which seeds 3 new autotrophs, and e = 48 starts the cycle again at 0.
    const int e = u.energy + 1;
    int frame;
    bool seed = false;
    if (e >= 16 * k) {
        u.energy = 0;
        frame = 0;
    } else if (e == 13 * k) {
        u.energy = static_cast<std::uint8_t>(e);
        frame = 13;
        seed = true;
    } else {
        u.energy = static_cast<std::uint8_t>(e);
        // The growth stage drawn, 0..15.
        frame = e / k;
    }
    if (world.scratch.drawUnits && !world.InGraphView()) host.DrawAutotroph(u.x, u.y, frame);
    if (seed) SeedAutotrophs(world, u.x, u.y, 20, k);
}

void ProcessEgg(World& world, TurnHost& host, int i) {
    BioUnit& u = world.units[i];
    int t = u.headingOrTimer;
    if (!world.Paused()) {
        // An egg is counted as an egg in the pass it hatches in.
        ++world.kindCounts[AnimalEgg];
        --t;
        // A timer of 0 hatches on the next pass, when the decrement takes it below zero.
        if (t < 0) {
            u.kind = AdultAnimal;
            world.Moved(i);
            if (world.lifeEvents) world.lifeEvents->Hatched(i);
        } else {
            u.headingOrTimer = static_cast<std::uint8_t>(t);
        }
    }
    // The frame advances as the timer runs down: a timer of 10 draws frame 26.
    if (world.scratch.drawUnits && !world.InGraphView()) host.DrawEgg(u.x, u.y, 27 - t / 10, SpriteColour(u));
}

}  // namespace

void DrawStandingWorld(World& world, TurnHost& host) {
    host.SnapshotScene();
    for (int i = 0; i <= world.maxUnit; ++i) {
        const BioUnit& u = world.units[i];
        switch (u.kind) {
            case Autotroph: {
                // The growth stage the turn drew it at; a damaged variety of 0 as a seedling.
                const int k = u.variety;
                host.DrawAutotroph(u.x, u.y, k > 0 && u.energy < 16 * k ? u.energy / k : 0);
                break;
            }
            case AnimalEgg: host.DrawEgg(u.x, u.y, 27 - u.headingOrTimer / 10, SpriteColour(u)); break;
            case AdultAnimal: DrawStandingAnimal(world, host, i); break;
            default: break;
        }
    }
}

void ProcessUnit(World& world, TurnHost& host, int i) {
    switch (world.units[i].kind) {
        case Free: return;
        case Autotroph: ProcessAutotroph(world, host, i); return;
        case AnimalEgg: ProcessEgg(world, host, i); return;
        case AdultAnimal: ProcessAnimal(world, host, i); return;
        // An unknown kind is only reported; the slot is left as it is.
        default: host.ShowTypeError(world.units[i].kind); return;
    }
}

void FinishTurn(World& world, TurnHost& host) {
    const bool paused = world.Paused();
    if (!paused) {
        for (int i = 0; i <= world.maxUnit; ++i) {
            BioUnit& u = world.units[i];
            const InteractionRow& row = world.scratch.interactions[i];
            std::int64_t e = u.energy;
            // Damage is clamped to 0..255 only when there is some.
            if (row.damage != 0) {
                e -= row.damage;
                e = e < 0 ? 0 : e > 255 ? 255 : e;
            }
            // foodTarget holds the food's slot plus one, so 0 means none.
            if (row.foodTarget > 0) {
                InteractionRow& food = world.scratch.interactions[row.foodTarget - 1];
                // The food value is shared among its eaters: 60 among 3 eaters gives each 20.
                const int eaters = food.eaterCount < 0 ? -food.eaterCount : food.eaterCount;
                e = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(e) + static_cast<double>(food.foodValue) / eaters));
                // The first eater settled frees the food and negates the count, so later eaters
                // still take their share but do not free it again.
                if (food.eaterCount > 0) {
                    world.units[row.foodTarget - 1].kind = Free;
                    world.Moved(row.foodTarget - 1);
                    food.eaterCount = -food.eaterCount;
                }
                if (e > 255) e = 255;
            }
            u.energy = static_cast<std::uint8_t>(e);
        }
    }

    // The graph is cleared on every tenth turn, when it is redrawn, or when the host asks for it.
    if (world.InGraphView() && (world.turn % 10 == 0 || host.GraphRequested())) host.ClearGraph();
    if (paused) {
        host.ShowPaused();
    } else {
        AdvanceHistory(world, host);
        host.ShowTurnTime(MakeTurnTiming(world, host.Clock()));
    }
    if (world.InGraphView()) host.ShowStatistics(MakeStatisticTexts(world));
    host.ShowCounts();

    if (paused) return;
    Random& r = world.random;
    // With maxUnit 999, one autotroph is added whenever 10 or fewer stand.
    if (world.maxUnit / 100 + 1 >= world.kindCounts[Autotroph]) {
        const int slot = FindFreeSlot(world);
        if (slot >= 0) {
            BioUnit& u = world.units[slot];
            u.x = static_cast<std::uint8_t>(r.Below(255));
            u.y = static_cast<std::uint8_t>(r.Below(200));
            u.energy = 1;
            u.kind = Autotroph;
            u.variety = static_cast<std::uint8_t>(r.Below(15) + 1);
            world.Moved(slot);
        }
    }
    // Fewer than 8 animals and eggs together bring in one founder egg, and the turn is stamped as
    // the last extinction.
    if (world.kindCounts[AdultAnimal] + world.kindCounts[AnimalEgg] < 8) {
        const int slot = FindFreeSlot(world);
        if (slot >= 0) {
            world.worldStats[LastExtinction] = world.turn;
            BioUnit& u = world.units[slot];
            u.x = static_cast<std::uint8_t>(r.Below(255));
            u.y = static_cast<std::uint8_t>(r.Below(200));
            u.headingOrTimer = 10;
            u.energy = 128;
            u.kind = AnimalEgg;
            u.SetAge(0);
            world.Moved(slot);
            MakeFounderEgg(world, slot);
            if (world.lifeEvents) world.lifeEvents->FounderEgg(slot, world.scratch.actingBuffer.bytes.data());
            // The next pass's StoreTurnCounts files this -1 into the history, where AdvanceHistory
            // plots it as an extinction.
            world.kindCounts[AdultAnimal] = -1;
        }
    }
}

namespace {

// The animals' phase ticks in seconds, at the rate the steady clock measured over the pass.
void PhaseTicksToSeconds(World& world, std::chrono::steady_clock::time_point since, std::uint64_t ticksSince) {
    const std::uint64_t ticks = PhaseTicksNow() - ticksSince;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    if (ticks > 0 && seconds > 0) {
        // For example, 2 ms over 1,000,000 ticks gives 2 ns per tick.
        double perTick = seconds / static_cast<double>(ticks);
        // Where only some animals are timed, the shares are estimates that can add up to more
        // than the pass took; they are scaled back to fit it.
        double phaseTicks = 0;
        for (std::uint64_t t : world.phases.phaseTicks) phaseTicks += static_cast<double>(t);
        if (phaseTicks > static_cast<double>(ticks)) perTick *= static_cast<double>(ticks) / phaseTicks;
        world.phases.interactTime += static_cast<float>(static_cast<double>(world.phases.phaseTicks[0]) * perTick);
        world.phases.senseTime += static_cast<float>(static_cast<double>(world.phases.phaseTicks[1]) * perTick);
        world.phases.thinkTime += static_cast<float>(static_cast<double>(world.phases.phaseTicks[2]) * perTick);
        world.phases.breedTime += static_cast<float>(static_cast<double>(world.phases.phaseTicks[3]) * perTick);
    }
    world.phases.phaseTicks.fill(0);
    // The first animal of the next pass is timed, so that no pass with animals shows no shares.
    world.phases.untimedAnimals = kPhaseSampleEvery - 1;
}

}  // namespace

bool RunTurn(World& world, TurnHost& host) {
    const auto since = std::chrono::steady_clock::now();
    const std::uint64_t ticksSince = PhaseTicksNow();
    BeginTurn(world, host);
    // The index is reopened only when the world uses it; otherwise Valid() stays false and
    // searches walk the table.
    if (world.scratch.useIndex) world.scratch.index.Begin(world.units);
    world.scratch.brainWiring.Follow(world.brains);
    // The pass covers the slots as they stand at its start.
    const int last = world.maxUnit;
    const bool watched = host.Watched();
    bool stopped = false;
    for (int i = 0; i <= last; ++i) {
        // A stop skips FinishTurn, so that pass settles no food or damage, shifts no history and
        // adds no units.
        if (watched && host.PollInterface()) {
            stopped = true;
            break;
        }
        ProcessUnit(world, host, i);
    }
    if (!stopped) FinishTurn(world, host);
    // Runs even for a stopped pass, so the phase ticks never carry over into the next one.
    PhaseTicksToSeconds(world, since, ticksSince);
    // Between turns anyone may change the table (a loaded world, the brain editor): the next turn
    // keeps the index only if the table is found as this one leaves it.
    world.scratch.index.End(world.units);
    return stopped;
}

void AdvanceTurnNumber(World& world) {
    // The walk phase cycles through 0..3, and the turn number wraps to 0 past kTurnLimit.
    world.walkPhase = static_cast<std::int16_t>((world.walkPhase + 1) % 4);
    ++world.turn;
    if (world.turn > kTurnLimit) world.turn = 0;
}

}  // namespace sim

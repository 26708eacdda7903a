/*
 * Turns the per-kind unit counts into a scrolling history and the status panel's texts.
 * StoreTurnCounts files the counts the last pass gathered into the newest history row and zeroes
 * them for the coming pass to recount. AdvanceHistory plots and writes the whole history on every
 * tenth turn, then shifts it one row older every turn. MakeStatisticTexts and MakeTurnTiming only
 * read the world.
 */
#include <cmath>
#include <cstdio>

#include "sim/Turn.h"

namespace sim {

void StoreTurnCounts(World& world) {
    for (int k = 1; k <= 3; ++k) {
        world.history[kNewestRow][k] = world.kindCounts[k];
        world.kindCounts[k] = 0;
    }
}

void AdvanceHistory(World& world, TurnHost& host) {
    if (world.turn % 10 == 0) {
        if (world.InGraphView()) {
            // The graph is 200 pixels high for a full table: with maxUnit 999 the scale is about
            // 0.1992, so a count of 500 is drawn at y = 199 - 99.6 + 1, rounded to 100.
            const double scale = static_cast<float>(199.0 / world.maxUnit);
            for (int r = 0; r < kHistoryRows; ++r) {
                // Ten history rows share one graph column.
                const int x = r / 10;
                for (int k = 1; k <= 3; ++k) {
                    const int v = world.history[r][k];
                    if (k == 2 && v == 0) continue;
                    // A -1 in series 2 is the mark FinishTurn leaves when it lays a founder egg,
                    // drawn as an extinction instead of a point.
                    if (k == 2 && v == -1) {
                        host.PlotExtinction(x);
                        continue;
                    }
                    const int y = static_cast<int>(std::nearbyint(199 - v * scale + 1));
                    host.PlotHistoryPoint(x, y, kSeriesColours[k]);
                }
            }
        }
        host.WriteHistory(world.history);
    }
    // Runs every turn, after any plot, so the plot and the written history see the rows before the
    // shift.
    for (int r = 0; r < kNewestRow; ++r) world.history[r] = world.history[r + 1];
}

StatisticTexts MakeStatisticTexts(const World& world) {
    StatisticTexts s;
    s.texts[0] = std::to_string(world.worldStats[EldestAge]);
    if (world.kindCounts[AdultAnimal] > 0)
        s.texts[1] = std::to_string(world.worldStats[AgeSum] / world.kindCounts[AdultAnimal]);
    if (world.kindCounts[Autotroph] > 0) {
        const double mean = std::floor(static_cast<double>(world.worldStats[GrowthSum]) / world.kindCounts[Autotroph] * 10) / 10;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", mean);
        std::string text = buffer;
        if (text.size() > 2 && text.substr(text.size() - 2) == ".0") text.resize(text.size() - 2);
        s.texts[2] = text;
    }
    const std::int64_t last = world.worldStats[LastExtinction];
    // A last extinction at turn 2 or below reads as none.
    s.texts[3] = last <= 2 ? "never occurred" : std::to_string(world.turn - last);
    return s;
}

TurnTiming MakeTurnTiming(const World& world, double now) {
    TurnTiming t;
    // A pass of 250 ms with 50 adults gives a rate of 200 per second; a pass that rounds to 0 ms
    // shows no rate.
    t.milliseconds = static_cast<std::int32_t>(std::nearbyint((now - world.phases.turnStart) * 1000));
    if (t.milliseconds > 0) {
        t.hasRate = true;
        t.animalsPerSecond = static_cast<std::int32_t>(std::nearbyint(world.kindCounts[AdultAnimal] / (t.milliseconds / 1000.0)));
    }
    return t;
}

}  // namespace sim

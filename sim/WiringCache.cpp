/*
 * Keeps the active connections per slot and the wiring difference per pair of slots, each tagged
 * with the record versions it was found from. Written() bumps a slot's version, so a stale result
 * no longer matches and is worked out again on its next use. Slots outside the table bypass the
 * cache and are worked out on every call.
 */
#include "sim/WiringCache.h"

#include <algorithm>
#include <utility>

#include "sim/BrainKernels.h"
#include "sim/World.h"

namespace sim {

static_assert(kernels::kConnectionWords == 36);

WiringCache::WiringCache()
    : entries_(std::size_t{1} << kEntryBits),
      versions_(kMaxUnits + 1, 0),
      connections_(kMaxUnits + 1),
      connectionsFound_(kMaxUnits + 1, 0) {}

void WiringCache::Clear() {
    std::fill(entries_.begin(), entries_.end(), Entry{});
    std::fill(versions_.begin(), versions_.end(), 0);
    std::fill(connectionsFound_.begin(), connectionsFound_.end(), 0);
}

const kernels::ActiveConnections& WiringCache::Connections(int slot, const std::uint8_t* record) {
    // A slot outside the table is worked out into the one shared scratch_, which the next such
    // call overwrites.
    if (slot < 0 || static_cast<std::size_t>(slot) >= versions_.size()) {
        kernels::FindConnections(record, scratch_);
        return scratch_;
    }
    const auto s = static_cast<std::size_t>(slot);
    // Storing version + 1 keeps 0 free to mean never found, so a fresh cache recomputes even at
    // version 0.
    if (connectionsFound_[s] != versions_[s] + 1) {
        kernels::FindConnections(record, connections_[s]);
        connectionsFound_[s] = versions_[s] + 1;
    }
    return connections_[s];
}

std::uint8_t WiringCache::Difference(int a, const std::uint8_t* recordA, int b, const std::uint8_t* recordB) {
    // The output part is counted on every call; only the wiring part is cached.
    const int outputs = kernels::OutputDifferences(recordA, recordB);
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= versions_.size() ||
        static_cast<std::size_t>(b) >= versions_.size())
        return kernels::BrainDifference(recordA, recordB);
    // The difference is symmetric: one entry serves both animals of a pair.
    const int low = std::min(a, b), high = std::max(a, b);
    const std::uint32_t lowVersion = versions_[static_cast<std::size_t>(low)];
    const std::uint32_t highVersion = versions_[static_cast<std::size_t>(high)];
    const std::uint32_t hash = (static_cast<std::uint32_t>(low) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(high) * 0x85EBCA77u);
    // The table is direct-mapped: the hash's top 12 bits pick one of 4096 entries, and a pair that
    // lands on a taken entry evicts the pair held there.
    Entry& e = entries_[hash >> (32 - kEntryBits)];
    if (e.low != low || e.high != high || e.lowVersion != lowVersion || e.highVersion != highVersion) {
        e.low = static_cast<std::uint16_t>(low);
        e.high = static_cast<std::uint16_t>(high);
        e.lowVersion = lowVersion;
        e.highVersion = highVersion;
        e.wiring = static_cast<std::uint16_t>(kernels::WiringDifference(recordA, recordB));
    }
    // The sum is capped at 255 to fit the byte result.
    return static_cast<std::uint8_t>(std::min(e.wiring + outputs, 255));
}

}  // namespace sim

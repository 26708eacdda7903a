// What depends only on a brain's wiring (connection targets and codes) changes only when its record
// is written, while the same animals think and the same pairs of neighbours compare their brains
// turn after turn: the connections that are on, per record, and the wiring part of the brain
// difference (targets and codes that differ where a connection is on in either brain), per pair.
// Each is kept with the version of the records it was found from; every write through the world
// bumps the record's version.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/Connections.h"

namespace sim {

class BrainStore;

class WiringCache {
public:
    WiringCache();

    // The brain difference of the records of slots a and b (whole records as stored), the
    // same as kernels::BrainDifference; the wiring part counted afresh only when either record
    // was written since.
    std::uint8_t Difference(int a, const std::uint8_t* recordA, int b, const std::uint8_t* recordB);
    // The connections of the slot's record that are on, as kernels::FindConnections gives them.
    const kernels::ActiveConnections& Connections(int slot, const std::uint8_t* record);
    // The record of the slot was written.
    void Written(int slot) {
        if (slot >= 0 && static_cast<std::size_t>(slot) < versions_.size()) ++versions_[static_cast<std::size_t>(slot)];
    }
    // Forgets every count: the records may have changed in ways no write told of (another store,
    // a loaded world). Called by the turn when the world's store is not the one last counted from.
    void Clear();
    void Follow(const BrainStore* store) {
        if (store != store_) {
            Clear();
            store_ = store;
        }
    }

private:
    struct Entry {
        std::uint16_t low = 0xFFFF, high = 0xFFFF;  // the pair's slots, the lower first
        std::uint16_t wiring = 0;
        std::uint32_t lowVersion = 0, highVersion = 0;
    };
    static constexpr int kEntryBits = 12;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> versions_;
    // Per slot: the connections, and 1 + the version they were found at (0: none yet).
    std::vector<kernels::ActiveConnections> connections_;
    std::vector<std::uint32_t> connectionsFound_;
    kernels::ActiveConnections scratch_;
    const BrainStore* store_ = nullptr;
};

}  // namespace sim

// Brain records held in memory, for tests and benchmarks that measure or check the turn without
// the disk. The program itself keeps them only in BRAINS.DAT.
#pragma once

#include <vector>

#include "sim/World.h"

namespace testing_support {

class MemoryBrains : public sim::BrainStore {
public:
    std::vector<sim::BrainRecord> records = std::vector<sim::BrainRecord>(sim::kMaxUnits + 1);
    void Read(std::int32_t n, sim::BrainRecord& into) override { into = records[static_cast<std::size_t>(n - 1)]; }
    void Write(std::int32_t n, const sim::BrainRecord& from) override {
        records[static_cast<std::size_t>(n - 1)] = from;
    }
    std::uint8_t* Lend(std::int32_t n, int /*changedBytes*/) override { return records[static_cast<std::size_t>(n - 1)].bytes.data(); }
};

}  // namespace testing_support

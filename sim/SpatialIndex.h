// Units by position, kept up to date as they move, appear and change kind, so that an animal's
// scans look only at the cells near it instead of the whole table. The scans' results are
// those of a walk over the whole table in index order: ties are broken by the lower index.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

struct BioUnit;

class SpatialIndex {
public:
    static constexpr int kCellShift = 3;  // cells of 8 x 8 positions
    static constexpr int kCellSize = 1 << kCellShift;
    static constexpr int kColumns = 256 / kCellSize;
    static constexpr int kRows = 256 / kCellSize;  // y is a byte: rows past 200 stay empty unless a file holds them
    static constexpr int kCells = kColumns * kRows;

    // Indexes every unit of kind 1..3 from scratch.
    void Build(const std::vector<BioUnit>& units);
    void Invalidate() { valid_ = false; }
    bool Valid() const { return valid_; }
    // Re-files unit i after its position or kind changed.
    void Update(int i, const BioUnit& unit);

    // First unit of the kind in a cell, then Next() until -1.
    int First(int kind, int column, int row) const { return head_[kind][column + row * kColumns]; }
    int Next(int i) const { return nodes_[i].next; }
    // The link and the position side by side, so that a walk along a cell touches one small
    // record per unit instead of the link and the unit table both.
    struct Node {
        std::int16_t next = -1;
        std::uint8_t x = 0, y = 0;
    };
    const Node& At(int i) const { return nodes_[i]; }
    int Count(int kind) const { return count_[kind]; }

    // No slot below this one is free: where the search for the lowest free slot starts. Raised by
    // the search itself, lowered when a slot is freed.
    int NoFreeBelow() const { return noFreeBelow_; }
    void SetNoFreeBelow(int slot) const { noFreeBelow_ = slot; }

    static int Column(int x) { return x >> kCellShift; }
    static int Row(int y) { return y >> kCellShift; }

private:
    void Link(int i, int kind, int cell);
    void Unlink(int i);

    bool valid_ = false;
    std::array<std::array<std::int16_t, kCells>, 4> head_{};
    std::array<int, 4> count_{};
    mutable int noFreeBelow_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::int16_t> prev_, cellOf_;
    std::vector<std::uint8_t> kindOf_;
};

}  // namespace sim

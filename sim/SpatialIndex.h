// Units by position, kept up to date as they move, appear and change kind, so that an animal's
// scans look only at the units near it instead of the whole table. The scans' results are those
// of a walk over the whole table in index order: ties are broken by the lower index.
//
// Two forms per kind: cells of 8 x 8 positions, each listing its units, for the scans within reach
// and the nearest units of a dense kind (the autotrophs); and the kind's units in index order with
// their positions, walked whole in SIMD form, for the nearest units of a sparse kind (animals and
// eggs, while there are not too many), where rings of cells would mostly be empty. The index lives
// on from turn to turn while the unit table is as the last turn left it.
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
    // Kinds with at most this many units are searched along their list, denser ones by cells.
    static constexpr int kSparse = 256;

    // Indexes every unit of kind 1..3 from scratch.
    void Build(const std::vector<BioUnit>& units);
    // The start of a turn: the index left by the last turn when the table is still as that turn
    // left it (nobody loaded, edited or resized it since), else a new one.
    void Begin(const std::vector<BioUnit>& units);
    // The end of a turn: the table as it stands is remembered, and the index is no longer followed
    // until Begin() finds the table unchanged.
    void End(const std::vector<BioUnit>& units);
    void Invalidate() {
        valid_ = false;
        kept_ = false;
    }
    bool Valid() const { return valid_; }
    // Re-files unit i after its position or kind changed.
    void Update(int i, const BioUnit& unit);

    int Count(int kind) const { return count_[kind]; }
    // Another bound between the two searches, so that checks can run either on any table.
    void SetSparse(int units) { sparse_ = units; }

    // The two nearest units of the kind to (x, y), `self` left out, by rounded distance and then
    // by index, of those at a rounded distance of at most 254; count says how many were found.
    struct Nearest {
        int count = 0;
        std::array<int, 2> unit{-1, -1};
        std::array<int, 2> distance{255, 255};
    };
    Nearest FindNearest(int kind, int x, int y, int self) const;

    // Calls visit(j, dx, dy) for every unit j of the kind at a position within [x - reach, x + reach]
    // x [y - reach, y + reach], in no particular order.
    template <class Visit>
    void ForEachWithin(int kind, int x, int y, int reach, Visit&& visit) const {
        ForEachNear(kind, x, y, reach, [&](int j, int dx, int dy) {
            if (dx >= -reach && dx <= reach && dy >= -reach && dy <= reach) visit(j, dx, dy);
        });
    }
    // The same for those units and others of the cells they lie in: for a caller that looks at the
    // distance anyway, without a guess per unit whether it is inside.
    template <class Visit>
    void ForEachNear(int kind, int x, int y, int reach, Visit&& visit) const {
        const int x0 = x < reach ? 0 : x - reach, x1 = x + reach > 255 ? 255 : x + reach;
        const int y0 = y < reach ? 0 : y - reach, y1 = y + reach > 255 ? 255 : y + reach;
        for (int row = Row(y0); row <= Row(y1); ++row)
            for (int column = Column(x0); column <= Column(x1); ++column)
                for (int j = head_[kind][column + row * kColumns]; j >= 0; j = nodes_[j].next)
                    visit(j, nodes_[j].x - x, nodes_[j].y - y);
    }

    // No slot below this one is free: where the search for the lowest free slot starts. Raised by
    // the search itself, lowered when a slot is freed.
    int NoFreeBelow() const { return noFreeBelow_; }
    void SetNoFreeBelow(int slot) const { noFreeBelow_ = slot; }

    static int Column(int x) { return x >> kCellShift; }
    static int Row(int y) { return y >> kCellShift; }

private:
    void Link(int i, int kind, int cell);
    void Unlink(int i);
    void Join(int i, int kind, const BioUnit& unit);
    void Leave(int i, int kind);
    Nearest SearchCells(int kind, int x, int y, int self) const;
    Nearest WalkMembers(int kind, int x, int y, int self) const;

    bool valid_ = false;
    bool kept_ = false;  // the data matches `seen_`, the table as the last turn left it
    int sparse_ = kSparse;
    std::array<std::array<std::int16_t, kCells>, 4> head_{};
    std::array<int, 4> count_{};
    mutable int noFreeBelow_ = 0;
    // The link and the position side by side, so that a walk along a cell touches one small
    // record per unit instead of the link and the unit table both.
    struct Node {
        std::int16_t next = -1;
        std::uint8_t x = 0, y = 0;
    };
    std::vector<Node> nodes_;
    std::vector<std::int16_t> prev_, cellOf_;
    std::vector<std::uint8_t> kindOf_;
    // The units of each sparse kind in index order with their positions (x and y padded for whole
    // vectors). Autotrophs are too many and change too often to be kept so.
    static bool Listed(int kind);
    struct Members {
        std::vector<std::int16_t> unit;
        std::vector<std::uint8_t> x, y;
    };
    std::array<Members, 4> members_;
    std::vector<std::int16_t> memberAt_;  // each listed unit's place in its kind's list, else -1
    void Renumber(const Members& m, std::size_t from);
    mutable std::vector<std::uint16_t> squares_;  // the walk's squared distances
    std::vector<BioUnit> seen_;
};

}  // namespace sim

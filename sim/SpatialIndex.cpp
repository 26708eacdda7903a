#include "sim/SpatialIndex.h"

#include <algorithm>
#include <cstring>

#include "sim/DistanceKernels.h"
#include "sim/World.h"

namespace sim {

bool SpatialIndex::Listed(int kind) { return kind == AdultAnimal || kind == AnimalEgg; }

void SpatialIndex::Build(const std::vector<BioUnit>& units) {
    const std::size_t n = units.size();
    nodes_.assign(n, Node{});
    prev_.assign(n, -1);
    cellOf_.assign(n, -1);
    kindOf_.assign(n, 0);
    for (auto& heads : head_) heads.fill(-1);
    count_.fill(0);
    noFreeBelow_ = 0;
    for (Members& m : members_) {
        // Room for every unit, so that no unit joining during a turn allocates.
        m.unit.clear();
        m.x.clear();
        m.y.clear();
        m.unit.reserve(n);
        m.x.reserve(n + kernels::kPositionPadding);
        m.y.reserve(n + kernels::kPositionPadding);
    }
    squares_.assign(n + kernels::kPositionPadding, 0);
    for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
        const BioUnit& u = units[static_cast<std::size_t>(i)];
        nodes_[static_cast<std::size_t>(i)].x = u.x;
        nodes_[static_cast<std::size_t>(i)].y = u.y;
        if (u.kind >= Autotroph && u.kind <= AnimalEgg) Link(i, u.kind, Column(u.x) + Row(u.y) * kColumns);
    }
    memberAt_.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const BioUnit& u = units[i];
        if (Listed(u.kind)) {
            Members& m = members_[u.kind];
            memberAt_[i] = static_cast<std::int16_t>(m.unit.size());
            m.unit.push_back(static_cast<std::int16_t>(i));
            m.x.push_back(u.x);
            m.y.push_back(u.y);
        }
    }
    // Room for whole vectors past the last unit.
    for (Members& m : members_) {
        m.x.resize(m.unit.size() + kernels::kPositionPadding);
        m.y.resize(m.unit.size() + kernels::kPositionPadding);
    }
    valid_ = true;
    kept_ = true;
}

void SpatialIndex::Begin(const std::vector<BioUnit>& units) {
    if (kept_ && seen_.size() == units.size() &&
        std::memcmp(seen_.data(), units.data(), units.size() * sizeof(BioUnit)) == 0) {
        valid_ = true;
        noFreeBelow_ = 0;
        return;
    }
    Build(units);
}

void SpatialIndex::End(const std::vector<BioUnit>& units) {
    if (valid_) {
        seen_ = units;
        kept_ = true;
    }
    valid_ = false;
}

void SpatialIndex::Update(int i, const BioUnit& unit) {
    if (unit.kind == Free && i < noFreeBelow_) noFreeBelow_ = i;
    const int kind = unit.kind >= Autotroph && unit.kind <= AnimalEgg ? unit.kind : 0;
    const int was = kindOf_[i];
    if (kind == was && (kind == 0 || (nodes_[i].x == unit.x && nodes_[i].y == unit.y))) return;
    const int cell = kind != 0 ? Column(unit.x) + Row(unit.y) * kColumns : -1;
    nodes_[i].x = unit.x;
    nodes_[i].y = unit.y;
    if (kind != was || cell != cellOf_[i]) {
        if (was != 0) Unlink(i);
        if (kind != 0) Link(i, kind, cell);
    }
    if (kind != was) {
        if (Listed(was)) Leave(i, was);
        if (Listed(kind)) Join(i, kind, unit);
    } else if (Listed(kind)) {
        Members& m = members_[kind];
        const auto at = static_cast<std::size_t>(memberAt_[i]);
        m.x[at] = unit.x;
        m.y[at] = unit.y;
    }
}

void SpatialIndex::Link(int i, int kind, int cell) {
    std::int16_t& head = head_[kind][cell];
    nodes_[i].next = head;
    prev_[i] = -1;
    if (head >= 0) prev_[head] = static_cast<std::int16_t>(i);
    head = static_cast<std::int16_t>(i);
    cellOf_[i] = static_cast<std::int16_t>(cell);
    kindOf_[i] = static_cast<std::uint8_t>(kind);
    ++count_[kind];
}

void SpatialIndex::Unlink(int i) {
    const int kind = kindOf_[i];
    const int cell = cellOf_[i];
    if (prev_[i] >= 0)
        nodes_[prev_[i]].next = nodes_[i].next;
    else
        head_[kind][cell] = nodes_[i].next;
    if (nodes_[i].next >= 0) prev_[nodes_[i].next] = prev_[i];
    nodes_[i].next = prev_[i] = cellOf_[i] = -1;
    kindOf_[i] = 0;
    --count_[kind];
}

void SpatialIndex::Join(int i, int kind, const BioUnit& unit) {
    Members& m = members_[kind];
    const auto at = std::lower_bound(m.unit.begin(), m.unit.end(), i) - m.unit.begin();
    m.unit.insert(m.unit.begin() + at, static_cast<std::int16_t>(i));
    m.x.insert(m.x.begin() + at, unit.x);
    m.y.insert(m.y.begin() + at, unit.y);
    Renumber(m, static_cast<std::size_t>(at));
}

void SpatialIndex::Leave(int i, int kind) {
    Members& m = members_[kind];
    const auto at = static_cast<std::size_t>(memberAt_[i]);
    m.unit.erase(m.unit.begin() + static_cast<std::ptrdiff_t>(at));
    m.x.erase(m.x.begin() + static_cast<std::ptrdiff_t>(at));
    m.y.erase(m.y.begin() + static_cast<std::ptrdiff_t>(at));
    memberAt_[i] = -1;
    Renumber(m, at);
}

// The members from `from` on moved along the list by a join or a leave.
void SpatialIndex::Renumber(const Members& m, std::size_t from) {
    for (std::size_t k = from; k < m.unit.size(); ++k) memberAt_[m.unit[k]] = static_cast<std::int16_t>(k);
}

SpatialIndex::Nearest SpatialIndex::FindNearest(int kind, int x, int y, int self) const {
    return Listed(kind) && count_[kind] <= sparse_ ? WalkMembers(kind, x, y, self) : SearchCells(kind, x, y, self);
}

SpatialIndex::Nearest SpatialIndex::WalkMembers(int kind, int x, int y, int self) const {
    const Members& m = members_[kind];
    int skip = -1;
    if (self >= 0 && static_cast<std::size_t>(self) < kindOf_.size() && kindOf_[self] == kind) skip = memberAt_[self];
    const kernels::TwoNearest two =
        kernels::FindTwoNearest(m.x.data(), m.y.data(), static_cast<int>(m.unit.size()), x, y, skip, squares_.data());
    Nearest best;
    for (std::size_t r = 0; r < 2; ++r) {
        if (two.k[r] < 0) break;
        best.unit[r] = m.unit[static_cast<std::size_t>(two.k[r])];
        best.distance[r] = SqrtLookup(two.square[r]);
        ++best.count;
    }
    return best;
}

// Rings of cells around (x, y) until no cell left can hold a unit that would enter the two rows.
SpatialIndex::Nearest SpatialIndex::SearchCells(int kind, int sx, int sy, int self) const {
    const int cx = Column(sx), cy = Row(sy);
    constexpr int kLast = kColumns - 1;  // columns and rows alike
    // Each unit as one number, its rounded distance above its index, so that the order of the two
    // rows (by distance, then by the lower index) is the order of the numbers, and a unit enters
    // them by a min and a max instead of guessed branches.
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::uint32_t first = kNone, second = kNone;
    // The second row's rounded distance, 254 while it is empty: the farthest a unit may be.
    auto reach = [&]() { return static_cast<std::int32_t>(std::min(second >> 16, std::uint32_t{254})); };
    // A unit can enter while its rounded distance is at most that: round(sqrt(n)) <= D exactly
    // when n <= D * (D + 1).
    auto limit = [&]() {
        const std::int32_t d = reach();
        return d * (d + 1);
    };
    std::int32_t nLimit = limit();
    auto consider = [&](int j) {
        const Node& other = nodes_[j];
        const int dx = other.x - sx, dy = other.y - sy;
        const std::int32_t n = dx * dx + dy * dy;
        std::int32_t d;
        if (n < LookupTables::kSqrtEntries) {
            d = kLookup.sqrtTable[static_cast<std::size_t>(n)];
        } else {
            if (n > nLimit) return;  // far only where few units are: rare, so well guessed
            d = SqrtLookup(n);
        }
        std::uint32_t key = static_cast<std::uint32_t>(d) << 16 | static_cast<std::uint32_t>(j);
        key = j == self ? kNone : key;
        const bool before = key < first;
        const std::uint32_t low = before ? key : first, high = before ? first : key;
        second = high < second ? high : second;
        first = low;
    };
    auto visit = [&](int column, int row) {
        if (column < 0 || column > kLast || row < 0 || row > kLast) return;
        // A cell whose nearest position is past the limit holds no unit that would enter.
        const int ex = std::max({0, column * kCellSize - sx, sx - (column * kCellSize + kCellSize - 1)});
        const int ey = std::max({0, row * kCellSize - sy, sy - (row * kCellSize + kCellSize - 1)});
        if (ex * ex + ey * ey > nLimit) return;
        for (int j = head_[kind][column + row * kColumns]; j >= 0; j = nodes_[j].next) consider(j);
        nLimit = limit();
    };
    for (int k = 0;; ++k) {
        const int c0 = cx - k, c1 = cx + k, r0 = cy - k, r1 = cy + k;
        if (k == 1) {
            // The first ring nearest side first: what is found there narrows the limit, and the
            // cells beyond it are then often passed over whole.
            const int qx = (sx & (kCellSize - 1)) >= kCellSize / 2 ? 1 : -1;
            const int qy = (sy & (kCellSize - 1)) >= kCellSize / 2 ? 1 : -1;
            visit(cx + qx, cy);
            visit(cx, cy + qy);
            visit(cx + qx, cy + qy);
            visit(cx - qx, cy);
            visit(cx, cy - qy);
            visit(cx + qx, cy - qy);
            visit(cx - qx, cy + qy);
            visit(cx - qx, cy - qy);
        } else
        for (int row = r0; row <= r1; ++row) {
            if (row == r0 || row == r1) {
                for (int column = c0; column <= c1; ++column) visit(column, row);
            } else {
                visit(c0, row);
                visit(c1, row);
            }
        }
        // The nearest position not yet covered, along either axis.
        int gap = 1 << 20;
        if (c0 > 0) gap = std::min(gap, sx - c0 * kCellSize + 1);
        if (c1 < kLast) gap = std::min(gap, (c1 + 1) * kCellSize - sx);
        if (r0 > 0) gap = std::min(gap, sy - r0 * kCellSize + 1);
        if (r1 < kLast) gap = std::min(gap, (r1 + 1) * kCellSize - sy);
        if (gap > reach()) break;
    }
    Nearest best;
    for (const std::uint32_t key : {first, second}) {
        if (key == kNone) break;
        best.unit[static_cast<std::size_t>(best.count)] = static_cast<int>(key & 0xFFFF);
        best.distance[static_cast<std::size_t>(best.count)] = static_cast<int>(key >> 16);
        ++best.count;
    }
    return best;
}

}  // namespace sim

#include "sim/SpatialIndex.h"

#include "sim/World.h"

namespace sim {

void SpatialIndex::Build(const std::vector<BioUnit>& units) {
    const std::size_t n = units.size();
    nodes_.assign(n, Node{});
    prev_.assign(n, -1);
    cellOf_.assign(n, -1);
    kindOf_.assign(n, 0);
    for (auto& heads : head_) heads.fill(-1);
    count_.fill(0);
    noFreeBelow_ = 0;
    for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
        const BioUnit& u = units[static_cast<std::size_t>(i)];
        nodes_[static_cast<std::size_t>(i)].x = u.x;
        nodes_[static_cast<std::size_t>(i)].y = u.y;
        if (u.kind >= Autotroph && u.kind <= AnimalEgg) Link(i, u.kind, Column(u.x) + Row(u.y) * kColumns);
    }
    valid_ = true;
}

void SpatialIndex::Update(int i, const BioUnit& unit) {
    if (unit.kind == Free && i < noFreeBelow_) noFreeBelow_ = i;
    const int kind = unit.kind >= Autotroph && unit.kind <= AnimalEgg ? unit.kind : 0;
    const int cell = kind != 0 ? Column(unit.x) + Row(unit.y) * kColumns : -1;
    nodes_[i].x = unit.x;
    nodes_[i].y = unit.y;
    if (kind == kindOf_[i] && cell == cellOf_[i]) return;
    if (kindOf_[i] != 0) Unlink(i);
    if (kind != 0) Link(i, kind, cell);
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

}  // namespace sim

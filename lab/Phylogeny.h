// Exports of a world's genealogy: the phylogeny as CSV (the artificial-life data standard's
// columns, then ours) and the maternal tree of the living population as Newick.
#pragma once

#include <string>

#include "lab/Lineage.h"

namespace lab {

// id, ancestor_list ("[mother, mate]" or "[none]"), origin_time, destruction_time (empty while
// alive), then slot, hatch_time, species, generation and implanted_from. One line a life, by id.
std::string PhylogenyCsv(const Genealogy& genealogy);

// The living animals and eggs as leaves, joined through their mothers; lines without a living
// descendant are left out and ancestors with one such line are passed through. Branch lengths are
// turns between births; nodes are named "id" and the life's id. Empty when nothing lives.
std::string NewickTree(const Genealogy& genealogy);

}  // namespace lab

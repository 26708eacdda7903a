/*
 * Builds the two text exports of a Genealogy: one CSV row per life, in id order, and a Newick
 * tree. NewickTree keeps the lives that are alive or lie on a mother line leading to a living one,
 * and lists them under their mothers. It then writes the tree from an explicit stack whose items
 * are either text to copy or a node still to expand.
 */
#include "lab/Phylogeny.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace lab {
namespace {

bool Alive(const Life& life) { return life.destructionTurn < 0; }

// A field as CSV writes it: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
    // Each quote is doubled inside the surrounding quotes, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string PhylogenyCsv(const Genealogy& genealogy) {
    std::string out =
        "id,ancestor_list,origin_time,destruction_time,slot,hatch_time,species,generation,implanted_from\n";
    for (const Life& life : genealogy.lives) {
        std::string ancestors;
        if (life.mother != 0) ancestors += std::to_string(life.mother);
        // Mother 3 and mate 7 give [3, 7], which holds a comma and so is quoted; a mother alone
        // gives [3], which is left bare.
        if (life.mate != 0) ancestors += (ancestors.empty() ? "" : ", ") + std::to_string(life.mate);
        out += std::to_string(life.id) + ',' + CsvField("[" + (ancestors.empty() ? "none" : ancestors) + "]") + ',' +
               std::to_string(life.originTurn) + ',' +
               (Alive(life) ? std::string() : std::to_string(life.destructionTurn)) + ',' +
               std::to_string(life.slot) + ',' + (life.hatchTurn < 0 ? std::string() : std::to_string(life.hatchTurn)) +
               ',' + std::to_string(life.species) + ',' + std::to_string(life.generation) + ',' +
               CsvField(life.implantedFrom) + '\n';
    }
    return out;
}

std::string NewickTree(const Genealogy& genealogy) {
    const auto& lives = genealogy.lives;
    const std::size_t n = lives.size();
    // Mothers are always born before their children: one sweep down the ids marks every line
    // that reaches a living animal or egg.
    std::vector<char> kept(n + 1, 0);
    // Each mother is reached after all her children have marked her; with no lives nothing is
    // kept, and the result is empty.
    for (std::size_t id = n; id >= 1; --id) {
        const Life& life = lives[id - 1];
        if (Alive(life)) kept[id] = 1;
        if (kept[id] && life.mother != 0) kept[life.mother] = 1;
    }
    std::vector<std::vector<std::uint32_t>> children(n + 1);
    std::vector<std::uint32_t> roots;
    for (std::size_t id = 1; id <= n; ++id) {
        if (!kept[id]) continue;
        const std::uint32_t mother = lives[id - 1].mother;
        if (mother != 0) children[mother].push_back(static_cast<std::uint32_t>(id));
        else roots.push_back(static_cast<std::uint32_t>(id));
    }
    if (roots.empty()) return {};

    auto name = [&](std::uint32_t id) { return "id" + std::to_string(id); };
    auto origin = [&](std::uint32_t id) { return static_cast<long long>(lives[id - 1].originTurn); };
    // A dead ancestor with a single living line is passed through; the branch runs on.
    auto through = [&](std::uint32_t id) {
        while (!Alive(lives[id - 1]) && children[id].size() == 1) id = children[id].front();
        // It stops at a living life or at a dead one with two or more kept children; a dead life
        // is kept only through a kept child, so it never has none.
        return id;
    };

    // Written without recursion: a tree of many thousand generations would overflow the stack.
    struct Node {
        std::uint32_t id;
        long long parentOrigin;
    };
    std::vector<std::variant<Node, std::string>> work;
    std::string out;
    auto pushNode = [&](std::uint32_t id, long long parentOrigin) {
        const std::uint32_t v = through(id);
        // The length runs from the parent's birth to the birth of the life actually written: a
        // mother born at turn 100, a passed-through dead daughter born at 120 and that daughter's
        // one line's head born at 150 give :50.
        const std::string length = ':' + std::to_string(origin(v) - parentOrigin);
        if (children[v].empty()) {
            work.emplace_back(name(v) + length);
            return;
        }
        // Pushed in reverse: the items come out in id order.
        work.emplace_back(")" + (Alive(lives[v - 1]) ? std::string() : name(v)) + length);
        for (std::size_t k = children[v].size(); k-- > 0;) {
            work.emplace_back(Node{children[v][k], origin(v)});
            if (k > 0 || Alive(lives[v - 1])) work.emplace_back(std::string(","));
        }
        if (Alive(lives[v - 1])) work.emplace_back(name(v) + ":0");
        work.emplace_back(std::string("("));
    };

    long long earliest = std::numeric_limits<long long>::max();
    // A single root gets length 0; several roots are wrapped in one unnamed group, each measured
    // from the earliest, so roots born at turns 0 and 40 get :0 and :40.
    for (const std::uint32_t r : roots) earliest = std::min(earliest, origin(through(r)));
    if (roots.size() == 1) {
        pushNode(roots.front(), earliest);
    } else {
        work.emplace_back(std::string(")"));
        for (std::size_t k = roots.size(); k-- > 0;) {
            work.emplace_back(Node{roots[k], earliest});
            if (k > 0) work.emplace_back(std::string(","));
        }
        work.emplace_back(std::string("("));
    }
    while (!work.empty()) {
        auto item = std::move(work.back());
        work.pop_back();
        if (auto* text = std::get_if<std::string>(&item)) out += *text;
        else pushNode(std::get<Node>(item).id, std::get<Node>(item).parentOrigin);
    }
    return out + ";\n";
}

}  // namespace lab

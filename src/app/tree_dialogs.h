// What the main window keeps for its edit and search dialogs between uses (in
// Tree::dialogState): the search text and options, which outlive each search dialog, and
// the searcher that lets Search next continue from the last match.
#pragma once

#include <string>

#include "app/search.h"

namespace frondel {

class Tree;

struct TreeDialogState {
    explicit TreeDialogState(TreeView& tree) : searcher(tree) {}

    // The search dialog's results from its last use.
    std::string search;
    bool ignoreCase = false;
    bool allFields = false;

    TreeSearcher searcher;  // observes the main window's tree view
};

// The main window's dialog state, made on first use.
TreeDialogState& dialogStateOf(Tree& tree);

}  // namespace frondel

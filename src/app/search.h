// Finding nodes by name (and optionally by tag) in search order: depth-first, parents
// before children, siblings from the first to the last, starting with the first child of
// the root; the root itself is never tested.
//
// Search selects the first match; Search next selects match number lastMatch + 1. The
// counting rule (TVExpandSearchNode) walks the tree from the start and counts matches
// until it passes lastMatch, so stepping through every match of a tree one by one would
// cost one pass per match. TreeSearcher keeps a cursor on the last match and continues
// from there while the tree has not changed since; after any change that can move,
// add, remove or rename a node it falls back to the counting rule. Both give the same
// node and the same count.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/treeview.h"

namespace frondel {

// One search: the text to find and the options, with the text prepared once.
class SearchQuery {
public:
    SearchQuery(std::string str, bool ignoreCase, bool allFields);

    const std::string& text() const { return str_; }
    bool ignoreCase() const { return ignoreCase_; }
    bool allFields() const { return allFields_; }

    // The node's text contains the text (both lower-cased when ignoring case) or, when
    // allFields is set, its tag does. Keys, images and types are never searched.
    bool matches(const TreeNode& node) const;

private:
    bool contains(std::string_view field) const;
    std::string str_;
    std::string needle_;  // str_, lower-cased when ignoring case
    bool ignoreCase_;
    bool allFields_;
    bool needleValidUtf8_;
};

bool nodeMatches(const TreeNode* node, const std::string& str, bool ignoreCase, bool allFields);

// Makes a found node of tv's document visible: expands it and every collapsed ancestor
// (each raises the tree view's expand event), then selects it in tv.
void selectFoundNode(TreeView& tv, TreeNode* node);

// The counting rule over the descendants of n, in search order: every match adds one to
// `found`; the first match met while found >= lastMatch is selected (selectFoundNode),
// counted, and ends the search with true. Returns false when no such match exists.
// Walks the tree without recursion.
bool TVExpandSearchNode(TreeView& tv, TreeNode* n, int16_t& found, int16_t lastMatch, const SearchQuery& q);
bool TVExpandSearchNode(TreeView& tv, TreeNode* n, int16_t& found, int16_t lastMatch, const std::string& str,
                        bool ignoreCase, bool allFields);

// The node after `node` in search order within root's subtree, or nullptr at its end.
TreeNode* nextInSearchOrder(const TreeNode* node, const TreeNode* root);

// Search and Search next over one tree view, remembering where the last match was.
// Observes the tree view (registered for its own lifetime) to learn of changes.
class TreeSearcher : public TreeObserver {
public:
    explicit TreeSearcher(TreeView& tree);
    ~TreeSearcher() override;
    TreeSearcher(const TreeSearcher&) = delete;
    TreeSearcher& operator=(const TreeSearcher&) = delete;

    // Search: lastMatch <- 0, then the first match below root is selected and lastMatch
    // becomes 1. Returns the selected node, or nullptr (lastMatch stays 0).
    TreeNode* search(TreeNode* root, const SearchQuery& q, int16_t& lastMatch);
    // Search next: selects match lastMatch + 1 and sets lastMatch to it. Returns the
    // selected node, or nullptr with lastMatch unchanged.
    TreeNode* searchNext(TreeNode* root, const SearchQuery& q, int16_t& lastMatch);

    // When false, Search next always uses the counting rule (for comparisons).
    bool useCursor = true;
    // Whether the last searchNext continued from the cursor.
    bool lastStepUsedCursor() const { return lastUsedCursor_; }
    // Goes up with every change of the tree that can change a search's result.
    uint64_t generation() const { return generation_; }
    // How many node tests the searches of this searcher have made in all.
    uint64_t nodesTested() const { return tested_; }
    // Forgets the cursor.
    void reset() { cursorValid_ = false; }

    // ---- TreeObserver ----
    void endInsert(TreeNode* node) override;
    void beginRemove(TreeNode* node) override;
    void endRemove(TreeNode* parent, int32_t row) override;
    void endMove(TreeNode* node) override;
    void endReorder(TreeNode* parent) override;
    void beginReset() override;
    void endReset() override;
    void beginBatch() override;
    void endBatch() override;
    void nodeChanged(TreeNode* node, NodeProp what) override;

private:
    void changed() { ++generation_; }
    void remember(TreeNode* root, TreeNode* node, const SearchQuery& q, int16_t match);
    bool cursorFits(const TreeNode* root, const SearchQuery& q, int16_t lastMatch) const;

    TreeView& tree_;  // not owned
    uint64_t generation_ = 0;
    bool lastUsedCursor_ = false;
    uint64_t tested_ = 0;
    // The cursor: the node of match number cursorMatch_ for this query in this tree.
    bool cursorValid_ = false;
    uint64_t cursorGeneration_ = 0;
    const TreeNode* cursorRoot_ = nullptr;  // not owned
    TreeNode* cursorNode_ = nullptr;        // not owned; only used while the tree is unchanged
    int16_t cursorMatch_ = 0;
    std::string cursorText_;
    bool cursorIgnoreCase_ = false;
    bool cursorAllFields_ = false;
};

}  // namespace frondel

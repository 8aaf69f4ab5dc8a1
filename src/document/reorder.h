// Rearranging nodes among their siblings and levels: moving a node up or down, indenting
// it under its previous sibling or outdenting it beside its parent, and sorting children
// in natural order. Every move takes the node with its whole subtree; keys, records and
// nodeCount stay as they are. The root never moves, and nothing moves out of the root.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace frondel {

class HistoryStep;
class TreeDocument;
class TreeNode;

// Natural order of two texts, letter case ignored, runs of digits compared by their
// value ("item 2" before "item 10", "B" and "b" equal): negative, 0 or positive.
int naturalCompare(std::string_view a, std::string_view b);

// parent's children in natural order of their texts; equal texts keep their order.
// O(n log n) in the number of children.
std::vector<TreeNode*> naturallySortedChildren(const TreeNode* parent);

// The undoable record of a reorder that just put parent's children in their present
// order from the order before; nullptr when nothing changed. Undo and redo put the
// children back in the one order or the other (by their keys) and show parent.
std::unique_ptr<HistoryStep> reorderedStep(const TreeNode* parent, const std::vector<TreeNode*>& before);

// Whether each command can act on node (nullptr: none can).
bool canMoveUp(const TreeNode* node);
bool canMoveDown(const TreeNode* node);
// Indent: node becomes the last child of its previous sibling.
bool canIndent(const TreeNode* node);
// Outdent: node becomes the next sibling of its parent; never out of the top level.
bool canOutdent(const TreeNode* node);
// Sort: node has two or more children.
bool canSortChildren(const TreeNode* node);

}  // namespace frondel

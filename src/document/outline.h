// A subtree as plain values, an outline: what Copy puts on the clipboard and
// Paste puts back. Two clipboard forms:
//
//   the text tree form   the text tree file of the copied nodes: "VERSION 1.00", a root
//                        line announcing the top nodes, then one line per node, depth
//                        first (depth|children|type|text|image|tag, CR LF). Another
//                        window of the program pastes it with texts, tags, types and
//                        images as they were.
//   plain text           one line per node, indented by one tab per level, LF, so that
//                        any other program gets the outline.
//
// Pasting plain text from another program takes one node per non-empty line; leading
// tabs or pairs of spaces nest a line under the closest line above it that is indented
// less.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/errors.h"

namespace frondel {

class TreeDocument;
class TreeNode;

struct OutlineNode {
    int32_t depth = 0;  // 0 for a top node of the subtree
    std::string text;
    std::string tag;
    std::string image;
    int16_t type = 0;  // objtype of the node's record

    bool operator==(const OutlineNode&) const = default;
};

// Nodes in depth-first order, each parent before its children: the first node has depth
// 0 and every node's depth is at most one more than the depth of the node before it.
using Outline = std::vector<OutlineNode>;

// node and everything below it (the type from its record; 0 when it has none). The walk
// is iterative and linear in the subtree's size.
Outline copyOutline(const TreeDocument& doc, const TreeNode* node);

// The two clipboard forms of a subtree.
std::string textTreeForm(const Outline& nodes);
std::string plainTextForm(const Outline& nodes);

// What the two parsers below throw for a text of more nodes than a tree may hold: an
// AppError(err::Overflow) that also says how many nodes the text holds. Past the limit
// the parsers only count (nothing more is kept), so that the user can be told the size.
class TooManyNodes : public AppError {
public:
    explicit TooManyNodes(int64_t nodes) : AppError(err::Overflow), nodes_(nodes) {}
    int64_t nodes() const noexcept { return nodes_; }

private:
    int64_t nodes_;
};

// The nodes of a text tree form. Anything that does not follow the form (no version
// line, a number that is not one, fewer nodes than announced) throws AppError with a
// description saying what is wrong. More than kMaxNodeCount nodes throw TooManyNodes.
Outline parseTextTreeForm(std::string_view text);

// The nodes of plain text: one per line holding more than blanks, its text without the
// leading and trailing blanks (tabs and spaces), image "Close". A line indented more
// than the line before it becomes that line's child; otherwise it becomes a sibling of
// the closest line above it indented as much or less. A tab counts as two spaces. More
// than kMaxNodeCount lines throw TooManyNodes.
Outline parsePlainText(std::string_view text);

// Adds nodes under parent, the top nodes as its last children in order, each with a
// fresh generated key and a record holding its type; nodeCount goes up by their number. Returns the top nodes added. When the count would pass
// kMaxNodeCount, throws AppError(err::Overflow) before adding anything; any other failure
// takes out again what was added. Linear in the number of nodes.
std::vector<TreeNode*> pasteOutline(TreeDocument& doc, TreeNode* parent, const Outline& nodes);

}  // namespace frondel

// The difference of two trees of named nodes, exact enough to rebuild the second from the
// first. The trees are plain values (DiffTree) of their own, so that the diff does not
// depend on how a document holds its nodes; diffTreeOf() builds one from a document.
//
// Matching. Keys cannot match nodes (an XML file gets fresh keys at every read), so nodes
// are matched by content and place: the roots always; then whole subtrees whose content
// occurs once in each tree; then, below every matched pair, children with the same
// subtree, then with the same fields, in order; then nodes whose fields occur once among
// those left in each tree (a node moved to another parent); last, below every matched
// pair, the children left over one for one in order (a node whose fields changed).
//
// Every node is then: added (only in B), removed (only in A), changed (matched, and its
// name, tag, type or image differ) and/or moved (matched, and its parent in B is not the
// match of its parent in A, or it left the longest run of its siblings that kept their
// order). applyDiff(diffTrees(A, B), A) == B for any two trees.
//
// Everything here is iterative: a chain of 32,767 nodes needs no deep stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frondel {

class TreeDocument;

struct DiffFields {
    std::string name, tag, image;
    std::int16_t type = 0;
    bool operator==(const DiffFields&) const = default;
};

struct DiffTree {
    struct Node {
        DiffFields fields;
        std::int32_t parent = -1;             // -1 for the root
        std::vector<std::int32_t> children;   // in order
        bool operator==(const Node&) const = default;
    };
    // nodes[0] is the root; every node comes after its parent.
    std::vector<Node> nodes;

    // Adds a node as the last child of parent (-1: the root, which must be the first).
    std::int32_t add(std::int32_t parent, DiffFields fields);
    std::size_t size() const { return nodes.size(); }
    // The same tree with its nodes in preorder (each node, then its subtrees in order).
    DiffTree preorder() const;
    // The names from the root down to node i, joined by "/".
    std::string path(std::int32_t i) const;

    // Equal as trees: the same fields in the same shape (the order nodes are held in is
    // not part of it).
    friend bool sameTree(const DiffTree& a, const DiffTree& b);
};

bool sameTree(const DiffTree& a, const DiffTree& b);

// The document's tree from its root: text, tag, image and record type of every node.
DiffTree diffTreeOf(const TreeDocument& doc);

enum class DiffKind { Added, Removed, Changed, Moved };

// Which fields a changed node has new values in.
enum DiffField : std::uint8_t { FieldName = 1, FieldTag = 2, FieldImage = 4, FieldType = 8 };

// A node of the result: one of A's nodes, or the diff's added node number index.
struct DiffRef {
    bool added = false;
    std::int32_t index = -1;
    bool operator==(const DiffRef&) const = default;
};

struct DiffChange {
    DiffKind kind = DiffKind::Added;
    std::int32_t a = -1;  // the node in A (Removed, Changed, Moved)
    std::int32_t b = -1;  // the node in B (Added, Changed, Moved)
    // Added and Moved: the node's parent in the result and its row among its children.
    DiffRef parent;
    std::int32_t row = 0;
    // Added: the node's fields; Changed: its new fields and which of them differ.
    DiffFields fields;
    std::uint8_t changed = 0;
};

struct TreeDiff {
    // The added, changed and moved nodes in B's preorder (an added parent before its
    // children; DiffRef::index counts the added ones in this order), then the removed
    // ones in A's preorder.
    std::vector<DiffChange> changes;
    std::size_t added = 0, removed = 0, changed = 0, moved = 0;
    // For each node of A, the node of B it was matched with (-1: removed).
    std::vector<std::int32_t> bOfA;
    bool empty() const { return changes.empty(); }
};

TreeDiff diffTrees(const DiffTree& a, const DiffTree& b);

// a with the diff applied: the tree b the diff was made against (in preorder). Throws
// AppError(err::InvalidCall) when the diff does not fit a.
DiffTree applyDiff(const TreeDiff& diff, const DiffTree& a);

// One line per change, as frondel-cli diff prints them:
//   "+ path", "- path", "~ path: name 'a' -> 'b'[, tag ...]", "> path -> new path"
// added nodes by their path in b, the others by their path in a.
std::vector<std::string> describeDiff(const TreeDiff& diff, const DiffTree& a, const DiffTree& b);

}  // namespace frondel

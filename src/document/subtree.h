// The reversible changes of a document, each the exact inverse of another: a subtree
// taken out keeps everything needed to put it back at the same place with the same
// keys, texts, tags, images, expanded states, records and count; a moved subtree goes
// back to its old parent and row; a node's fields are read and written as one value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frondel {

class TreeDocument;
class TreeNode;

// Where a node sits: its parent's key ("" for the top level) and its row among the
// parent's children.
struct NodePlace {
    std::string parentKey;
    int32_t row = 0;
    bool operator==(const NodePlace&) const = default;
};

NodePlace placeOf(const TreeNode* node);

// The bytes a string holds on the heap: its capacity and the terminating zero, or none
// while it is short enough to live inside the string object itself.
size_t heldBytes(const std::string& s);

// One node of a subtree taken out of a document.
struct HeldNode {
    std::string key, text, tag, image;
    int32_t childCount = 0;
    bool expanded = false;
    // The node's record in nodeData, when it had one.
    std::optional<int16_t> objtype;
};

// The nodes of a subtree in display order (each node, then its subtree), packed into one
// byte string: per node its number of children, its expanded state, its record's type
// when it has a record, then key, text, image and tag, each as its length and its bytes.
// Any byte of any field comes back exactly, and a node takes only a few bytes more than
// its texts, instead of a node object and four strings.
class PackedNodes {
public:
    // A node as read back; its texts are views into the packed bytes.
    struct Node {
        std::string_view key, text, tag, image;
        int32_t childCount = 0;
        bool expanded = false;
        std::optional<int16_t> objtype;
        bool operator==(const Node&) const = default;
    };

    // Appends a node after the others. childCount must not be negative.
    void add(const Node& node);
    // Gives back the room the packing reserved beyond the bytes.
    void shrinkToFit() { bytes_.shrink_to_fit(); }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The first node; the list must not be empty.
    Node front() const;
    // Calls f(const Node&) for each node in order.
    template <class F>
    void forEach(F&& f) const {
        size_t pos = 0;
        for (size_t i = 0; i < count_; ++i) f(read(pos));
    }
    // What the packed bytes take in memory (the string's capacity).
    size_t heldBytes() const;

private:
    Node read(size_t& pos) const;
    std::string bytes_;
    size_t count_ = 0;
};

// A subtree out of its document, packed, and the place its top node had.
struct HeldSubtree {
    NodePlace place;
    PackedNodes nodes;
};

// What the node edit dialog changes on a node.
struct NodeFields {
    std::string text, tag, image;
    std::optional<int16_t> objtype;  // the record's type; none without a record
    bool operator==(const NodeFields&) const = default;
};

// Takes node and its subtree out of doc (nodes, records, count) and returns them.
// nullptr throws AppError(err::ObjectNotSet).
HeldSubtree takeSubtree(TreeDocument& doc, TreeNode* node);

// Puts a taken subtree back at its place, with its keys. Returns its top node. Throws
// AppError, changing nothing, when the place is gone, a key is in use or the count
// would pass its limit.
TreeNode* restoreSubtree(TreeDocument& doc, const HeldSubtree& held);

// Replaces everything in doc's tree and records by held nodes (display order; the
// top-level nodes one after the other) and sets the count. Keys given twice or child
// counts that do not add up throw AppError before anything changes; a failure half-way
// (no memory) leaves the document empty. Does not touch keyCounter.
void replaceTree(TreeDocument& doc, const std::vector<HeldNode>& nodes, int16_t count);

// Moves node with its subtree to place (TreeNode::moveTo's row). Throws AppError when the
// parent is missing or the move is not possible.
void moveSubtree(TreeDocument& doc, TreeNode* node, const NodePlace& place);

NodeFields fieldsOf(const TreeDocument& doc, const TreeNode* node);
// Writes text, tag, image and the record's type (a record is not made or removed here).
void setFields(TreeDocument& doc, TreeNode* node, const NodeFields& fields);

}  // namespace frondel

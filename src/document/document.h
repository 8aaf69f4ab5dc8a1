// The tree document: the nodes live in a tree view; beside them a keyed collection of
// node records (cData), the key counter, the node count, the current file name and the
// unsaved-changes flag. The main window owns one; readers insert through it so that every
// node has its record and its count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/keyindex.h"

namespace frondel {

class TreeView;
class TreeNode;

// The node record: the node's type number and the names of the nine types.
class cData {
public:
    cData() = default;
    int16_t objtype() const { return objtype_; }
    void setObjtype(int16_t t) { objtype_ = t; }
    // "(Unknow)" for 9 or more; field t + 1 of typenames ("" for a negative t).
    std::string typesOnlyString(int16_t& t) const;
    // "1 - FILE", "9 - (Unknow)", "-1 - ".
    std::string typesString(int16_t t) const;
    int16_t getNTypes() const { return 9; }

    // "TEXT,FILE,ID,INI,USR1,USR2,USR3,USR4,USR5": the same for every record, so held once.
    static const std::string typenames;

private:
    int16_t objtype_ = 0;
};

// The records of a document, keyed by node key without regard to letter case: each is
// held under the upper-case form of its key.
class NodeDataCollection {
public:
    NodeDataCollection() = default;
    NodeDataCollection(const NodeDataCollection&) = delete;
    NodeDataCollection& operator=(const NodeDataCollection&) = delete;

    // A key already held throws AppError(err::KeyInUse). The reference (like those
    // find and item give) stays good until the next add or remove.
    cData& add(std::string_view key);
    // A missing key throws AppError(err::InvalidCall).
    void remove(std::string_view key);
    bool contains(std::string_view key) const;
    // nullptr when missing.
    cData* find(std::string_view key) const;
    // A missing key throws AppError(err::InvalidCall).
    cData& item(std::string_view key) const;
    size_t count() const { return records_.size(); }
    void clear();
    // Makes room for n records in all (a hint: nothing changes that can be seen).
    void reserve(size_t n);

private:
    mutable KeyIndex<cData> records_;  // upper-case key -> record
};

constexpr int16_t kMaxNodeCount = 32767;

// The unsaved-changes flag of a document. It reads and is assigned as a bool; onChange
// hears every change of its value (not an assignment of the value it already has), so
// that a window caption can follow it whoever sets it.
class ModifiedFlag {
public:
    ModifiedFlag() = default;
    ModifiedFlag(const ModifiedFlag&) = delete;
    ModifiedFlag& operator=(const ModifiedFlag&) = delete;

    ModifiedFlag& operator=(bool v) {
        if (v != value_) {
            value_ = v;
            if (onChange) onChange(v);
        }
        return *this;
    }
    operator bool() const { return value_; }

    std::function<void(bool)> onChange;

private:
    bool value_ = false;
};

// The longest name a node can be given by renaming or replacing, in characters: what a
// text box holds. Names read from a file may be longer; they are kept as they are.
constexpr int64_t kMaxNameLength = 32767;
// Why text cannot be given to a node as its new name ("" when it can): an empty name,
// or one longer than kMaxNameLength.
std::string nameProblem(std::string_view text);

// The sentence added to the first message of a read that stopped early, saying in plain
// words how far it got: nodes is how many nodes the tree holds from the file at path,
// where tells where the read stopped ("about 41% of the way through the file", "at line
// 12 of 40"; "" when that is not known).
std::string partialReadNote(const std::string& path, int64_t nodes, const std::string& where);
// The note's last sentence, the editor's advice about saving over the file.
inline constexpr const char* kPartialReadSaveAdvice =
    " Saving over this file asks first, because it would lose what the tree does not hold.";

class TreeDocument {
public:
    explicit TreeDocument(TreeView& treeView);

    TreeView& treeView() const { return tree_; }
    NodeDataCollection nodeData;
    int32_t keyCounter = 0;
    std::string currentFile = "newtree.tre";
    ModifiedFlag treeModified;
    // The file the tree was read from when that read stopped early or failed: the tree
    // holds only part of it (or none of it), so writing the tree over that file would
    // lose the rest. Empty when the tree holds all of what it was read from.
    std::string partialSource;

    int16_t nodeCount() const { return nodeCount_; }
    // Overflow past 32767 throws AppError(err::Overflow).
    void incNodeCount() {
        if (nodeCount_ >= kMaxNodeCount) countOverflow();
        ++nodeCount_;
        if (onNodeCountChanged) onNodeCountChanged(nodeCount_);
    }
    void decNodeCount(int16_t by = 1);
    void setNodeCount(int16_t v);
    // Raised after every change of the count (the main window shows it in txtNnodes).
    std::function<void(int16_t)> onNodeCountChanged;

    // keyCounter + 1, then level + "_" + counter formatted "000000". Overflow throws.
    std::string newKey(int32_t level);
    // -1 for the root and for no node, else the first character of the key as a number.
    static int32_t nodeLevel(const TreeNode* node);
    // The level a child of parent gets: 0 under "Root", else the first character of the
    // parent's key as a number plus one.
    static int32_t childLevel(const TreeNode* parent);
    // A generated key that is free in nodeData and the tree view (draws counter values
    // until one is free).
    std::string newFreeKey(int32_t level);
    bool keyInUse(std::string_view key) const;

    // The root node ("Root"), or nullptr before the first newTree.
    TreeNode* root() const;

    // Discards every node and record and makes a tree holding only the root node
    // (expanded and selected) with its record; count 0; treeModified and partialSource
    // cleared.
    // Does not touch currentFile or keyCounter.
    void resetToRoot();

    // Removes the node with its subtree, the records of the whole subtree, and lowers the
    // count by the number of nodes removed. Sets treeModified.
    void removeNode(TreeNode* node);

    // The number of nodes in node's subtree, node included.
    static int32_t subtreeSize(const TreeNode* node);

private:
    [[noreturn]] static void countOverflow();
    TreeView& tree_;
    int16_t nodeCount_ = 0;
};

}  // namespace frondel

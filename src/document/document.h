// The tree document: it owns the nodes (every field of each, its children in order), one
// index of the keys without regard to letter case, the node count, the key counter, the
// current file name and whether the tree differs from what was last saved or read. Its
// only changes are adding, removing, moving and reordering nodes and setting their
// fields; each is told to its observers before and after (the tree views that show it,
// the search cursor). Every reader, paste, undo and import adds its nodes through insert.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <absl/container/node_hash_set.h>

#include "document/node.h"
#include "support/anycase.h"
#include "support/keyindex.h"

namespace frondel {

constexpr int16_t kMaxNodeCount = 32767;

// A node to add (TreeDocument::insert). The texts are copied.
struct NewNode {
    std::string_view key;    // "" is allowed and never found
    std::string_view text;
    std::string_view image;
    std::string_view tag;
    // The node's record with its type; none: a node without a record.
    std::optional<int16_t> type;
    // Counted nodes raise the node count by one (refused at kMaxNodeCount); the root and
    // the nodes a tree view adds on its own are not counted.
    bool counted = true;
};

class History;
class TreeDocument;

// The records of a document's nodes, found by node key without regard to letter case:
// the record is a field of the node (TreeNode::record), this is the lookup.
class NodeDataCollection {
public:
    explicit NodeDataCollection(TreeDocument& doc) : doc_(doc) {}
    NodeDataCollection(const NodeDataCollection&) = delete;
    NodeDataCollection& operator=(const NodeDataCollection&) = delete;

    // The record of the node with that key, or nullptr when there is no such node or it
    // has no record. The pointer stays good while the node is in the document.
    cData* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // A missing record throws AppError(err::InvalidCall).
    cData& item(std::string_view key) const;
    // Gives the node with that key a record of type 0: a node that has one throws
    // AppError(err::KeyInUse), a missing node AppError(err::ElementNotFound).
    cData& add(std::string_view key);
    // Takes the record from the node with that key; none throws AppError(err::InvalidCall).
    void remove(std::string_view key);
    // The nodes that have a record.
    size_t count() const;

private:
    TreeDocument& doc_;  // not owned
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

// The nodes of a subtree in display order: each node, then the subtrees of its children
// in order. Walks by the parent links, with no memory of its own, so any depth is fine.
class Preorder {
public:
    class iterator {
    public:
        using value_type = TreeNode*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        TreeNode* operator*() const { return node_; }
        // Levels below the walk's first node (0 for it; the top level of a whole
        // document is 0 too).
        int32_t depth() const { return depth_; }
        iterator& operator++();
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        // Leaves out what is below the current node: the next step goes to its next
        // sibling (or an ancestor's).
        void skipChildren() { skip_ = true; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.node_ == b.node_; }

    private:
        friend class Preorder;
        iterator(TreeNode* node, const TreeNode* stop) : node_(node), stop_(stop) {}
        TreeNode* node_ = nullptr;
        const TreeNode* stop_ = nullptr;  // the walk's first node; nullptr for a document
        int32_t depth_ = 0;
        bool skip_ = false;
    };
    iterator begin() const { return {first_, stop_}; }
    iterator end() const { return {}; }

private:
    friend class TreeDocument;
    friend Preorder preorder(const TreeNode* top);
    Preorder(TreeNode* first, const TreeNode* stop) : first_(first), stop_(stop) {}
    TreeNode* first_;
    const TreeNode* stop_;
};

// top and everything below it, top first (nothing for nullptr).
Preorder preorder(const TreeNode* top);

class TreeDocument {
public:
    TreeDocument();
    ~TreeDocument();
    TreeDocument(const TreeDocument&) = delete;
    TreeDocument& operator=(const TreeDocument&) = delete;

    // ---- the nodes ----
    // Adds node as child number row of parent (nullptr: the top level; row -1: after the
    // last child); the siblings from row on move down by one. Every check comes before
    // the change, which then cannot fail: a parent of another document or a row outside
    // 0..child count throws AppError(err::InvalidCall); a key already in the document,
    // in any letter case, throws AppError(err::KeyInUse) when both nodes have records,
    // else AppError(err::KeyNotUnique); a counted node at kMaxNodeCount throws
    // AppError(err::Overflow).
    TreeNode* insert(TreeNode* parent, int32_t row, const NewNode& node);
    TreeNode* add(TreeNode* parent, const NewNode& node) { return insert(parent, -1, node); }
    // A node without a record that is not counted (the tree view's own add).
    TreeNode* add(TreeNode* parent, std::string_view key, std::string_view text, std::string_view image = {});
    TreeNode* insert(TreeNode* parent, int32_t row, std::string_view key, std::string_view text,
                     std::string_view image = {});
    // Removes the node and its whole subtree; the count stays as it is. A node of another
    // document or none throws AppError(err::ElementNotFound), as a missing key does.
    void remove(TreeNode* node);
    void remove(std::string_view key);
    // Removes the node with its subtree and lowers the count by the number of nodes
    // removed. nullptr throws AppError(err::ObjectNotSet).
    void removeNode(TreeNode* node);
    // Removes every node (one reset for the observers); count 0.
    void clear();
    // Puts parent's children (nullptr: the top level) in the order given, which must hold
    // each of them exactly once; anything else throws AppError(err::InvalidCall) and
    // changes nothing. Linear in the number of children; observers hear one reorder.
    void reorderChildren(TreeNode* parent, const std::vector<TreeNode*>& order);

    // The node with exactly that key, or nullptr.
    TreeNode* find(std::string_view key) const;
    // Throws AppError(err::ElementNotFound) when missing.
    TreeNode& node(std::string_view key) const;
    // The node whose key is key in any letter case, or nullptr.
    TreeNode* findAnyCase(std::string_view key) const;
    // How many nodes the document holds (the root included).
    int64_t size() const { return size_; }
    // Makes room in the key index for n nodes in all. A hint only.
    void reserve(int64_t n);
    const NodeList& topLevel() const { return top_; }
    // The first top-level node, or nullptr.
    TreeNode* firstNode() const { return top_.empty() ? nullptr : top_.front(); }
    // Every node in display order, the first top-level node first.
    Preorder nodes() const { return Preorder(firstNode(), nullptr); }
    template <class F>
    void forEach(F&& f) const {
        for (TreeNode* n : nodes()) f(n);
    }

    // Between beginBatch and the matching endBatch (batches nest) the nodes added are not
    // told one by one and the count is told once: observers hear beginBatch and
    // endBatch once each. The rest is told as always.
    void beginBatch();
    void endBatch();
    // Groups the changes of its lifetime into one batch.
    class Batch {
    public:
        explicit Batch(TreeDocument& doc) : doc_(doc) { doc_.beginBatch(); }
        ~Batch() { doc_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TreeDocument& doc_;
    };

    void addObserver(DocumentObserver* o);
    void removeObserver(DocumentObserver* o);

    // ---- records, count and keys ----
    NodeDataCollection nodeData{*this};
    int32_t keyCounter = 0;
    std::string currentFile = "newtree.tre";
    // The file the tree was read from when that read stopped early or failed: the tree
    // holds only part of it (or none of it), so writing the tree over that file would
    // lose the rest. Empty when the tree holds all of what it was read from.
    std::string partialSource;

    int16_t nodeCount() const { return nodeCount_; }
    // Overflow past 32767 throws AppError(err::Overflow).
    void incNodeCount();
    void decNodeCount(int16_t by = 1);
    void setNodeCount(int16_t v);
    // Raised after every change of the count (once for a batch).
    std::function<void(int16_t)> onNodeCountChanged;

    // keyCounter + 1, then level + "_" + counter formatted "000000". Overflow throws.
    std::string newKey(int32_t level);
    // -1 for the root and for no node, else the first character of the key as a number.
    static int32_t nodeLevel(const TreeNode* node);
    // The level a child of parent gets: 0 under "Root", else the first character of the
    // parent's key as a number plus one.
    static int32_t childLevel(const TreeNode* parent);
    // A generated key that no node has in any letter case (draws counter values until
    // one is free).
    std::string newFreeKey(int32_t level);
    bool keyInUse(std::string_view key) const { return findAnyCase(key) != nullptr; }

    // The root node ("Root"), or nullptr before the first resetToRoot.
    TreeNode* root() const { return find("Root"); }

    // Discards every node and makes a tree holding only the root node (expanded, with its
    // record), count 0, in one reset for the observers; the tree counts as saved and
    // partialSource is cleared. Does not touch currentFile or keyCounter.
    void resetToRoot();

    // ---- saved or not ----
    // True when the tree differs from the one last saved or read (markSaved): every
    // change of the nodes counts, the expanded states (and what showing them changes)
    // do not. Undo and redo bring the tree back to states of their own.
    bool treeModified() const { return !saved_ || *saved_ != state_; }
    // The tree as it is now is the one in its file (and the one the undo history's
    // present point stands for).
    void markSaved();
    // No state of the tree is the one in its file any more (loaded from a recovery copy).
    void forgetSavedPoint();
    // Raised after every change of treeModified() (the window caption follows it).
    std::function<void(bool)> onModifiedChanged;
    // The present state: a number that changes with every change of the nodes and that
    // no other state of this document has had.
    uint64_t state() const { return state_; }
    // Makes a state of its own for the tree as it is now and returns it.
    uint64_t newState();
    // Puts back the number of a state the tree has been in (an undo reaching it).
    void returnToState(uint64_t s);

private:
    friend class TreeNode;
    friend class NodeDataCollection;
    friend class History;

    // Folds a key for the index: letters are told apart by nothing else than their case.
    struct AnyCaseHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept;
        size_t operator()(const TreeNode* n) const noexcept { return (*this)(n->key()); }
    };
    struct AnyCaseEqual {
        using is_transparent = void;
        static std::string_view keyOf(const TreeNode* n) noexcept { return n->key(); }
        static std::string_view keyOf(std::string_view key) noexcept { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const noexcept {
            return equalsNoCase(keyOf(a), keyOf(b));
        }
    };

    NodeList& siblingsOf(const TreeNode* node) { return node->parent_ ? node->parent_->children_ : top_; }
    const std::string* imageName(std::string_view image);
    void setTag(TreeNode* node, std::string_view tag);
    void moveNode(TreeNode* node, TreeNode* newParent, int32_t row);
    void changed(TreeNode* node, NodeProp what);
    // Takes node out of its list (the rows after it move up one).
    void detach(TreeNode* node);
    // Forgets the keys of node's subtree, destroys its nodes and returns how many.
    int64_t destroySubtree(TreeNode* node);
    void contentChanged();
    void countChanged();
    // Sets the present and the saved state, telling onModifiedChanged when that changes
    // whether the tree counts as saved.
    void setStates(uint64_t present, std::optional<uint64_t> saved);
    // Drops every node at once: their memory goes back in one piece.
    void dropAll();

    std::vector<DocumentObserver*> observers_;
    History* history_ = nullptr;  // not owned: the history of this document, if any
    // The memory of the nodes, their texts and child lists, taken from a few large blocks
    // (arena_), so that a tree of many nodes is made quickly and goes all at once. The
    // nodes themselves come from the arena or from the list of nodes freed (freeNodes_);
    // texts and child lists from the pool, which reuses what is given back.
    void* takeNodeMemory();
    void giveNodeMemory(TreeNode* n) noexcept;
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unsynchronized_pool_resource memory_{&arena_};
    struct FreeNode {
        FreeNode* next;
    };
    FreeNode* freeNodes_ = nullptr;
    NodeList top_{&memory_};  // owns every node through the top-level nodes
    // The nodes by key in any letter case (empty keys are not held); a node leaves it
    // before it is destroyed, and a node's key never changes.
    absl::flat_hash_set<TreeNode*, AnyCaseHash, AnyCaseEqual> byKey_;
    // The image names of the nodes, each held once.
    absl::node_hash_set<std::string, KeyHash, KeyEqual> images_;
    std::array<const std::string*, 4> recentImages_{};  // the image names given last
    int64_t size_ = 0;
    int64_t records_ = 0;  // nodes that have a record
    int16_t nodeCount_ = 0;
    int batch_ = 0;
    bool countDue_ = false;     // the count changed inside the batch
    bool stateDue_ = false;     // the nodes changed inside the batch
    int display_ = 0;           // observers are hearing of an expanded state
    uint64_t state_ = 0, lastState_ = 0;
    std::optional<uint64_t> saved_ = 0;
};

}  // namespace frondel

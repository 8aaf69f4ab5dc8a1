// A node of a tree document: every field of the node (key, text, tag, image, its record's
// type, whether it is expanded) and its children, which it owns, in order, each with a
// link back to its parent. Nodes are made and changed only through their document
// (TreeDocument), which tells its observers before and after every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace frondel {

class TreeDocument;
class TreeNode;

// The record of a node: its type number, and the names of the nine types.
class cData {
public:
    cData() = default;
    int16_t objtype() const { return objtype_; }
    // Sets the number without telling anyone; a command changes a node's type through
    // TreeNode::setType, which its document reports.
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

// The children of a node, or the top-level nodes of a document, in order. The node (the
// document for the top level) owns them; from outside the list is a read-only sequence
// of TreeNode*.
class NodeList {
    using Items = std::pmr::vector<TreeNode*>;

public:
    using iterator = Items::const_iterator;
    using const_iterator = iterator;
    using reverse_iterator = Items::const_reverse_iterator;
    using value_type = TreeNode*;
    using size_type = size_t;

    iterator begin() const { return items_.begin(); }
    iterator end() const { return items_.end(); }
    reverse_iterator rbegin() const { return items_.rbegin(); }
    reverse_iterator rend() const { return items_.rend(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TreeNode* operator[](size_t i) const { return items_[i]; }
    TreeNode* at(size_t i) const { return items_.at(i); }
    TreeNode* front() const { return items_.front(); }
    TreeNode* back() const { return items_.back(); }

private:
    friend class TreeDocument;
    friend class TreeNode;
    explicit NodeList(std::pmr::memory_resource* memory) : items_(memory) {}
    Items items_;
};

// What a change of a node's fields touched (TreeDocument's observers hear it).
enum class NodeProp { Text, Tag, Image, Expanded, Type };

class TreeNode {
public:
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // Views of the node's own fields: valid until that field changes or the node goes.
    std::string_view key() const { return key_; }
    std::string_view text() const { return text_; }
    std::string_view tag() const { return tag_ ? std::string_view(*tag_) : std::string_view(); }
    std::string_view image() const { return *image_; }
    bool expanded() const { return expanded_; }
    // The node's record (its type), or nullptr for a node without one.
    const cData* record() const { return hasRecord_ ? &record_ : nullptr; }
    cData* record() { return hasRecord_ ? &record_ : nullptr; }

    // Each changes the field and tells the document's observers; setting the value the
    // field has changes nothing and tells nobody.
    void setText(std::string_view v);
    void setTag(std::string_view v);
    void setImage(std::string_view v);
    // The observers hear the expanded state change (a tree view raises its expand or
    // collapse event); what they change in turn shows the tree, it is no edit of it.
    void setExpanded(bool v);
    // The record's type; a node without a record gets none here (nothing changes).
    void setType(int16_t type);
    // Moves this node with its subtree to the end of newParent's children (nullptr: the
    // top level). Moving a node below itself throws AppError(err::CannotCreateLoop).
    void setParent(TreeNode* newParent);
    // Moves this node with its subtree so that it becomes child number row of newParent
    // (nullptr: the top level), counted once the node has left its old place: row runs
    // from 0 to newParent's child count, less one when newParent is the node's own parent.
    // A row outside that range throws AppError(err::InvalidCall), a move below itself
    // AppError(err::CannotCreateLoop); a move to the place it already has changes nothing
    // and tells nobody.
    void moveTo(TreeNode* newParent, int32_t row);

    // nullptr for a top-level node.
    TreeNode* parent() const { return parent_; }
    TreeNode* firstChild() const { return children_.empty() ? nullptr : children_.front(); }
    TreeNode* lastChild() const { return children_.empty() ? nullptr : children_.back(); }
    TreeNode* child(int32_t row) const { return children_.at(static_cast<size_t>(row)); }
    int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
    const NodeList& children() const { return children_; }
    // Next and previous sibling; nullptr after the last / before the first.
    TreeNode* next() const;
    TreeNode* previous() const;
    // Position among the siblings, from 0.
    int32_t row() const { return row_; }
    // Depth: 0 for a top-level node.
    int32_t depth() const;
    // True when `other` is this node or one of its descendants.
    bool isSelfOrAncestorOf(const TreeNode* other) const;

    TreeDocument& document() const { return *doc_; }

private:
    friend class TreeDocument;
    friend class NodeDataCollection;
    TreeNode(TreeDocument* doc, std::pmr::memory_resource* memory, std::string_view key, std::string_view text,
             const std::string* image);
    ~TreeNode() = default;

    TreeDocument* doc_;                          // not owned
    TreeNode* parent_ = nullptr;                 // not owned
    std::pmr::string key_, text_;
    const std::string* image_;                   // one of the document's image names
    std::pmr::string* tag_ = nullptr;            // owned; nullptr while the tag is ""
    NodeList children_;                          // owned
    int32_t row_ = 0;
    cData record_;
    bool hasRecord_ = false;
    bool expanded_ = false;
};

// Hears every change of a document's nodes, before and after. Inside a batch (see
// TreeDocument::beginBatch) the nodes added are not told one by one: endBatch stands for
// all of them.
class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;
    virtual void beginInsert(TreeNode* parent, int32_t row) { (void)parent; (void)row; }
    virtual void endInsert(TreeNode* node) { (void)node; }
    virtual void beginRemove(TreeNode* node) { (void)node; }
    virtual void endRemove(TreeNode* parent, int32_t row) { (void)parent; (void)row; }
    // node is about to become child number row of newParent (the row it will have once
    // the move is done). A move never ends where it started.
    virtual void beginMove(TreeNode* node, TreeNode* newParent, int32_t row) {
        (void)node;
        (void)newParent;
        (void)row;
    }
    virtual void endMove(TreeNode* node) { (void)node; }
    // parent's children (nullptr: the top level) are about to be put in a new order /
    // have been: the same nodes under the same parent, only their rows changed.
    virtual void beginReorder(TreeNode* parent) { (void)parent; }
    virtual void endReorder(TreeNode* parent) { (void)parent; }
    // Every node is about to go / has gone.
    virtual void beginReset() {}
    virtual void endReset() {}
    // A batch of changes starts / ends (a reader filling the tree).
    virtual void beginBatch() {}
    virtual void endBatch() {}
    virtual void nodeChanged(TreeNode* node, NodeProp what) { (void)node; (void)what; }
    // The document is being destroyed: the observer must not use it any more.
    virtual void documentGone(TreeDocument& doc) { (void)doc; }
};

}  // namespace frondel

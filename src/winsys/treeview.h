// The tree view model: nodes with text, key, tag and image, kept in order under their
// parents, each node owned by its parent (the top-level nodes by the view); keys found
// through a hash map, so nothing is linear per insert.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/keyindex.h"
#include "winsys/control.h"

namespace frondel {

class TreeView;
class TreeNode;

// The children of a node, or the top-level nodes of a view, in order. The list owns its
// nodes; from outside it is a read-only sequence of TreeNode*.
class NodeList {
public:
    // Gives a node's memory back to the tree view it was made in.
    struct Deleter {
        void operator()(TreeNode* node) const noexcept;
    };
    using Owned = std::unique_ptr<TreeNode, Deleter>;

private:
    using Items = std::vector<Owned>;

public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TreeNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = TreeNode* const*;
        using reference = TreeNode*;

        iterator() = default;
        TreeNode* operator*() const { return it_->get(); }
        TreeNode* operator[](difference_type n) const { return it_[n].get(); }
        iterator& operator++() { ++it_; return *this; }
        iterator operator++(int) { return iterator(it_++); }
        iterator& operator--() { --it_; return *this; }
        iterator operator--(int) { return iterator(it_--); }
        iterator& operator+=(difference_type n) { it_ += n; return *this; }
        iterator& operator-=(difference_type n) { it_ -= n; return *this; }
        friend iterator operator+(iterator a, difference_type n) { return a += n; }
        friend iterator operator+(difference_type n, iterator a) { return a += n; }
        friend iterator operator-(iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.it_ - b.it_; }
        friend bool operator==(const iterator& a, const iterator& b) = default;
        friend auto operator<=>(const iterator& a, const iterator& b) = default;

    private:
        friend class NodeList;
        explicit iterator(Items::const_iterator it) : it_(it) {}
        Items::const_iterator it_;
    };
    using const_iterator = iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using value_type = TreeNode*;
    using size_type = size_t;

    iterator begin() const { return iterator(items_.begin()); }
    iterator end() const { return iterator(items_.end()); }
    reverse_iterator rbegin() const { return reverse_iterator(end()); }
    reverse_iterator rend() const { return reverse_iterator(begin()); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TreeNode* operator[](size_t i) const { return items_[i].get(); }
    TreeNode* at(size_t i) const { return items_.at(i).get(); }
    TreeNode* front() const { return items_.front().get(); }
    TreeNode* back() const { return items_.back().get(); }

private:
    friend class TreeView;
    friend class TreeNode;
    // Room for one more node, so that the insert that follows cannot fail. The room grows
    // by doubling, as push_back's would.
    void makeRoom() {
        if (items_.size() == items_.capacity()) items_.reserve(std::max<size_t>(4, 2 * items_.size()));
    }
    Items items_;
};

class TreeNode {
public:
    // Destroys the node's subtree without recursion, so that a deep chain cannot exhaust
    // the call stack.
    ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // Views of the node's own fields: valid until that field changes or the node goes.
    std::string_view text() const { return text_; }
    std::string_view key() const { return key_; }
    std::string_view tag() const { return tag_; }
    std::string_view image() const { return image_; }
    bool expanded() const { return expanded_; }
    bool selected() const;

    void setText(std::string_view v);
    void setTag(std::string_view v);
    void setImage(std::string_view v);
    // Raises the tree view's expand or collapse event when the state changes.
    void setExpanded(bool v);
    // Makes this the selected node (true) or leaves no node selected (false).
    void setSelected(bool v);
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
    // Creation number: the first node added to the view has 1.
    int64_t index() const { return index_; }
    // Depth: 0 for a top-level node.
    int32_t depth() const;
    // True when `other` is this node or one of its descendants.
    bool isSelfOrAncestorOf(const TreeNode* other) const;

    TreeView& treeView() const { return *tree_; }

private:
    friend class TreeView;
    friend struct NodeList::Deleter;
    TreeNode(TreeView* tree, std::string_view key, std::string_view text, std::string_view image)
        : tree_(tree), text_(text), image_(image), key_(key) {}

    TreeView* tree_;
    std::string text_, image_, key_, tag_;
    NodeList children_;
    TreeNode* parent_ = nullptr;
    int32_t row_ = 0;
    bool expanded_ = false;
    int64_t index_ = 0;
};

enum class NodeProp { Text, Tag, Image, Expanded };

// Hears every change of a tree view's nodes (the Qt item-model adapter).
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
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
    virtual void beginReset() {}
    virtual void endReset() {}
    // A batch of changes starts / ends (readers filling a tree); an observer may ignore
    // single notifications in between and catch up at the end.
    virtual void beginBatch() {}
    virtual void endBatch() {}
    virtual void nodeChanged(TreeNode* node, NodeProp what) { (void)node; (void)what; }
    virtual void selectionChanged(TreeNode* node) { (void)node; }
    virtual void dropHighlightChanged(TreeNode* node) { (void)node; }
    virtual void dragChanged(bool dragging) { (void)dragging; }
};

// The pictures of a tree view, by key. The picture text is a resource name that the
// renderer knows (for example ":/nodes/root.png").
struct ImageList {
    std::vector<std::pair<std::string, std::string>> images;  // key, picture
    void add(std::string_view key, std::string_view picture);
    bool has(std::string_view key) const;
    std::string picture(std::string_view key) const;  // "" when unknown
};

class TreeView : public Control {
public:
    TreeView(Form& form, std::string name, Control* container, int16_t index);
    ~TreeView() override;

    // Adds a node as the last child of parent (nullptr: at the top level). A key that is
    // already in the view throws AppError(err::KeyNotUnique); an empty key is allowed
    // and not indexed.
    TreeNode* add(TreeNode* parent, std::string_view key, std::string_view text,
                  std::string_view image = {});
    // The same, but the node becomes child number row of parent (0 first, the child
    // count last); the siblings from row on move down by one. A row outside 0..child
    // count throws AppError(err::InvalidCall) and adds nothing.
    TreeNode* insert(TreeNode* parent, int32_t row, std::string_view key, std::string_view text,
                     std::string_view image = {});
    // Puts parent's children (nullptr: the top level) in the order given, which must hold
    // each of them exactly once; anything else throws AppError(err::InvalidCall) and
    // changes nothing. Linear in the number of children; observers hear one reorder.
    void reorderChildren(TreeNode* parent, const std::vector<TreeNode*>& order);
    // Removes the node and its whole subtree. A missing key throws
    // AppError(err::ElementNotFound).
    void remove(std::string_view key);
    void remove(TreeNode* node);
    // Removes and frees every node.
    void clear();

    // nullptr when there is no node with that key.
    TreeNode* find(std::string_view key) const;
    // Throws AppError(err::ElementNotFound) when missing.
    TreeNode& node(std::string_view key) const;
    int64_t count() const { return count_; }
    // Makes room in the key index for n nodes in all. A hint only: nothing changes that
    // can be seen.
    void reserve(int64_t n);
    const NodeList& topLevel() const { return top_; }
    // The first top-level node (the document's root), or nullptr.
    TreeNode* firstNode() const { return top_.empty() ? nullptr : top_.front(); }

    TreeNode* selectedItem() const { return selected_; }
    void setSelectedItem(TreeNode* node);
    TreeNode* dropHighlight() const { return dropHighlight_; }
    void setDropHighlight(TreeNode* node);

    // The node at a point of the control (twips), or nullptr. The renderer installs the
    // real test; without one, rows of rowHeight twips are counted from the top over the
    // visible nodes.
    TreeNode* hitTest(float x, float y) const;
    std::function<TreeNode*(float x, float y)> hitTester;
    float rowHeight = 240.0f;

    // Manual drag: the icon shown while dragging, and the drag state.
    const std::string& dragIcon() const { return dragIcon_; }
    void setDragIcon(const std::string& picture);
    void beginDrag();
    void endDrag();
    bool dragging() const { return dragging_; }

    // In-place label editing.
    bool labelEdit = true;
    void startLabelEdit(TreeNode* node);
    // The user finished editing node's label with newText: runs onAfterLabelEdit, then
    // takes the text unless cancelled.
    void userEndLabelEdit(TreeNode* node, const std::string& newText);

    // Changes are announced to the observers in between; see TreeObserver::beginBatch.
    void beginBatch();
    void endBatch();

    ImageList* imageList = nullptr;  // not owned

    void addObserver(TreeObserver* o);
    void removeObserver(TreeObserver* o);

    // ---- events ----
    std::function<void(TreeNode* node)> onExpand;
    std::function<void(TreeNode* node)> onCollapse;
    std::function<void(TreeNode* node)> onNodeClick;
    // The selected node changed (to node, nullptr for none), by the user or by code.
    std::function<void(TreeNode* node)> onSelectionChanged;
    // The keyboard asks for the pop-up menu of the selected node (Shift+F10, the Menu key).
    std::function<void()> onMenuKey;
    std::function<void(bool& cancel)> onBeforeLabelEdit;
    std::function<void(bool& cancel, std::string& newText)> onAfterLabelEdit;
    // After an in-place edit changed a node's text: the node and the text it had before.
    std::function<void(TreeNode* node, const std::string& oldText)> onLabelChanged;
    // While dragging: the pointer is over the control at x, y (twips). state 0 enter,
    // 1 leave, 2 over.
    std::function<void(float x, float y, int16_t state)> onDragOver;
    std::function<void(float x, float y)> onDragDrop;

    // Nodes in display order (each node, then its subtree), the root first.
    template <class F>
    void forEach(F&& f) const;

private:
    friend class TreeNode;
    void nodeChanged(TreeNode* node, NodeProp what);
    friend struct NodeList::Deleter;
    NodeList::Owned makeNode(std::string_view key, std::string_view text, std::string_view image);
    // add and insert: parent belongs to this view, row is at most its child count.
    TreeNode* insertAt(TreeNode* parent, size_t row, std::string_view key, std::string_view text,
                       std::string_view image);
    // The list that holds node (its parent's children, or the top level).
    NodeList& siblingsOf(const TreeNode* node);
    // Puts node in list at row (the rows after it move up one). The list has room for it
    // (reserved before), so nothing here can fail.
    void attach(TreeNode* parent, NodeList& list, size_t row, NodeList::Owned node) noexcept;
    // Takes node out of its list (the rows after it move down one) and gives it back.
    NodeList::Owned detach(TreeNode* node);
    // Forgets the keys, selection and drop highlight of node and its subtree and takes
    // their count off, before they are destroyed.
    void forgetTree(TreeNode* node);

    std::vector<TreeObserver*> observers_;
    // The memory of the nodes, taken from a few large blocks (a tree of many nodes is
    // made and freed quickly); it outlives every node.
    std::pmr::unsynchronized_pool_resource nodeMemory_;
    NodeList top_;  // owns every node through the top-level nodes
    // The nodes by key (empty keys are not held); a node leaves it before it is
    // destroyed, and a node's key never changes.
    ObjectIndex<TreeNode> byKey_;
    int64_t count_ = 0;
    TreeNode* selected_ = nullptr;
    TreeNode* dropHighlight_ = nullptr;
    std::string dragIcon_;
    bool dragging_ = false;
    int64_t serial_ = 0;
    int batch_ = 0;
};

template <class F>
void TreeView::forEach(F&& f) const {
    std::vector<TreeNode*> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        f(n);
        stack.insert(stack.end(), n->children().rbegin(), n->children().rend());
    }
}

}  // namespace frondel

// The tree view model: nodes with text, key, tag and image, kept in order under their
// parents; keys found through a hash map, so nothing is linear per insert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/keyindex.h"
#include "support/nodestring.h"
#include "support/winsys/control.h"

namespace frondel {

class TreeView;

class TreeNode {
public:
    // Views of the node's own fields: valid until that field changes or the node goes.
    std::string_view text() const { return text_.view(); }
    std::string_view key() const { return key_.view(); }
    std::string_view tag() const { return tag_.view(); }
    std::string_view image() const { return image_.view(); }
    bool expanded() const { return expanded_; }
    bool selected() const;

    void setText(std::string_view v);
    void setTag(std::string_view v);
    void setImage(std::string_view v);
    // Raises the tree view's expand or collapse event when the state changes.
    void setExpanded(bool v);
    // Makes this the selected node (true) or leaves no node selected (false).
    void setSelected(bool v);
    // Moves this node with its subtree to the end of newParent's children. Moving a
    // node below itself throws AppError(err::CannotCreateLoop).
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
    const std::vector<TreeNode*>& children() const { return children_; }
    // Next and previous sibling; nullptr after the last / before the first.
    TreeNode* next() const;
    TreeNode* previous() const;
    TreeNode* firstSibling() const;
    TreeNode* lastSibling() const;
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
    friend class SlotPool<TreeNode>;
    explicit TreeNode(TreeView* tree) : tree_(tree) {}
    // A spare node from the tree before the last clear() made like new, its child list
    // keeping its storage; the add sets the texts, key and place.
    void makeLikeNew() noexcept {
        children_.clear();
        parent_ = nullptr;
        row_ = 0;
        expanded_ = false;
        tag_.clear();
        index_ = 0;
    }
    // What a walk over the tree reads (text, image, children, parent) comes first, so
    // that it lies in the node's first two cache lines.
    TreeView* tree_;
    NodeString text_, image_;
    std::vector<TreeNode*> children_;  // not owned: TreeView::nodes_ owns every node
    TreeNode* parent_ = nullptr;
    int32_t row_ = 0;
    bool expanded_ = false;
    NodeString key_, tag_;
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
    // The same, but text and image are not copied: the node views them. They must be
    // text this view keeps (from keep()) or constants. For readers adding many nodes.
    // keyNumber is generatedKeyNumber(key) (the reader knows it).
    TreeNode* addKept(TreeNode* parent, std::string_view key, int32_t keyNumber, std::string_view text,
                      std::string_view image);
    // Keeps text until clear() or the view's end and returns a view of it, for addKept.
    std::string_view keep(std::string&& text);
    // Puts parent's children (nullptr: the top level) in the order given, which must hold
    // each of them exactly once; anything else throws AppError(err::InvalidCall) and
    // changes nothing. Linear in the number of children; observers hear one reorder.
    void reorderChildren(TreeNode* parent, const std::vector<TreeNode*>& order);
    // Removes the node and its whole subtree. A missing key throws
    // AppError(err::ElementNotFound).
    void remove(std::string_view key);
    void remove(TreeNode* node);
    // Removes every node. Their storage is kept and taken by the nodes added next (a
    // tree read after New or Open allocates little); the view's destructor frees it.
    void clear();

    // nullptr when there is no node with that key.
    TreeNode* find(std::string_view key) const;
    // Throws AppError(err::ElementNotFound) when missing.
    TreeNode& node(std::string_view key) const;
    int64_t count() const { return static_cast<int64_t>(nodes_.size()); }
    // Makes room for n nodes in all, so that adding up to that many allocates no node
    // storage (nor index room for generated keys). A hint only: nothing changes that can
    // be seen.
    void reserve(int64_t n);
    const std::vector<TreeNode*>& topLevel() const { return top_; }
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
    void detach(TreeNode* node);
    void removeTree(TreeNode* node);
    // at: the row the node gets, or -1 for after the last child.
    template <bool Copy>
    TreeNode* addNode(TreeNode* parent, std::string_view key, int32_t keyNumber, std::string_view text,
                      std::string_view image, int32_t at = -1);
    // addKept's other cases (the general way), and its key already held (throws).
    TreeNode* addKeptOther(TreeNode* parent, std::string_view key, int32_t keyNumber, std::string_view text,
                           std::string_view image);
    [[noreturn]] void keptKeyHeld(TreeNode* node);
    // Copies of long node texts given to add(), in blocks freed by clear().
    std::string_view copyText(std::string_view text);

    struct NodeKey {
        std::string_view operator()(const TreeNode* n) const noexcept { return n->key(); }
    };
    std::vector<TreeObserver*> observers_;
    // Every node, in blocks filled in creation order, so that a tree read from a file lies
    // in memory in the order it is written back (owned).
    SlotPool<TreeNode> nodes_;
    // Key -> node; the index views the node's own key (a node never moves and its key
    // never changes). Empty keys are not held.
    KeyIndex<TreeNode, NodeKey> byKey_;
    std::vector<TreeNode*> top_;
    // Text that nodes view: buffers given to keep() and blocks of copies (owned).
    std::vector<std::unique_ptr<std::string>> kept_;
    std::vector<std::unique_ptr<char[]>> copies_;
    size_t copyRoom_ = 0;  // free bytes at the end of the last block of copies
    TreeNode* selected_ = nullptr;
    TreeNode* dropHighlight_ = nullptr;
    std::string dragIcon_;
    bool dragging_ = false;
    int64_t serial_ = 0;
    int batch_ = 0;
};

// Inline: the reader calls it for every node of a file.
inline TreeNode* TreeView::addKept(TreeNode* parent, std::string_view key, int32_t keyNumber, std::string_view text,
                                   std::string_view image) {
    // The reader's many nodes: a keyed node with nobody to tell, taking a spare, with
    // nothing that can fail before it is in the index. Anything else goes the general way.
    if (!observers_.empty() || key.empty() || key.size() > NodeString::kInline || text.size() > UINT32_MAX ||
        image.size() > UINT32_MAX || (parent && parent->tree_ != this)) [[unlikely]]
        return addKeptOther(parent, key, keyNumber, text, image);
    auto& dest = parent ? parent->children_ : top_;
    if (dest.size() == dest.capacity()) [[unlikely]]
        dest.reserve(dest.empty() ? 4 : dest.size() * 2);
    const uint64_t hint = byKey_.prefetch(key, keyNumber);
    TreeNode* n = nodes_.takeSpare();
    if (!n) [[unlikely]]
        return addKeptOther(parent, key, keyNumber, text, image);
    n->makeLikeNew();
    n->text_.refer(text);
    n->image_.refer(image);
    n->key_.assign(key);
    if (byKey_.insert(n, hint)) [[unlikely]]
        keptKeyHeld(n);
    n->parent_ = parent;
    n->row_ = static_cast<int32_t>(dest.size());
    n->index_ = ++serial_;
    dest.push_back(n);
    return n;
}

template <class F>
void TreeView::forEach(F&& f) const {
    std::vector<TreeNode*> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        f(n);
        const auto& ch = n->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
}

}  // namespace frondel

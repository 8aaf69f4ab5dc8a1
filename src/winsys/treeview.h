// The tree view control: view state over a tree document (the selected node, the drop
// highlight, the manual drag, in-place label editing, the expand and collapse events)
// and the node operations of the classic control as thin calls into that document. The
// nodes and all their fields live in the document; the view hears every change of it
// and passes each on, one to one, to its own observers (the renderer's item model).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/document.h"
#include "winsys/control.h"

namespace frondel {

// Hears a tree view: every change of the document it shows, as the document tells it,
// and the changes of the view's own state.
class TreeObserver : public DocumentObserver {
public:
    virtual void selectionChanged(TreeNode* node) { (void)node; }
    virtual void dropHighlightChanged(TreeNode* node) { (void)node; }
    virtual void dragChanged(bool dragging) { (void)dragging; }
    // These nodes were marked or unmarked as highlighted (search matches).
    virtual void highlightChanged(const std::vector<TreeNode*>& nodes) { (void)nodes; }
};

// The pictures of a tree view, by key. The picture text is a resource name that the
// renderer knows (for example ":/nodes/root.png").
struct ImageList {
    std::vector<std::pair<std::string, std::string>> images;  // key, picture
    void add(std::string_view key, std::string_view picture);
    bool has(std::string_view key) const;
    std::string picture(std::string_view key) const;  // "" when unknown
};

class TreeView : public Control, private DocumentObserver {
public:
    TreeView(Form& form, std::string name, Control* container, int16_t index);
    ~TreeView() override;

    // The document shown (not owned). Until setDocument gives one, the view shows a
    // document of its own.
    TreeDocument& document() const;
    // Shows doc from now on (nullptr: a document of the view's own); the observers hear
    // one reset and nothing is selected.
    void setDocument(TreeDocument* doc);

    // ---- the nodes: thin calls into the document ----
    // A node without a record, not counted, as the last child of parent (nullptr: at the
    // top level); see TreeDocument::add for the failures.
    TreeNode* add(TreeNode* parent, std::string_view key, std::string_view text, std::string_view image = {}) {
        return document().add(parent, key, text, image);
    }
    // The same as child number row of parent (0 first, the child count last); a row
    // outside 0..child count throws AppError(err::InvalidCall) and adds nothing.
    TreeNode* insert(TreeNode* parent, int32_t row, std::string_view key, std::string_view text,
                     std::string_view image = {});
    void reorderChildren(TreeNode* parent, const std::vector<TreeNode*>& order) {
        document().reorderChildren(parent, order);
    }
    // Removes the node and its whole subtree. A missing key throws
    // AppError(err::ElementNotFound).
    void remove(std::string_view key) { document().remove(key); }
    void remove(TreeNode* node) { document().remove(node); }
    // Removes every node.
    void clear() { document().clear(); }
    // nullptr when there is no node with that key.
    TreeNode* find(std::string_view key) const { return document().find(key); }
    // Throws AppError(err::ElementNotFound) when missing.
    TreeNode& node(std::string_view key) const { return document().node(key); }
    int64_t count() const { return document().size(); }
    void reserve(int64_t n) { document().reserve(n); }
    const NodeList& topLevel() const { return document().topLevel(); }
    // The first top-level node (the document's root), or nullptr.
    TreeNode* firstNode() const { return document().firstNode(); }
    // Nodes in display order (each node, then its subtree), the root first.
    template <class F>
    void forEach(F&& f) const {
        document().forEach(std::forward<F>(f));
    }

    // ---- view state ----
    TreeNode* selectedItem() const { return selected_; }
    // Makes node the selected one (nullptr: none), raising onSelectionChanged.
    void setSelectedItem(TreeNode* node);
    TreeNode* dropHighlight() const { return dropHighlight_; }
    void setDropHighlight(TreeNode* node);

    // The nodes marked as matches of a search, which the renderer shows highlighted. A
    // node leaves the marks when it is removed.
    bool highlighted(const TreeNode* node) const { return highlighted_.contains(node); }
    size_t highlightedCount() const { return highlighted_.size(); }
    // Marks exactly these nodes (of this view); observers hear the ones that changed.
    void setHighlighted(const std::vector<TreeNode*>& nodes);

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

    ImageList* imageList = nullptr;  // not owned

    void addObserver(TreeObserver* o);
    void removeObserver(TreeObserver* o);

    // ---- events ----
    // A node's expanded state changed, by the user or by code.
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

private:
    // ---- DocumentObserver: each passed on to the observers ----
    void beginInsert(TreeNode* parent, int32_t row) override;
    void endInsert(TreeNode* node) override;
    void beginRemove(TreeNode* node) override;
    void endRemove(TreeNode* parent, int32_t row) override;
    void beginMove(TreeNode* node, TreeNode* newParent, int32_t row) override;
    void endMove(TreeNode* node) override;
    void beginReorder(TreeNode* parent) override;
    void endReorder(TreeNode* parent) override;
    void beginReset() override;
    void endReset() override;
    void beginBatch() override;
    void endBatch() override;
    void nodeChanged(TreeNode* node, NodeProp what) override;
    void documentGone(TreeDocument& doc) override;

    // Shows doc (nullptr: none yet); the observers hear the reset around it.
    void show(TreeDocument* doc);
    bool ownsNode(const TreeNode* node) const { return node && &node->document() == doc_; }

    std::vector<TreeObserver*> observers_;
    mutable std::unique_ptr<TreeDocument> own_;  // the view's own document, made when first needed
    mutable TreeDocument* doc_ = nullptr;        // not owned (or own_)
    TreeNode* selected_ = nullptr;
    TreeNode* dropHighlight_ = nullptr;
    std::unordered_set<const TreeNode*> highlighted_;  // not owned
    // A remove in progress takes the selection / the drop highlight with it.
    bool removingSelection_ = false;
    bool removingDrop_ = false;
    std::string dragIcon_;
    bool dragging_ = false;
};

}  // namespace frondel

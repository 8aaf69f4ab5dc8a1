/*
 * Looks up pictures by key, and keeps the selection, drop highlight, search marks and drag state
 * of a view over a tree document. The view registers with the document it shows; the document
 * calls the begin and end methods around a change, and the view repeats each call to its own
 * observers. It holds plain node pointers, so a removal, a reset and a change of document each
 * clear those that would go stale. Where a change has both observers and an event callback, the
 * observers hear it first.
 */
#include "winsys/treeview.h"

#include <algorithm>

#include "support/errors.h"
#include "support/platform.h"
#include "winsys/form.h"

namespace frondel {

// ---------------------------------------------------------------- ImageList

void ImageList::add(std::string_view key, std::string_view picture) {
    // A known key keeps its position and takes the new picture, so adding a key twice leaves one
    // entry.
    for (auto& [k, p] : images)
        if (k == key) {
            p = picture;
            return;
        }
    images.emplace_back(key, picture);
}

bool ImageList::has(std::string_view key) const {
    return std::any_of(images.begin(), images.end(), [&](const auto& e) { return e.first == key; });
}

std::string ImageList::picture(std::string_view key) const {
    for (const auto& [k, p] : images)
        if (k == key) return p;
    return "";
}

// ---------------------------------------------------------------- TreeView

TreeView::TreeView(Form& form, std::string name, Control* container, int16_t index)
    : Control(form, ControlKind::TreeView, std::move(name), container, index) {}

TreeView::~TreeView() {
    // own_ is destroyed after this body, so the view must leave the document now, while its other
    // members still exist.
    if (doc_) doc_->removeObserver(this);
}

TreeDocument& TreeView::document() const {
    // Made on first use, even through a const call, which is why own_ and doc_ are mutable. After
    // show(nullptr) the next call here makes a new one.
    if (!doc_) {
        own_ = std::make_unique<TreeDocument>();
        doc_ = own_.get();
        doc_->addObserver(const_cast<TreeView*>(this));
    }
    return *doc_;
}

void TreeView::setDocument(TreeDocument* doc) {
    // Both early returns keep the selection and marks: the same document is given again, or an own
    // document is asked for while one is already shown.
    if (doc && doc == doc_) return;
    if (!doc && doc_ && doc_ == own_.get()) return;
    show(doc);
}

// Observers hear beginReset while the old document is still in place. The view leaves that
// document before own_ may be destroyed, and drops its node pointers before endReset, so observers
// reading the view then find no node of the old document.
void TreeView::show(TreeDocument* doc) {
    for (auto* o : observers_) o->beginReset();
    if (doc_) doc_->removeObserver(this);
    doc_ = doc;
    if (doc_) doc_->addObserver(this);
    if (doc_ != own_.get()) own_.reset();
    selected_ = nullptr;
    dropHighlight_ = nullptr;
    highlighted_.clear();
    for (auto* o : observers_) o->endReset();
}

void TreeView::addObserver(TreeObserver* o) { observers_.push_back(o); }
void TreeView::removeObserver(TreeObserver* o) { std::erase(observers_, o); }

TreeNode* TreeView::insert(TreeNode* parent, int32_t row, std::string_view key, std::string_view text,
                           std::string_view image) {
    // Stops a negative row before document() can create a document; other rows are passed on
    // unchanged.
    if (row < 0) throw AppError(err::InvalidCall);
    return document().insert(parent, row, key, text, image);
}

// ---------------------------------------------------------------- the document's changes

void TreeView::beginInsert(TreeNode* parent, int32_t row) {
    for (auto* o : observers_) o->beginInsert(parent, row);
}

void TreeView::endInsert(TreeNode* node) {
    for (auto* o : observers_) o->endInsert(node);
}

void TreeView::beginRemove(TreeNode* node) {
    // Decided here because endRemove gets just a parent and a row, when the node can no longer be
    // asked about its subtree.
    removingSelection_ = node->isSelfOrAncestorOf(selected_);
    removingDrop_ = node->isSelfOrAncestorOf(dropHighlight_);
    for (auto* o : observers_) o->beginRemove(node);
    // The marks go now, while the subtree can still be walked; the walk is skipped when nothing is
    // marked.
    if (!highlighted_.empty())
        for (const TreeNode* n : preorder(node)) highlighted_.erase(n);
}

void TreeView::endRemove(TreeNode* parent, int32_t row) {
    // The removed nodes are gone: nothing may point at them any more.
    const bool selection = std::exchange(removingSelection_, false);
    // Both flags are cleared before an observer runs, so a removal started from an observer sets
    // its own flags without disturbing this one.
    const bool drop = std::exchange(removingDrop_, false);
    if (selection) selected_ = nullptr;
    if (drop) dropHighlight_ = nullptr;
    for (auto* o : observers_) o->endRemove(parent, row);
    if (selection)
        for (auto* o : observers_) o->selectionChanged(nullptr);
    if (drop)
        for (auto* o : observers_) o->dropHighlightChanged(nullptr);
}

void TreeView::beginMove(TreeNode* node, TreeNode* newParent, int32_t row) {
    for (auto* o : observers_) o->beginMove(node, newParent, row);
}

void TreeView::endMove(TreeNode* node) {
    for (auto* o : observers_) o->endMove(node);
}

void TreeView::beginReorder(TreeNode* parent) {
    for (auto* o : observers_) o->beginReorder(parent);
}

void TreeView::endReorder(TreeNode* parent) {
    for (auto* o : observers_) o->endReorder(parent);
}

void TreeView::beginReset() {
    for (auto* o : observers_) o->beginReset();
}

void TreeView::endReset() {
    selected_ = nullptr;
    dropHighlight_ = nullptr;
    highlighted_.clear();
    for (auto* o : observers_) o->endReset();
}

void TreeView::beginBatch() {
    for (auto* o : observers_) o->beginBatch();
}

void TreeView::endBatch() {
    for (auto* o : observers_) o->endBatch();
}

void TreeView::nodeChanged(TreeNode* node, NodeProp what) {
    for (auto* o : observers_) o->nodeChanged(node, what);
    // Of the property changes, just the expanded state raises an event; the node already holds its
    // new state, which picks the callback.
    if (what != NodeProp::Expanded) return;
    if (node->expanded()) {
        if (onExpand) onExpand(node);
    } else {
        if (onCollapse) onCollapse(node);
    }
}

void TreeView::documentGone(TreeDocument& doc) {
    if (&doc == doc_) show(nullptr);
}

// ---------------------------------------------------------------- view state

void TreeView::setSelectedItem(TreeNode* node) {
    // A node of another document is refused before anything changes; nullptr passes and clears the
    // selection. Setting the current node again raises nothing.
    if (node && !ownsNode(node)) throw AppError(err::InvalidCall);
    if (selected_ == node) return;
    selected_ = node;
    for (auto* o : observers_) o->selectionChanged(node);
    if (onSelectionChanged) onSelectionChanged(node);
}

void TreeView::setDropHighlight(TreeNode* node) {
    if (node && !ownsNode(node)) throw AppError(err::InvalidCall);
    if (dropHighlight_ == node) return;
    dropHighlight_ = node;
    for (auto* o : observers_) o->dropHighlightChanged(node);
}

TreeNode* TreeView::hitTest(float x, float y) const {
    if (hitTester) return hitTester(x, y);
    if (x < 0 || y < 0 || x >= width() || y >= height() || rowHeight <= 0) return nullptr;
    // Truncation gives a row counted from 0: with rowHeight 240, y = 500 gives 2, the third
    // visible node.
    const auto wanted = static_cast<int64_t>(y / rowHeight);
    int64_t row = 0;
    // Visible rows: a node shows when every ancestor is expanded.
    const Preorder walk = document().nodes();
    for (auto it = walk.begin(); it != walk.end(); ++it) {
        if (row++ == wanted) return *it;
        // Skipping the children of a collapsed node keeps hidden rows out of the count. A point
        // below the last visible node ends the walk with nullptr.
        if (!(*it)->expanded()) it.skipChildren();
    }
    return nullptr;
}

void TreeView::setDragIcon(const std::string& picture) { dragIcon_ = picture; }

void TreeView::setHighlighted(const std::vector<TreeNode*>& nodes) {
    if (nodes.empty()) {
        if (highlighted_.empty()) return;
        std::vector<TreeNode*> changed;
        changed.reserve(highlighted_.size());
        for (const TreeNode* n : highlighted_) changed.push_back(const_cast<TreeNode*>(n));
        highlighted_.clear();
        for (auto* o : observers_) o->highlightChanged(changed);
        return;
    }
    // The changed list is the difference in both directions. With A and B marked, a call with B,
    // C, C collects C, C, A, tells observers C, A, and leaves B and C marked. Null entries are
    // ignored.
    std::unordered_set<const TreeNode*> now(nodes.begin(), nodes.end());
    now.erase(nullptr);
    std::vector<TreeNode*> changed;
    for (TreeNode* n : nodes)
        if (n && !highlighted_.contains(n)) changed.push_back(n);
    for (const TreeNode* n : highlighted_)
        if (!now.contains(n)) changed.push_back(const_cast<TreeNode*>(n));
    // A node given twice is told once.
    std::unordered_set<TreeNode*> told;
    std::erase_if(changed, [&](TreeNode* n) { return !told.insert(n).second; });
    highlighted_ = std::move(now);
    if (changed.empty()) return;
    for (auto* o : observers_) o->highlightChanged(changed);
}

void TreeView::beginDrag() {
    // A repeated begin or end is dropped, so observers hear one change for each switch of the
    // state.
    if (dragging_) return;
    dragging_ = true;
    for (auto* o : observers_) o->dragChanged(true);
}

void TreeView::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    for (auto* o : observers_) o->dragChanged(false);
}

void TreeView::startLabelEdit(TreeNode* node) {
    if (!node || !labelEdit) return;
    bool cancel = false;
    if (onBeforeLabelEdit) onBeforeLabelEdit(cancel);
    if (cancel) return;
    platform().startLabelEdit(form(), name(), std::string(node->key()));
}

void TreeView::userEndLabelEdit(TreeNode* node, const std::string& newText) {
    if (!node) return;
    form().dispatch([&] {
        bool cancel = false;
        std::string text = newText;
        if (onAfterLabelEdit) onAfterLabelEdit(cancel, text);
        if (cancel) return;
        // A copy, because setText replaces the text. The comparison after it means that an edit
        // leaving the text as it was raises no onLabelChanged.
        const std::string before(node->text());
        node->setText(text);
        if (onLabelChanged && node->text() != before) onLabelChanged(node, before);
    });
}

}  // namespace frondel

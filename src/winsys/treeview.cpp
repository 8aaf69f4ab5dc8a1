#include "winsys/treeview.h"

#include <algorithm>

#include "support/errors.h"
#include "support/platform.h"
#include "winsys/form.h"

namespace frondel {

// ---------------------------------------------------------------- ImageList

void ImageList::add(std::string_view key, std::string_view picture) {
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

// ---------------------------------------------------------------- TreeNode

void NodeList::Deleter::operator()(TreeNode* node) const noexcept {
    std::pmr::memory_resource& memory = node->tree_->nodeMemory_;
    std::destroy_at(node);
    memory.deallocate(node, sizeof(TreeNode), alignof(TreeNode));
}

TreeNode::~TreeNode() {
    // The subtree is taken apart level by level: each node is destroyed once its own
    // children have been moved out, so no destructor runs inside another.
    std::vector<NodeList::Owned> pending = std::move(children_.items_);
    while (!pending.empty()) {
        NodeList::Owned n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->children_.items_) pending.push_back(std::move(c));
        n->children_.items_.clear();
    }
}

bool TreeNode::selected() const { return tree_->selectedItem() == this; }

void TreeNode::setText(std::string_view v) {
    if (text_ == v) return;
    text_ = v;
    tree_->nodeChanged(this, NodeProp::Text);
}

void TreeNode::setTag(std::string_view v) {
    if (tag_ == v) return;
    tag_ = v;
    tree_->nodeChanged(this, NodeProp::Tag);
}

void TreeNode::setImage(std::string_view v) {
    if (image_ == v) return;
    image_ = v;
    tree_->nodeChanged(this, NodeProp::Image);
}

void TreeNode::setExpanded(bool v) {
    if (expanded_ == v) return;
    expanded_ = v;
    tree_->nodeChanged(this, NodeProp::Expanded);
    if (v) {
        if (tree_->onExpand) tree_->onExpand(this);
    } else {
        if (tree_->onCollapse) tree_->onCollapse(this);
    }
}

void TreeNode::setSelected(bool v) {
    if (v)
        tree_->setSelectedItem(this);
    else if (selected())
        tree_->setSelectedItem(nullptr);
}

TreeNode* TreeNode::next() const {
    const auto& sib = tree_->siblingsOf(this);
    const size_t r = static_cast<size_t>(row_) + 1;
    return r < sib.size() ? sib[r] : nullptr;
}

TreeNode* TreeNode::previous() const {
    const auto& sib = tree_->siblingsOf(this);
    return row_ > 0 ? sib[static_cast<size_t>(row_ - 1)] : nullptr;
}


int32_t TreeNode::depth() const {
    int32_t d = 0;
    for (const TreeNode* p = parent_; p; p = p->parent_) ++d;
    return d;
}

bool TreeNode::isSelfOrAncestorOf(const TreeNode* other) const {
    for (const TreeNode* p = other; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void TreeNode::setParent(TreeNode* newParent) {
    if (newParent && isSelfOrAncestorOf(newParent)) throw AppError(err::CannotCreateLoop);
    const int32_t end = newParent ? newParent->childCount() : static_cast<int32_t>(tree_->top_.size());
    moveTo(newParent, newParent == parent_ ? end - 1 : end);
}

void TreeNode::moveTo(TreeNode* newParent, int32_t row) {
    if (newParent && isSelfOrAncestorOf(newParent)) throw AppError(err::CannotCreateLoop);
    if (newParent && &newParent->treeView() != tree_) throw AppError(err::InvalidCall);
    NodeList& dest = newParent ? newParent->children_ : tree_->top_;
    const auto last = static_cast<int32_t>(dest.size()) - (newParent == parent_ ? 1 : 0);
    if (row < 0 || row > last) throw AppError(err::InvalidCall);
    if (newParent == parent_ && row == row_) return;
    // Room in the new list first, so that nothing fails once the node has left its place.
    dest.makeRoom();
    for (auto* o : tree_->observers_) o->beginMove(this, newParent, row);
    NodeList::Owned self = tree_->detach(this);
    tree_->attach(newParent, dest, static_cast<size_t>(row), std::move(self));
    for (auto* o : tree_->observers_) o->endMove(this);
}

// ---------------------------------------------------------------- TreeView

TreeView::TreeView(Form& form, std::string name, Control* container, int16_t index)
    : Control(form, ControlKind::TreeView, std::move(name), container, index) {}

TreeView::~TreeView() = default;

void TreeView::reserve(int64_t n) {
    if (n > 0) byKey_.reserve(static_cast<size_t>(n));
}

void TreeView::addObserver(TreeObserver* o) { observers_.push_back(o); }
void TreeView::removeObserver(TreeObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void TreeView::nodeChanged(TreeNode* node, NodeProp what) {
    for (auto* o : observers_) o->nodeChanged(node, what);
}

NodeList& TreeView::siblingsOf(const TreeNode* node) { return node->parent_ ? node->parent_->children_ : top_; }

TreeNode* TreeView::add(TreeNode* parent, std::string_view key, std::string_view text, std::string_view image) {
    if (parent && &parent->treeView() != this) throw AppError(err::InvalidCall);
    return insertAt(parent, parent ? parent->children_.size() : top_.size(), key, text, image);
}

TreeNode* TreeView::insert(TreeNode* parent, int32_t row, std::string_view key, std::string_view text,
                           std::string_view image) {
    if (parent && &parent->treeView() != this) throw AppError(err::InvalidCall);
    const auto count = parent ? parent->childCount() : static_cast<int32_t>(top_.size());
    if (row < 0 || row > count) throw AppError(err::InvalidCall);
    return insertAt(parent, static_cast<size_t>(row), key, text, image);
}

TreeNode* TreeView::insertAt(TreeNode* parent, size_t row, std::string_view key, std::string_view text,
                             std::string_view image) {
    NodeList& dest = parent ? parent->children_ : top_;
    // Everything that can fail comes before the node is in the tree: its making, the
    // room in the list, the key's entry (one lookup decides and inserts) and an observer
    // that refuses the insert, which each undo what came before.
    NodeList::Owned made = makeNode(key, text, image);
    TreeNode* n = made.get();
    dest.makeRoom();
    if (!key.empty() && !byKey_.insert(n).second) throw AppError(err::KeyNotUnique);
    try {
        for (auto* o : observers_) o->beginInsert(parent, static_cast<int32_t>(row));
    } catch (...) {
        if (!key.empty()) byKey_.erase(n);
        throw;
    }
    n->index_ = ++serial_;
    ++count_;
    attach(parent, dest, row, std::move(made));
    for (auto* o : observers_) o->endInsert(n);
    return n;
}

void TreeView::reorderChildren(TreeNode* parent, const std::vector<TreeNode*>& order) {
    if (parent && &parent->treeView() != this) throw AppError(err::InvalidCall);
    auto& items = (parent ? parent->children_ : top_).items_;
    if (order.size() != items.size()) throw AppError(err::InvalidCall);
    // Each child once: marked by its old row as it is met.
    std::vector<bool> seen(items.size(), false);
    for (const TreeNode* n : order) {
        if (!n || n->tree_ != this || n->parent_ != parent) throw AppError(err::InvalidCall);
        const auto r = static_cast<size_t>(n->row_);
        if (r >= items.size() || items[r].get() != n || seen[r]) throw AppError(err::InvalidCall);
        seen[r] = true;
    }
    NodeList::Items reordered;
    reordered.reserve(items.size());
    for (auto* o : observers_) o->beginReorder(parent);
    for (const TreeNode* n : order) reordered.push_back(std::move(items[static_cast<size_t>(n->row_)]));
    items = std::move(reordered);
    for (size_t i = 0; i < items.size(); ++i) items[i]->row_ = static_cast<int32_t>(i);
    for (auto* o : observers_) o->endReorder(parent);
}

NodeList::Owned TreeView::makeNode(std::string_view key, std::string_view text, std::string_view image) {
    void* memory = nodeMemory_.allocate(sizeof(TreeNode), alignof(TreeNode));
    try {
        return NodeList::Owned(new (memory) TreeNode(this, key, text, image));
    } catch (...) {
        nodeMemory_.deallocate(memory, sizeof(TreeNode), alignof(TreeNode));
        throw;
    }
}

void TreeView::attach(TreeNode* parent, NodeList& list, size_t row, NodeList::Owned node) noexcept {
    node->parent_ = parent;
    auto& items = list.items_;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(row), std::move(node));
    for (size_t i = row; i < items.size(); ++i) items[i]->row_ = static_cast<int32_t>(i);
}

NodeList::Owned TreeView::detach(TreeNode* node) {
    auto& items = siblingsOf(node).items_;
    const auto r = static_cast<size_t>(node->row_);
    NodeList::Owned taken = std::move(items[r]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(r));
    for (size_t i = r; i < items.size(); ++i) items[i]->row_ = static_cast<int32_t>(i);
    node->parent_ = nullptr;
    return taken;
}

void TreeView::forgetTree(TreeNode* node) {
    std::vector<TreeNode*> stack{node};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        stack.insert(stack.end(), n->children_.begin(), n->children_.end());
        if (n == selected_) selected_ = nullptr;
        if (n == dropHighlight_) dropHighlight_ = nullptr;
        if (!n->key_.empty()) byKey_.erase(n);
        --count_;
    }
}

void TreeView::remove(TreeNode* node) {
    if (!node || &node->treeView() != this) throw AppError(err::ElementNotFound);
    TreeNode* parent = node->parent_;
    const int32_t row = node->row_;
    const bool hadSelection = selected_ != nullptr;
    const bool hadDrop = dropHighlight_ != nullptr;
    for (auto* o : observers_) o->beginRemove(node);
    forgetTree(node);
    detach(node);  // the node and its subtree are destroyed here
    for (auto* o : observers_) o->endRemove(parent, row);
    if (hadSelection && !selected_)
        for (auto* o : observers_) o->selectionChanged(nullptr);
    if (hadDrop && !dropHighlight_)
        for (auto* o : observers_) o->dropHighlightChanged(nullptr);
}

void TreeView::remove(std::string_view key) {
    TreeNode* n = find(key);
    if (!n) throw AppError(err::ElementNotFound);
    remove(n);
}

void TreeView::clear() {
    for (auto* o : observers_) o->beginReset();
    top_.items_.clear();
    nodeMemory_.release();
    byKey_.clear();
    count_ = 0;
    selected_ = nullptr;
    dropHighlight_ = nullptr;
    for (auto* o : observers_) o->endReset();
}

TreeNode* TreeView::find(std::string_view key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : *it;
}

TreeNode& TreeView::node(std::string_view key) const {
    TreeNode* n = find(key);
    if (!n) throw AppError(err::ElementNotFound);
    return *n;
}

void TreeView::setSelectedItem(TreeNode* node) {
    if (node && &node->treeView() != this) throw AppError(err::InvalidCall);
    if (selected_ == node) return;
    selected_ = node;
    for (auto* o : observers_) o->selectionChanged(node);
    if (onSelectionChanged) onSelectionChanged(node);
}

void TreeView::setDropHighlight(TreeNode* node) {
    if (node && &node->treeView() != this) throw AppError(err::InvalidCall);
    if (dropHighlight_ == node) return;
    dropHighlight_ = node;
    for (auto* o : observers_) o->dropHighlightChanged(node);
}

TreeNode* TreeView::hitTest(float x, float y) const {
    if (hitTester) return hitTester(x, y);
    if (x < 0 || y < 0 || x >= width() || y >= height() || rowHeight <= 0) return nullptr;
    const auto wanted = static_cast<int64_t>(y / rowHeight);
    int64_t row = 0;
    // Visible rows: a node shows when every ancestor is expanded.
    std::vector<TreeNode*> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        if (row++ == wanted) return n;
        if (n->expanded()) stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
    }
    return nullptr;
}

void TreeView::setDragIcon(const std::string& picture) { dragIcon_ = picture; }

void TreeView::beginDrag() {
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
        const std::string before(node->text());
        node->setText(text);
        if (onLabelChanged && node->text() != before) onLabelChanged(node, before);
    });
}

void TreeView::beginBatch() {
    if (batch_++ == 0)
        for (auto* o : observers_) o->beginBatch();
}

void TreeView::endBatch() {
    if (batch_ > 0 && --batch_ == 0)
        for (auto* o : observers_) o->endBatch();
}

}  // namespace frondel

/*
 * Holds a tree control's data: nodes linked by parent pointers and child lists, an index from key
 * to node, the selection and the drop highlight. Changes to nodes go through the view, which tells
 * its observers; inserts, removals, moves, reorders and resets are bracketed by a begin and an end
 * call. A node caches its row in its sibling list, so code that alters such a list must renumber
 * the rows behind the change. Long node texts are not owned by the nodes but viewed in storage
 * that the view holds until it is cleared.
 */
#include "support/winsys/treeview.h"

#include <algorithm>
#include <cstring>

#include "support/errors.h"
#include "support/platform.h"
#include "support/winsys/form.h"

namespace frondel {

// ---------------------------------------------------------------- ImageList

void ImageList::add(std::string_view key, std::string_view picture) {
    for (auto& [k, p] : images)
        if (k == key) {
            // A key already in the list keeps its position and only gets the new picture, so a key
            // occurs once.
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
    // An unknown key gives the same result as a key with an empty picture; has() tells them apart.
    return "";
}

// ---------------------------------------------------------------- TreeNode

bool TreeNode::selected() const { return tree_->selectedItem() == this; }

void TreeNode::setText(std::string_view v) {
    // Setting the value already held ends here, so observers are not told of a change that is
    // none.
    if (text_ == v) return;
    text_.assign(v);
    tree_->nodeChanged(this, NodeProp::Text);
}

void TreeNode::setTag(std::string_view v) {
    if (tag_ == v) return;
    tag_.assign(v);
    tree_->nodeChanged(this, NodeProp::Tag);
}

void TreeNode::setImage(std::string_view v) {
    if (image_ == v) return;
    image_.assign(v);
    tree_->nodeChanged(this, NodeProp::Image);
}

void TreeNode::setExpanded(bool v) {
    if (expanded_ == v) return;
    // The flag is set and the observers told before the callback runs, so the callback sees the
    // new state.
    expanded_ = v;
    tree_->nodeChanged(this, NodeProp::Expanded);
    if (v) {
        if (tree_->onExpand) tree_->onExpand(this);
    } else {
        if (tree_->onCollapse) tree_->onCollapse(this);
    }
}

// Deselecting a node that is not the selected one leaves the selection of another node alone.
void TreeNode::setSelected(bool v) {
    if (v)
        tree_->setSelectedItem(this);
    else if (selected())
        tree_->setSelectedItem(nullptr);
}

// Top-level nodes have no parent, so their siblings are the view's own top list.
static const std::vector<TreeNode*>& siblingsOf(const TreeNode* n, const TreeView& tv) {
    return n->parent() ? n->parent()->children() : tv.topLevel();
}

TreeNode* TreeNode::next() const {
    // The row serves directly as the index into the sibling list, without a search; this holds
    // only while rows are kept up to date.
    const auto& sib = siblingsOf(this, *tree_);
    const size_t r = static_cast<size_t>(row_) + 1;
    return r < sib.size() ? sib[r] : nullptr;
}

TreeNode* TreeNode::previous() const {
    const auto& sib = siblingsOf(this, *tree_);
    return row_ > 0 ? sib[static_cast<size_t>(row_ - 1)] : nullptr;
}

TreeNode* TreeNode::firstSibling() const { return siblingsOf(this, *tree_).front(); }
TreeNode* TreeNode::lastSibling() const { return siblingsOf(this, *tree_).back(); }

int32_t TreeNode::depth() const {
    int32_t d = 0;
    for (const TreeNode* p = parent_; p; p = p->parent_) ++d;
    return d;
}

// Walks up from other, so the cost is its depth, not the size of this node's subtree. A node
// counts as its own ancestor here, which also stops it from becoming its own parent.
bool TreeNode::isSelfOrAncestorOf(const TreeNode* other) const {
    for (const TreeNode* p = other; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void TreeNode::setParent(TreeNode* newParent) {
    if (newParent && isSelfOrAncestorOf(newParent)) throw AppError(err::CannotCreateLoop);
    const int32_t end = newParent ? newParent->childCount() : static_cast<int32_t>(tree_->top_.size());
    // Under the same parent the node is itself among the children counted, so the last row is one
    // less. With three children, a move within the parent goes to row 2, a move in from elsewhere
    // to row 3.
    moveTo(newParent, newParent == parent_ ? end - 1 : end);
}

// The row is the one the node has after the move, counted with the node already taken out of its
// old place. In A, B, C, moving A to row 2 first leaves B, C and then gives B, C, A. All checks
// come before the first observer call.
void TreeNode::moveTo(TreeNode* newParent, int32_t row) {
    if (newParent && isSelfOrAncestorOf(newParent)) throw AppError(err::CannotCreateLoop);
    if (newParent && &newParent->treeView() != tree_) throw AppError(err::InvalidCall);
    auto& dest = newParent ? newParent->children_ : tree_->top_;
    const auto last = static_cast<int32_t>(dest.size()) - (newParent == parent_ ? 1 : 0);
    if (row < 0 || row > last) throw AppError(err::InvalidCall);
    if (newParent == parent_ && row == row_) return;
    // Room in the new list first, so that nothing fails once the node has left its place.
    if (newParent != parent_ && dest.size() == dest.capacity()) dest.reserve(dest.empty() ? 4 : dest.size() * 2);
    // Observers hear of the move while the node still has its old parent and row.
    for (auto* o : tree_->observers_) o->beginMove(this, newParent, row);
    tree_->detach(this);
    parent_ = newParent;
    dest.insert(dest.begin() + row, this);
    // detach() has closed the gap in the old list; here only the rows from the insertion point on
    // can be out of date.
    for (size_t i = static_cast<size_t>(row); i < dest.size(); ++i) dest[i]->row_ = static_cast<int32_t>(i);
    for (auto* o : tree_->observers_) o->endMove(this);
}

// ---------------------------------------------------------------- TreeView

TreeView::TreeView(Form& form, std::string name, Control* container, int16_t index)
    : Control(form, ControlKind::TreeView, std::move(name), container, index) {}

TreeView::~TreeView() = default;

void TreeView::reserve(int64_t n) {
    // A negative count would become a huge one in the casts below.
    if (n <= 0) return;
    nodes_.reserve(static_cast<size_t>(n));
    byKey_.reserve(static_cast<size_t>(n));
}

// The notification loops walk this list directly, so an observer must not add or remove observers
// from inside a callback.
void TreeView::addObserver(TreeObserver* o) { observers_.push_back(o); }
void TreeView::removeObserver(TreeObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void TreeView::nodeChanged(TreeNode* node, NodeProp what) {
    for (auto* o : observers_) o->nodeChanged(node, what);
}

TreeNode* TreeView::add(TreeNode* parent, std::string_view key, std::string_view text,
                        std::string_view image) {
    return addNode<true>(parent, key, generatedKeyNumber(key), text, image);
}

TreeNode* TreeView::insert(TreeNode* parent, int32_t row, std::string_view key, std::string_view text,
                           std::string_view image) {
    if (parent && &parent->treeView() != this) throw AppError(err::InvalidCall);
    const auto count = parent ? parent->childCount() : static_cast<int32_t>(top_.size());
    // A row equal to the count appends. Negative rows must be refused here because addNode() takes
    // them to mean the end of the list.
    if (row < 0 || row > count) throw AppError(err::InvalidCall);
    return addNode<true>(parent, key, generatedKeyNumber(key), text, image, row);
}

// Nothing long or short is copied: the node views text and image where they lie, so that memory
// must last as long as the node uses it, as text handed to keep() does until clear().
TreeNode* TreeView::addKeptOther(TreeNode* parent, std::string_view key, int32_t keyNumber, std::string_view text,
                                 std::string_view image) {
    return addNode<false>(parent, key, keyNumber, text, image);
}

// The node must not be in a child list yet, since it is destroyed without being unlinked.
void TreeView::keptKeyHeld(TreeNode* n) {
    nodes_.destroy(n);
    throw AppError(err::KeyNotUnique);
}

std::string_view TreeView::keep(std::string&& text) {
    // Each string has its own heap object because short strings hold their characters inside
    // themselves; they would move if kept_ held the strings directly and grew.
    kept_.push_back(std::make_unique<std::string>(std::move(text)));
    return *kept_.back();
}

// The last entry of copies_ is the current block, with copyRoom_ free bytes at its end. After 100
// bytes in a new block the room is 65436, so the next text starts at 65536 - 65436 = 100. No
// terminating zero is written.
std::string_view TreeView::copyText(std::string_view text) {
    constexpr size_t kBlock = 64 * 1024;
    if (text.empty()) return {};
    if (text.size() > copyRoom_) {
        // A text larger than a block gets a block of its own; the room left in the
        // current block stays for the next short texts.
        if (text.size() > kBlock / 4) {
            // Only a text that does not fit and exceeds 16384 bytes comes here: 20000 bytes get
            // their own block when 10000 are free, but go into the current one when 30000 are.
            auto own = std::make_unique<char[]>(text.size());
            std::memcpy(own.get(), text.data(), text.size());
            const char* p = own.get();
            if (copies_.empty()) {
                copies_.push_back(std::move(own));
            } else {
                // Placed before the last entry, so that the current block stays last and copyRoom_
                // still describes it.
                copies_.insert(copies_.end() - 1, std::move(own));
            }
            return {p, text.size()};
        }
        // The rest of the old block is given up; it is smaller than this text, so less than 16384
        // bytes.
        copies_.push_back(std::make_unique<char[]>(kBlock));
        copyRoom_ = kBlock;
    }
    char* p = copies_.back().get() + (kBlock - copyRoom_);
    std::memcpy(p, text.data(), text.size());
    copyRoom_ -= text.size();
    return {p, text.size()};
}

// Makes a node, enters its key and links it at row at, or last when at is negative. The steps that
// can be refused (a foreign parent, a key already held, an observer's veto) come before the node
// enters the child list, so undoing them needs no renumbering.
template <bool Copy>
TreeNode* TreeView::addNode(TreeNode* parent, std::string_view key, int32_t keyNumber, std::string_view text,
                            std::string_view image, int32_t at) {
    if (parent && &parent->treeView() != this) throw AppError(err::InvalidCall);
    auto& dest = parent ? parent->children_ : top_;
    // Room in the parent's list first, so that nothing below can fail half-way; a first
    // child gets room for a few siblings at once.
    if (dest.size() == dest.capacity()) dest.reserve(dest.empty() ? 4 : dest.size() * 2);
    // The node is made first so that the index can view its own key: one lookup decides
    // and inserts; a key already held undoes the node. The index entry is fetched into
    // the cache while the node is made.
    const uint64_t hash = key.empty() ? 0 : byKey_.prefetch(key, keyNumber);
    // Long texts given to add() are copied into the view's blocks (short ones are held in
    // the node); a copy left behind by a failed add is only freed by clear().
    if constexpr (Copy) {
        if (text.size() > NodeString::kInline) text = copyText(text);
        if (image.size() > NodeString::kInline) image = copyText(image);
    }
    TreeNode* n = nodes_.reuse([](TreeNode& spare) { spare.makeLikeNew(); }, this);
    try {
        // With Copy, a short text goes into the node and a long one already points into the view's
        // blocks. Without Copy, the node refers to the caller's memory whatever the length.
        if (Copy && text.size() <= NodeString::kInline)
            n->text_.assign(text);
        else
            n->text_.refer(text);
        if (Copy && image.size() <= NodeString::kInline)
            n->image_.assign(image);
        else
            n->image_.refer(image);
        n->key_.assign(key);
        // Nodes with an empty key are not indexed, so any number of them may exist, and find()
        // does not reach them.
        if (!key.empty() && byKey_.insert(n, hash)) throw AppError(err::KeyNotUnique);
    } catch (...) {
        nodes_.destroy(n);
        throw;
    }
    const auto row = at < 0 ? static_cast<int32_t>(dest.size()) : at;
    // The key is already indexed at this point, so a refusal must take it out again, and before
    // the node goes, because the index views the key inside the node.
    try {
        for (auto* o : observers_) o->beginInsert(parent, row);
    } catch (...) {
        // An observer that refuses the insert leaves the view as it was.
        if (!key.empty()) byKey_.erase(key);
        nodes_.destroy(n);
        throw;
    }
    n->parent_ = parent;
    n->row_ = row;
    // remove() and clear() leave serial_ alone, so a new node does not take over the number of one
    // that is gone.
    n->index_ = ++serial_;
    if (at < 0) {
        dest.push_back(n);
    } else {
        // Room was made above, so the insert cannot fail.
        dest.insert(dest.begin() + at, n);
        for (size_t i = static_cast<size_t>(at) + 1; i < dest.size(); ++i) dest[i]->row_ = static_cast<int32_t>(i);
    }
    for (auto* o : observers_) o->endInsert(n);
    return n;
}

// The order must be a permutation of the present children. It is checked in full before observers
// are told, so a bad list changes nothing.
void TreeView::reorderChildren(TreeNode* parent, const std::vector<TreeNode*>& order) {
    if (parent && &parent->treeView() != this) throw AppError(err::InvalidCall);
    auto& children = parent ? parent->children_ : top_;
    if (order.size() != children.size()) throw AppError(err::InvalidCall);
    // Each child once: marked by its old row as it is met.
    std::vector<bool> seen(children.size(), false);
    for (const TreeNode* n : order) {
        if (!n || n->tree_ != this || n->parent_ != parent) throw AppError(err::InvalidCall);
        const auto r = static_cast<size_t>(n->row_);
        // With equal sizes, refusing repeats also proves that none is missing: for children A, B
        // the order A, A fails at the second A, whose row 0 is already marked.
        if (r >= children.size() || children[r] != n || seen[r]) throw AppError(err::InvalidCall);
        seen[r] = true;
    }
    for (auto* o : observers_) o->beginReorder(parent);
    children = order;
    for (size_t i = 0; i < children.size(); ++i) children[i]->row_ = static_cast<int32_t>(i);
    for (auto* o : observers_) o->endReorder(parent);
}

// Only unlinks: the node keeps its subtree, its key and its old row number, and no observer is
// told. The caller must then place it anew or destroy it. Taking row 1 out of four turns rows 2
// and 3 into 1 and 2.
void TreeView::detach(TreeNode* node) {
    auto& sib = node->parent_ ? node->parent_->children_ : top_;
    const auto r = static_cast<size_t>(node->row_);
    sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(r));
    for (size_t i = r; i < sib.size(); ++i) sib[i]->row_ = static_cast<int32_t>(i);
    node->parent_ = nullptr;
}

// The top node must be detached first, as its parent's list is not touched here.
void TreeView::removeTree(TreeNode* node) {
    // Iterative, so that a deep chain cannot exhaust the call stack.
    std::vector<TreeNode*> stack{node};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        // The children are noted before the node is destroyed, because its list goes with it.
        for (TreeNode* c : n->children_) stack.push_back(c);
        if (n == selected_) selected_ = nullptr;
        if (n == dropHighlight_) dropHighlight_ = nullptr;
        if (!n->key_.empty()) byKey_.erase(n->key_.view());
        nodes_.destroy(n);
    }
}

void TreeView::remove(TreeNode* node) {
    if (!node || &node->treeView() != this) throw AppError(err::ElementNotFound);
    // Parent and row are saved for endRemove(), since detach() clears the one and removeTree()
    // destroys the node.
    TreeNode* parent = node->parent_;
    const int32_t row = node->row_;
    const bool hadSelection = selected_ != nullptr;
    const bool hadDrop = dropHighlight_ != nullptr;
    for (auto* o : observers_) o->beginRemove(node);
    detach(node);
    removeTree(node);
    for (auto* o : observers_) o->endRemove(parent, row);
    // The selection may have been any node of the removed subtree; comparing before and after
    // shows whether it went. Observers hear of it only once the removal is complete.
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
    top_.clear();
    // The index views keys inside the nodes, so it is emptied before they are recycled.
    byKey_.clear();
    nodes_.recycle();
    // The spares' fields that viewed kept text are set anew before a spare is used.
    kept_.clear();
    copies_.clear();
    // Must go to zero together with copies_: any room left over would make copyText() write into a
    // last block that no longer exists.
    copyRoom_ = 0;
    selected_ = nullptr;
    dropHighlight_ = nullptr;
    for (auto* o : observers_) o->endReset();
}

TreeNode* TreeView::find(std::string_view key) const {
    return byKey_.find(key);
}

TreeNode& TreeView::node(std::string_view key) const {
    TreeNode* n = find(key);
    if (!n) throw AppError(err::ElementNotFound);
    return *n;
}

void TreeView::setSelectedItem(TreeNode* node) {
    if (node && &node->treeView() != this) throw AppError(err::InvalidCall);
    if (selected_ == node) return;
    // Set before anyone is told, so a handler that selects the same node again returns at the
    // check above. Null clears the selection.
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
    // The fraction is cut off: with a row height of 16, y = 40 gives 2.5 and so row 2, the third
    // visible one.
    const auto wanted = static_cast<int64_t>(y / rowHeight);
    int64_t row = 0;
    // Visible rows: a node shows when every ancestor is expanded.
    std::vector<TreeNode*> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        // Nodes leave the stack in display order, since lists are pushed back to front. A
        // collapsed node counts as a row, but its children are never pushed.
        if (row++ == wanted) return n;
        if (n->expanded())
            for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

void TreeView::setDragIcon(const std::string& picture) { dragIcon_ = picture; }

void TreeView::beginDrag() {
    // A repeated call is ignored, so observers see starts and ends strictly in turn.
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
    // The handler can veto the edit by setting cancel, which it gets by reference.
    if (onBeforeLabelEdit) onBeforeLabelEdit(cancel);
    if (cancel) return;
    platform().startLabelEdit(form(), name(), std::string(node->key()));
}

void TreeView::userEndLabelEdit(TreeNode* node, const std::string& newText) {
    if (!node) return;
    form().dispatch([&] {
        bool cancel = false;
        std::string text = newText;
        // The handler may replace the text as well as cancel, so what is stored is its version,
        // not necessarily what was typed.
        if (onAfterLabelEdit) onAfterLabelEdit(cancel, text);
        if (cancel) return;
        // Copied, because setText() overwrites the old label; the comparison then limits
        // onLabelChanged to real changes.
        const std::string before(node->text());
        node->setText(text);
        if (onLabelChanged && node->text() != before) onLabelChanged(node, before);
    });
}

void TreeView::beginBatch() {
    // Batches nest and only the outermost is announced: two begins and two ends give observers one
    // of each.
    if (batch_++ == 0)
        for (auto* o : observers_) o->beginBatch();
}

void TreeView::endBatch() {
    // An end without a begin is ignored, so the count cannot go below zero.
    if (batch_ > 0 && --batch_ == 0)
        for (auto* o : observers_) o->endBatch();
}

}  // namespace frondel

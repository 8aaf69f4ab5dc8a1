/*
 * Keeps the tree's nodes, their places among their siblings and the index by key in step, and
 * tells observers of each change. A structural change runs its checks first, then warns the
 * observers, relinks the lists and renumbers the rows, marks a new state and tells the observers
 * it is done. Field setters on a node store the value and report it through changed. Batches hold
 * back the state number and the count callback until the outermost one ends. Whether the tree
 * counts as modified follows from comparing the present state number with the saved one.
 */
#include "document/document.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "document/history.h"
#include "support/errors.h"
#include "support/utf8.h"

namespace frondel {

namespace {

// Field n (from 1) of text cut at sep, empty fields skipped.
std::string nonEmptyField(const std::string& text, char sep, int n) {
    // A negative type reaches this as field 0 or below and gives an empty string.
    if (n <= 0) return "";
    int count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t pos = text.find(sep, start);
        if (pos == std::string::npos) pos = text.size();
        // Only a field with characters in it is counted: in "a,,b" cut at ',', field 2 is "b", as
        // the gap between the commas is passed over.
        if (pos > start && ++count == n) return text.substr(start, pos - start);
        start = pos + 1;
    }
    return "";
}

// The first character of a key as a number: a digit gives its value; anything else is
// not a number.
int32_t firstDigit(std::string_view key) {
    // The cast matters: isdigit is undefined for a negative char, which a byte of a UTF-8 letter
    // can be.
    if (key.empty() || !std::isdigit(static_cast<unsigned char>(key[0]))) throw AppError(err::TypeMismatch);
    return key[0] - '0';
}

// The image of a node that has none.
const std::string kNoImage;

}  // namespace

// ---------------------------------------------------------------- cData

const std::string cData::typenames = "TEXT,FILE,ID,INI,USR1,USR2,USR3,USR4,USR5";

// Types count from 0 and fields from 1, so type 0 gives TEXT and type 8 gives USR5, the last of
// the nine names.
std::string cData::typesOnlyString(int16_t& t) const {
    if (t >= 9) return "(Unknow)";
    return nonEmptyField(typenames, ',', t + 1);
}

// Type 2 gives "2 - ID".
std::string cData::typesString(int16_t t) const { return std::to_string(t) + " - " + typesOnlyString(t); }

// ---------------------------------------------------------------- TreeNode

TreeNode::TreeNode(TreeDocument* doc, std::pmr::memory_resource* memory, std::string_view key,
                   std::string_view text, const std::string* image)
    : doc_(doc), key_(key, memory), text_(text, memory), image_(image), children_(memory) {}

// An equal text returns early, so rewriting the same value neither reaches the observers nor makes
// the tree count as modified. The value is stored before changed runs, so observers read the new
// one.
void TreeNode::setText(std::string_view v) {
    if (text_ == v) return;
    text_ = v;
    doc_->changed(this, NodeProp::Text);
}

// The document stores the tag, because the string is allocated from its pool; its setTag tells
// nobody, so the report is made here.
void TreeNode::setTag(std::string_view v) {
    if (tag() == v) return;
    doc_->setTag(this, v);
    doc_->changed(this, NodeProp::Tag);
}

void TreeNode::setImage(std::string_view v) {
    // image_ points at a shared string and is never null, since imageName gives the address of an
    // empty string for no image. Changing the image only swaps the pointer.
    if (*image_ == v) return;
    image_ = doc_->imageName(v);
    doc_->changed(this, NodeProp::Image);
}

// Reported like the other fields, but changed treats this property apart: it makes no new state,
// so expanding a node does not mark the tree as modified.
void TreeNode::setExpanded(bool v) {
    if (expanded_ == v) return;
    expanded_ = v;
    doc_->changed(this, NodeProp::Expanded);
}

// A node without a record has no type to set, and the call does nothing.
void TreeNode::setType(int16_t type) {
    if (!hasRecord_ || record_.objtype() == type) return;
    record_.setObjtype(type);
    doc_->changed(this, NodeProp::Type);
}

// Found directly from the node's own row, with no search, so it relies on row_ matching the node's
// place in its list after every change.
TreeNode* TreeNode::next() const {
    const NodeList& sib = doc_->siblingsOf(this);
    const size_t r = static_cast<size_t>(row_) + 1;
    return r < sib.size() ? sib[r] : nullptr;
}

TreeNode* TreeNode::previous() const {
    const NodeList& sib = doc_->siblingsOf(this);
    return row_ > 0 ? sib[static_cast<size_t>(row_ - 1)] : nullptr;
}

int32_t TreeNode::depth() const {
    int32_t d = 0;
    for (const TreeNode* p = parent_; p; p = p->parent_) ++d;
    return d;
}

// The climb starts at other itself, so a node counts as its own ancestor here; this is what stops
// a node from being moved under itself.
bool TreeNode::isSelfOrAncestorOf(const TreeNode* other) const {
    for (const TreeNode* p = other; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void TreeNode::setParent(TreeNode* newParent) {
    if (newParent && isSelfOrAncestorOf(newParent)) throw AppError(err::CannotCreateLoop);
    const int32_t end = newParent ? newParent->childCount() : static_cast<int32_t>(doc_->top_.size());
    // The row is counted with the node already out of its old place. Among 4 children of the same
    // parent the last row is 3; under another parent that has 4 children it is 4.
    moveTo(newParent, newParent == parent_ ? end - 1 : end);
}

void TreeNode::moveTo(TreeNode* newParent, int32_t row) { doc_->moveNode(this, newParent, row); }

// ---------------------------------------------------------------- Preorder

Preorder preorder(const TreeNode* top) { return Preorder(const_cast<TreeNode*>(top), top); }

// Goes down to the first child if there is one, else to the next sibling of the nearest node,
// climbing from the current one, that has one. With A holding B and C, and B holding D, the order
// is A, B, D, C. The depth rises by one on the way down and falls by one for each level climbed.
Preorder::iterator& Preorder::iterator::operator++() {
    if (!skip_ && node_->childCount() > 0) {
        node_ = node_->firstChild();
        ++depth_;
        return *this;
    }
    // The skip holds for one step only.
    skip_ = false;
    for (const TreeNode* n = node_;;) {
        // Tested before the sibling is looked for, so a walk of a subtree ends at its first node
        // and does not run on into that node's siblings. For a whole document stop_ is null and
        // the walk ends when the climb passes the top level.
        if (n == stop_) break;
        if (TreeNode* sibling = n->next()) {
            node_ = sibling;
            return *this;
        }
        n = n->parent();
        if (!n) break;
        --depth_;
    }
    node_ = nullptr;
    return *this;
}

// ---------------------------------------------------------------- NodeDataCollection

cData* NodeDataCollection::find(std::string_view key) const {
    TreeNode* n = doc_.findAnyCase(key);
    return n ? n->record() : nullptr;
}

cData& NodeDataCollection::item(std::string_view key) const {
    cData* d = find(key);
    if (!d) throw AppError(err::InvalidCall);
    return *d;
}

cData& NodeDataCollection::add(std::string_view key) {
    TreeNode* n = doc_.findAnyCase(key);
    if (!n) throw AppError(err::ElementNotFound);
    if (n->hasRecord_) throw AppError(err::KeyInUse);
    // A fresh record, because remove only clears the flag and leaves the old values in the node.
    n->record_ = cData();
    n->hasRecord_ = true;
    // records_ must equal the number of nodes with the flag set, since count answers from it
    // without a walk; insert and destroySubtree keep it too.
    ++doc_.records_;
    doc_.changed(n, NodeProp::Type);
    return n->record_;
}

void NodeDataCollection::remove(std::string_view key) {
    TreeNode* n = doc_.findAnyCase(key);
    if (!n || !n->hasRecord_) throw AppError(err::InvalidCall);
    n->hasRecord_ = false;
    --doc_.records_;
    doc_.changed(n, NodeProp::Type);
}

size_t NodeDataCollection::count() const { return static_cast<size_t>(doc_.records_); }

// ---------------------------------------------------------------- TreeDocument

size_t TreeDocument::AnyCaseHash::operator()(std::string_view key) const noexcept {
    // Most keys have nothing to fold (generated keys are digits and "_"): their bytes are
    // hashed as they are. Others are folded first, on the stack when they are short.
    bool folds = false;
    // Keys equal but for case must get equal hashes, so a key may skip the folding only when
    // folding would leave it unchanged. C3 is the lead byte of the two-byte UTF-8 characters
    // U+00C0 to U+00FF, which include accented capitals.
    for (const char c : key)
        if ((c >= 'A' && c <= 'Z') || c == '\xC3') {
            folds = true;
            break;
        }
    if (!folds) return absl::HashOf(key);
    char small[64];
    // The room is judged by the key's own length, so folding must not give more bytes than it
    // takes.
    if (key.size() <= sizeof small) {
        size_t n = 0;
        forEachFoldedByte(key, [&](char c) { small[n++] = c; });
        return absl::HashOf(std::string_view(small, n));
    }
    return absl::HashOf(std::string_view(foldCase(key)));
}

TreeDocument::TreeDocument() = default;

TreeDocument::~TreeDocument() {
    // A copy, so that an observer may remove itself from the list while it is being told. The
    // nodes still exist at this point.
    const std::vector<DocumentObserver*> watching = observers_;
    for (DocumentObserver* o : watching) o->documentGone(*this);
    dropAll();
}

void* TreeDocument::takeNodeMemory() {
    static_assert(sizeof(TreeNode) >= sizeof(FreeNode) && alignof(TreeNode) >= alignof(FreeNode));
    // The arena does not take back single pieces, so the place of a destroyed node is reused from
    // here. The link to the next free place is written into the place itself, which is why the
    // assertion above compares size and alignment.
    if (FreeNode* f = freeNodes_) {
        freeNodes_ = f->next;
        f->~FreeNode();
        return f;
    }
    return arena_.allocate(sizeof(TreeNode), alignof(TreeNode));
}

// The node must be destroyed already, or never have been made: its bytes are overwritten with the
// link.
void TreeDocument::giveNodeMemory(TreeNode* n) noexcept { freeNodes_ = new (static_cast<void*>(n)) FreeNode{freeNodes_}; }

void TreeDocument::addObserver(DocumentObserver* o) { observers_.push_back(o); }

void TreeDocument::removeObserver(DocumentObserver* o) { std::erase(observers_, o); }

const std::string* TreeDocument::imageName(std::string_view image) {
    if (image.empty()) return &kNoImage;
    // A reader gives the same few images again and again: the ones given last are
    // compared first.
    for (const std::string* recent : recentImages_)
        if (recent && recent->size() == image.size() && *recent == image) return recent;
    // Nodes keep the address of the string, so the set has to be one whose elements stay where
    // they are as it grows. Names stay in it until dropAll, even when no node uses them any more.
    auto it = images_.find(image);
    if (it == images_.end()) it = images_.emplace(image).first;
    // Shifts the list by one and drops the oldest: a, b, c, d becomes new, a, b, c. A name found
    // in the list above leaves the order as it is.
    std::move_backward(recentImages_.begin(), recentImages_.end() - 1, recentImages_.end());
    recentImages_.front() = &*it;
    return recentImages_.front();
}

// A tag string exists only while the tag is not empty; otherwise the pointer is null. Observers
// are not told here, so insert can use this on a node that is not in the tree yet.
void TreeDocument::setTag(TreeNode* node, std::string_view tag) {
    std::pmr::polymorphic_allocator<> alloc(&memory_);
    if (tag.empty()) {
        if (node->tag_) alloc.delete_object(node->tag_);
        node->tag_ = nullptr;
    } else if (node->tag_) {
        node->tag_->assign(tag);
    } else {
        node->tag_ = alloc.new_object<std::pmr::string>(tag);
    }
}

void TreeDocument::reserve(int64_t n) {
    // A negative number cast to size_t would ask for an enormous table.
    if (n > 0) byKey_.reserve(static_cast<size_t>(n));
}

TreeNode* TreeDocument::find(std::string_view key) const {
    TreeNode* n = findAnyCase(key);
    // The index holds one node at most for a key in any case, so a single comparison settles it:
    // "ROOT" leads to the node "Root" and is turned down here.
    return n && n->key_ == key ? n : nullptr;
}

TreeNode* TreeDocument::findAnyCase(std::string_view key) const {
    if (key.empty()) return nullptr;
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : *it;
}

TreeNode& TreeDocument::node(std::string_view key) const {
    TreeNode* n = find(key);
    if (!n) throw AppError(err::ElementNotFound);
    return *n;
}

TreeNode* TreeDocument::add(TreeNode* parent, std::string_view key, std::string_view text, std::string_view image) {
    NewNode n;
    n.key = key;
    n.text = text;
    n.image = image;
    n.counted = false;
    return add(parent, n);
}

TreeNode* TreeDocument::insert(TreeNode* parent, int32_t row, std::string_view key, std::string_view text,
                               std::string_view image) {
    NewNode n;
    n.key = key;
    n.text = text;
    n.image = image;
    n.counted = false;
    return insert(parent, row, n);
}

TreeNode* TreeDocument::insert(TreeNode* parent, int32_t row, const NewNode& fresh) {
    if (parent && parent->doc_ != this) throw AppError(err::InvalidCall);
    NodeList& dest = parent ? parent->children_ : top_;
    if (row < -1 || row > static_cast<int32_t>(dest.size())) throw AppError(err::InvalidCall);
    // Row -1 becomes the place after the last child.
    const size_t at = row < 0 ? dest.size() : static_cast<size_t>(row);
    // The key is looked up once, and taken when free, after the node is made (below).
    if (fresh.counted && nodeCount_ >= kMaxNodeCount) {
        // A key in use is told before the limit, as the key is checked first.
        if (TreeNode* same = findAnyCase(fresh.key))
            throw AppError(fresh.type && same->hasRecord_ ? err::KeyInUse : err::KeyNotUnique);
        throw AppError(err::Overflow);
    }

    // Everything that can fail comes before the node is in the tree: its making, the room
    // in the list, the key's entry and an observer that refuses the insert, which each
    // undo what came before.
    auto& items = dest.items_;
    // With room made here, putting the node in the list below needs no allocation. Doubling keeps
    // a long run of inserts cheap, and the 4 gives an empty list a start, as twice 0 is still 0.
    if (items.size() == items.capacity()) items.reserve(std::max<size_t>(4, 2 * items.size()));
    void* memory = takeNodeMemory();
    TreeNode* n;
    try {
        n = new (memory) TreeNode(this, &memory_, fresh.key, fresh.text, imageName(fresh.image));
    } catch (...) {
        // No node was finished in this memory, so it goes straight back to the free list without a
        // destructor call.
        giveNodeMemory(static_cast<TreeNode*>(memory));
        throw;
    }
    // Takes the node back: out of the index when it went in, then its memory.
    bool indexed = false;
    const auto forget = [&] {
        // The index hashes the node's key to find the entry, so this comes before the node is
        // destroyed.
        if (indexed) byKey_.erase(n);
        std::pmr::polymorphic_allocator<> alloc(&memory_);
        if (n->tag_) alloc.delete_object(n->tag_);
        n->~TreeNode();
        giveNodeMemory(n);
    };
    try {
        if (!fresh.tag.empty()) setTag(n, fresh.tag);
        if (!fresh.key.empty()) {
            // One lookup both tests the key and reserves its entry: the function runs only when no
            // equal key is there. If it did not run, it points at the node that holds the key.
            const auto it = byKey_.lazy_emplace(fresh.key, [&](const auto& make) {
                make(n);
                indexed = true;
            });
            if (!indexed) throw AppError(fresh.type && (*it)->hasRecord_ ? err::KeyInUse : err::KeyNotUnique);
        }
        if (batch_ == 0)
            for (auto* o : observers_) o->beginInsert(parent, static_cast<int32_t>(at));
    } catch (...) {
        forget();
        throw;
    }
    // Nothing from here on is undone by forget, so records_ is raised only after the last step
    // that can refuse the insert.
    if (fresh.type) {
        n->record_.setObjtype(*fresh.type);
        n->hasRecord_ = true;
        ++records_;
    }
    n->parent_ = parent;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), n);
    // Every sibling from the new node on has moved. Inserting at row 1 among 3 children renumbers
    // rows 1 to 3; adding at the end sets only the new node's row.
    for (size_t i = at; i < items.size(); ++i) items[i]->row_ = static_cast<int32_t>(i);
    ++size_;
    contentChanged();
    if (batch_ == 0)
        for (auto* o : observers_) o->endInsert(n);
    if (fresh.counted) {
        ++nodeCount_;
        countChanged();
    }
    return n;
}

void TreeDocument::reorderChildren(TreeNode* parent, const std::vector<TreeNode*>& order) {
    if (parent && parent->doc_ != this) throw AppError(err::InvalidCall);
    auto& items = (parent ? parent->children_ : top_).items_;
    if (order.size() != items.size()) throw AppError(err::InvalidCall);
    // Each child once: marked by its old row as it is met.
    std::vector<bool> seen(items.size(), false);
    // The whole order is checked before anything changes. With equal sizes, no stranger and no
    // repeat, each child must be there once: for children a and b, the order b, b fails at the
    // second b, whose row is already marked.
    for (const TreeNode* n : order) {
        if (!n || n->doc_ != this || n->parent_ != parent) throw AppError(err::InvalidCall);
        const auto r = static_cast<size_t>(n->row_);
        if (r >= items.size() || items[r] != n || seen[r]) throw AppError(err::InvalidCall);
        seen[r] = true;
    }
    for (auto* o : observers_) o->beginReorder(parent);
    std::copy(order.begin(), order.end(), items.begin());
    for (size_t i = 0; i < items.size(); ++i) items[i]->row_ = static_cast<int32_t>(i);
    contentChanged();
    for (auto* o : observers_) o->endReorder(parent);
}

void TreeDocument::moveNode(TreeNode* node, TreeNode* newParent, int32_t row) {
    if (newParent && node->isSelfOrAncestorOf(newParent)) throw AppError(err::CannotCreateLoop);
    if (newParent && newParent->doc_ != this) throw AppError(err::InvalidCall);
    NodeList& dest = newParent ? newParent->children_ : top_;
    // Rows are counted as if the node had left its old list, so within the same parent the highest
    // row is one less.
    const auto last = static_cast<int32_t>(dest.size()) - (newParent == node->parent_ ? 1 : 0);
    if (row < 0 || row > last) throw AppError(err::InvalidCall);
    // A move to the node's own place is not reported and leaves the state number as it is.
    if (newParent == node->parent_ && row == node->row_) return;
    // Room in the new list first, so that nothing fails once the node has left its place.
    auto& items = dest.items_;
    if (items.size() == items.capacity()) items.reserve(std::max<size_t>(4, 2 * items.size()));
    for (auto* o : observers_) o->beginMove(node, newParent, row);
    // Detaching uses the old parent link to find the list, so the new parent is set after it.
    // Moving a from row 0 to row 2 in a, b, c leaves b, c and then gives b, c, a.
    detach(node);
    node->parent_ = newParent;
    items.insert(items.begin() + row, node);
    for (size_t i = static_cast<size_t>(row); i < items.size(); ++i) items[i]->row_ = static_cast<int32_t>(i);
    contentChanged();
    for (auto* o : observers_) o->endMove(node);
}

void TreeDocument::detach(TreeNode* node) {
    auto& items = siblingsOf(node).items_;
    const auto r = static_cast<size_t>(node->row_);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(r));
    for (size_t i = r; i < items.size(); ++i) items[i]->row_ = static_cast<int32_t>(i);
    // Cleared last, because siblingsOf above reads it. The node's row_ is stale until it is put in
    // a list again.
    node->parent_ = nullptr;
}

int64_t TreeDocument::destroySubtree(TreeNode* node) {
    // Level by level: each node is destroyed once its children are on the list, so no
    // destruction runs inside another and a deep chain cannot exhaust the call stack.
    std::pmr::polymorphic_allocator<> alloc(&memory_);
    std::vector<TreeNode*> pending{node};
    int64_t n = 0;
    while (!pending.empty()) {
        TreeNode* t = pending.back();
        pending.pop_back();
        // The children are copied out while their parent's list still exists.
        pending.insert(pending.end(), t->children_.begin(), t->children_.end());
        // Erasing reads the key through the node, so it must come before the destructor. Empty
        // keys were never put in the index.
        if (!t->key_.empty()) byKey_.erase(t);
        if (t->hasRecord_) --records_;
        if (t->tag_) alloc.delete_object(t->tag_);
        t->~TreeNode();
        giveNodeMemory(t);
        ++n;
    }
    return n;
}

void TreeDocument::remove(TreeNode* node) {
    if (!node || node->doc_ != this) throw AppError(err::ElementNotFound);
    // Kept now, because the node no longer exists when endRemove is told where it was.
    TreeNode* parent = node->parent_;
    const int32_t row = node->row_;
    // Observers hear this while the node is still linked and its subtree whole, their last chance
    // to look at it.
    for (auto* o : observers_) o->beginRemove(node);
    detach(node);
    size_ -= destroySubtree(node);
    contentChanged();
    for (auto* o : observers_) o->endRemove(parent, row);
}

void TreeDocument::remove(std::string_view key) {
    TreeNode* n = find(key);
    if (!n) throw AppError(err::ElementNotFound);
    remove(n);
}

void TreeDocument::removeNode(TreeNode* node) {
    if (!node) throw AppError(err::ObjectNotSet);
    // Counted before the removal, since afterwards there is nothing left to walk.
    int64_t nodes = 0;
    for (TreeNode* n : preorder(node)) {
        (void)n;
        ++nodes;
    }
    remove(node);
    decNodeCount(static_cast<int16_t>(std::min<int64_t>(nodes, 65535)));
}

void TreeDocument::dropAll() {
    // The nodes are not destroyed one by one: all their memory came from memory_, which
    // gives it back at once.
    byKey_.clear();
    images_.clear();
    // These point into images_, which has just been emptied.
    recentImages_.fill(nullptr);
    // The top-level list has its storage in the memory released next, so it is ended first and
    // built anew on the emptied pool. The pool goes before the arena because it takes its blocks
    // from there.
    std::destroy_at(&top_.items_);
    memory_.release();
    arena_.release();
    // The free places lay in the arena's released blocks; a link kept here would hand out memory
    // that is gone.
    freeNodes_ = nullptr;
    std::construct_at(&top_.items_, &memory_);
    size_ = 0;
    records_ = 0;
}

void TreeDocument::clear() {
    for (auto* o : observers_) o->beginReset();
    dropAll();
    contentChanged();
    for (auto* o : observers_) o->endReset();
    // Told after the reset is complete, and only when the count really changes.
    if (nodeCount_ != 0) setNodeCount(0);
}

void TreeDocument::changed(TreeNode* node, NodeProp what) {
    if (what == NodeProp::Expanded) {
        // What observers do on hearing it (a picture that follows the state) only shows
        // the tree.
        ++display_;
        try {
            for (auto* o : observers_) o->nodeChanged(node, what);
        } catch (...) {
            // Without this, an observer that throws would leave the counter raised, and later
            // edits would no longer mark the tree as modified.
            --display_;
            throw;
        }
        --display_;
        return;
    }
    for (auto* o : observers_) o->nodeChanged(node, what);
    contentChanged();
}

void TreeDocument::contentChanged() {
    if (display_ > 0) return;
    if (batch_ > 0) {
        // However many changes a batch holds, they get one state number, drawn when the outermost
        // batch ends.
        stateDue_ = true;
        return;
    }
    newState();
}

void TreeDocument::countChanged() {
    if (batch_ > 0) {
        countDue_ = true;
        return;
    }
    if (onNodeCountChanged) onNodeCountChanged(nodeCount_);
}

void TreeDocument::beginBatch() {
    if (batch_++ == 0)
        for (auto* o : observers_) o->beginBatch();
}

void TreeDocument::endBatch() {
    // An end without a begin is ignored, and an inner end only lowers the counter: after two
    // begins the first end takes it from 2 to 1 and returns.
    if (batch_ == 0 || --batch_ > 0) return;
    // The flag is cleared before the call, so a callback that starts its own batch does not find
    // it still set. The new state comes first, so observers hearing endBatch already see it; the
    // count follows them.
    if (std::exchange(stateDue_, false)) newState();
    for (auto* o : observers_) o->endBatch();
    if (std::exchange(countDue_, false)) countChanged();
}

void TreeDocument::setStates(uint64_t present, std::optional<uint64_t> saved) {
    const bool was = treeModified();
    state_ = present;
    saved_ = saved;
    // Raised only when the answer flips, so the new value is the opposite of the old one.
    if (treeModified() != was && onModifiedChanged) onModifiedChanged(!was);
}

uint64_t TreeDocument::newState() {
    // lastState_ only rises, so a number is not given out twice. After state 5, an undo back to 3
    // and a new edit, the tree is in state 6, not 4; had 3 been the saved state, the undo alone
    // would have made the tree count as saved.
    setStates(++lastState_, saved_);
    return state_;
}

void TreeDocument::returnToState(uint64_t s) { setStates(s, saved_); }

void TreeDocument::markSaved() {
    // Inside a batch the changes so far are part of the tree as saved: they need no state
    // of their own.
    stateDue_ = false;
    if (history_) history_->savedHere();
    setStates(state_, state_);
}

// With no saved number nothing can match, so the tree counts as modified, undo included, until
// markSaved is called.
void TreeDocument::forgetSavedPoint() { setStates(state_, std::nullopt); }

void TreeDocument::incNodeCount() {
    if (nodeCount_ >= kMaxNodeCount) throw AppError(err::Overflow);
    ++nodeCount_;
    countChanged();
}

void TreeDocument::decNodeCount(int16_t by) {
    // Worked out in 32 bits so that the subtraction cannot wrap. The count may fall below zero: 0
    // less 1 gives -1, and only a result under -32768 is refused.
    const int32_t v = static_cast<int32_t>(nodeCount_) - by;
    if (v < -32768) throw AppError(err::Overflow);
    nodeCount_ = static_cast<int16_t>(v);
    countChanged();
}

void TreeDocument::setNodeCount(int16_t v) {
    nodeCount_ = v;
    countChanged();
}

std::string TreeDocument::newKey(int32_t level) {
    if (keyCounter == INT32_MAX) throw AppError(err::Overflow);
    ++keyCounter;
    char buf[48];
    // Level 2 with the counter at 41 gives "2_000042". Six digits are the least, not the most: a
    // counter past 999999 makes the key longer.
    std::snprintf(buf, sizeof buf, "%d_%06d", level, keyCounter);
    return buf;
}

int32_t TreeDocument::nodeLevel(const TreeNode* node) {
    // Only this exact spelling is the root. Any other key must begin with a digit, so "2_000042"
    // gives 2, while an empty key or one starting with a letter throws
    // AppError(err::TypeMismatch).
    if (!node || node->key() == "Root") return -1;
    return firstDigit(node->key());
}

int32_t TreeDocument::childLevel(const TreeNode* parent) {
    // The parent must not be null here, unlike in nodeLevel. A child of "2_000042" gets level 3.
    if (parent->key() == "Root") return 0;
    return firstDigit(parent->key()) + 1;
}

std::string TreeDocument::newFreeKey(int32_t level) {
    // Keys already in the tree may have the generated form whatever the counter says, so each one
    // is tested. Counter values passed over stay used, and the loop ends at the latest when newKey
    // throws on overflow.
    for (;;) {
        std::string key = newKey(level);
        if (!keyInUse(key)) return key;
    }
}

void TreeDocument::resetToRoot() {
    NewNode root;
    root.key = "Root";
    root.text = "Root";
    root.image = "Root";
    root.type = 0;
    root.counted = false;
    beginBatch();
    try {
        clear();
        add(nullptr, root)->setExpanded(true);
        // Asks for the count to be told even when it was 0 before, in which case clear says
        // nothing; the batch turns both into one call.
        setNodeCount(0);
    } catch (...) {
        // The batch is closed on failure too, or the document would go on holding back its state
        // and count.
        endBatch();
        throw;
    }
    endBatch();
    partialSource.clear();
    // After endBatch, which may just have drawn a new state for the clearing and the new root;
    // marking earlier would leave the fresh tree counted as modified.
    markSaved();
}

std::string partialReadNote(const std::string& path, int64_t nodes, const std::string& where) {
    std::string text;
    if (nodes <= 0) {
        text = "Nothing of " + path + " was read into the tree";
        if (!where.empty()) text += " (the read stopped " + where + ")";
        text += ".";
    } else {
        text = "Only part of " + path + " was read: the read stopped";
        text += where.empty() ? std::string(" early") : " " + where;
        text += ", and the tree holds the " + std::to_string(nodes) + (nodes == 1 ? " node" : " nodes") +
                " read before that point.";
    }
    text += kPartialReadSaveAdvice;
    return text;
}

std::string nameProblem(std::string_view text) {
    if (text.empty()) return "A node's name cannot be empty.";
    // UTF-8 text has at least as many bytes as characters, so the count is needed only when the
    // bytes exceed the limit. A name of 40000 bytes made of two-byte letters has 20000 characters
    // and is accepted.
    if (static_cast<int64_t>(text.size()) > kMaxNameLength && utf8CharCount(text) > kMaxNameLength)
        return "A node's name can be at most " + std::to_string(kMaxNameLength) + " characters long.";
    return "";
}

}  // namespace frondel

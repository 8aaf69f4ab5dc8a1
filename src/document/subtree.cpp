#include "document/subtree.h"

#include <string>

#include <absl/container/flat_hash_set.h>

#include "document/document.h"
#include "support/errors.h"
#include "support/keyindex.h"

namespace frondel {

namespace {

// The node with that key ("" the top level, as nullptr). A missing key throws.
TreeNode* parentNamed(const TreeDocument& doc, const std::string& key) {
    if (key.empty()) return nullptr;
    return &doc.node(key);
}

// Groups many changes of a document into one batch, so that a view catches up once.
class LargeChange {
public:
    LargeChange(TreeDocument& doc, size_t size) : doc_(size > kBatchFrom ? &doc : nullptr) {
        if (doc_) doc_->beginBatch();
    }
    ~LargeChange() {
        if (doc_) doc_->endBatch();
    }
    LargeChange(const LargeChange&) = delete;
    LargeChange& operator=(const LargeChange&) = delete;

private:
    // Up to this many nodes are announced one by one: a view updates those rows in
    // place instead of reading the whole tree again.
    static constexpr size_t kBatchFrom = 256;
    TreeDocument* doc_;
};

}  // namespace

NodePlace placeOf(const TreeNode* node) {
    if (!node) throw AppError(err::ObjectNotSet);
    return {node->parent() ? std::string(node->parent()->key()) : std::string(), node->row()};
}

HeldSubtree takeSubtree(TreeDocument& doc, TreeNode* node) {
    if (!node) throw AppError(err::ObjectNotSet);
    HeldSubtree held;
    held.place = placeOf(node);
    for (const TreeNode* n : preorder(node)) {
        HeldNode h;
        h.key = n->key();
        h.text = n->text();
        h.tag = n->tag();
        h.image = n->image();
        h.childCount = n->childCount();
        h.expanded = n->expanded();
        if (const cData* rec = n->record()) h.objtype = rec->objtype();
        held.nodes.push_back(std::move(h));
    }
    LargeChange batch(doc, held.nodes.size());
    doc.removeNode(node);
    return held;
}

namespace {

// Puts held nodes (display order; several top nodes follow each other as siblings) in
// as children of parent from row on, with records, tags and expanded states, counted or
// not. Returns the first top node. The caller has checked the place, the keys and the
// count.
TreeNode* placeHeld(TreeDocument& doc, TreeNode* parent, int32_t row, const std::vector<HeldNode>& nodes,
                    bool counted) {
    LargeChange batch(doc, nodes.size());
    // The nodes whose children are still to come, with how many are left.
    struct Open {
        TreeNode* node;
        int32_t left;
    };
    std::vector<Open> open;
    TreeNode* first = nullptr;
    std::vector<std::pair<TreeNode*, const HeldNode*>> made;
    made.reserve(nodes.size());
    for (const HeldNode& h : nodes) {
        while (!open.empty() && open.back().left == 0) open.pop_back();
        NewNode spec;
        spec.key = h.key;
        spec.text = h.text;
        spec.image = h.image;
        spec.tag = h.tag;
        spec.type = h.objtype;
        spec.counted = counted;
        TreeNode* n;
        if (open.empty()) {
            n = doc.insert(parent, row++, spec);
            if (!first) first = n;
        } else {
            --open.back().left;
            n = doc.add(open.back().node, spec);
        }
        made.emplace_back(n, &h);
        if (h.childCount > 0) open.push_back({n, h.childCount});
    }
    // Expanded states once every child is back; the expand and collapse events may change
    // a picture, so the held pictures are put back after them.
    for (auto [n, h] : made) {
        if (n->expanded() != h->expanded) {
            n->setExpanded(h->expanded);
            n->setImage(h->image);
        }
    }
    return first;
}

// Refuses a list whose child counts do not add up, and (with doc) keys in use there.
void checkHeld(const TreeDocument* doc, const std::vector<HeldNode>& nodes, bool oneTop) {
    if (nodes.empty()) throw AppError(err::InvalidCall);
    int64_t open = 0;  // children announced and not yet seen
    size_t tops = 0;
    for (const HeldNode& h : nodes) {
        if (h.childCount < 0 || h.key.empty()) throw AppError(err::InvalidCall);
        if (open == 0)
            ++tops;
        else
            --open;
        open += h.childCount;
        if (doc && doc->keyInUse(h.key)) throw AppError(err::KeyNotUnique);
    }
    if (open != 0 || (oneTop && tops != 1)) throw AppError(err::InvalidCall);
}

}  // namespace

TreeNode* restoreSubtree(TreeDocument& doc, const HeldSubtree& held) {
    TreeNode* parent = parentNamed(doc, held.place.parentKey);
    const int32_t room = parent ? parent->childCount() : static_cast<int32_t>(doc.topLevel().size());
    if (held.place.row < 0 || held.place.row > room) throw AppError(err::InvalidCall);
    // Every check before the first change, so that a refused restore leaves no trace.
    checkHeld(&doc, held.nodes, true);
    const int32_t count = doc.nodeCount() + static_cast<int32_t>(held.nodes.size());
    if (count > kMaxNodeCount) throw AppError(err::Overflow);
    return placeHeld(doc, parent, held.place.row, held.nodes, true);
}

void replaceTree(TreeDocument& doc, const std::vector<HeldNode>& nodes, int16_t count) {
    // The keys are checked against an empty document: only their repeats count.
    absl::flat_hash_set<std::string> seen;
    for (const HeldNode& h : nodes) {
        std::string folded = h.key;
        for (char& c : folded) c = foldCase(c);
        if (!seen.insert(std::move(folded)).second) throw AppError(err::KeyNotUnique);
    }
    checkHeld(nullptr, nodes, false);
    TreeDocument::Batch batch(doc);
    doc.clear();
    placeHeld(doc, nullptr, 0, nodes, false);
    doc.setNodeCount(count);
}

void moveSubtree(TreeDocument& doc, TreeNode* node, const NodePlace& place) {
    if (!node) throw AppError(err::ObjectNotSet);
    node->moveTo(parentNamed(doc, place.parentKey), place.row);
}

NodeFields fieldsOf(const TreeDocument& doc, const TreeNode* node) {
    (void)doc;
    if (!node) throw AppError(err::ObjectNotSet);
    NodeFields f{std::string(node->text()), std::string(node->tag()), std::string(node->image()), std::nullopt};
    if (const cData* rec = node->record()) f.objtype = rec->objtype();
    return f;
}

void setFields(TreeDocument& doc, TreeNode* node, const NodeFields& fields) {
    (void)doc;
    if (!node) throw AppError(err::ObjectNotSet);
    node->setText(fields.text);
    node->setTag(fields.tag);
    node->setImage(fields.image);
    if (fields.objtype) node->setType(*fields.objtype);
}

}  // namespace frondel

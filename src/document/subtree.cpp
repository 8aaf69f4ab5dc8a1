#include "document/subtree.h"

#include <functional>
#include <string>

#include <absl/container/flat_hash_set.h>

#include "document/document.h"
#include "support/errors.h"
#include "support/anycase.h"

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

size_t heldBytes(const std::string& s) {
    // A short string keeps its characters inside the object; only a longer one allocates
    // capacity() + 1 bytes.
    const char* self = reinterpret_cast<const char*>(&s);
    const std::less<const char*> before;
    const bool inside = !before(s.data(), self) && before(s.data(), self + sizeof s);
    return inside ? 0 : s.capacity() + 1;
}

namespace {

// A number as 7 bits to a byte, the low ones first, the high bit set on every byte but
// the last.
void putCount(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

uint64_t getCount(std::string_view in, size_t& pos) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(in[pos++]);
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

constexpr unsigned kExpanded = 1, kHasRecord = 2;

}  // namespace

void PackedNodes::add(const Node& node) {
    if (node.childCount < 0) throw AppError(err::InvalidCall);
    putCount(bytes_, static_cast<uint64_t>(node.childCount));
    bytes_ += static_cast<char>((node.expanded ? kExpanded : 0) | (node.objtype ? kHasRecord : 0));
    if (node.objtype) {
        const auto type = static_cast<uint16_t>(*node.objtype);
        bytes_ += static_cast<char>(type & 0xFF);
        bytes_ += static_cast<char>(type >> 8);
    }
    for (std::string_view field : {node.key, node.text, node.image, node.tag}) {
        putCount(bytes_, field.size());
        bytes_.append(field);
    }
    ++count_;
}

PackedNodes::Node PackedNodes::read(size_t& pos) const {
    const std::string_view in = bytes_;
    Node n;
    n.childCount = static_cast<int32_t>(getCount(in, pos));
    const auto flags = static_cast<unsigned char>(in[pos++]);
    n.expanded = (flags & kExpanded) != 0;
    if (flags & kHasRecord) {
        const auto type = static_cast<uint16_t>(static_cast<unsigned char>(in[pos]) |
                                                static_cast<unsigned char>(in[pos + 1]) << 8);
        n.objtype = static_cast<int16_t>(type);
        pos += 2;
    }
    for (std::string_view* field : {&n.key, &n.text, &n.image, &n.tag}) {
        const auto length = static_cast<size_t>(getCount(in, pos));
        *field = in.substr(pos, length);
        pos += length;
    }
    return n;
}

PackedNodes::Node PackedNodes::front() const {
    if (empty()) throw AppError(err::SubscriptOutOfRange);
    size_t pos = 0;
    return read(pos);
}

size_t PackedNodes::heldBytes() const { return frondel::heldBytes(bytes_); }

NodePlace placeOf(const TreeNode* node) {
    if (!node) throw AppError(err::ObjectNotSet);
    return {node->parent() ? std::string(node->parent()->key()) : std::string(), node->row()};
}

HeldSubtree takeSubtree(TreeDocument& doc, TreeNode* node) {
    if (!node) throw AppError(err::ObjectNotSet);
    HeldSubtree held;
    held.place = placeOf(node);
    for (const TreeNode* n : preorder(node)) {
        PackedNodes::Node h{n->key(), n->text(), n->tag(), n->image(), n->childCount(), n->expanded(), std::nullopt};
        if (const cData* rec = n->record()) h.objtype = rec->objtype();
        held.nodes.add(h);
    }
    held.nodes.shrinkToFit();
    LargeChange batch(doc, held.nodes.size());
    doc.removeNode(node);
    return held;
}

namespace {

// Each node of a list, as a packed node's view.
template <class F>
void forEachNode(const PackedNodes& nodes, F&& f) {
    nodes.forEach(f);
}

template <class F>
void forEachNode(const std::vector<HeldNode>& nodes, F&& f) {
    for (const HeldNode& h : nodes)
        f(PackedNodes::Node{h.key, h.text, h.tag, h.image, h.childCount, h.expanded, h.objtype});
}

// Puts held nodes (display order; several top nodes follow each other as siblings) in
// as children of parent from row on, with records, tags and expanded states, counted or
// not. Returns the first top node. The caller has checked the place, the keys and the
// count.
template <class Nodes>
TreeNode* placeHeld(TreeDocument& doc, TreeNode* parent, int32_t row, const Nodes& nodes, bool counted) {
    LargeChange batch(doc, nodes.size());
    // The nodes whose children are still to come, with how many are left.
    struct Open {
        TreeNode* node;
        int32_t left;
    };
    std::vector<Open> open;
    TreeNode* first = nullptr;
    // Each node made, with its held expanded state and picture.
    struct Made {
        TreeNode* node;
        std::string_view image;
        bool expanded;
    };
    std::vector<Made> made;
    made.reserve(nodes.size());
    forEachNode(nodes, [&](const PackedNodes::Node& h) {
        while (!open.empty() && open.back().left == 0) open.pop_back();
        NewNode fresh;
        fresh.key = h.key;
        fresh.text = h.text;
        fresh.image = h.image;
        fresh.tag = h.tag;
        fresh.type = h.objtype;
        fresh.counted = counted;
        TreeNode* n;
        if (open.empty()) {
            n = doc.insert(parent, row++, fresh);
            if (!first) first = n;
        } else {
            --open.back().left;
            n = doc.add(open.back().node, fresh);
        }
        made.push_back({n, h.image, h.expanded});
        if (h.childCount > 0) open.push_back({n, h.childCount});
    });
    // Expanded states once every child is back; the expand and collapse events may change
    // a picture, so the held pictures are put back after them.
    for (const Made& m : made) {
        if (m.node->expanded() != m.expanded) {
            m.node->setExpanded(m.expanded);
            m.node->setImage(m.image);
        }
    }
    return first;
}

// Refuses a list whose child counts do not add up, and (with doc) keys in use there.
template <class Nodes>
void checkHeld(const TreeDocument* doc, const Nodes& nodes, bool oneTop) {
    if (nodes.size() == 0) throw AppError(err::InvalidCall);
    int64_t open = 0;  // children announced and not yet seen
    size_t tops = 0;
    forEachNode(nodes, [&](const PackedNodes::Node& h) {
        if (h.childCount < 0 || h.key.empty()) throw AppError(err::InvalidCall);
        if (open == 0)
            ++tops;
        else
            --open;
        open += h.childCount;
        if (doc && doc->keyInUse(h.key)) throw AppError(err::KeyNotUnique);
    });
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
        if (!seen.insert(foldCase(h.key)).second) throw AppError(err::KeyNotUnique);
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

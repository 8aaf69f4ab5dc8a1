#include "document/reorder.h"

#include <algorithm>
#include <string>
#include <utility>

#include "document/document.h"
#include "document/history.h"
#include "support/vbstring.h"

namespace frondel {

namespace {

// A plain ASCII test that does not depend on the locale and is false for every byte of a
// multi-byte UTF-8 character.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// naturalCompare of texts already in lower case.
int compareFolded(std::string_view a, std::string_view b) {
    // Two positions, since equal numbers can differ in length: "a007" and "a7" go on from 4 and 2.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Two numbers: without their leading zeros, the longer is the larger; of two
            // as long, the first differing digit decides.
            size_t ia = i, jb = j;
            while (ia < a.size() && a[ia] == '0') ++ia;
            while (jb < b.size() && b[jb] == '0') ++jb;
            size_t ea = ia, eb = jb;
            while (ea < a.size() && isDigit(a[ea])) ++ea;
            while (eb < b.size() && isDigit(b[eb])) ++eb;
            // Digits are compared as text and never converted, so a run of any length can't
            // overflow. "10" beats "9" by length; "000" is stripped to nothing, equal to "0" and
            // less than "1".
            if (ea - ia != eb - jb) return ea - ia < eb - jb ? -1 : 1;
            if (const int c = a.substr(ia, ea - ia).compare(b.substr(jb, eb - jb)); c != 0) return c < 0 ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        // Byte order of UTF-8 is the order of the characters' code points.
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and all before was equal, so the one with something left is the larger:
    // "item" comes before "item 2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Children of one parent, in one order or another, known by their keys.
class ReorderStep : public HistoryStep {
public:
    ReorderStep(std::string parentKey, std::vector<std::string> before, std::vector<std::string> after)
        : parentKey_(std::move(parentKey)), before_(std::move(before)), after_(std::move(after)) {}
    TreeNode* undo(TreeDocument& doc) override { return put(doc, before_); }
    TreeNode* redo(TreeDocument& doc) override { return put(doc, after_); }
    size_t heldBytes() const override {
        size_t bytes = sizeof *this + frondel::heldBytes(parentKey_);
        for (const auto* keys : {&before_, &after_}) {
            bytes += keys->capacity() * sizeof(std::string);
            for (const std::string& k : *keys) bytes += frondel::heldBytes(k);
        }
        return bytes;
    }

private:
    TreeNode* put(TreeDocument& doc, const std::vector<std::string>& keys) {
        TreeNode* parent = &doc.node(parentKey_);
        std::vector<TreeNode*> order;
        order.reserve(keys.size());
        for (const std::string& k : keys) order.push_back(&doc.node(k));
        doc.reorderChildren(parent, order);
        return parent;
    }
    std::string parentKey_;
    std::vector<std::string> before_, after_;
};

template <class Nodes>
std::vector<std::string> keysOf(const Nodes& nodes) {
    std::vector<std::string> keys;
    keys.reserve(nodes.size());
    for (const TreeNode* n : nodes) keys.emplace_back(n->key());
    return keys;
}

}  // namespace

// Call it after the reorder: the new order is read from parent as it stands now, and before must
// be a copy made earlier.
std::unique_ptr<HistoryStep> reorderedStep(const TreeNode* parent, const std::vector<TreeNode*>& before) {
    if (!parent || std::ranges::equal(before, parent->children())) return nullptr;
    return std::make_unique<ReorderStep>(std::string(parent->key()), keysOf(before), keysOf(parent->children()));
}

int naturalCompare(std::string_view a, std::string_view b) { return compareFolded(str::lcase(a), str::lcase(b)); }

// parent must not be null. The tree itself is not changed.
std::vector<TreeNode*> naturallySortedChildren(const TreeNode* parent) {
    struct Entry {
        std::string folded;
        TreeNode* node;
    };
    std::vector<Entry> entries;
    entries.reserve(parent->children().size());
    // Each text is put in lower case once, not at every comparison.
    for (TreeNode* c : parent->children()) entries.push_back({str::lcase(c->text()), c});
    // Stable because different texts can compare equal, such as "B 07" and "b 7"; those keep their
    // present order, and sorting again changes nothing.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& x, const Entry& y) { return compareFolded(x.folded, y.folded) < 0; });
    std::vector<TreeNode*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.node);
    return out;
}

// The root has no parent and is refused here, as it is in the tests for moving down and
// outdenting.
bool canMoveUp(const TreeNode* node) { return node && node->parent() && node->row() > 0; }

bool canMoveDown(const TreeNode* node) {
    // The last of three children has row 2, and 2 + 1 < 3 is false.
    return node && node->parent() && node->row() + 1 < node->parent()->childCount();
}

// Indenting needs a previous sibling to become the new parent, which exists exactly when the node
// can move up.
bool canIndent(const TreeNode* node) { return canMoveUp(node); }

// The grandparent becomes the new parent. A child of the root has none, so it can't leave the
// root.
bool canOutdent(const TreeNode* node) { return node && node->parent() && node->parent()->parent(); }

bool canSortChildren(const TreeNode* node) { return node && node->childCount() > 1; }

}  // namespace frondel

/*
 * Finds tree nodes whose text, or optionally tag, contains a query, then reveals and selects the
 * match. SearchQuery prepares the needle once and tests single nodes, nextInSearchOrder supplies
 * the walk, and countingSearch joins the two to reach a match by its number. TreeSearcher stores
 * the match, the query and the current generation as a cursor, so that the next step can resume
 * there. Tree changes reported to it as an observer raise the generation, which makes an older
 * cursor unfit.
 */
#include "app/search.h"

#include <limits>
#include <utility>
#include <vector>

#include "support/utf8.h"
#include "support/vbstring.h"

namespace frondel {

// ---------------------------------------------------------------- matching

SearchQuery::SearchQuery(std::string str, bool ignoreCase, bool allFields)
    : str_(std::move(str)),
      needle_(ignoreCase ? str::lcase(str_) : str_),
      ignoreCase_(ignoreCase),
      allFields_(allFields),
      needleValidUtf8_(isValidUtf8(needle_)) {}

bool SearchQuery::contains(std::string_view field) const {
    // Must outlive hay, which views this copy when case is ignored. An empty needle is found at
    // offset 0, so it matches every node.
    const std::string lowered = ignoreCase_ ? str::lcase(std::string(field)) : std::string();
    const std::string_view hay = ignoreCase_ ? std::string_view(lowered) : field;
    // A well-formed UTF-8 needle can only match bytes that start and end on character
    // boundaries of the field, so a byte search is a character search. A needle with
    // stray bytes is compared character by character.
    if (needleValidUtf8_) return hay.find(needle_) != std::string_view::npos;
    return str::toU32(std::string(hay)).find(str::toU32(needle_)) != std::u32string::npos;
}

bool SearchQuery::matches(const TreeNode& node) const {
    if (contains(node.text())) return true;
    return allFields_ && contains(node.tag());
}

// Prepares the query anew on each call; a loop over many nodes should build one SearchQuery and
// call matches.
bool nodeMatches(const TreeNode* node, const std::string& str, bool ignoreCase, bool allFields) {
    if (!node) return false;
    return SearchQuery(str, ignoreCase, allFields).matches(*node);
}

// ---------------------------------------------------------------- walking and selecting

TreeNode* nextInSearchOrder(const TreeNode* node, const TreeNode* root) {
    if (!node) return nullptr;
    if (node->childCount() > 0) return node->firstChild();
    // Climbs until some level has a next sibling, and stops at root before looking at root's own
    // siblings. With root holding A (child A1) and B, the order is A, A1, B, then nullptr.
    for (const TreeNode* n = node; n && n != root; n = n->parent()) {
        if (TreeNode* s = n->next()) return s;
    }
    return nullptr;
}

void selectFoundNode(TreeView& tv, TreeNode* node) {
    if (!node) return;
    node->setExpanded(true);
    std::vector<TreeNode*> ancestors;
    for (TreeNode* p = node->parent(); p; p = p->parent())
        if (!p->expanded()) ancestors.push_back(p);
    // The list was gathered from the node upwards, so the reverse pass opens the outermost
    // ancestor first.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) (*it)->setExpanded(true);
    tv.setSelectedItem(node);
}

namespace {

// The counting rule; returns the node it selected. Adds the number of nodes it tested to
// *tested when given.
TreeNode* countingSearch(TreeView& tv, TreeNode* n, int16_t& found, int16_t lastMatch, const SearchQuery& q,
                         uint64_t* tested = nullptr) {
    if (!n) return nullptr;
    for (TreeNode* p = n->firstChild(); p; p = nextInSearchOrder(p, n)) {
        if (tested) ++*tested;
        if (!q.matches(*p)) continue;
        // A document holds at most 32767 nodes below its root, so the count cannot pass
        // the 16-bit limit; should it ever, the search ends there instead of wrapping.
        if (found == std::numeric_limits<int16_t>::max()) return nullptr;
        // With found starting at 0 and lastMatch 2, two matches only raise found to 2; the third
        // is selected and leaves found at 3.
        if (found >= lastMatch) {
            selectFoundNode(tv, p);
            ++found;
            return p;
        }
        ++found;
    }
    // found now holds the number of matches passed, not a selected one, so callers must check the
    // result before using it as a position.
    return nullptr;
}

}  // namespace

bool TVExpandSearchNode(TreeView& tv, TreeNode* n, int16_t& found, int16_t lastMatch, const SearchQuery& q) {
    return countingSearch(tv, n, found, lastMatch, q) != nullptr;
}

bool TVExpandSearchNode(TreeView& tv, TreeNode* n, int16_t& found, int16_t lastMatch, const std::string& str,
                        bool ignoreCase, bool allFields) {
    return TVExpandSearchNode(tv, n, found, lastMatch, SearchQuery(str, ignoreCase, allFields));
}

// ---------------------------------------------------------------- TreeSearcher

TreeSearcher::TreeSearcher(TreeView& tree) : tree_(tree) { tree_.addObserver(this); }

TreeSearcher::~TreeSearcher() { tree_.removeObserver(this); }

void TreeSearcher::remember(TreeNode* root, TreeNode* node, const SearchQuery& q, int16_t match) {
    // Taken after the node was selected: the expand events of that step change images
    // only, which no search reads.
    cursorValid_ = true;
    cursorGeneration_ = generation_;
    cursorRoot_ = root;
    cursorNode_ = node;
    cursorMatch_ = match;
    cursorText_ = q.text();
    cursorIgnoreCase_ = q.ignoreCase();
    cursorAllFields_ = q.allFields();
}

// The generation must agree before cursorNode_ is followed, since a removal may have left that
// pointer dangling. A caller that passes another lastMatch also gets a recount.
bool TreeSearcher::cursorFits(const TreeNode* root, const SearchQuery& q, int16_t lastMatch) const {
    return cursorValid_ && cursorGeneration_ == generation_ && cursorRoot_ == root &&
           cursorMatch_ == lastMatch && cursorText_ == q.text() &&
           cursorIgnoreCase_ == q.ignoreCase() && cursorAllFields_ == q.allFields();
}

TreeNode* TreeSearcher::search(TreeNode* root, const SearchQuery& q, int16_t& lastMatch) {
    lastUsedCursor_ = false;
    cursorValid_ = false;
    lastMatch = 0;
    int16_t found = 0;
    TreeNode* node = countingSearch(tree_, root, found, 0, q, &tested_);
    // One after a match and zero without one, so both outcomes need no separate case.
    lastMatch = found;
    if (node) remember(root, node, q, lastMatch);
    return node;
}

TreeNode* TreeSearcher::searchNext(TreeNode* root, const SearchQuery& q, int16_t& lastMatch) {
    if (useCursor && cursorFits(root, q, lastMatch)) {
        lastUsedCursor_ = true;
        // Adding one to 32767 would not fit the 16-bit count; the counting rule gives up at the
        // same point.
        if (lastMatch == std::numeric_limits<int16_t>::max()) return nullptr;
        for (TreeNode* p = nextInSearchOrder(cursorNode_, root); p; p = nextInSearchOrder(p, root)) {
            ++tested_;
            if (!q.matches(*p)) continue;
            selectFoundNode(tree_, p);
            lastMatch = static_cast<int16_t>(lastMatch + 1);
            remember(root, p, q, lastMatch);
            return p;
        }
        return nullptr;  // the cursor still marks match lastMatch
    }
    lastUsedCursor_ = false;
    int16_t found = 0;
    TreeNode* node = countingSearch(tree_, root, found, lastMatch, q, &tested_);
    if (!node) return nullptr;
    lastMatch = found;
    remember(root, node, q, lastMatch);
    return node;
}

void TreeSearcher::endInsert(TreeNode*) { changed(); }
void TreeSearcher::beginRemove(TreeNode*) { changed(); }
void TreeSearcher::endRemove(TreeNode*, int32_t) { changed(); }
void TreeSearcher::endMove(TreeNode*) { changed(); }
void TreeSearcher::endReorder(TreeNode*) { changed(); }
void TreeSearcher::beginReset() { changed(); }
void TreeSearcher::endReset() { changed(); }
// Opening a batch alone makes the cursor stale, even if nothing in it moves; the cost is one
// recount.
void TreeSearcher::beginBatch() { changed(); }
void TreeSearcher::endBatch() { changed(); }

void TreeSearcher::nodeChanged(TreeNode*, NodeProp what) {
    // Must list every property that SearchQuery::matches reads, or a stale cursor could skip a
    // match.
    if (what == NodeProp::Text || what == NodeProp::Tag) changed();
}

}  // namespace frondel

/*
 * Compares two trees held as flat node arrays, replays the difference on the first tree and prints
 * it. diffTrees copies each input into a preorder Side, lets Matcher fill the match arrays of both
 * Sides, and turns the matches into changes that carry the callers' own node indexes. applyDiff
 * works from the change list and the first tree alone. Added nodes have no index in the first
 * tree, so both functions number them by their order among the changes; reordering added entries
 * would break the references to them.
 */
#include "document/treediff.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "document/document.h"
#include "document/outline.h"
#include "support/errors.h"

namespace frondel {

// ---------------------------------------------------------------- the value tree

std::int32_t DiffTree::add(std::int32_t parent, DiffFields fields) {
    const auto index = static_cast<std::int32_t>(nodes.size());
    // A negative parent passes for an empty tree alone, any other parent must exist already. With
    // 3 nodes held, parent 2 is accepted while 3 and -1 throw. So a parent's index stays below its
    // child's, and add cannot form a loop.
    if (parent < 0 ? !nodes.empty() : parent >= index)
        throw AppError(err::InvalidCall, errorDescription(err::InvalidCall) + ": no such parent node");
    Node n;
    n.fields = std::move(fields);
    n.parent = parent;
    nodes.push_back(std::move(n));
    // The push above may move the whole array, so the parent is looked up by index afterwards and
    // no reference to it is held across the push.
    if (parent >= 0) nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
}

namespace {

// The node indexes of t in preorder (only the nodes reached from the root).
std::vector<std::int32_t> preorderOf(const DiffTree& t) {
    std::vector<std::int32_t> order;
    if (t.nodes.empty()) return order;
    order.reserve(t.nodes.size());
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const std::int32_t i = stack.back();
        stack.pop_back();
        order.push_back(i);
        const auto& ch = t.nodes[static_cast<std::size_t>(i)].children;
        // Children go on in reverse so that the first one is popped next, with its whole subtree
        // before its sibling. For a root with children 1 and 2 the stack holds 2, 1 and node 1
        // comes out first.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    return order;
}

// t rebuilt in the given order; pos[i] is the new index of node i.
DiffTree reordered(const DiffTree& t, const std::vector<std::int32_t>& order, std::vector<std::int32_t>& pos) {
    // Nodes missing from order keep -1. Every parent and child of a listed node must be listed
    // too, which holds for a consistent tree ordered by preorderOf.
    pos.assign(t.nodes.size(), -1);
    for (std::size_t k = 0; k < order.size(); ++k) pos[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
    DiffTree out;
    out.nodes.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const DiffTree::Node& n = t.nodes[static_cast<std::size_t>(order[k])];
        DiffTree::Node& m = out.nodes[k];
        m.fields = n.fields;
        m.parent = n.parent < 0 ? -1 : pos[static_cast<std::size_t>(n.parent)];
        m.children.reserve(n.children.size());
        for (std::int32_t c : n.children) m.children.push_back(pos[static_cast<std::size_t>(c)]);
    }
    return out;
}

}  // namespace

DiffTree DiffTree::preorder() const {
    std::vector<std::int32_t> pos;
    return reordered(*this, preorderOf(*this), pos);
}

std::string DiffTree::path(std::int32_t i) const {
    std::vector<const std::string*> names;
    for (std::int32_t k = i; k >= 0; k = nodes[static_cast<std::size_t>(k)].parent)
        names.push_back(&nodes[static_cast<std::size_t>(k)].fields.name);
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // The second test matters when the root's name is empty: out is still empty at the next
        // name, yet the slash is due. Names "" and "x" give "/x", not "x".
        if (!out.empty() || it != names.rbegin()) out += '/';
        out += **it;
    }
    return out;
}

bool sameTree(const DiffTree& a, const DiffTree& b) {
    // The cheap count test comes first. Renumbering both trees in preorder then makes parent and
    // child indexes comparable, so plain equality of the arrays decides, whatever order the nodes
    // were added in.
    if (a.nodes.size() != b.nodes.size()) return false;
    return a.preorder().nodes == b.preorder().nodes;
}

DiffTree diffTreeOf(const TreeDocument& doc) {
    DiffTree t;
    const TreeNode* root = doc.root();
    if (!root) {
        // A document without a root becomes one node with empty fields, because diffTrees refuses
        // a tree that has no nodes.
        t.add(-1, {});
        return t;
    }
    const Outline outline = copyOutline(doc, root);
    t.nodes.reserve(outline.size());
    std::vector<std::int32_t> atDepth;  // the last node added at each depth
    for (const OutlineNode& o : outline) {
        const auto depth = static_cast<std::size_t>(o.depth);
        // Cuts off the levels at and below this depth left by the previous branch, so the last
        // entry is the parent. For depths 0, 1, 2, 1 the fourth node shrinks the list to the root
        // alone and is added under it. The outline must list parents before their children.
        atDepth.resize(depth);
        const std::int32_t parent = depth == 0 ? -1 : atDepth[depth - 1];
        atDepth.push_back(t.add(parent, DiffFields{o.text, o.tag, o.image, o.type}));
    }
    return t;
}

// ---------------------------------------------------------------- matching

namespace {

// Folds v into h so that the order of the values counts: the same children in another order will
// as a rule give another hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t fieldsHash(const DiffFields& f) {
    std::hash<std::string> hs;
    std::uint64_t h = hs(f.name);
    h = mix(h, hs(f.tag));
    h = mix(h, hs(f.image));
    // The cast through 16 unsigned bits keeps a negative type from being sign-extended: -1 enters
    // as 65535.
    return mix(h, static_cast<std::uint64_t>(static_cast<std::uint16_t>(f.type)));
}

// One of the two trees in preorder, with what the matching needs of each node.
struct Side {
    DiffTree t;
    std::vector<std::int32_t> orig;   // preorder position -> index in the caller's tree
    std::vector<std::uint64_t> label;  // hash of the fields
    std::vector<std::uint64_t> sub;    // hash of the subtree
    // As t is in preorder, the subtree of k fills positions k to k + size[k] - 1. pairSubtree
    // walks that range directly.
    std::vector<std::int32_t> size;    // nodes of the subtree
    std::vector<std::int32_t> row;     // row among the parent's children
    std::vector<std::int32_t> match;   // matched node of the other side, -1

    explicit Side(const DiffTree& in) {
        orig = preorderOf(in);
        std::vector<std::int32_t> pos;
        t = reordered(in, orig, pos);
        const std::size_t n = t.nodes.size();
        label.resize(n);
        sub.resize(n);
        size.assign(n, 1);
        row.assign(n, 0);
        match.assign(n, -1);
        // Runs backwards because children follow their parent in preorder: sub and size of each
        // child are final before the parent adds them up. A root with two leaves gets size 1 + 1 +
        // 1 = 3.
        for (std::size_t k = n; k-- > 0;) {
            const DiffTree::Node& node = t.nodes[k];
            label[k] = fieldsHash(node.fields);
            std::uint64_t h = mix(label[k], node.children.size());
            std::int32_t r = 0;
            for (std::int32_t c : node.children) {
                h = mix(h, sub[static_cast<std::size_t>(c)]);
                size[k] += size[static_cast<std::size_t>(c)];
                row[static_cast<std::size_t>(c)] = r++;
            }
            sub[k] = h;
        }
    }
    std::size_t n() const { return t.nodes.size(); }
    const DiffTree::Node& node(std::int32_t i) const { return t.nodes[static_cast<std::size_t>(i)]; }
};

class Matcher {
public:
    // Both Sides are held by reference; the result of run is what it leaves in their match arrays.
    Matcher(Side& a, Side& b) : A(a), B(b) {}

    void run() {
        // The roots are paired whatever their fields, and childrenPass needs this pair as its
        // starting point. Roots that differ show up later as a change.
        pair(0, 0);
        // Identical subtrees that occur once in each tree.
        std::unordered_map<std::uint64_t, std::int32_t> countA, countB, whereB;
        for (std::size_t k = 0; k < A.n(); ++k) ++countA[A.sub[k]];
        for (std::size_t k = 0; k < B.n(); ++k) {
            ++countB[B.sub[k]];
            whereB[B.sub[k]] = static_cast<std::int32_t>(k);
        }
        // Going in preorder tries large subtrees before the smaller ones inside them; once a large
        // one is paired, its inner nodes are skipped as matched.
        for (std::size_t k = 1; k < A.n(); ++k) {
            const auto x = static_cast<std::int32_t>(k);
            // whereB keeps the last position seen for a hash, which is the right one just because
            // the count must be 1.
            if (A.match[k] >= 0 || countA[A.sub[k]] != 1 || countB[A.sub[k]] != 1) continue;
            const std::int32_t y = whereB[A.sub[k]];
            // Position 0 is B's root, already taken. It turns up here when the whole of B occurs
            // as a subtree further down in A.
            if (y != 0) pairSubtree(x, y);
        }
        // Exact matches among the children of matched parents are settled first, so that
        // uniqueFieldsPass searches the whole tree just for what is left.
        childrenPass(false);
        uniqueFieldsPass();
        // Runs again because uniqueFieldsPass has made new pairs, whose children can now be
        // compared.
        childrenPass(false);
        // Pairing by position joins nodes that may have nothing in common, so it comes last;
        // earlier it would use up nodes that an exact match could still claim.
        childrenPass(true);
    }

private:
    // Writes both directions, so that the two match arrays stay inverse to each other. Callers
    // must make sure that x and y are both free.
    void pair(std::int32_t x, std::int32_t y) {
        A.match[static_cast<std::size_t>(x)] = y;
        B.match[static_cast<std::size_t>(y)] = x;
    }

    bool sameFields(std::int32_t x, std::int32_t y) const {
        // The hashes rule out most unequal nodes quickly; the full comparison is still needed
        // because different fields can share a hash.
        return A.label[static_cast<std::size_t>(x)] == B.label[static_cast<std::size_t>(y)] &&
               A.node(x).fields == B.node(y).fields;
    }

    // Pairs the subtrees of x and y node for node when they are equal and unmatched.
    bool pairSubtree(std::int32_t x, std::int32_t y) {
        const std::int32_t s = A.size[static_cast<std::size_t>(x)];
        if (s != B.size[static_cast<std::size_t>(y)]) return false;
        // The whole range is checked before anything is paired, so a refusal leaves both sides
        // untouched. An equal hash is not enough here: a node inside may already be matched
        // elsewhere, or the hashes may collide.
        for (std::int32_t k = 0; k < s; ++k) {
            const std::int32_t i = x + k, j = y + k;
            if (A.match[static_cast<std::size_t>(i)] >= 0 || B.match[static_cast<std::size_t>(j)] >= 0) return false;
            if (!sameFields(i, j)) return false;
            // Compares the parents as offsets from the subtree roots. With x = 4 and y = 9,
            // parents 5 and 10 both give 1. Equal offsets at each preorder position mean equal
            // shape. The subtree root itself is left out, since its parent lies outside.
            if (k > 0 && A.node(i).parent - x != B.node(j).parent - y) return false;
        }
        for (std::int32_t k = 0; k < s; ++k) pair(x + k, y + k);
        return true;
    }

    // Below every matched pair, in A's preorder: the unmatched children with equal
    // subtrees, then with equal fields, in order; with byPosition the rest one for one.
    void childrenPass(bool byPosition) {
        std::vector<std::int32_t> ua, ub;
        // A child paired here has a higher position than its parent, so the same pass reaches it
        // later and goes on below it.
        for (std::size_t k = 0; k < A.n(); ++k) {
            const std::int32_t y = A.match[k];
            if (y < 0) continue;
            for (int step = 0; step < (byPosition ? 3 : 2); ++step) {
                // Collected anew for each step, because the step before may have matched some of
                // these children.
                ua.clear();
                ub.clear();
                for (std::int32_t c : A.node(static_cast<std::int32_t>(k)).children)
                    if (A.match[static_cast<std::size_t>(c)] < 0) ua.push_back(c);
                for (std::int32_t c : B.node(y).children)
                    if (B.match[static_cast<std::size_t>(c)] < 0) ub.push_back(c);
                if (ua.empty() || ub.empty()) break;
                if (step == 2) {
                    // The surplus on the longer side stays unmatched. With three children left in
                    // A and two in B, the first two are paired and the third is reported as
                    // removed.
                    for (std::size_t i = 0; i < std::min(ua.size(), ub.size()); ++i) pair(ua[i], ub[i]);
                    break;
                }
                const auto& keyB = step == 0 ? B.sub : B.label;
                const auto& keyA = step == 0 ? A.sub : A.label;
                std::unordered_map<std::uint64_t, std::vector<std::int32_t>> waiting;
                // Filled in reverse so that back() yields the earliest child. If children 4 and 7
                // share a key, the list is 7, 4 and the first x is offered 4, which keeps
                // duplicates in order.
                for (auto it = ub.rbegin(); it != ub.rend(); ++it) waiting[keyB[static_cast<std::size_t>(*it)]].push_back(*it);
                for (std::int32_t x : ua) {
                    auto found = waiting.find(keyA[static_cast<std::size_t>(x)]);
                    if (found == waiting.end()) continue;
                    auto& list = found->second;
                    while (!list.empty()) {
                        const std::int32_t cand = list.back();
                        list.pop_back();
                        if (B.match[static_cast<std::size_t>(cand)] >= 0) continue;
                        // Step 0 pairs whole subtrees. Step 1 pairs the node alone and leaves its
                        // children to a later turn of the outer loop; it also catches a node whose
                        // subtree was refused because a part of it is already matched.
                        if (step == 0 ? pairSubtree(x, cand) : (sameFields(x, cand) ? (pair(x, cand), true) : false))
                            break;
                    }
                }
            }
        }
    }

    // Nodes whose fields occur once among the unmatched nodes of each tree.
    void uniqueFieldsPass() {
        std::unordered_map<std::uint64_t, std::int32_t> countA, countB, whereA, whereB;
        for (std::size_t k = 0; k < A.n(); ++k)
            if (A.match[k] < 0) {
                ++countA[A.label[k]];
                whereA[A.label[k]] = static_cast<std::int32_t>(k);
            }
        for (std::size_t k = 0; k < B.n(); ++k)
            if (B.match[k] < 0) {
                ++countB[B.label[k]];
                whereB[B.label[k]] = static_cast<std::int32_t>(k);
            }
        // The map's iteration order does not affect the result: each accepted hash stands for one
        // x and one y, so no two pairs compete for a node.
        for (const auto& [h, c] : countA) {
            if (c != 1) continue;
            auto it = countB.find(h);
            if (it == countB.end() || it->second != 1) continue;
            const std::int32_t x = whereA[h], y = whereB[h];
            if (sameFields(x, y)) pair(x, y);
        }
    }

    Side& A;
    Side& B;
};

// The positions of seq that form a longest strictly increasing run (as a flag per position).
std::vector<bool> longestIncreasing(const std::vector<std::int32_t>& seq) {
    // Entry n is the position of the smallest value that can end a run of n + 1 values. For 2, 0,
    // 1 the 0 replaces the 2, then the 1 extends the run, and positions 1 and 2 are flagged.
    std::vector<std::int32_t> tails;    // positions in seq
    std::vector<std::int32_t> before(seq.size(), -1);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        // lower_bound lets an equal value replace an entry instead of extending the run, which
        // keeps the run strictly increasing.
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                   [&](std::int32_t p, std::int32_t v) { return seq[static_cast<std::size_t>(p)] < v; });
        // The predecessor is stored now because later values may overwrite that entry of tails.
        if (it != tails.begin()) before[i] = *(it - 1);
        if (it == tails.end())
            tails.push_back(static_cast<std::int32_t>(i));
        else
            *it = static_cast<std::int32_t>(i);
    }
    std::vector<bool> in(seq.size(), false);
    // Follows the links back from the end of the longest run. An empty seq starts at -1 and flags
    // nothing.
    for (std::int32_t p = tails.empty() ? -1 : tails.back(); p >= 0; p = before[static_cast<std::size_t>(p)])
        in[static_cast<std::size_t>(p)] = true;
    return in;
}

std::uint8_t changedFields(const DiffFields& a, const DiffFields& b) {
    // Collects one bit per differing field, so 0 means equal. A new name and a new type give 1 + 8
    // = 9.
    std::uint8_t m = 0;
    if (a.name != b.name) m |= FieldName;
    if (a.tag != b.tag) m |= FieldTag;
    if (a.image != b.image) m |= FieldImage;
    if (a.type != b.type) m |= FieldType;
    return m;
}

[[noreturn]] void badDiff(const std::string& why) {
    throw AppError(err::InvalidCall, errorDescription(err::InvalidCall) + ": the difference does not fit the tree (" +
                                         why + ")");
}

}  // namespace

TreeDiff diffTrees(const DiffTree& a, const DiffTree& b) {
    // Matcher pairs node 0 of both trees without looking, so each must have one.
    if (a.nodes.empty() || b.nodes.empty())
        throw AppError(err::InvalidCall, errorDescription(err::InvalidCall) + ": a tree without a root");
    Side A(a), B(b);
    Matcher(A, B).run();

    TreeDiff d;
    const std::size_t nb = B.n();
    // Which matched nodes keep their place: same parent, and in the longest run of such
    // siblings that kept their order.
    std::vector<bool> moved(nb, false);
    // seq holds the rows in A of children that kept their parent, in B's order, and who the B node
    // for each entry.
    std::vector<std::int32_t> seq, who;
    for (std::size_t p = 0; p < nb; ++p) {
        seq.clear();
        who.clear();
        for (std::int32_t c : B.t.nodes[p].children) {
            const std::int32_t x = B.match[static_cast<std::size_t>(c)];
            if (x < 0) continue;
            // x is not A's root, since that is matched to B's root and c is a child; its parent
            // index is therefore valid.
            if (A.match[static_cast<std::size_t>(A.node(x).parent)] != static_cast<std::int32_t>(p)) {
                moved[static_cast<std::size_t>(c)] = true;
                continue;
            }
            seq.push_back(A.row[static_cast<std::size_t>(x)]);
            who.push_back(c);
        }
        // Keeping the longest run leaves the fewest moves. If A has x, y, z and B has z, x, y,
        // then seq is 2, 0, 1: x and y stay and z alone is moved.
        const std::vector<bool> keep = longestIncreasing(seq);
        for (std::size_t i = 0; i < who.size(); ++i)
            if (!keep[i]) moved[static_cast<std::size_t>(who[i])] = true;
    }

    std::vector<std::int32_t> addedIndex(nb, -1);
    std::int32_t added = 0;
    // Names a parent by its index in A if it is matched, otherwise by its number among the added
    // nodes. That number is already set, as B is walked in preorder and the parent came earlier.
    const auto refOf = [&](std::int32_t parentB) {
        const std::int32_t x = B.match[static_cast<std::size_t>(parentB)];
        return x >= 0 ? DiffRef{false, A.orig[static_cast<std::size_t>(x)]}
                      : DiffRef{true, addedIndex[static_cast<std::size_t>(parentB)]};
    };
    for (std::size_t k = 0; k < nb; ++k) {
        const auto y = static_cast<std::int32_t>(k);
        const DiffTree::Node& node = B.t.nodes[k];
        const std::int32_t x = B.match[k];
        if (x < 0) {
            DiffChange c;
            c.kind = DiffKind::Added;
            c.b = B.orig[k];
            c.parent = refOf(node.parent);
            c.row = B.row[k];
            c.fields = node.fields;
            d.changes.push_back(std::move(c));
            addedIndex[k] = added++;
            ++d.added;
            continue;
        }
        // A node can be both changed and moved; it then gets two entries, this one first.
        if (const std::uint8_t m = changedFields(A.node(x).fields, node.fields)) {
            DiffChange c;
            c.kind = DiffKind::Changed;
            c.a = A.orig[static_cast<std::size_t>(x)];
            c.b = B.orig[k];
            c.fields = node.fields;
            c.changed = m;
            d.changes.push_back(std::move(c));
            ++d.changed;
        }
        if (y != 0 && moved[k]) {
            DiffChange c;
            c.kind = DiffKind::Moved;
            c.a = A.orig[static_cast<std::size_t>(x)];
            c.b = B.orig[k];
            c.parent = refOf(node.parent);
            c.row = B.row[k];
            d.changes.push_back(std::move(c));
            ++d.moved;
        }
    }
    // Sized by the caller's tree and not by A, so nodes that cannot be reached from the root stay
    // at -1.
    d.bOfA.assign(a.nodes.size(), -1);
    for (std::size_t k = 0; k < A.n(); ++k) {
        if (A.match[k] >= 0) d.bOfA[static_cast<std::size_t>(A.orig[k])] = B.orig[static_cast<std::size_t>(A.match[k])];
        if (A.match[k] >= 0) continue;
        // Each removed node gets its own entry, so a lost subtree of five nodes gives five. A
        // child that survives elsewhere has a Moved entry instead.
        DiffChange c;
        c.kind = DiffKind::Removed;
        c.a = A.orig[k];
        d.changes.push_back(std::move(c));
        ++d.removed;
    }
    return d;
}

DiffTree applyDiff(const TreeDiff& diff, const DiffTree& a) {
    const std::size_t na = a.nodes.size();
    if (na == 0) badDiff("no root");
    std::vector<DiffFields> fields;
    fields.reserve(na + diff.added);
    // Ids below na are a's nodes, and added nodes follow at na plus their number. With na = 5 the
    // second added node has id 6.
    for (const auto& n : a.nodes) fields.push_back(n.fields);
    // A detached node leaves its old parent's list but stays in the result, while one that is not
    // alive is gone.
    std::vector<bool> alive(na, true), detached(na, false);
    struct Insert {
        std::int64_t parent;
        std::int32_t row;
        std::int64_t id;
    };
    std::vector<Insert> inserts;
    // Kept aside until all changes are read: whether a parent is removed, or how many added nodes
    // there are, is not known before that.
    std::vector<std::pair<DiffRef, std::size_t>> refs;  // parent ref of each insert
    const auto checkA = [&](std::int32_t i) {
        if (i < 0 || static_cast<std::size_t>(i) >= na) badDiff("no node " + std::to_string(i));
    };
    std::int64_t added = 0;
    for (const DiffChange& c : diff.changes) {
        switch (c.kind) {
        case DiffKind::Removed:
            checkA(c.a);
            if (c.a == 0) badDiff("the root cannot go");
            alive[static_cast<std::size_t>(c.a)] = false;
            break;
        case DiffKind::Changed:
            checkA(c.a);
            fields[static_cast<std::size_t>(c.a)] = c.fields;
            break;
        case DiffKind::Moved:
            checkA(c.a);
            if (c.a == 0) badDiff("the root cannot move");
            detached[static_cast<std::size_t>(c.a)] = true;
            refs.emplace_back(c.parent, inserts.size());
            inserts.push_back({-1, c.row, c.a});
            break;
        case DiffKind::Added:
            fields.push_back(c.fields);
            refs.emplace_back(c.parent, inserts.size());
            inserts.push_back({-1, c.row, static_cast<std::int64_t>(na) + added++});
            break;
        }
    }
    const std::size_t total = na + static_cast<std::size_t>(added);
    for (const auto& [ref, i] : refs) {
        std::int64_t id = ref.index;
        if (ref.added) {
            if (ref.index < 0 || ref.index >= added) badDiff("no added node " + std::to_string(ref.index));
            id += static_cast<std::int64_t>(na);
        } else {
            checkA(ref.index);
            if (!alive[static_cast<std::size_t>(ref.index)]) badDiff("a parent that is removed");
        }
        inserts[i].parent = id;
    }
    // Starts each list with the children that stay, in their old order; the inserts then fill the
    // gaps between them.
    std::vector<std::vector<std::int64_t>> children(total);
    for (std::size_t i = 0; i < na; ++i) {
        if (!alive[i]) continue;
        for (std::int32_t c : a.nodes[i].children)
            if (alive[static_cast<std::size_t>(c)] && !detached[static_cast<std::size_t>(c)]) children[i].push_back(c);
    }
    // Rows are final positions, so each parent's inserts must go in from low to high. With x, y
    // kept and inserts at rows 0 and 3, the first gives three children and row 3 then appends; the
    // other way round, row 3 would lie beyond the list.
    std::stable_sort(inserts.begin(), inserts.end(), [](const Insert& x, const Insert& y) {
        return x.parent != y.parent ? x.parent < y.parent : x.row < y.row;
    });
    for (const Insert& in : inserts) {
        auto& list = children[static_cast<std::size_t>(in.parent)];
        // A row equal to the list's size is allowed and appends.
        if (in.row < 0 || static_cast<std::size_t>(in.row) > list.size()) badDiff("row " + std::to_string(in.row));
        list.insert(list.begin() + in.row, in.id);
    }
    // The result in preorder; a node reached twice or a loop is no tree.
    DiffTree out;
    std::vector<bool> seen(total, false);
    // Begins with a's root under parent -1, which add accepts for the first node. Each entry
    // carries the parent's index in out, known once that parent has been added.
    std::vector<std::pair<std::int64_t, std::int32_t>> stack{{0, -1}};
    while (!stack.empty()) {
        const auto [id, parent] = stack.back();
        stack.pop_back();
        if (seen[static_cast<std::size_t>(id)]) badDiff("a node placed twice");
        seen[static_cast<std::size_t>(id)] = true;
        const std::int32_t me = out.add(parent, fields[static_cast<std::size_t>(id)]);
        const auto& ch = children[static_cast<std::size_t>(id)];
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.emplace_back(*it, me);
    }
    std::size_t placed = 0;
    for (std::size_t i = 0; i < na; ++i) placed += alive[i] ? 1 : 0;
    // Catches what the walk from the root cannot reach, such as two nodes moved under each other,
    // or a surviving child whose removed parent took its place in the tree away.
    if (out.nodes.size() != placed + static_cast<std::size_t>(added)) badDiff("nodes left outside the tree");
    return out;
}

std::vector<std::string> describeDiff(const TreeDiff& diff, const DiffTree& a, const DiffTree& b) {
    std::vector<std::string> lines;
    lines.reserve(diff.changes.size());
    const auto quoted = [](const std::string& s) { return "'" + s + "'"; };
    // The indexes are used unchecked, so a and b must be the trees the diff was made from.
    for (const DiffChange& c : diff.changes) {
        switch (c.kind) {
        case DiffKind::Added:
            lines.push_back("+ " + b.path(c.b));
            break;
        case DiffKind::Removed:
            lines.push_back("- " + a.path(c.a));
            break;
        case DiffKind::Moved:
            lines.push_back("> " + a.path(c.a) + " -> " + b.path(c.b));
            break;
        case DiffKind::Changed: {
            const DiffFields& old = a.nodes[static_cast<std::size_t>(c.a)].fields;
            std::string line = "~ " + a.path(c.a) + ":";
            const auto field = [&](const char* name, const std::string& x, const std::string& y) {
                // The line ends in a colon just before the first field; after that it ends in the
                // closing quote of the last value, so a colon inside a value cannot suppress the
                // comma.
                if (line.back() != ':') line += ',';
                line += std::string(" ") + name + " " + quoted(x) + " -> " + quoted(y);
            };
            if (c.changed & FieldName) field("name", old.name, c.fields.name);
            if (c.changed & FieldTag) field("tag", old.tag, c.fields.tag);
            if (c.changed & FieldImage) field("image", old.image, c.fields.image);
            if (c.changed & FieldType) field("type", std::to_string(old.type), std::to_string(c.fields.type));
            lines.push_back(std::move(line));
            break;
        }
        }
    }
    return lines;
}

}  // namespace frondel

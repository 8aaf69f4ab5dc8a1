// The tree diff: what it reports for the everyday edits, that applying the diff of A to
// B to A gives B for random trees and random edit scripts, and that deep and wide trees
// need no deep stack.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/smallstack.h"
#include "document/document.h"
#include "document/treediff.h"
#include "support/errors.h"
#include "winsys/headless.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel {
namespace {

// Tests the diff on trees held as an array, where parents and children refer to each other by
// index. Edits change those links by hand, so a removed node stays in the array until preorder()
// builds a new tree from what the root still reaches. The central check is that applying
// diffTrees(a, b) to a gives a tree equal to b; it is made for fixed edits, seeded random ones and
// very large trees. Further tests cover the described lines and counters, diffs that must be
// refused, and the tree taken from a document.
DiffFields named(const std::string& name) { return DiffFields{name, "", "Close", 0}; }

// root(a(a1, a2), b, c(c1))
DiffTree sample() {
    DiffTree t;
    // The root has parent -1, and add returns the index that later calls pass as the parent, so a
    // parent has to be added before its children.
    const auto root = t.add(-1, named("root"));
    const auto a = t.add(root, named("a"));
    t.add(a, named("a1"));
    t.add(a, named("a2"));
    t.add(root, named("b"));
    const auto c = t.add(root, named("c"));
    t.add(c, named("c1"));
    return t;
}

// Gives the first match in array order, detached nodes included. Callers use the result as an
// index without checking for -1, so the name must exist.
std::int32_t find(const DiffTree& t, const std::string& name) {
    for (std::size_t i = 0; i < t.nodes.size(); ++i)
        if (t.nodes[i].fields.name == name) return static_cast<std::int32_t>(i);
    return -1;
}

// Moves node i to be child row of parent p (both in t), rebuilding the children lists.
void moveNode(DiffTree& t, std::int32_t i, std::int32_t p, std::size_t row) {
    // Node i must not be the root, whose parent of -1 is no valid index, and p must not lie in the
    // subtree of i, or the links would form a cycle.
    auto& from = t.nodes[static_cast<std::size_t>(t.nodes[static_cast<std::size_t>(i)].parent)].children;
    // Taken out before the insertion, so row counts among the remaining siblings: moving a to row
    // 2 of (a, b, c) first leaves (b, c) and then gives (b, c, a).
    from.erase(std::find(from.begin(), from.end(), i));
    auto& to = t.nodes[static_cast<std::size_t>(p)].children;
    // A row past the end appends: row 5 in a list of two children becomes row 2.
    to.insert(to.begin() + static_cast<std::ptrdiff_t>(std::min(row, to.size())), i);
    t.nodes[static_cast<std::size_t>(i)].parent = p;
}

void expectExact(const DiffTree& a, const DiffTree& b) {
    const TreeDiff d = diffTrees(a, b);
    EXPECT_TRUE(sameTree(applyDiff(d, a), b));
}

TEST(TreeDiff, EqualTreesHaveNoChanges) {
    const DiffTree t = sample();
    const TreeDiff d = diffTrees(t, t);
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(describeDiff(d, t, t).empty());
}

// One edit of sample() and the lines describeDiff must give for it: ~ for changed fields, + for
// added, - for removed, > for moved with the old and new path. Paths hold names but no rows, so a
// move among siblings shows the same path twice.
struct EditCase {
    const char* what;
    void (*edit)(DiffTree&);
    std::vector<std::string> lines;
};

TEST(TreeDiff, ReportsTheEverydayEditsOneLineEach) {
    const std::vector<EditCase> cases = {
        {"rename", [](DiffTree& t) { t.nodes[static_cast<std::size_t>(find(t, "b"))].fields.name = "B"; },
         {"~ root/b: name 'b' -> 'B'"}},
        {"tag and type", [](DiffTree& t) {
             auto& f = t.nodes[static_cast<std::size_t>(find(t, "a2"))].fields;
             f.tag = "x";
             f.type = 3;
         },
         {"~ root/a/a2: tag '' -> 'x', type '0' -> '3'"}},
        {"add", [](DiffTree& t) { t.add(find(t, "c"), named("c2")); }, {"+ root/c/c2"}},
        {"remove a leaf", [](DiffTree& t) {
             // Only the link from the parent goes; the node itself stays in the array, since
             // erasing it there would shift the indexes of the nodes after it.
             auto& ch = t.nodes[0].children;
             ch.erase(std::find(ch.begin(), ch.end(), find(t, "b")));
         },
         {"- root/b"}},
        {"move to another parent", [](DiffTree& t) { moveNode(t, find(t, "c1"), find(t, "a"), 0); },
         {"> root/c/c1 -> root/a/c1"}},
        {"move down among siblings", [](DiffTree& t) { moveNode(t, find(t, "a"), 0, 2); },
         {"> root/a -> root/a"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DiffTree a = sample();
        DiffTree b = sample();
        c.edit(b);
        b = b.preorder();  // without the nodes taken out
        const TreeDiff d = diffTrees(a, b);
        EXPECT_EQ(describeDiff(d, a, b), c.lines);
        EXPECT_TRUE(sameTree(applyDiff(d, a), b));
    }
}

TEST(TreeDiff, RemovedSubtreeCountsEveryNodeAndMovedSubtreeOnlyItsTop) {
    const DiffTree a = sample();
    DiffTree b = sample();
    moveNode(b, find(b, "c"), find(b, "a"), 5);
    auto& ch = b.nodes[static_cast<std::size_t>(find(b, "a"))].children;
    ch.erase(std::find(ch.begin(), ch.end(), find(b, "a1")));
    b = b.preorder();
    const TreeDiff d = diffTrees(a, b);
    // c takes c1 along, yet only c counts as moved; the one removal is a1.
    EXPECT_EQ(d.moved, 1u);
    EXPECT_EQ(d.removed, 1u);
    EXPECT_EQ(d.added + d.changed, 0u);
    expectExact(a, b);
}

// A random tree of n nodes with names from a small set, so that equal nodes abound.
DiffTree randomTree(std::mt19937& rng, int n) {
    DiffTree t;
    t.add(-1, named("root"));
    // Six names and three types make 18 combinations, so among the 39 nodes below the root of a
    // 40-node tree at least 21 repeat an earlier one.
    std::uniform_int_distribution<int> name(0, 5), type(0, 2);
    for (int i = 1; i < n; ++i) {
        // The parent is drawn from the nodes already present, so every node is connected to the
        // root.
        const auto parent = std::uniform_int_distribution<std::int32_t>(0, static_cast<std::int32_t>(t.size()) - 1)(rng);
        DiffFields f = named("n" + std::to_string(name(rng)));
        f.type = static_cast<std::int16_t>(type(rng));
        t.add(parent, f);
    }
    return t;
}

bool isBelow(const DiffTree& t, std::int32_t node, std::int32_t top) {
    // The walk starts at node itself, so a node counts as below itself. It ends at any negative
    // parent, -1 for the root or -2 for a detached top.
    for (std::int32_t k = node; k >= 0; k = t.nodes[static_cast<std::size_t>(k)].parent)
        if (k == top) return true;
    return false;
}

// One random edit: add, remove a subtree, change a field, move a subtree elsewhere.
void randomEdit(std::mt19937& rng, DiffTree& t) {
    const auto pick = [&] {
        return std::uniform_int_distribution<std::int32_t>(0, static_cast<std::int32_t>(t.size()) - 1)(rng);
    };
    // Nodes under a detached top keep their own valid parent index, so only the walk up to the
    // root shows that they are gone.
    const auto attached = [&](std::int32_t i) { return isBelow(t, i, 0) && (i == 0 || t.nodes[static_cast<std::size_t>(i)].parent >= 0); };
    // Drawing again until an attached node comes up does end, because the root is never detached.
    std::int32_t i = pick();
    while (!attached(i)) i = pick();
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0:
        t.add(i, named("n" + std::to_string(std::uniform_int_distribution<int>(0, 7)(rng))));
        break;
    case 1:
        if (i != 0) {
            auto& ch = t.nodes[static_cast<std::size_t>(t.nodes[static_cast<std::size_t>(i)].parent)].children;
            ch.erase(std::find(ch.begin(), ch.end(), i));
            t.nodes[static_cast<std::size_t>(i)].parent = -2;  // detached: no longer reached
        }
        break;
    case 2:
        t.nodes[static_cast<std::size_t>(i)].fields.name += "'";
        break;
    case 3:
        t.nodes[static_cast<std::size_t>(i)].fields.image = "Leaf";
        break;
    default: {
        if (i == 0) break;
        std::int32_t p = pick();
        // A target inside the moved subtree, or the node itself, would close a cycle. The edit is
        // then skipped, so a round may change less than its number of edits suggests.
        if (!attached(p) || isBelow(t, p, i)) break;
        moveNode(t, i, p, std::uniform_int_distribution<std::size_t>(0, 6)(rng));
        break;
    }
    }
}

TEST(TreeDiff, ApplyingTheDiffOfAToBToAGivesBForRandomTreesAndEdits) {
    // The fixed seed repeats the same generator sequence on every run, so a failing round can be
    // run again.
    std::mt19937 rng(20270101);
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Sizes run from 1 to 40 nodes, and 600 rounds use each size 15 times.
        const DiffTree a = randomTree(rng, 1 + round % 40);
        DiffTree edited = a;
        const int edits = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int e = 0; e < edits; ++e) randomEdit(rng, edited);
        const DiffTree b = edited.preorder();  // drops the detached nodes
        const TreeDiff d = diffTrees(a, b);
        ASSERT_TRUE(sameTree(applyDiff(d, a), b));
        // And the other way round, from a tree held out of preorder.
        ASSERT_TRUE(sameTree(applyDiff(diffTrees(b, edited), b), edited.preorder()));
        // Checked in this direction only: edits can also cancel out or do nothing, so an empty
        // diff after some edits is no error.
        if (edits == 0) {
            EXPECT_TRUE(d.empty());
        }
    }
}

TEST(TreeDiff, DeepChainsAndWideRootsNeedNoDeepStack) {
    testing_util::onSmallStack([] {
        DiffTree chain, wide;
        std::int32_t last = chain.add(-1, named("root"));
        wide.add(-1, named("root"));
        // Each tree ends up with 32767 nodes, one of them that many levels deep. A 256 KiB stack
        // leaves about 8 bytes per level, too little for one call per level.
        for (int i = 0; i < 32766; ++i) {
            last = chain.add(last, named("n" + std::to_string(i % 7)));
            wide.add(0, named("n" + std::to_string(i % 7)));
        }
        DiffTree chain2 = chain;
        chain2.nodes[20000].fields.name = "renamed";
        const TreeDiff d = diffTrees(chain, chain2);
        EXPECT_EQ(d.changed, 1u);
        EXPECT_EQ(d.changes.size(), 1u);
        EXPECT_TRUE(sameTree(applyDiff(d, chain), chain2));
        EXPECT_TRUE(sameTree(applyDiff(diffTrees(chain, wide), chain), wide));
    });
}

TEST(TreeDiff, ADiffThatDoesNotFitTheTreeIsRefused) {
    const DiffTree a = sample();
    TreeDiff d;
    DiffChange c;
    c.kind = DiffKind::Moved;
    c.a = find(a, "a");
    c.parent = DiffRef{false, find(a, "a1")};  // below itself
    d.changes.push_back(c);
    EXPECT_THROW(applyDiff(d, a), AppError);
    // The sample has seven nodes, so index 99 names none of them. The change is altered inside d
    // because push_back stored a copy of c.
    d.changes[0].a = 99;
    EXPECT_THROW(applyDiff(d, a), AppError);
}

TEST(TreeDiff, ADocumentGivesItsTreeFromTheRoot) {
    HeadlessPlatform hp;
    setPlatform(&hp);
    Form form{"frm"};
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "tv");
    TreeDocument doc;
    tv.setDocument(&doc);
    doc.resetToRoot();
    TreeNode* a = tv.add(doc.root(), "k1", "alpha", "Close");
    // The type is kept in the record under the node's key, not in the tree node, so diffTreeOf has
    // to bring both together to give type 2 below.
    doc.nodeData.add("k1").setObjtype(2);
    a->setTag("t");
    const DiffTree t = diffTreeOf(doc);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.nodes[1].fields, (DiffFields{"alpha", "t", "Close", 2}));
    EXPECT_EQ(t.nodes[1].parent, 0);
    setPlatform(nullptr);
}

}  // namespace
}  // namespace frondel

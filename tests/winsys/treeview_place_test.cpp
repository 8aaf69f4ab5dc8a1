// Inserting a node at a given row and moving a subtree to a given row: the order of the
// siblings, the rows every node reports, and what observers are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel {
namespace {

// The keys of a parent's children (nullptr: the top level), checking each reported row.
std::string childKeys(const TreeView& tv, const TreeNode* parent) {
    const auto& list = parent ? parent->children() : tv.topLevel();
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->row(), static_cast<int32_t>(i)) << list[i]->key();
        EXPECT_EQ(list[i]->parent(), parent) << list[i]->key();
        out += list[i]->key();
    }
    return out;
}

struct MoveLog : TreeObserver {
    std::vector<std::string> seen;
    void beginInsert(TreeNode* parent, int32_t row) override {
        seen.push_back("insert " + std::string(parent ? parent->key() : "-") + " " + std::to_string(row));
    }
    void beginMove(TreeNode* node, TreeNode* newParent, int32_t row) override {
        seen.push_back("move " + std::string(node->key()) + " " + std::string(newParent ? newParent->key() : "-") +
                       " " + std::to_string(row));
    }
    void endMove(TreeNode* node) override { seen.push_back("moved " + std::string(node->key())); }
};

struct PlaceFixture : ::testing::Test {
    Form form{"frm"};
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "tv");
    TreeNode* root = tv.add(nullptr, "R", "Root");
    // R: a b c d, and x below a.
    TreeNode* a = tv.add(root, "a", "a");
    TreeNode* b = tv.add(root, "b", "b");
    TreeNode* c = tv.add(root, "c", "c");
    TreeNode* d = tv.add(root, "d", "d");
    TreeNode* x = tv.add(a, "x", "x");
};

TEST_F(PlaceFixture, InsertPutsTheNodeAtTheRowAndRenumbersTheRest) {
    const struct {
        int32_t row;
        const char* order;
    } cases[] = {{0, "nabcd"}, {1, "anbcd"}, {3, "abcnd"}, {4, "abcdn"}};
    for (const auto& cs : cases) {
        MoveLog log;
        tv.addObserver(&log);
        TreeNode* n = tv.insert(root, cs.row, "n", "new", "Leaf");
        tv.removeObserver(&log);
        EXPECT_EQ(childKeys(tv, root), cs.order) << cs.row;
        EXPECT_EQ(n->row(), cs.row);
        EXPECT_EQ(n->image(), "Leaf");
        EXPECT_EQ(tv.find("n"), n);
        EXPECT_EQ(log.seen, std::vector<std::string>{"insert R " + std::to_string(cs.row)});
        tv.remove(n);
        EXPECT_EQ(childKeys(tv, root), "abcd");
    }
}

TEST_F(PlaceFixture, InsertRefusesARowOutsideTheChildrenAndAHeldKey) {
    for (int32_t row : {-1, 5}) {
        try {
            tv.insert(root, row, "n", "new");
            ADD_FAILURE() << row;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::InvalidCall);
        }
    }
    EXPECT_THROW(tv.insert(root, 0, "b", "again"), AppError);
    EXPECT_EQ(childKeys(tv, root), "abcd");
    EXPECT_EQ(tv.count(), 6);
    // The top level takes rows as well.
    tv.insert(nullptr, 0, "t", "top");
    EXPECT_EQ(childKeys(tv, nullptr), "tR");
}

TEST_F(PlaceFixture, MoveToTakesTheRowTheNodeWillHave) {
    const struct {
        const char* node;
        const char* parent;  // "" the top level
        int32_t row;
        const char* rootOrder;
        const char* parentOrder;  // the new parent's children after the move
        const char* aOrder;       // a's children after the move
        const char* told;         // the row the observers hear
    } cases[] = {
        {"a", "R", 2, "bcad", "bcad", "x", "move a R 2"},    // down within the parent
        {"d", "R", 0, "dabc", "dabc", "x", "move d R 0"},    // up within the parent
        {"a", "R", 3, "bcda", "bcda", "x", "move a R 3"},    // to the end of its own parent
        {"c", "a", 0, "abd", "cx", "cx", "move c a 0"},      // into another parent, first
        {"c", "a", 1, "abd", "xc", "xc", "move c a 1"},      // into another parent, last
        {"x", "R", 2, "abxcd", "abxcd", "", "move x R 2"},   // up a level, in the middle
        {"b", "", 0, "acd", "bR", "x", "move b - 0"},        // to the top level
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.node) + " to " + cs.parent + " " + std::to_string(cs.row));
        Form f("frm");
        TreeView& t = f.addAs<TreeView>(ControlKind::TreeView, "tv");
        TreeNode* r = t.add(nullptr, "R", "Root");
        for (const char* k : {"a", "b", "c", "d"}) t.add(r, k, k);
        t.add(t.find("a"), "x", "x");
        TreeNode* to = *cs.parent ? t.find(cs.parent) : nullptr;
        MoveLog log;
        t.addObserver(&log);
        t.find(cs.node)->moveTo(to, cs.row);
        t.removeObserver(&log);
        EXPECT_EQ(childKeys(t, r), cs.rootOrder);
        EXPECT_EQ(childKeys(t, to), cs.parentOrder);
        EXPECT_EQ(childKeys(t, t.find("a")), cs.aOrder);
        EXPECT_EQ(t.find(cs.node)->row(), cs.row);
        EXPECT_EQ(log.seen, (std::vector<std::string>{cs.told, std::string("moved ") + cs.node}));
    }
}

TEST_F(PlaceFixture, MoveToItsOwnPlaceTellsNobodyAndBadMovesChangeNothing) {
    MoveLog log;
    tv.addObserver(&log);
    b->moveTo(root, 1);
    d->setParent(root);  // the last child to the end of its own parent
    EXPECT_TRUE(log.seen.empty());
    const struct {
        TreeNode* node;
        TreeNode* parent;
        int32_t row;
        int32_t error;
    } bad[] = {{b, root, 4, err::InvalidCall},  // one past the end of its own parent
               {b, root, -1, err::InvalidCall},
               {c, a, 2, err::InvalidCall},
               {a, x, 0, err::CannotCreateLoop},
               {a, a, 0, err::CannotCreateLoop}};
    for (const auto& cs : bad) {
        try {
            cs.node->moveTo(cs.parent, cs.row);
            ADD_FAILURE() << cs.node->key() << " " << cs.row;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), cs.error) << cs.node->key() << " " << cs.row;
        }
    }
    tv.removeObserver(&log);
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(childKeys(tv, root), "abcd");
    EXPECT_EQ(childKeys(tv, a), "x");
}

}  // namespace
}  // namespace frondel

// Drag and drop in both modes and switched off, the no-cycle rule, expand and collapse
// of every branch with the folder pictures, and the leaf pictures.
#include "app_fixture.h"

#include <algorithm>

namespace frondel::testing {
namespace {

class DragTest : public AppTest {
protected:
    // root > A(0) > A1(1) > A11(2);  root > B(0) > B1(1)
    void SetUp() override {
        AppTest::SetUp();
        open();
        A = add(root(), "A");
        A1 = add(A, "A1");
        A11 = add(A1, "A11");
        B = add(root(), "B");
        B1 = add(B, "B1");
        tree->TreeView1.hitTester = [this](float, float) { return pointed; };
        tree->doc.markSaved();
    }

    void options(const char* dragdrop, const char* dragall) {
        cOption& o = tree->options();
        o.clear();
        if (dragdrop) o.putStrVal("DRAGDROP", dragdrop);
        if (dragall) o.putStrVal("DRAGALL", dragall);
    }

    // Right-button press on a node and the first move: the drag begins.
    void beginDrag(TreeNode* n, int16_t button = 2) {
        pointed = n;
        tree->TreeView1.onMouseDown(button, 0, 10, 10);
        tree->TreeView1.onMouseMove(button, 0, 12, 12);
    }
    // The node highlighted while the pointer is over n.
    TreeNode* highlightOver(TreeNode* n) {
        pointed = n;
        tree->TreeView1.onDragOver(10, 10, 2);
        return tree->TreeView1.dropHighlight();
    }
    void drop() { tree->TreeView1.onDragDrop(10, 10); }

    TreeNode *A = nullptr, *A1 = nullptr, *A11 = nullptr, *B = nullptr, *B1 = nullptr;
    TreeNode* pointed = nullptr;
};

TEST_F(DragTest, DragBeginsOnlyWithTheRightButtonOverANode) {
    options("1", "1");
    beginDrag(nullptr);
    EXPECT_FALSE(tree->TreeView1.dragging());
    beginDrag(A1, 1);
    EXPECT_FALSE(tree->TreeView1.dragging());
    beginDrag(A1, 3);  // right and left together
    EXPECT_FALSE(tree->TreeView1.dragging());

    beginDrag(A1);
    EXPECT_TRUE(tree->TreeView1.dragging());
    EXPECT_EQ(tree->dragNode, A1);
    EXPECT_EQ(tree->dragLevel, 1);
    EXPECT_TRUE(selected(A1));
    EXPECT_EQ(tree->TreeView1.dragIcon(), tree->IconImage.picture());
    EXPECT_EQ(tree->sb.panel(3).text, "A1");  // the press showed it
}

TEST_F(DragTest, TargetsInEachMode) {
    // node under the pointer -> highlighted?, for dragging A1 (level 1).
    const std::vector<TreeNode*> all = {root(), A, A1, A11, B, B1};
    struct Mode {
        const char* dragdrop;
        const char* dragall;
        std::vector<TreeNode*> valid;
    };
    const Mode modes[] = {
        {nullptr, nullptr, {}},         // switched off (keys missing)
        {"0", "1", {}},                 // switched off
        {"1", nullptr, {A, B}},         // same level: parents at level 0
        {"1", "0", {A, B}},
        {"1", "1", {root(), A, B, B1}}, // any node but A1 and below
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(std::string(m.dragdrop ? m.dragdrop : "-") + "/" + (m.dragall ? m.dragall : "-"));
        options(m.dragdrop, m.dragall);
        tree->overNode = nullptr;
        beginDrag(A1);
        for (TreeNode* n : all) {
            const bool want = std::find(m.valid.begin(), m.valid.end(), n) != m.valid.end();
            EXPECT_EQ(highlightOver(n), want ? n : nullptr) << n->text();
            EXPECT_EQ(highlightOver(nullptr), nullptr);
        }
        drop();
    }
}

TEST_F(DragTest, DropMovesTheSubtreeAndMarksTheTreeChanged) {
    options("1", "0");
    const std::string key(A1->key());
    beginDrag(A1);
    ASSERT_EQ(highlightOver(B), B);
    drop();
    EXPECT_EQ(A1->parent(), B);
    EXPECT_EQ(B->lastChild(), A1);
    EXPECT_EQ(A11->parent(), A1);
    EXPECT_EQ(A->childCount(), 0);
    EXPECT_EQ(A1->key(), key);
    EXPECT_NE(tree->doc.nodeData.find(key), nullptr);
    EXPECT_TRUE(selected(A1));
    // The collapsed target opens so that the selected node is on screen; the moved node
    // keeps its own state.
    EXPECT_TRUE(B->expanded());
    EXPECT_EQ(B->image(), "Open");
    EXPECT_FALSE(A1->expanded());
    EXPECT_EQ(A1->image(), "Close");
    EXPECT_EQ(tree->TreeView1.dropHighlight(), nullptr);
    EXPECT_FALSE(tree->TreeView1.dragging());
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(tree->dragNode, nullptr);
    EXPECT_EQ(tree->dragLevel, -1);
    // The last node passed over is kept between drags.
    EXPECT_EQ(tree->overNode, B);
}

TEST_F(DragTest, SameLevelModeMovesAChildOfTheRootOnlyToTheRoot) {
    options("1", "0");
    beginDrag(A);
    EXPECT_EQ(highlightOver(B), nullptr);
    EXPECT_EQ(highlightOver(root()), root());
    drop();
    EXPECT_EQ(root()->lastChild(), A);
}

TEST_F(DragTest, DropWithoutTargetChangesNothing) {
    options(nullptr, nullptr);  // switched off
    beginDrag(A1);
    EXPECT_TRUE(tree->TreeView1.dragging());
    EXPECT_EQ(highlightOver(B), nullptr);
    drop();
    EXPECT_EQ(A1->parent(), A);
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_FALSE(tree->TreeView1.dragging());
    EXPECT_EQ(tree->dragNode, nullptr);
}

TEST_F(DragTest, TheRootIsNeverDroppedAnywhere) {
    for (const char* all : {"0", "1"}) {
        options("1", all);
        tree->overNode = nullptr;
        beginDrag(root());
        EXPECT_EQ(tree->dragLevel, -1);
        for (TreeNode* n : {root(), A, A1, A11, B, B1}) EXPECT_EQ(highlightOver(n), nullptr) << n->text();
        drop();
        EXPECT_EQ(root()->parent(), nullptr);
    }
}

TEST_F(DragTest, NeverDroppedBelowItselfEvenWhenAKeyDigitWouldAllowIt) {
    // Keys only carry the level digit they were made with: below a node whose key says
    // level 3 lies a descendant whose key says level 2.
    TreeNode* p = add(B1, "P", "3_100000");
    TreeNode* c = add(p, "C", "2_100001");
    TreeNode* other = add(A11, "other", "2_100002");
    options("1", "0");
    beginDrag(p);
    EXPECT_EQ(tree->dragLevel, 3);
    EXPECT_EQ(highlightOver(c), nullptr);
    EXPECT_EQ(highlightOver(other), other);
    EXPECT_EQ(highlightOver(c), nullptr);
    drop();
    EXPECT_EQ(c->parent(), p);
    EXPECT_EQ(p->parent(), B1);
}

TEST_F(DragTest, RemovedNodesAreForgotten) {
    options("1", "1");
    beginDrag(A1);
    ASSERT_EQ(highlightOver(B), B);
    drop();
    // overNode is B, dragNode was pressed on: removing them must not leave them behind.
    pointed = B1;
    tree->TreeView1.onMouseDown(1, 0, 10, 10);
    select(B);
    tree->mnuRemove_Click();
    EXPECT_EQ(tree->dragNode, nullptr);
    EXPECT_EQ(tree->overNode, nullptr);
}

// ---------------------------------------------------------------- expand and collapse

using ExpandTest = AppTest;

TEST_F(ExpandTest, ButtonsWalkEveryBranchAndSwapFolderPictures) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    TreeNode* a1 = add(a, "a1");
    TreeNode* a11 = add(a1, "a11");
    TreeNode* icon = add(root(), "icon", "", "icons\\misc\\book.ico");
    add(icon, "i1");
    TreeNode* leaf = add(root(), "leaf", "", "Leaf");
    add(leaf, "l1");
    TreeNode* lone = add(root(), "lone");

    t.cmdExpand.userClick();
    for (TreeNode* n : {a, a1, icon, leaf}) EXPECT_TRUE(n->expanded()) << n->text();
    EXPECT_EQ(a->image(), "Open");
    EXPECT_EQ(a1->image(), "Open");
    EXPECT_EQ(icon->image(), "icons\\misc\\book.ico");
    EXPECT_EQ(leaf->image(), "Leaf");
    // Childless nodes are never marked.
    EXPECT_FALSE(a11->expanded());
    EXPECT_FALSE(lone->expanded());
    EXPECT_EQ(lone->image(), "Close");

    t.cmdCollapse.userClick();
    for (TreeNode* n : {a, a1, icon, leaf}) EXPECT_FALSE(n->expanded()) << n->text();
    EXPECT_EQ(a->image(), "Close");
    EXPECT_EQ(a1->image(), "Close");
    EXPECT_EQ(icon->image(), "icons\\misc\\book.ico");
    EXPECT_TRUE(root()->expanded());
    EXPECT_EQ(root()->image(), "Root");

    // The user's own expand and collapse swap the pictures too.
    a->setExpanded(true);
    EXPECT_EQ(a->image(), "Open");
    a->setExpanded(false);
    EXPECT_EQ(a->image(), "Close");
}

TEST_F(ExpandTest, ASelectionHiddenByACollapseMovesToTheCollapsedNode) {
    // Otherwise Del would remove a node the user cannot see.
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    TreeNode* a1 = add(a, "a1");
    TreeNode* a11 = add(a1, "a11");
    TreeNode* b = add(root(), "b");
    add(b, "b1");
    t.cmdExpand.userClick();

    select(a11);
    b->setExpanded(false);  // another branch: the selection stays
    EXPECT_EQ(t.TreeView1.selectedItem(), a11);
    a1->setExpanded(false);  // the user closes the branch holding the selection
    EXPECT_EQ(t.TreeView1.selectedItem(), a1);

    t.cmdExpand.userClick();
    select(a11);
    t.cmdCollapse.userClick();  // "<<": the visible node above it, the root stays open
    EXPECT_EQ(t.TreeView1.selectedItem(), a);
    t.mnuRemove.userClick();
    EXPECT_EQ(t.TreeView1.find(a->key()), nullptr);
    EXPECT_NE(t.TreeView1.find(b->key()), nullptr);

    // The root itself cannot be collapsed by "<<"; collapsed by hand it takes the selection.
    select(b);
    root()->setExpanded(false);
    EXPECT_EQ(t.TreeView1.selectedItem(), root());
}

TEST_F(ExpandTest, DeepChainsAreWalkedWithoutRecursion) {
    Tree& t = open();
    TreeNode* n = root();
    for (int i = 0; i < 30000; ++i) n = t.AddNode(n, "", "", "", "");
    ASSERT_NE(n, nullptr);
    t.TVExpandNode(root());
    EXPECT_TRUE(n->parent()->expanded());
    EXPECT_EQ(n->parent()->image(), "Open");
    select(n);
    t.TVCollapseNode(root());
    EXPECT_FALSE(n->parent()->expanded());
    EXPECT_EQ(t.TreeView1.selectedItem(), root()->child(0));
    t.SetLeafIconNode(root());
    EXPECT_EQ(n->image(), "Leaf");
    EXPECT_EQ(n->parent()->image(), "Close");
}

TEST_F(ExpandTest, SetLeafIconGivesChildlessNodesTheLeafPicture) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    TreeNode* a1 = add(a, "a1");
    TreeNode* b = add(root(), "b");
    t.SetLeafIconNode(root());
    EXPECT_EQ(a->image(), "Close");
    EXPECT_EQ(a1->image(), "Leaf");
    EXPECT_EQ(b->image(), "Leaf");
    EXPECT_EQ(root()->image(), "Root");
    // A childless node passed in gets it itself; a branch later keeps it when expanded.
    TreeNode* c = add(root(), "c");
    t.SetLeafIconNode(c);
    EXPECT_EQ(c->image(), "Leaf");
    add(c, "c1");
    c->setExpanded(true);
    EXPECT_EQ(c->image(), "Leaf");
}

}  // namespace
}  // namespace frondel::testing

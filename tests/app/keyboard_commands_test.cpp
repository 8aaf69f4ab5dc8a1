// The commands that build a tree from the keyboard (Add, Add sibling, Rename), what they
// leave selected, shown and open for typing; the caption's unsaved-changes mark; the
// status bar and the detail panel after an in-place rename.
#include "app_fixture.h"

#include "document/document.h"

namespace frondel::testing {
namespace {

// Drives the window the way a user does, through menu clicks and finished label edits, then checks
// the tree, the panels, the caption and the undo history. The fixture opens the window and hooks
// the start of label edits, so every in-place edit leaves an entry in a log that the tests compare
// with the node they expect. Menu commands go through one helper that opens the Edit menu first,
// because a click depends on the enabled state computed at that moment.
class KeyboardTest : public AppTest {
protected:
    // The hook can only be set after open(), since tree is null until the window exists.
    void SetUp() override {
        AppTest::SetUp();
        open();
        // Which node each in-place edit was opened on.
        tree->TreeView1.onBeforeLabelEdit = [this](bool&) {
            TreeNode* sel = tree->TreeView1.selectedItem();
            // Logs the selection at the moment the edit starts, so a command that opened the edit
            // before selecting its new node would log the wrong one. The key is needed because
            // several nodes can be called "newNode".
            renamed.push_back(sel ? std::string(sel->text()) + "@" + std::string(sel->key()) : "none");
        };
    }
    // Must build the same text@key form as the hook in SetUp, or no comparison can match.
    std::string editedAt(const TreeNode* n) const { return std::string(n->text()) + "@" + std::string(n->key()); }
    // A command of the Edit menu as the user chooses it: the menu opens first.
    bool choose(MenuItem& item) {
        tree->mnuEdit.userOpen();
        return item.userClick();
    }

    std::vector<std::string> renamed;
};

TEST_F(KeyboardTest, AddShowsTheNewChildUnderItsOpenedParentSelectedWithItsNameOpen) {
    TreeNode* a = add(root(), "a");
    add(a, "a1");
    root()->setExpanded(false);  // the parent's own parents open as well
    select(a);
    // Were a already open, the expanded check after the Add would prove nothing.
    ASSERT_FALSE(a->expanded());

    choose(tree->mnuAdd);
    ASSERT_EQ(a->childCount(), 2);
    TreeNode* n = a->child(1);
    EXPECT_EQ(n->text(), "newNode");
    EXPECT_TRUE(a->expanded());
    EXPECT_TRUE(root()->expanded());
    EXPECT_EQ(a->image(), "Open");  // the parent's open-folder picture, as any expand gives
    EXPECT_EQ(tree->TreeView1.selectedItem(), n);
    EXPECT_EQ(tree->sb.panel(3).text, "newNode");
    EXPECT_EQ(tree->sb.panel(1).text, n->key());
    // Comparing the whole vector also proves that no second edit was opened.
    EXPECT_EQ(renamed, std::vector<std::string>{editedAt(n)});
    EXPECT_EQ(tree->history.undoName(), "Add");

    // Undo takes the node away and shows the parent.
    choose(tree->mnuUndo);
    EXPECT_EQ(a->childCount(), 1);
    EXPECT_EQ(tree->TreeView1.selectedItem(), a);
}

TEST_F(KeyboardTest, AddSiblingPutsTheNodeRightBelowTheSelectedOneAtItsLevel) {
    TreeNode* a = add(root(), "a");
    TreeNode* b = add(root(), "b");
    TreeNode* b1 = add(b, "b1");
    TreeNode* b2 = add(b, "b2");
    struct Case {
        TreeNode* selected;
        TreeNode* parent;
        int32_t row;
    };
    // Rows count from zero: below a (row 0) the new node lands at 1, below b (row 1) at 2. The
    // numbers hold for each case only because every pass undoes its own insert.
    const Case cases[] = {{a, root(), 1}, {b, root(), 2}, {b1, b, 1}, {b2, b, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected->text()));
        select(c.selected);
        const int32_t before = c.parent->childCount();
        renamed.clear();
        ASSERT_TRUE(choose(tree->mnuAddSibling));
        ASSERT_EQ(c.parent->childCount(), before + 1);
        TreeNode* n = c.parent->child(c.row);
        EXPECT_EQ(n->text(), "newNode");
        EXPECT_EQ(TreeDocument::nodeLevel(n), TreeDocument::nodeLevel(c.selected));
        EXPECT_EQ(tree->TreeView1.selectedItem(), n);
        EXPECT_EQ(renamed, std::vector<std::string>{editedAt(n)});
        EXPECT_EQ(tree->history.undoName(), "Add");
        choose(tree->mnuUndo);
        EXPECT_EQ(c.parent->childCount(), before);
    }

    // The root is the only top-level node: no sibling, by menu or by shortcut.
    select(root());
    tree->mnuEdit.userOpen();
    EXPECT_FALSE(tree->mnuAddSibling.enabled());
    const int32_t children = root()->childCount();
    // Calls the handler directly, past the disabled menu item, so the handler itself has to refuse
    // the root.
    tree->mnuAddSibling_Click();
    EXPECT_EQ(root()->childCount(), children);
    // Root, a, b, b1 and b2: the undos left no stray node behind.
    EXPECT_EQ(tree->TreeView1.count(), 5);
}

TEST_F(KeyboardTest, RenameAndAddSiblingFollowTheSelection) {
    TreeNode* a = add(root(), "a");
    const struct {
        TreeNode* selected;
        bool rename, sibling;
    } cases[] = {{nullptr, false, false}, {root(), true, false}, {a, true, true}};
    for (const auto& c : cases) {
        tree->TreeView1.setSelectedItem(c.selected);
        // The enabled flags are refreshed when the menu opens; without this they would still
        // describe the previous selection.
        tree->mnuEdit.userOpen();
        EXPECT_EQ(tree->mnuRename.enabled(), c.rename);
        EXPECT_EQ(tree->mnuAddSibling.enabled(), c.sibling);
    }
    select(a);
    renamed.clear();
    EXPECT_TRUE(choose(tree->mnuRename));
    EXPECT_EQ(renamed, std::vector<std::string>{editedAt(a)});
}

TEST_F(KeyboardTest, AnAddThatFailsLeavesTheTreeAsSaved) {
    // Raises only the counter, so the next Add overflows without thousands of nodes being built.
    tree->doc.setNodeCount(kMaxNodeCount);
    tree->doc.markSaved();
    select(root());
    answer({MsgResult::OK});
    choose(tree->mnuAdd);
    ASSERT_EQ(boxTexts().size(), 1u);
    // rfind with position 0 is a starts-with test; the description after the dash is left open.
    EXPECT_EQ(boxTexts()[0].rfind("AddNode:newNode error:6-", 0), 0u) << boxTexts()[0];
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_FALSE(tree->history.canUndo());
    EXPECT_EQ(tree->caption(), "FRONDEL (newtree.tre)");
    EXPECT_TRUE(renamed.empty());
}

TEST_F(KeyboardTest, TheStatusBarAndTheDetailPanelShowANewNameAtOnce) {
    TreeNode* a = add(root(), "a");
    TreeNode* a1 = add(a, "a1");
    select(a);
    ASSERT_EQ(tree->sb.panel(3).text, "a");
    tree->TreeView1.userEndLabelEdit(a, "alpha");
    EXPECT_EQ(tree->sb.panel(3).text, "alpha");

    // A child shown in the panel names its parent: the parent's new name.
    tree->showNode(a1);
    ASSERT_EQ(tree->txtData(5).text(), "alpha");
    // A change of case alone still counts as a new name.
    tree->TreeView1.userEndLabelEdit(a, "ALPHA");
    EXPECT_EQ(tree->txtData(5).text(), "ALPHA");
    // The bar now describes a1, so renaming its parent must not overwrite it.
    EXPECT_EQ(tree->sb.panel(3).text, "a1");
}

TEST_F(KeyboardTest, TheCaptionMarksUnsavedChangesAndClearsAtTheSavedPoint) {
    const std::string file = path("plan.tre");
    const std::string mark = "FRONDEL (plan.tre) *", clean = "FRONDEL (plan.tre)";
    select(root());
    EXPECT_EQ(tree->caption(), "FRONDEL (newtree.tre)");
    choose(tree->mnuAdd);
    EXPECT_EQ(tree->caption(), "FRONDEL (newtree.tre) *");
    answer({MsgResult::OK});
    chooseFile(file);
    ASSERT_TRUE(tree->saveXml());
    EXPECT_EQ(tree->caption(), clean);

    // The steps share one history and must run in this order. The save came after one Add, so a
    // second Add leaves the saved point, one undo returns to it, another goes before it and redo
    // comes back.
    const struct {
        const char* what;
        std::function<void()> run;
        std::string caption;
    } steps[] = {
        {"add", [&] { choose(tree->mnuAdd); }, mark},
        {"undo to the saved tree", [&] { choose(tree->mnuUndo); }, clean},
        {"undo past it", [&] { choose(tree->mnuUndo); }, mark},
        {"redo to it", [&] { choose(tree->mnuRedo); }, clean},
        {"a rename that keeps the name", [&] { tree->TreeView1.userEndLabelEdit(root(), "Root"); }, clean},
        {"a rename", [&] { tree->TreeView1.userEndLabelEdit(root(), "Plan"); }, mark},
        {"its undo", [&] { choose(tree->mnuUndo); }, clean},
    };
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(tree->caption(), s.caption) << s.what;
        EXPECT_EQ(static_cast<bool>(tree->doc.treeModified()), s.caption == mark) << s.what;
    }
    // The single box is the save notice; no step may raise another.
    EXPECT_TRUE(boxTexts().size() == 1u);
}

}  // namespace
}  // namespace frondel::testing

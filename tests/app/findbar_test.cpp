// The find bar of the main window on the headless platform: searching as the user
// types, highlights and revealed branches, stepping with wrap notes, bad patterns, the
// scope, replacing with its undo step and the rules of a name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/findbar.h"
#include "app/tree.h"
#include "app_fixture.h"

namespace frondel::testing {
namespace {

// Root > [fruits > [apple1, pear2, apple3], tools > [saw, apple4 (tag "red")], apple5]
// with every branch collapsed.
class FindBarTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        open();
        fruits = add(root(), "fruits");
        apple1 = add(fruits, "apple1");
        pear2 = add(fruits, "pear2");
        apple3 = add(fruits, "apple3");
        tools = add(root(), "tools");
        saw = add(tools, "saw");
        apple4 = add(tools, "apple4");
        apple4->setTag("red");
        apple5 = add(root(), "apple5");
        fruits->setExpanded(false);
        tools->setExpanded(false);
        tree->history.clear();
        tree->doc.markSaved();
    }
    FindBar& bar() { return tree->findBar(); }
    void type(const std::string& text) { bar().txtFind.userSetText(text); }
    // Enter in the find field, with Shift when back is set.
    void enter(bool back = false) { bar().txtFind.userKeyDown(13, back ? 1 : 0); }
    std::string selected() const {
        const TreeNode* n = tree->TreeView1.selectedItem();
        return n ? std::string(n->text()) : "(none)";
    }
    std::vector<std::string> highlighted() const {
        std::vector<std::string> out;
        tree->TreeView1.forEach([&](TreeNode* n) {
            if (tree->TreeView1.highlighted(n)) out.emplace_back(n->text());
        });
        return out;
    }
    TreeNode *fruits{}, *apple1{}, *pear2{}, *apple3{}, *tools{}, *saw{}, *apple4{}, *apple5{};
};

using Names = std::vector<std::string>;

TEST_F(FindBarTest, CtrlFOpensTheBarAndTypingSearchesAsYouType) {
    EXPECT_FALSE(bar().isOpen());
    tree->mnuFind->userClick();
    ASSERT_TRUE(bar().isOpen());
    EXPECT_FALSE(bar().replaceShown());
    EXPECT_EQ(tree->focused(), &bar().txtFind);
    // The bar takes room at the bottom, above the status bar; the tree view gives it.
    EXPECT_FLOAT_EQ(bar().fraFind.top() + bar().fraFind.height(), tree->sb.top());
    EXPECT_LE(tree->txtLog.top() + tree->txtLog.height(), bar().fraFind.top() + 1);

    tools->setExpanded(true);
    tools->setExpanded(false);
    saw->setExpanded(false);
    type("pear");
    EXPECT_EQ(highlighted(), Names{"pear2"});
    EXPECT_EQ(selected(), "pear2");
    EXPECT_EQ(bar().status(), "1 of 1");
    EXPECT_TRUE(fruits->expanded()) << "a branch holding a match is opened";
    EXPECT_FALSE(tools->expanded()) << "the others are left as they were";

    type("apple");
    EXPECT_EQ(highlighted(), (Names{"apple1", "apple3", "apple4", "apple5"}));
    EXPECT_EQ(selected(), "apple1");
    EXPECT_EQ(bar().status(), "1 of 4");
    EXPECT_TRUE(tools->expanded());

    type("kiwi");
    EXPECT_EQ(highlighted(), Names{});
    EXPECT_EQ(bar().status(), "No match");
    EXPECT_FALSE(tree->doc.treeModified()) << "searching changes nothing";
}

TEST_F(FindBarTest, TheWindowResizedWithTheBarOpenLaysOutAsWithoutIt) {
    // A second window resized the same way, its bar never opened.
    Tree plain;
    plain.load();
    auto geometry = [](const Tree& t) {
        std::vector<float> g;
        const std::vector<const Control*> controls{&t.TreeView1, &t.cmdCollapse, &t.cmdExpand, &t.txtLog, &t.sb};
        for (const Control* c : controls)
            for (float v : {c->left(), c->top(), c->width(), c->height()}) g.push_back(v);
        return g;
    };
    ASSERT_EQ(geometry(*tree), geometry(plain));
    tree->mnuReplace->userClick();
    for (Tree* t : {tree.get(), &plain}) {
        t->move(t->left(), t->top(), 9000, 8000);
        t->move(t->left(), t->top(), 12000, 6500);
    }
    EXPECT_FLOAT_EQ(bar().fraFind.width(), tree->clientWidth());
    EXPECT_FLOAT_EQ(bar().fraFind.top() + bar().fraFind.height(), tree->sb.top());
    EXPECT_FLOAT_EQ(tree->TreeView1.height(), plain.TreeView1.height() - bar().height());
    bar().close();
    const std::vector<float> a = geometry(*tree), b = geometry(plain);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 0.01f) << "value " << i;
}

TEST_F(FindBarTest, EnterAndF3StepThroughTheMatchesAndWrapWithANote) {
    tree->mnuFind->userClick();
    type("apple");
    struct Step {
        std::function<void()> press;
        const char* selected;
        const char* status;
    } steps[] = {
        {[&] { enter(); }, "apple3", "2 of 4"},
        {[&] { tree->mnuSearchNext.userClick(); }, "apple4", "3 of 4"},  // F3
        {[&] { bar().cmdFindNext.userClick(); }, "apple5", "4 of 4"},
        {[&] { enter(); }, "apple1", "1 of 4 (wrapped to the first match)"},
        {[&] { enter(true); }, "apple5", "4 of 4 (wrapped to the last match)"},
        {[&] { tree->mnuFindPrevious->userClick(); }, "apple4", "3 of 4"},  // Shift+F3
        {[&] { bar().cmdFindPrevious.userClick(); }, "apple3", "2 of 4"},
    };
    for (const Step& s : steps) {
        s.press();
        EXPECT_EQ(selected(), s.selected);
        EXPECT_EQ(bar().status(), s.status);
    }
    // A match the user selects by hand is where the next step starts.
    select(apple5);
    enter();
    EXPECT_EQ(selected(), "apple1");
}

TEST_F(FindBarTest, EscClosesTheBarAndF3IsSearchNextAgain) {
    tree->mnuFind->userClick();
    type("apple");
    ASSERT_FALSE(highlighted().empty());
    const float treeHeight = tree->TreeView1.height();
    // Esc presses the window's cancel button, which only the open bar has.
    EXPECT_TRUE(bar().cmdFindClose.isCancel());
    bar().cmdFindClose.userClick();
    EXPECT_FALSE(bar().isOpen());
    EXPECT_FALSE(bar().cmdFindClose.visibleOnForm());
    EXPECT_EQ(tree->focused(), &tree->TreeView1);
    EXPECT_EQ(highlighted(), Names{});
    EXPECT_GT(tree->TreeView1.height(), treeHeight) << "the tree view gets its room back";
    // Closed, F3 is the search dialog's Search next again: with no search made, nothing.
    select(apple1);
    tree->mnuSearchNext.userClick();
    EXPECT_EQ(selected(), "apple1");
    // Ctrl+Shift+F: the search dialog, whose Search next F3 runs while the bar is closed.
    hp.modalUser = [](Form& form) {
        form.control("txtSearch").userSetText("pear");
        form.control("cmdSearch").userClick();
    };
    tree->mnuSearch.userClick();
    EXPECT_EQ(selected(), "pear2");
    tree->mnuFind->userClick();
    type("apple");
    tree->mnuSearchNext.userClick();
    EXPECT_EQ(bar().status(), "2 of 4") << "open, F3 is the bar's";
    bar().close();
    tree->mnuSearchNext.userClick();
    EXPECT_EQ(tree->txtLog.text(), "search for pear failed.") << "closed, F3 is the dialog's Search next";
}

TEST_F(FindBarTest, ABadRegularExpressionIsMarkedInTheFieldWithTheReason) {
    tree->mnuFind->userClick();
    const uint32_t normal = bar().txtFind.backColor();
    bar().chkRegex.userSetValue(1);
    type("apple(");
    EXPECT_EQ(bar().txtFind.backColor(), FindBar::kBadPatternColor);
    EXPECT_NE(bar().txtFind.toolTip().find("missing )"), std::string::npos) << bar().txtFind.toolTip();
    EXPECT_EQ(bar().status(), "Bad regular expression: " + bar().txtFind.toolTip());
    EXPECT_EQ(highlighted(), Names{});
    type("^apple[13]$");
    EXPECT_EQ(bar().txtFind.backColor(), normal);
    EXPECT_EQ(bar().txtFind.toolTip(), "");
    EXPECT_EQ(highlighted(), (Names{"apple1", "apple3"}));
    // The options search again at once.
    bar().chkRegex.userSetValue(0);
    EXPECT_EQ(bar().status(), "No match");
    type("APPLE");
    EXPECT_EQ(bar().status(), "1 of 4");
    bar().chkMatchCase.userSetValue(1);
    EXPECT_EQ(bar().status(), "No match");
    bar().chkMatchCase.userSetValue(0);
    bar().cmbFindIn.setListIndex(1);  // tags
    type("red");
    EXPECT_EQ(highlighted(), Names{"apple4"});
}

TEST_F(FindBarTest, TheSubtreeScopeIsTheNodeSelectedWhenTheBarOpened) {
    select(fruits);
    tree->mnuFind->userClick();
    bar().chkSubtree.userSetValue(1);
    EXPECT_EQ(bar().chkSubtree.toolTip(), "The subtree of fruits");
    type("p");
    EXPECT_EQ(highlighted(), (Names{"apple1", "pear2", "apple3"}));
    // Stepping moves the selection, not the scope.
    for (int i = 0; i < 3; ++i) enter();
    EXPECT_EQ(selected(), "apple1");
    EXPECT_EQ(bar().status(), "1 of 3 (wrapped to the first match)");
    // Reopened by Ctrl+F or Ctrl+H while open, the bar keeps its scope.
    tree->mnuReplace->userClick();
    EXPECT_EQ(highlighted(), (Names{"apple1", "pear2", "apple3"}));
    EXPECT_TRUE(bar().replaceShown());
    tree->mnuFind->userClick();
    EXPECT_TRUE(bar().replaceShown()) << "an open bar keeps its replace row";
    bar().chkSubtree.userSetValue(0);
    EXPECT_EQ(highlighted().size(), 5u);
    // Closed and opened again, the scope is the node selected then.
    bar().close();
    select(tools);
    tree->mnuFind->userClick();
    bar().chkSubtree.userSetValue(1);
    EXPECT_EQ(highlighted(), Names{"apple4"});
}

TEST_F(FindBarTest, ASearchThatRunsOutOfTimeSaysSoAndEnterSearchesOn) {
    bar().budget = std::chrono::steady_clock::duration::zero();
    tree->mnuFind->userClick();
    // One node is looked at before the budget counts: "fruits", no match.
    type("apple");
    EXPECT_EQ(bar().matches().size(), 0u);
    EXPECT_EQ(bar().status(), "No match yet: the search stopped early, Enter searches on");
    enter();
    EXPECT_EQ(bar().matches().size(), 4u);
    EXPECT_EQ(bar().status(), "1 of 4");
    EXPECT_EQ(selected(), "apple1");
    // A search that stops after finding some says how many it has.
    type("fruits");
    EXPECT_EQ(bar().status(), "1 of 1 so far: the search stopped early, Enter searches on");
}

TEST_F(FindBarTest, ReplaceAllIsOneUndoStepWithGroupsAndSaysHowManyNodesChanged) {
    tree->mnuReplace->userClick();
    ASSERT_TRUE(bar().replaceShown());
    bar().chkRegex.userSetValue(1);
    type("^apple(\\d)$");
    bar().txtReplace.userSetText("fruit-\\1");
    bar().cmdReplaceAll.userClick();
    EXPECT_EQ(bar().status(), "Replaced in 4 nodes");
    EXPECT_EQ(apple1->text(), "fruit-1");
    EXPECT_EQ(apple4->text(), "fruit-4");
    EXPECT_EQ(apple4->tag(), "red");
    EXPECT_EQ(pear2->text(), "pear2");
    EXPECT_EQ(highlighted(), Names{}) << "nothing matches any more";
    EXPECT_TRUE(tree->doc.treeModified());
    ASSERT_EQ(tree->history.size(), 1u);
    EXPECT_EQ(tree->history.undoName(), "Replace all");

    tree->mnuUndo.userClick();
    for (TreeNode* n : {apple1, apple3, apple4, apple5}) EXPECT_EQ(n->text().substr(0, 5), "apple");
    EXPECT_EQ(highlighted().size(), 4u) << "the matches are back, and highlighted";
    EXPECT_FALSE(tree->doc.treeModified()) << "back at the saved point";
    tree->mnuRedo.userClick();
    EXPECT_EQ(apple5->text(), "fruit-5");
}

TEST_F(FindBarTest, ReplaceChangesTheCurrentMatchAndGoesToTheNext) {
    tree->mnuReplace->userClick();
    type("apple");
    bar().txtReplace.userSetText("plum");
    EXPECT_EQ(selected(), "apple1");
    bar().cmdReplace.userClick();
    EXPECT_EQ(apple1->text(), "plum1");
    EXPECT_EQ(selected(), "apple3");
    EXPECT_EQ(bar().status(), "Replaced in 1 node. 1 of 3");
    bar().txtReplace.userKeyDown(13, 0);  // Enter in the replace field
    EXPECT_EQ(apple3->text(), "plum3");
    EXPECT_EQ(selected(), "apple4");
    EXPECT_EQ(tree->history.size(), 2u);
    EXPECT_EQ(tree->history.undoName(), "Replace");
    tree->mnuUndo.userClick();
    EXPECT_EQ(apple3->text(), "apple3");
    EXPECT_EQ(apple1->text(), "plum1");
}

TEST_F(FindBarTest, ReplacingFollowsTheRulesOfARename) {
    // What a rename answers for an empty name.
    answer({MsgResult::OK});
    tree->TreeView1.userEndLabelEdit(saw, "");
    ASSERT_EQ(boxTexts().size(), 1u);
    const std::string emptyMessage = boxTexts()[0];
    EXPECT_EQ(emptyMessage, "A node's name cannot be empty.");
    EXPECT_EQ(saw->text(), "saw");
    EXPECT_FALSE(tree->doc.treeModified());

    tree->mnuReplace->userClick();
    bar().chkWholeWords.userSetValue(1);
    type("saw");
    bar().txtReplace.userSetText("");
    answer({MsgResult::OK});
    bar().cmdReplaceAll.userClick();
    ASSERT_EQ(boxTexts().size(), 2u);
    EXPECT_EQ(boxTexts()[1], emptyMessage);
    EXPECT_EQ(saw->text(), "saw");
    EXPECT_EQ(tree->history.size(), 0u);

    // Too long: the whole Replace all is refused, even the nodes that would be fine.
    bar().chkWholeWords.userSetValue(0);
    type("apple");
    bar().txtReplace.userSetText(std::string(kMaxNameLength, 'x'));
    answer({MsgResult::OK});
    bar().cmdReplaceAll.userClick();
    ASSERT_EQ(boxTexts().size(), 3u);
    EXPECT_EQ(boxTexts()[2], "A node's name can be at most 32767 characters long.");
    EXPECT_EQ(apple1->text(), "apple1");
    EXPECT_EQ(tree->history.size(), 0u);
    answer({MsgResult::OK});
    tree->TreeView1.userEndLabelEdit(saw, std::string(kMaxNameLength + 1, 'y'));
    EXPECT_EQ(boxTexts().back(), boxTexts()[2]) << "a rename says the same";
    // Just at the limit is a name.
    tree->TreeView1.userEndLabelEdit(saw, std::string(kMaxNameLength, 'y'));
    EXPECT_EQ(saw->text().size(), static_cast<size_t>(kMaxNameLength));
}

TEST_F(FindBarTest, ABadReplacementIsMarkedAndChangesNothing) {
    tree->mnuReplace->userClick();
    bar().chkRegex.userSetValue(1);
    type("(apple)");
    bar().txtReplace.userSetText("\\2");
    EXPECT_EQ(bar().txtReplace.backColor(), FindBar::kBadPatternColor);
    bar().cmdReplaceAll.userClick();
    EXPECT_NE(bar().status().find("Bad replacement"), std::string::npos) << bar().status();
    EXPECT_EQ(tree->history.size(), 0u);
}

TEST_F(FindBarTest, TheTreeChangingUnderTheBarIsFollowed) {
    tree->mnuFind->userClick();
    type("apple");
    enter();
    ASSERT_EQ(selected(), "apple3");
    // The current match and the next one go; the step starts from the gap they left.
    tree->TreeView1.remove(apple4);
    tree->TreeView1.remove(apple3);
    enter();
    EXPECT_EQ(selected(), "apple5");
    EXPECT_EQ(bar().status(), "2 of 2");
    EXPECT_EQ(highlighted(), (Names{"apple1", "apple5"}));
    // New and Open empty the tree under the open bar (the removals are unsaved changes).
    answer({MsgResult::No});
    tree->mnuNew.userClick();
    enter();
    EXPECT_EQ(bar().status(), "No match");
}

}  // namespace
}  // namespace frondel::testing

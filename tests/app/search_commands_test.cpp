// Search and Search next of the main window, through the search dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frmsearch.h"
#include "app/tree_dialogs.h"
#include "app_fixture.h"

namespace frondel::testing {
namespace {

class SearchTest : public AppTest {
protected:
    // The user of the next search dialog types text, ticks the boxes and presses Search.
    void find(const std::string& text, bool ignoreCase = false, bool allFields = false) {
        hp.modalUser = [=](Form& form) {
            auto* d = dynamic_cast<frmSearch*>(&form);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->txtSearch.text(), "") << "the dialog opens empty";
            EXPECT_EQ(d->chkIgnore.value(), 0);
            EXPECT_EQ(d->chkAll.value(), 0);
            d->txtSearch.userSetText(text);
            if (ignoreCase) d->chkIgnore.userSetValue(1);
            if (allFields) d->chkAll.userSetValue(1);
            d->cmdSearch.userClick();
        };
        tree->mnuSearch.userClick();
    }
    void next() { tree->mnuSearchNext.userClick(); }

    std::string selected() const {
        const TreeNode* n = tree->TreeView1.selectedItem();
        return n ? std::string(n->text()) : "(none)";
    }
    std::string log() const { return tree->txtLog.text(); }
    bool usedCursor() { return dialogStateOf(*tree).searcher.lastStepUsedCursor(); }
};

TEST_F(SearchTest, ControlsInTabOrderWithTheirCaptionsAndButtons) {
    frmSearch d;
    EXPECT_EQ(d.caption(), "Search...");
    EXPECT_EQ(d.borderStyle, 2);
    EXPECT_EQ(d.startUpPosition, 3);
    struct Row {
        const char* name;
        ControlKind kind;
        const char* caption;
    } rows[] = {
        {"Label1", ControlKind::Label, "Search &for:"},
        {"txtSearch", ControlKind::TextBox, ""},
        {"chkIgnore", ControlKind::CheckBox, "&Ignore case"},
        {"chkAll", ControlKind::CheckBox, "Search &any field"},
        {"cmdSearch", ControlKind::CommandButton, "Search"},
        {"cmfCancel", ControlKind::CommandButton, "Cancel"},
    };
    const auto all = d.controls();
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        const Row& r = rows[i];
        const Control& c = *all[i];
        EXPECT_EQ(c.name(), r.name);
        EXPECT_EQ(c.kind(), r.kind) << r.name;
        EXPECT_EQ(c.caption(), r.caption) << r.name;
    }
    EXPECT_TRUE(d.cmdSearch.isDefault());
    EXPECT_TRUE(d.cmfCancel.isCancel());
}

TEST_F(SearchTest, SearchThenSearchNextThroughEveryMatchThenFailure) {
    open();
    add(root(), "alpha");
    add(root(), "beta");
    add(root(), "alphabet");
    find("alpha");
    EXPECT_EQ(selected(), "alpha");
    EXPECT_EQ(tree->lastMatch, 1);
    EXPECT_EQ(tree->sb.panel(3).text, "alpha") << "the found node is shown";
    EXPECT_EQ(log(), Tree::kHint);
    next();
    EXPECT_EQ(selected(), "alphabet");
    EXPECT_EQ(tree->lastMatch, 2);
    EXPECT_EQ(tree->sb.panel(3).text, "alphabet");
    next();
    EXPECT_EQ(log(), "search for alpha failed.");
    EXPECT_EQ(selected(), "alphabet");
    EXPECT_EQ(tree->lastMatch, 2);
    tree->txtLog.setText("");
    next();
    EXPECT_EQ(log(), "search for alpha failed.");
    EXPECT_EQ(tree->lastMatch, 2);
    // A new Search starts from the first match again.
    find("alpha");
    EXPECT_EQ(selected(), "alpha");
    EXPECT_EQ(tree->lastMatch, 1);
}

TEST_F(SearchTest, SearchOrderIsParentsFirstThenChildrenThenSiblings) {
    open();
    TreeNode* x = add(root(), "x");
    TreeNode* x1 = add(x, "hit 1");
    add(x1, "hit 2");
    add(x, "hit 3");
    add(root(), "hit 4");
    TreeNode* y = add(root(), "y");
    add(add(y, "z"), "hit 5");
    find("hit");
    std::vector<std::string> seen{selected()};
    for (int i = 0; i < 5; ++i) {
        next();
        seen.push_back(selected());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"hit 1", "hit 2", "hit 3", "hit 4", "hit 5", "hit 5"}));
    EXPECT_EQ(log(), "search for hit failed.");
}

TEST_F(SearchTest, IgnoreCaseAndAnyFieldDecideWhatMatches) {
    open();
    TreeNode* n = add(root(), "Alpha Città");
    n->setTag("Tagged beta");
    struct Case {
        std::string text;
        bool ignoreCase, allFields, found;
    } cases[] = {
        {"Alpha", false, false, true},
        {"alpha", false, false, false},
        {"alpha", true, false, true},
        {"CITTÀ", true, false, true},
        {"beta", false, false, false},
        {"beta", false, true, true},
        {"BETA", false, true, false},
        {"BETA", true, true, true},
        {std::string(n->key()), true, true, false},  // keys are never searched
        {"Close", true, true, false},   // nor images
        {"Root", true, true, false},    // the root never matches
        {"oo", true, true, false},
    };
    for (const auto& c : cases) {
        select(root());
        tree->txtLog.setText("");
        find(c.text, c.ignoreCase, c.allFields);
        EXPECT_EQ(selected(), c.found ? n->text() : "Root") << c.text;
        EXPECT_EQ(log(), c.found ? std::string(Tree::kHint) : "search for " + c.text + " failed.") << c.text;
        EXPECT_EQ(tree->lastMatch, c.found ? 1 : 0);
    }
}

TEST_F(SearchTest, AFoundNodeBelowCollapsedParentsIsMadeVisibleAndExpanded) {
    open();
    TreeNode* p = add(root(), "p");
    TreeNode* q = add(p, "q");
    TreeNode* target = add(q, "target");
    add(target, "below");
    ASSERT_FALSE(p->expanded());
    find("target");
    EXPECT_EQ(selected(), "target");
    EXPECT_TRUE(target->expanded());
    EXPECT_TRUE(p->expanded());
    EXPECT_TRUE(q->expanded());
    // Expanding through the tree view's events gives the branches their open picture.
    EXPECT_EQ(p->image(), "Open");
    EXPECT_EQ(q->image(), "Open");
}

TEST_F(SearchTest, NothingHappensWithoutASearchText) {
    open();
    TreeNode* a = add(root(), "alpha");
    add(root(), "alpha 2");
    tree->txtLog.setText("before");
    next();  // before any Search
    EXPECT_TRUE(hp.modalShown.empty());
    EXPECT_EQ(log(), "before");
    EXPECT_EQ(selected(), "Root");

    find("");  // Search for an empty text
    EXPECT_EQ(log(), "before");
    EXPECT_EQ(selected(), "Root");

    find("alpha");
    EXPECT_EQ(tree->lastMatch, 1);
    select(root());
    tree->txtLog.setText("before");
    // Cancel, the close box and a user who just leaves all end the dialog without a text.
    for (auto end : std::vector<std::function<void(frmSearch&)>>{
             [](frmSearch& d) { d.txtSearch.userSetText("alpha"); d.cmfCancel.userClick(); },
             [](frmSearch& d) { d.txtSearch.userSetText("alpha"); d.close(); },
             [](frmSearch& d) { d.txtSearch.userSetText("alpha"); }}) {
        hp.modalUser = [&end](Form& f) { end(dynamic_cast<frmSearch&>(f)); };
        tree->mnuSearch_Click();
        next();
        EXPECT_EQ(selected(), "Root");
        EXPECT_EQ(log(), "before");
        EXPECT_EQ(tree->lastMatch, 1);
    }
    EXPECT_TRUE(a->expanded()) << "only the Search found it";
}

TEST_F(SearchTest, SearchNextAfterEditsCountsInTheEditedTree) {
    open();
    TreeNode* a1 = add(root(), "alpha 1");
    add(root(), "alpha 2");
    add(root(), "alpha 3");
    find("alpha");
    next();
    EXPECT_EQ(selected(), "alpha 2");
    EXPECT_TRUE(usedCursor());
    // A new match before the last one: match number 3 is now "alpha 2" again.
    add(a1, "alpha 1.5");
    next();
    EXPECT_EQ(selected(), "alpha 2");
    EXPECT_EQ(tree->lastMatch, 3);
    EXPECT_FALSE(usedCursor());
    next();
    EXPECT_EQ(selected(), "alpha 3");
    EXPECT_TRUE(usedCursor());
    // A rename takes a match away and a new node adds one: there is no fifth match
    // (continuing from "alpha 3" would have found "alpha 5").
    a1->setText("beta");
    add(root(), "alpha 5");
    tree->txtLog.setText("");
    next();
    EXPECT_EQ(log(), "search for alpha failed.");
    EXPECT_EQ(tree->lastMatch, 4);
    // The in-place rename of the tree view is an edit too: now there are five.
    tree->TreeView1.userEndLabelEdit(a1, "alpha again");
    next();
    EXPECT_EQ(selected(), "alpha 5");
    EXPECT_EQ(tree->lastMatch, 5);
    EXPECT_FALSE(usedCursor());
}

// Sorting reorders the matches: Search next counts in the sorted tree, as after any edit
// (continuing from the last match would visit a match twice or skip one).
TEST_F(SearchTest, SearchNextAfterSortChildrenCountsInTheSortedTree) {
    open();
    add(root(), "x2");
    add(root(), "x1");
    add(root(), "x3");
    find("x");
    EXPECT_EQ(selected(), "x2");
    next();
    EXPECT_EQ(selected(), "x1");
    select(root());
    tree->mnuSortChildren_Click();
    // Sorted: x1 x2 x3. Match number 3 is x3.
    next();
    EXPECT_EQ(selected(), "x3");
    EXPECT_EQ(tree->lastMatch, 3);
    EXPECT_FALSE(usedCursor());
}

TEST_F(SearchTest, SteppingThroughEveryMatchOfAnUnchangedTreeTestsEachNodeOnce) {
    open();
    std::vector<TreeNode*> nodes{root()};
    for (int i = 0; i < 3000; ++i) {
        TreeNode* parent = nodes[static_cast<size_t>(i * 7) % nodes.size()];
        nodes.push_back(add(parent, i % 4 == 0 ? "hit " + std::to_string(i) : "miss"));
    }
    const TreeSearcher& s = dialogStateOf(*tree).searcher;
    find("hit");
    int steps = 1;
    for (int16_t prev = 0; tree->lastMatch != prev; ++steps) {
        prev = tree->lastMatch;
        next();
    }
    EXPECT_EQ(tree->lastMatch, 750);
    EXPECT_EQ(steps, 751);
    // The first Search walked up to the first match; the rest of the walk continued
    // from each match to the next and, at the end, to the last node: one pass in all.
    EXPECT_EQ(s.nodesTested(), 3000u);
    EXPECT_EQ(log(), "search for hit failed.");
}

TEST_F(SearchTest, NewTreeAndOpenForgetTheCursor) {
    open();
    add(root(), "alpha");
    add(root(), "alpha");
    find("alpha");
    tree->newTree();
    add(root(), "alpha");
    tree->txtLog.setText("");
    next();  // lastMatch is 1 and the new tree has a single match
    EXPECT_EQ(log(), "search for alpha failed.");
    EXPECT_FALSE(usedCursor());
}

}  // namespace
}  // namespace frondel::testing

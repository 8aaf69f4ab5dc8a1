// The window-system models: names, focus with validate, queued Tabs, closing, and the
// tree view's structure and events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/apperror.h"
#include "support/errors.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel {
namespace {

using testing_util::errorOf;

TEST(FormModel, NamesAreUniqueWithoutRegardToCaseAndArraysKeepTheirElementsApart) {
    Form f("frm");
    Control& a = f.add(ControlKind::TextBox, "txtName");
    EXPECT_EQ(f.find("TXTNAME"), &a);
    EXPECT_EQ(errorOf([&] { f.add(ControlKind::Label, "txtname"); }), err::ControlNameInUse);
    f.add(ControlKind::TextBox, "txtData", nullptr, 0);
    Control& d3 = f.add(ControlKind::TextBox, "txtData", nullptr, 3);
    EXPECT_EQ(f.find("txtData", 3), &d3);
    EXPECT_EQ(f.find("txtData"), nullptr);
    EXPECT_EQ(errorOf([&] { f.add(ControlKind::TextBox, "txtData", nullptr, 3); }), err::ControlNameInUse);
    EXPECT_EQ(errorOf([&] { f.add(ControlKind::TextBox, "txtData"); }), err::ControlNameInUse);
    // Removing a container removes what it holds, and the names are free again.
    Control& fra = f.add(ControlKind::Frame, "fra");
    f.add(ControlKind::Label, "lblIn", &fra);
    f.remove("fra");
    EXPECT_EQ(f.find("lblIn"), nullptr);
    EXPECT_NO_THROW(f.add(ControlKind::Label, "lblIn"));
    EXPECT_EQ(errorOf([&] { f.remove("nothing"); }), err::InvalidCall);
}

struct FocusForm {
    Form f{"frm"};
    Control& t1 = f.add(ControlKind::TextBox, "t1");
    Control& lbl = f.add(ControlKind::Label, "lbl");
    Control& t2 = f.add(ControlKind::TextBox, "t2");
    Control& hidden = f.add(ControlKind::TextBox, "hidden");
    Control& noStop = f.add(ControlKind::TextBox, "noStop");
    Control& t3 = f.add(ControlKind::TextBox, "t3");
    FocusForm() {
        hidden.setVisible(false);
        noStop.setTabStop(false);
    }
};

TEST(FormModel, ALabelNamesItsBuddyUntilEitherGoes) {
    Form f("frm");
    Control& lbl = f.add(ControlKind::Label, "lblName");
    Control& txt = f.add(ControlKind::TextBox, "txtName");
    Control& other = f.add(ControlKind::Label, "lblOther");
    Control& ok = f.add(ControlKind::CommandButton, "cmdOK");
    lbl.setCaption("&Name && title");
    ok.setCaption("&OK");
    EXPECT_EQ(txt.spokenName(), "");
    EXPECT_EQ(ok.spokenName(), "OK");  // a button speaks its caption

    lbl.setBuddy(&txt);
    EXPECT_EQ(txt.labelledBy(), &lbl);
    EXPECT_EQ(txt.spokenName(), "Name & title");
    lbl.setCaption("&Title");
    EXPECT_EQ(txt.spokenName(), "Title");
    txt.setAccessibleName("Title of the node");
    EXPECT_EQ(txt.spokenName(), "Title of the node");
    txt.setAccessibleName("");

    // A second label takes the box from the first.
    other.setCaption("Other");
    other.setBuddy(&txt);
    EXPECT_EQ(lbl.buddy(), nullptr);
    EXPECT_EQ(txt.spokenName(), "Other");
    // Only labels have buddies, and only on their own form.
    Form g("frm2");
    Control& elsewhere = g.add(ControlKind::TextBox, "txt");
    EXPECT_EQ(errorOf([&] { ok.setBuddy(&txt); }), err::InvalidCall);
    EXPECT_EQ(errorOf([&] { lbl.setBuddy(&elsewhere); }), err::InvalidCall);

    // Removing the box leaves the label without a buddy, and the other way round.
    f.remove("txtName");
    EXPECT_EQ(other.buddy(), nullptr);
    Control& box = f.add(ControlKind::TextBox, "txtName");
    other.setBuddy(&box);
    f.remove("lblOther");
    EXPECT_EQ(box.labelledBy(), nullptr);
    EXPECT_EQ(box.spokenName(), "");
}

TEST(FormModel, MnemonicMarksAreReadAsTheCaptionShowsThem) {
    const struct {
        const char* caption;
        const char* shown;
        char key;
    } cases[] = {
        {"&File", "File", 'F'},  {"Save &as", "Save as", 'A'}, {"Fish && chips", "Fish & chips", 0},
        {"&& &Go", "& Go", 'G'}, {"Plain", "Plain", 0},        {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutMnemonic(c.caption), c.shown) << c.caption;
        EXPECT_EQ(mnemonicOf(c.caption), c.key) << c.caption;
    }
}

TEST(FormModel, StatusPanelsAreSpokenByWhatTheyShow) {
    Form f("frm");
    auto& sb = f.addAs<StatusBar>(ControlKind::StatusBar, "sb");
    sb.addPanel("R2");
    sb.addPanel("");
    sb.addPanel("note");
    sb.setPanelName(1, "Key");
    sb.setPanelName(2, "Tag");
    EXPECT_EQ(sb.spokenPanels(), "Key: R2; Tag: ; note");
}

TEST(FormModel, TabOrderFollowsControlOrderOverControlsThatCanTakeTheFocus) {
    FocusForm ff;
    Form& f = ff.f;
    ASSERT_TRUE(f.focusNext());
    EXPECT_EQ(f.focused(), &ff.t1);
    f.focusNext();
    EXPECT_EQ(f.focused(), &ff.t2);  // the label cannot take the focus
    f.focusNext();
    EXPECT_EQ(f.focused(), &ff.t3);  // hidden and not-a-tab-stop are passed over
    f.focusNext();
    EXPECT_EQ(f.focused(), &ff.t1);  // and round again
    f.focusNext(true);
    EXPECT_EQ(f.focused(), &ff.t3);
    // A control the user clicked that is no tab stop: Tab goes on to its neighbour.
    ASSERT_TRUE(ff.noStop.setFocus());
    f.focusNext();
    EXPECT_EQ(f.focused(), &ff.t3);
    ff.noStop.setFocus();
    f.focusNext(true);
    EXPECT_EQ(f.focused(), &ff.t2);
    EXPECT_FALSE(ff.hidden.setFocus());
}

TEST(FormModel, ValidateThatCancelsKeepsTheFocus) {
    FocusForm ff;
    std::vector<std::string> events;
    bool refuse = true;
    ff.t1.onValidate = [&](bool& cancel) {
        events.push_back("validate");
        cancel = refuse;
    };
    ff.t1.onLostFocus = [&] { events.push_back("lost"); };
    ff.t2.onGotFocus = [&] { events.push_back("got"); };
    ff.t1.setFocus();
    EXPECT_FALSE(ff.t2.setFocus());
    EXPECT_EQ(ff.f.focused(), &ff.t1);
    refuse = false;
    EXPECT_TRUE(ff.t2.setFocus());
    EXPECT_EQ(ff.f.focused(), &ff.t2);
    EXPECT_EQ(events, (std::vector<std::string>{"validate", "validate", "lost", "got"}));
}

TEST(FormModel, QueuedTabsRunAfterTheHandlerReturns) {
    FocusForm ff;
    ff.t1.setFocus();
    Control* focusInHandler = nullptr;
    ff.t1.onKeyPress = [&](int16_t& key) {
        if (key == 13) {
            key = 0;
            ff.f.queueTab();
            focusInHandler = ff.f.focused();
        }
    };
    EXPECT_EQ(ff.t1.userKeyPress(13), 0);
    EXPECT_EQ(focusInHandler, &ff.t1);
    EXPECT_EQ(ff.f.focused(), &ff.t2);
    EXPECT_EQ(ff.f.pendingTabs(), 0);
    EXPECT_EQ(ff.t1.userKeyPress('a'), 'a');
}

TEST(FormModel, CloseAsksFirstAndCanBeRefused) {
    Form f("frm");
    int unloads = 0;
    int16_t refuse = 1;
    std::vector<int16_t> modes;
    f.onQueryUnload = [&](int16_t& cancel, int16_t mode) {
        modes.push_back(mode);
        cancel = refuse;
    };
    f.onUnload = [&] { ++unloads; };
    f.load();
    EXPECT_FALSE(f.close(0));
    EXPECT_FALSE(f.closed());
    refuse = 0;
    EXPECT_TRUE(f.close(1));
    EXPECT_TRUE(f.closed());
    EXPECT_TRUE(f.close());  // already closed: nothing runs again
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(modes, (std::vector<int16_t>{0, 1}));
}

TEST(TreeViewModel, StructureKeysAndMoves) {
    Form f("frm");
    auto& tv = f.addAs<TreeView>(ControlKind::TreeView, "tv");
    TreeNode* root = tv.add(nullptr, "Root", "Root", "Root");
    TreeNode* a = tv.add(root, "a", "A");
    TreeNode* b = tv.add(root, "b", "B");
    TreeNode* a1 = tv.add(a, "a1", "A1");
    EXPECT_EQ(errorOf([&] { tv.add(root, "a", "again"); }), err::KeyNotUnique);
    EXPECT_EQ(a->next(), b);
    EXPECT_EQ(b->previous(), a);
    EXPECT_EQ(b->row(), 1);
    EXPECT_EQ(a1->depth(), 2);
    // Keys are one per document whatever their letter case.
    EXPECT_EQ(errorOf([&] { tv.add(root, "A", "other case"); }), err::KeyNotUnique);
    // A move goes to the end of the new parent's children and renumbers the old ones.
    a->setParent(b);
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_EQ(b->row(), 0);
    EXPECT_EQ(a->parent(), b);
    EXPECT_EQ(errorOf([&] { b->setParent(a1); }), err::CannotCreateLoop);
    EXPECT_EQ(errorOf([&] { b->setParent(b); }), err::CannotCreateLoop);
    // Removing a subtree frees its keys and drops a selection inside it.
    tv.setSelectedItem(a1);
    tv.remove("b");
    EXPECT_EQ(tv.selectedItem(), nullptr);
    EXPECT_EQ(tv.find("a1"), nullptr);
    EXPECT_EQ(tv.count(), 1);
    EXPECT_NE(tv.add(root, "a1", "back"), nullptr);
    EXPECT_EQ(errorOf([&] { tv.remove("missing"); }), err::ElementNotFound);
}

// A chain far deeper than any call stack could take node by node: removing half of it
// and clearing the rest must neither recurse per level nor leave a key behind.
TEST(TreeViewModel, DeepChainsAreRemovedAndClearedWithoutRecursion) {
    Form f("frm");
    auto& tv = f.addAs<TreeView>(ControlKind::TreeView, "tv");
    constexpr int kDepth = 300000;
    TreeNode* n = tv.add(nullptr, "Root", "Root");
    TreeNode* middle = nullptr;
    for (int i = 1; i < kDepth; ++i) {
        n = tv.add(n, "k" + std::to_string(i), "n");
        if (i == kDepth / 2) middle = n;
    }
    EXPECT_EQ(n->depth(), kDepth - 1);
    tv.setSelectedItem(n);
    tv.remove(middle);
    EXPECT_EQ(tv.count(), kDepth / 2);
    EXPECT_EQ(tv.selectedItem(), nullptr);
    EXPECT_EQ(tv.find("k" + std::to_string(kDepth / 2)), nullptr);
    EXPECT_NE(tv.find("k" + std::to_string(kDepth / 2 - 1)), nullptr);
    tv.clear();
    EXPECT_EQ(tv.count(), 0);
    EXPECT_EQ(tv.find("k1"), nullptr);
    EXPECT_TRUE(tv.topLevel().empty());
    EXPECT_NE(tv.add(nullptr, "k1", "again"), nullptr);
}

// A node holds its own copies: the caller's buffers may change or go right after add.
TEST(TreeViewModel, NodesKeepTheirOwnCopyOfWhatTheyAreGiven) {
    Form f("frm");
    auto& tv = f.addAs<TreeView>(ControlKind::TreeView, "tv");
    TreeNode* root = tv.add(nullptr, "Root", "Root");
    std::string key = "key1", text(100, 't'), image = "Leaf";
    TreeNode* a = tv.add(root, key, text, image);
    key.assign("zzzz");
    text.assign(100, 'x');
    image.assign("Open");
    EXPECT_EQ(a->key(), "key1");
    EXPECT_EQ(a->text(), std::string(100, 't'));
    EXPECT_EQ(a->image(), "Leaf");
    EXPECT_EQ(tv.find("key1"), a);
    EXPECT_EQ(tv.find("zzzz"), nullptr);
}

TEST(TreeViewModel, ExpandEventsAndTheHeadlessHitTest) {
    Form f("frm");
    auto& tv = f.addAs<TreeView>(ControlKind::TreeView, "tv");
    std::vector<std::string> events;
    tv.onExpand = [&](TreeNode* n) { events.push_back("+" + std::string(n->key())); };
    tv.onCollapse = [&](TreeNode* n) { events.push_back("-" + std::string(n->key())); };
    TreeNode* root = tv.add(nullptr, "Root", "Root");
    TreeNode* a = tv.add(root, "a", "A");
    tv.add(a, "a1", "A1");
    TreeNode* b = tv.add(root, "b", "B");
    root->setExpanded(true);
    root->setExpanded(true);  // no change, no event
    a->setExpanded(true);
    a->setExpanded(false);
    EXPECT_EQ(events, (std::vector<std::string>{"+Root", "+a", "-a"}));
    // Rows of rowHeight twips over the nodes that show.
    tv.move(0, 0, 3000, 3000);
    EXPECT_EQ(tv.hitTest(10, 0), root);
    EXPECT_EQ(tv.hitTest(10, tv.rowHeight * 1.5f), a);
    EXPECT_EQ(tv.hitTest(10, tv.rowHeight * 2.5f), b);
    EXPECT_EQ(tv.hitTest(10, tv.rowHeight * 3.5f), nullptr);
    EXPECT_EQ(tv.hitTest(-1, 0), nullptr);
}

}  // namespace
}  // namespace frondel

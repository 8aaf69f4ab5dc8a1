// Undo and redo through the main window's commands: what each change takes back, the
// Edit menu's items, the saved point, the redo branch, and random sequences of changes
// undone and redone in full (also through a recovery copy taken at random points).
#include "app_fixture.h"

#include <map>

#include "app/frmedit.h"
#include "app/recoveryfile.h"
#include "winsys/form.h"

namespace frondel::testing {
namespace {

// Everything undo must put back: each node in display order with its place, and the
// document's counts. Pictures are compared as the expand-collapse rule leaves them
// aside: a node made visible by undo opens its folders, "Close" becoming "Open".
struct TreeState {
    struct Node {
        std::string key, text, tag, image, parent;
        int32_t row;
        std::optional<int16_t> type;
        bool operator==(const Node&) const = default;
    };
    std::vector<Node> nodes;
    int16_t nodeCount = 0;
    size_t records = 0;
    bool operator==(const TreeState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TreeState& s) {
    os << "count " << s.nodeCount << ", records " << s.records << "\n";
    for (const auto& n : s.nodes)
        os << "  " << n.parent << "/" << n.row << " " << n.key << " '" << n.text << "' tag '" << n.tag << "' "
           << n.image << " type " << (n.type ? std::to_string(*n.type) : "-") << "\n";
    return os;
}

TreeState stateOf(const TreeDocument& doc, bool exactPictures = false) {
    TreeState s;
    doc.forEach([&](TreeNode* n) {
        std::string image(n->image());
        if (!exactPictures && image == "Open") image = "Close";
        std::optional<int16_t> type;
        if (const cData* d = doc.nodeData.find(n->key())) type = d->objtype();
        s.nodes.push_back({std::string(n->key()), std::string(n->text()), std::string(n->tag()), image,
                           n->parent() ? std::string(n->parent()->key()) : "", n->row(), type});
    });
    s.nodeCount = doc.nodeCount();
    s.records = doc.nodeData.count();
    return s;
}

class UndoTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        open();
        tree->options().putStrVal("DRAGDROP", "1");
        tree->options().putStrVal("DRAGALL", "1");
    }

    Tree& t() { return *tree; }

    // The Edit menu as the user opens it: the enabling rule runs first.
    void openEditMenu() { t().mnuEdit.userOpen(); }
    void undo() {
        openEditMenu();
        ASSERT_TRUE(t().mnuUndo.userClick()) << "Undo is disabled";
    }
    void redo() {
        openEditMenu();
        ASSERT_TRUE(t().mnuRedo.userClick()) << "Redo is disabled";
    }

    TreeNode* addUnder(TreeNode* parent) {
        select(parent);
        const int32_t before = parent->childCount();
        t().mnuAdd_Click();
        return parent->childCount() > before ? parent->lastChild() : nullptr;
    }
    void remove(TreeNode* n) {
        select(n);
        t().mnuRemove_Click();
    }
    void rename(TreeNode* n, const std::string& text) { t().TreeView1.userEndLabelEdit(n, text); }
    void editDialog(TreeNode* n, const std::string& text, const std::string& tag, int16_t type,
                    const std::string& image) {
        select(n);
        hp.modalUser = [=](Form& form) {
            auto& d = dynamic_cast<frmEdit&>(form);
            d.txtText.userSetText(text);
            d.txtTag.userSetText(tag);
            d.cmbType.setListIndex(type);
            d.cmdOK.userClick();
            // The icon the dialog hands back, as if one had been picked.
            d.simage = image;
        };
        t().mnuEditNode_Click();
        hp.modalUser = nullptr;
    }
    void drop(TreeNode* n, TreeNode* target) {
        t().dragNode = n;
        t().TreeView1.beginDrag();
        t().TreeView1.setDropHighlight(target);
        t().TreeView1_DragDrop(0, 0);
    }
};

TEST_F(UndoTest, EachCommandIsTakenBackAndDoneAgainWithItsName) {
    TreeNode* a = addUnder(root());
    TreeNode* b = addUnder(root());
    TreeNode* a1 = addUnder(a);
    addUnder(a1);
    const std::string aKey(a->key()), bKey(b->key()), a1Key(a1->key());
    t().history.clear();
    t().doc.markSaved();

    // Each case starts from where the one before it ended.
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string shownAfterUndo;  // the node selected once the change is undone
        std::string shownAfterRedo;
    };
    const Case cases[] = {
        {"Add", [&] { addUnder(t().TreeView1.find(bKey)); }, bKey, ""},  // "": the added node
        {"Rename", [&] { rename(t().TreeView1.find(a1Key), "renamed | with a bar"); }, a1Key, a1Key},
        {"Edit", [&] { editDialog(t().TreeView1.find(a1Key), "edited", "a tag", 3, "Leaf"); }, a1Key, a1Key},
        {"Move", [&] { drop(t().TreeView1.find(a1Key), t().TreeView1.find(bKey)); }, a1Key, a1Key},
        {"Remove", [&] { remove(t().TreeView1.find(bKey)); }, bKey, "Root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TreeState before = stateOf(t().doc);
        const int32_t counter = t().doc.keyCounter;
        c.change();
        const TreeState after = stateOf(t().doc);
        ASSERT_NE(before, after);
        EXPECT_TRUE(t().doc.treeModified());
        openEditMenu();
        EXPECT_TRUE(t().mnuUndo.enabled());
        EXPECT_EQ(t().mnuUndo.caption(), std::string("&Undo ") + c.name);
        EXPECT_FALSE(t().mnuRedo.enabled());
        EXPECT_EQ(t().mnuRedo.caption(), "&Redo");

        undo();
        EXPECT_EQ(stateOf(t().doc), before);
        EXPECT_FALSE(t().doc.treeModified());  // back at the saved point
        EXPECT_GE(t().doc.keyCounter, counter);  // never lowered: no key is given twice
        TreeNode* sel = t().TreeView1.selectedItem();
        ASSERT_NE(sel, nullptr);
        EXPECT_EQ(sel->key(), c.shownAfterUndo);
        EXPECT_EQ(t().sb.panel(1).text, c.shownAfterUndo);  // the status bar shows it
        for (TreeNode* p = sel->parent(); p; p = p->parent()) EXPECT_TRUE(p->expanded()) << p->key();
        openEditMenu();
        EXPECT_EQ(t().mnuRedo.caption(), std::string("&Redo ") + c.name);
        EXPECT_TRUE(t().mnuRedo.enabled());

        redo();
        EXPECT_EQ(stateOf(t().doc), after);
        EXPECT_TRUE(t().doc.treeModified());
        ASSERT_NE(t().TreeView1.selectedItem(), nullptr);
        if (c.shownAfterRedo.empty()) {
            EXPECT_EQ(t().TreeView1.selectedItem(), t().TreeView1.find(bKey)->lastChild());
        } else {
            EXPECT_EQ(t().TreeView1.selectedItem()->key(), c.shownAfterRedo);
        }
        // The next case starts from here, saved.
        t().history.markSaved();
        t().doc.markSaved();
    }
}

TEST_F(UndoTest, AddBroughtBackByRedoKeepsItsKeyAndKeysAreNeverReused) {
    TreeNode* n = addUnder(root());
    const std::string key(n->key());
    undo();
    EXPECT_EQ(t().TreeView1.find(key), nullptr);
    EXPECT_EQ(t().doc.nodeCount(), 0);
    EXPECT_EQ(t().txtNnodes.text(), "0");
    redo();
    ASSERT_NE(t().TreeView1.find(key), nullptr);
    EXPECT_EQ(t().txtNnodes.text(), "1");
    undo();
    // A new Add after the undo gets a fresh key, and drops the redo of the old one.
    TreeNode* m = addUnder(root());
    EXPECT_NE(m->key(), key);
    openEditMenu();
    EXPECT_FALSE(t().mnuRedo.enabled());
    EXPECT_EQ(t().mnuUndo.caption(), "&Undo Add");
    undo();
    openEditMenu();
    EXPECT_FALSE(t().mnuUndo.enabled());
    EXPECT_EQ(t().mnuUndo.caption(), "&Undo");
}

TEST_F(UndoTest, ChangesThatDidNothingMakeNoEntry) {
    TreeNode* a = addUnder(root());
    TreeNode* b = addUnder(root());
    t().TreeView1.labelEdit = true;
    rename(a, std::string(a->text()));  // the same text
    t().TreeView1.onAfterLabelEdit = [](bool& cancel, std::string&) { cancel = true; };
    rename(a, "refused");
    editDialog(a, std::string(a->text()), "", 0, "Close");  // OK without a change
    hp.modalUser = [](Form& f) { dynamic_cast<frmEdit&>(f).cmdCancel.userClick(); };
    select(a);
    t().mnuEditNode_Click();
    drop(b, root());  // the last child onto its own parent: it stays where it is
    t().dragNode = a;
    t().TreeView1.setDropHighlight(nullptr);
    t().TreeView1_DragDrop(0, 0);  // a drop without a target
    EXPECT_EQ(t().history.size(), 2u);  // the two Adds
    openEditMenu();
    EXPECT_EQ(t().mnuUndo.caption(), "&Undo Add");
}

TEST_F(UndoTest, ModifiedFollowsTheSavedPointAndTheSavePromptStillAsks) {
    const std::string file = path("t.tre");
    addUnder(root());
    answer({MsgResult::OK});
    chooseFile(file);
    ASSERT_TRUE(t().saveXml());
    EXPECT_FALSE(t().doc.treeModified());
    addUnder(root());
    EXPECT_TRUE(t().doc.treeModified());
    undo();
    EXPECT_FALSE(t().doc.treeModified());  // the saved state again
    undo();
    EXPECT_TRUE(t().doc.treeModified());  // before the save
    redo();
    EXPECT_FALSE(t().doc.treeModified());
    // A change from before the saved point drops it: no state is the saved one now.
    undo();
    addUnder(root());
    undo();
    EXPECT_TRUE(t().doc.treeModified());
    // New asks to save the changed tree and then starts with an empty history.
    answer({MsgResult::No});
    t().mnuNew_Click();
    EXPECT_EQ(boxTexts().back().substr(0, 10), "I dati del");
    openEditMenu();
    EXPECT_FALSE(t().mnuUndo.enabled());
    EXPECT_FALSE(t().mnuRedo.enabled());
    EXPECT_FALSE(t().doc.treeModified());
}

TEST_F(UndoTest, OpenAndAStartUpFileStartAnEmptyHistory) {
    addUnder(root());
    answer({MsgResult::OK});
    chooseFile(path("t.tre"));
    ASSERT_TRUE(t().saveXml());
    addUnder(root());
    t().openAtStart(path("t.tre"));
    openEditMenu();
    EXPECT_FALSE(t().mnuUndo.enabled());
    answer({MsgResult::OK});
    chooseFile(path("t.tre"));
    addUnder(root());
    answer({MsgResult::No});
    ASSERT_TRUE(t().openXml());
    openEditMenu();
    EXPECT_FALSE(t().mnuUndo.enabled());
    EXPECT_EQ(t().doc.nodeCount(), 1);
}

TEST_F(UndoTest, RemoveOfABranchComesBackWithItsRecordsPicturesAndOpenFolders) {
    TreeNode* a = addUnder(root());
    TreeNode* a1 = addUnder(a);
    TreeNode* a2 = addUnder(a);
    addUnder(a1);
    addUnder(root());
    a->setExpanded(true);  // its picture opens
    a1->setExpanded(false);
    t().doc.nodeData.item(a2->key()).setObjtype(4);
    a2->setTag("tag");
    t().SetLeafIconNode(a2);
    const TreeState before = stateOf(t().doc, true);
    const std::string aKey(a->key());
    remove(a);
    EXPECT_EQ(t().doc.nodeCount(), 1);
    undo();
    EXPECT_EQ(stateOf(t().doc, true), before);
    EXPECT_TRUE(t().TreeView1.find(aKey)->expanded());
    EXPECT_EQ(t().TreeView1.find(aKey)->image(), "Open");
    EXPECT_EQ(t().txtNnodes.text(), "5");
}

// The bound of the undo history is the settings' UNDOMB, in megabytes; without a usable
// number there, 256 MB.
TEST_F(UndoTest, TheBoundComesFromTheSettings) {
    const struct {
        const char* value;  // nullptr: no such key
        size_t megabytes;
    } rows[] = {{nullptr, 256}, {"64", 64}, {"1", 1},      {"32767", 32767},
                {"0", 256},     {"-5", 256}, {"many", 256}, {"", 256}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value ? r.value : "(none)");
        if (r.value) {
            if (t().options().hasKey("UNDOMB"))
                t().options().chgStrVal("UNDOMB", r.value);
            else
                t().options().putStrVal("UNDOMB", r.value);
        }
        addUnder(root());
        EXPECT_EQ(t().history.byteLimit(), r.megabytes << 20);
    }
}

// Cut and Paste of a branch again and again with a 1 MB bound: the oldest changes go,
// the Undo item says so, and what is kept still undoes and redoes exactly, the saved
// point with the rest.
TEST_F(UndoTest, CutAndPastePastTheBoundDropTheOldestAndTheRestStaysExact) {
    t().options().putStrVal("UNDOMB", "1");
    std::vector<TreeNode*> made{t().AddNode(root(), "", "branch", "", "")};
    for (int i = 1; i < 3000; ++i)
        made.push_back(t().AddNode(made[static_cast<size_t>((i - 1) / 8)], "", "node number " + std::to_string(i),
                                   "tag " + std::to_string(i % 97), i % 3 ? "Close" : "Leaf"));
    made[0]->setExpanded(true);
    t().doc.nodeData.item(made[5]->key()).setObjtype(4);
    t().history.clear();
    t().history.markSaved();
    t().doc.markSaved();

    // The state once i of the 40 changes are done.
    std::vector<TreeState> trail{stateOf(t().doc)};
    for (int pair = 0; pair < 20; ++pair) {
        select(root()->firstChild());
        t().mnuCut_Click();
        trail.push_back(stateOf(t().doc));
        select(root());
        t().mnuPaste_Click();
        trail.push_back(stateOf(t().doc));
        if (pair == 0) {
            t().history.markSaved();
            t().doc.markSaved();
            openEditMenu();
            EXPECT_EQ(t().mnuUndo.toolTip(), "");
        }
    }
    const History& h = t().history;
    const size_t droppedBefore = h.dropped();
    ASSERT_GT(droppedBefore, 2u);  // the saved point went with them
    EXPECT_EQ(h.size() + droppedBefore, 40u);
    EXPECT_LE(h.heldBytes(), h.byteLimit());
    openEditMenu();
    EXPECT_EQ(t().mnuUndo.toolTip(),
              "Undo keeps the last " + std::to_string(h.size()) + " steps (1 MB); older steps were dropped");
    EXPECT_EQ(t().mnuUndo.caption(), "&Undo Paste");

    // An undone Paste holds its branch again, more than the Paste held: the first undo
    // drops the oldest change or two to stay within the bound, the others none.
    while (h.canUndo()) {
        undo();
        ASSERT_EQ(stateOf(t().doc), trail[h.dropped() + h.done()]) << "undo to " << h.done();
        EXPECT_TRUE(t().doc.treeModified());
        EXPECT_LE(h.heldBytes(), h.byteLimit());
    }
    EXPECT_LE(h.dropped(), droppedBefore + 2);
    while (h.canRedo()) {
        redo();
        ASSERT_EQ(stateOf(t().doc), trail[h.dropped() + h.done()]) << "redo to " << h.done();
        EXPECT_LE(h.heldBytes(), h.byteLimit());
    }
    EXPECT_TRUE(t().doc.treeModified());
    EXPECT_EQ(t().doc.nodeCount(), 3000);
    for (const auto& b : boxTexts()) ADD_FAILURE() << b;
}

// Random changes on a random tree through the commands; then every change undone (the
// start again), every change redone (the end again). At random points a recovery copy
// is written and read into a second window: it holds exactly the tree of that moment.
TEST_F(UndoTest, RandomChangesUndoneAndRedoneInFull) {
    Tree copyWindow;
    copyWindow.load();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        if (t().doc.treeModified()) answer({MsgResult::No});
        t().mnuNew_Click();
        hp.boxes.clear();
        auto pick = [&](bool rootToo) {
            std::vector<TreeNode*> all;
            t().TreeView1.forEach([&](TreeNode* n) {
                if (rootToo || n != root()) all.push_back(n);
            });
            return all.empty() ? nullptr : all[rng() % all.size()];
        };
        static const char* texts[] = {"plain", "a|bar", "100%", "line\r\nbreak", "caf\xc3\xa9", "", "tab\there"};
        auto text = [&] { return std::string(texts[rng() % std::size(texts)]) + std::to_string(rng() % 5); };
        for (int i = 0; i < 30; ++i) {
            TreeNode* n = addUnder(pick(true));
            if (rng() % 2) n->setTag(text());
        }
        t().history.clear();
        // The state at each point of the history: trail[i] once i changes are done.
        std::vector<TreeState> trail{stateOf(t().doc)};

        for (int step = 0; step < 60; ++step) {
            switch (rng() % 7) {
            case 0:
            case 1: addUnder(pick(true)); break;
            case 2:
                if (TreeNode* n = pick(false)) remove(n);
                break;
            case 3:
                if (TreeNode* n = pick(false)) rename(n, text());
                break;
            case 4:
                if (TreeNode* n = pick(false))
                    editDialog(n, text(), text(), static_cast<int16_t>(rng() % 9), rng() % 2 ? "Leaf" : "Attrib");
                break;
            case 5: {
                TreeNode* n = pick(false);
                TreeNode* to = pick(true);
                if (n && to && !n->isSelfOrAncestorOf(to)) drop(n, to);
                break;
            }
            case 6:
                // An undo in the middle; the work goes on from there.
                if (t().history.canUndo()) {
                    undo();
                    ASSERT_EQ(stateOf(t().doc), trail[t().history.done()]) << "step " << step;
                }
                break;
            }
            // A recorded change dropped the redo branch; anything else kept it.
            trail.resize(t().history.size() + 1);
            trail[t().history.done()] = stateOf(t().doc);
            if (rng() % 10 == 0) {
                t().doc.forgetSavedPoint();
                t().recovery.update();
                ASSERT_FALSE(t().recovery.copyPath().empty());
                readRecoveryFile(copyWindow.doc, t().recovery.copyPath());
                ASSERT_EQ(stateOf(copyWindow.doc, true), stateOf(t().doc, true));
                EXPECT_EQ(copyWindow.doc.keyCounter, t().doc.keyCounter);
            }
        }
        while (t().history.canUndo()) {
            undo();
            ASSERT_EQ(stateOf(t().doc), trail[t().history.done()]) << "undo to " << t().history.done();
        }
        while (t().history.canRedo()) {
            redo();
            ASSERT_EQ(stateOf(t().doc), trail[t().history.done()]) << "redo to " << t().history.done();
        }
        for (const auto& b : boxTexts()) ADD_FAILURE() << b;
    }
}

}  // namespace
}  // namespace frondel::testing

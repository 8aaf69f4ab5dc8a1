// Keys, levels, AddNode and its failures, Remove, New, the node count and the detail
// panel.
#include "app_fixture.h"
#include "support/displaytext.h"

#include "common/apperror.h"
#include "support/errors.h"

#include <cctype>
#include <map>
#include <optional>
#include <random>

namespace frondel::testing {
namespace {

using DocumentTest = AppTest;

// The number before the underscore is the parent's level plus one; the root's level is -1, so its
// children start at 0. The part after it comes from one counter for the whole document.
TEST_F(DocumentTest, GeneratedKeysCarryTheLevelAndANeverRepeatingCounter) {
    Tree& t = open();
    TreeNode* a = add(root());
    TreeNode* a1 = add(a);
    EXPECT_EQ(a->key(), "0_000001");
    EXPECT_EQ(a1->key(), "1_000002");

    // New keeps the counter going.
    answer({MsgResult::No});
    t.mnuNew_Click();
    EXPECT_EQ(add(root())->key(), "0_000003");

    // Only the first digit of a parent's level is read back from its key.
    TreeNode* nine = add(root(), "nine", "9_000010");
    TreeNode* ten = add(nine);
    TreeNode* two = add(ten);
    // The level of nine is 9, so its child gets 10. From 10_000004 just the first digit, 1, is
    // read back, so the next child gets 1 + 1 = 2.
    EXPECT_EQ(ten->key(), "10_000004");
    EXPECT_EQ(two->key(), "2_000005");

    const std::pair<const TreeNode*, int32_t> levels[] = {
        {nullptr, -1}, {root(), -1}, {nine, 9}, {ten, 1}, {two, 2}};
    for (const auto& [node, level] : levels) EXPECT_EQ(TreeDocument::nodeLevel(node), level);
}

TEST_F(DocumentTest, AddNodeDefaultsAndWhatItLeavesAlone) {
    Tree& t = open();
    // The root is collapsed and the document marked as saved first, so the checks below can tell
    // that adding neither expands the parent nor selects the node, yet does mark the tree as
    // modified.
    root()->setExpanded(false);
    t.doc.markSaved();
    TreeNode* n = t.AddNode(root(), "", "", "", "");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->text(), "newNode");
    EXPECT_EQ(n->image(), "Close");
    EXPECT_EQ(n->tag(), "");
    EXPECT_EQ(n->parent(), root());
    EXPECT_FALSE(selected(n));
    EXPECT_FALSE(root()->expanded());
    EXPECT_TRUE(t.doc.treeModified());
    ASSERT_NE(t.doc.nodeData.find(n->key()), nullptr);
    EXPECT_EQ(t.doc.nodeData.find(n->key())->objtype(), 0);

    TreeNode* m = t.AddNode(n, "", "named", "a tag", "Leaf");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->tag(), "a tag");
    EXPECT_EQ(m->image(), "Leaf");
    EXPECT_EQ(n->lastChild(), m);
    EXPECT_EQ(t.txtNnodes.text(), "2");
}

TEST_F(DocumentTest, AddNodeFailuresAreReportedAndAddNothing) {
    Tree& t = open();
    TreeNode* a = add(root(), "a", "0_000777");
    // A node that only the tree view knows (its record missing).
    t.TreeView1.add(root(), "viewOnly", "v");

    // prepare changes the document just before the attempt, and its effect stays in place for the
    // rows after it.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string key;
        std::string box;
    };
    // 0_000777 is in the tree view too, yet error 457 comes back, so the records are checked
    // before the tree view. ROOT collides with the root's key Root because the records ignore
    // letter case.
    const Case cases[] = {
        {"key held by a record", [] {}, "0_000777",
         "AddNode:x error:457-This key is already associated with an element of this collection"},
        {"key held by a record, other case", [] {}, "ROOT",
         "AddNode:x error:457-This key is already associated with an element of this collection"},
        {"key held by the tree view", [] {}, "viewOnly",
         "AddNode:x error:35602-Key is not unique in collection"},
        {"count at its limit", [&] { t.doc.setNodeCount(kMaxNodeCount); }, "",
         "AddNode:x error:6-Overflow"},
        {"key counter at its limit", [&] {
             // The row before left the node count at its limit. Both overflows give the same
             // message, so the count must come down first, or this row would not show that the key
             // counter is checked as well.
             t.doc.setNodeCount(1);
             t.doc.keyCounter = INT32_MAX;
         }, "",
         "AddNode:x error:6-Overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto records = t.doc.nodeData.count();
        const auto nodes = t.TreeView1.count();
        const int16_t count = t.doc.nodeCount();
        hp.boxes.clear();
        answer({MsgResult::OK});
        EXPECT_EQ(t.AddNode(a, c.key, "x", "", ""), nullptr);
        ASSERT_EQ(hp.boxes.size(), 1u);
        EXPECT_EQ(hp.boxes[0].request.text, c.box);
        EXPECT_EQ(hp.boxes[0].request.buttons, MsgButtons::OK);
        EXPECT_EQ(hp.boxes[0].request.title, "");
        // For viewOnly the records have no objection and the failure comes from the tree view, so
        // this also shows that no record stays behind without its node.
        EXPECT_EQ(t.doc.nodeData.count(), records);
        EXPECT_EQ(t.TreeView1.count(), nodes);
        EXPECT_EQ(t.doc.nodeCount(), count);
    }
}

TEST_F(DocumentTest, GeneratedKeysSkipKeysAReaderGave) {
    Tree& t = open();
    // As the XML reader does: its own counter from 1 for every file.
    for (const char* k : {"0_000001", "0_000002", "0_000003"}) {
        // Keys given this way do not move the document's counter, so the first generated candidate
        // would be 0_000001. The add below finds 1, 2 and 3 taken and settles on 4, and the user
        // sees no error box.
        NewNode fresh;
        fresh.key = k;
        fresh.text = k;
        fresh.type = 0;
        t.doc.add(root(), fresh);
    }
    TreeNode* n = add(root());
    EXPECT_EQ(n->key(), "0_000004");
    EXPECT_EQ(t.doc.keyCounter, 4);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(DocumentTest, RemoveTakesTheSubtreeRecordsAndCount) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    TreeNode* b = add(root(), "b");
    add(a, "a1");
    TreeNode* a2 = add(a, "a2");
    add(a2, "a21");
    EXPECT_EQ(t.txtNnodes.text(), "5");
    const std::string bKey(b->key());

    t.doc.markSaved();
    select(a);
    t.mnuRemove.userClick();
    EXPECT_EQ(t.doc.nodeCount(), 1);
    EXPECT_EQ(t.txtNnodes.text(), "1");
    EXPECT_EQ(t.doc.nodeData.count(), 2u);  // the root and b
    EXPECT_EQ(t.TreeView1.count(), 2);
    EXPECT_TRUE(t.doc.treeModified());

    // Nothing selected, or the root selected: Remove does nothing (also through its
    // shortcut, which does not run the menu's enabling rule).
    t.TreeView1.setSelectedItem(nullptr);
    t.mnuRemove_Click();
    select(root());
    t.mnuRemove_Click();
    EXPECT_EQ(t.TreeView1.count(), 2);
    EXPECT_NE(t.TreeView1.find(bKey), nullptr);
}

TEST_F(DocumentTest, AddCommandAddsUnderTheSelectedNode) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    select(a);
    t.mnuAdd.userClick();
    ASSERT_EQ(a->childCount(), 1);
    EXPECT_EQ(a->firstChild()->text(), "newNode");
    EXPECT_EQ(a->firstChild()->image(), "Close");
    t.TreeView1.setSelectedItem(nullptr);
    t.mnuAdd_Click();
    EXPECT_EQ(t.doc.nodeCount(), 2);
}

TEST_F(DocumentTest, NewStartsAFreshTreeHoldingOnlyTheRoot) {
    Tree& t = open();
    add(add(root(), "a"), "b");
    t.doc.currentFile = "C:\\x\\old.xml";
    // The adds left the tree modified, so New has a question to ask. The answer is queued first
    // because the box opens inside the click; with No the tree is replaced all the same.
    answer({MsgResult::No});
    t.mnuNew.userClick();
    EXPECT_EQ(t.TreeView1.count(), 1);
    EXPECT_EQ(t.doc.nodeData.count(), 1u);
    EXPECT_TRUE(root()->expanded());
    EXPECT_TRUE(selected(root()));
    EXPECT_EQ(root()->text(), "Root");
    EXPECT_EQ(root()->image(), "Root");
    EXPECT_EQ(t.txtNnodes.text(), "0");
    EXPECT_EQ(t.doc.currentFile, "newtree.tre");
    EXPECT_EQ(t.caption(), "FRONDEL (newtree.tre)");
    EXPECT_FALSE(t.doc.treeModified());
}

TEST_F(DocumentTest, ShowNodeFillsPanelsAndParentBoxes) {
    Tree& t = open();
    // The level is read from the first digit alone, so this node shows level 1 in spite of the 12,
    // and its child, with a generated key, gets level 2.
    TreeNode* a = add(root(), "alpha", "12_000001", "Leaf");
    a->setTag("the tag");
    TreeNode* a1 = add(a, "beta");
    t.doc.nodeData.item(a->key()).setObjtype(3);
    t.doc.nodeData.item(a1->key()).setObjtype(1);

    struct Case {
        TreeNode* node;
        std::string key, level, text, type, tag, typeBox, parentName, parentKey, image;
        bool openFile, edit;
    };
    // The rows depend on their order: the root's row expects the type 3 that the first row left in
    // the panel. Open is enabled for the node of type 1, Edit for both nodes other than the root.
    // A node directly below the root gives (is root) as its parent.
    const Case cases[] = {
        {a, "12_000001", "1", "alpha", "3", "the tag", "3 - INI", "(is root)", "(is root)", "Leaf",
         false, true},
        // The root keeps the type shown before.
        {root(), "Root", "0", "Root", "3", "", "3 - INI", "(none)", "(none)", "Root", false, false},
        {a1, std::string(a1->key()), "2", "beta", "1", "", "1 - FILE", "alpha", "12_000001", "Close", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        t.txtLog.setText("");
        t.showNode(c.node);
        EXPECT_EQ(t.txtLog.text(), Tree::kHint);
        EXPECT_EQ(t.sb.panel(1).text, c.key);
        EXPECT_EQ(t.sb.panel(2).text, c.level);
        EXPECT_EQ(t.sb.panel(3).text, c.text);
        EXPECT_EQ(t.sb.panel(4).text, c.type);
        EXPECT_EQ(t.sb.panel(5).text, c.tag);
        EXPECT_EQ(t.txtData(3).text(), c.typeBox);
        EXPECT_EQ(t.txtData(5).text(), c.parentName);
        EXPECT_EQ(t.txtData(6).text(), c.parentKey);
        EXPECT_EQ(t.txtData(7).text(), c.image);
        EXPECT_EQ(t.cmdOpen.enabled(), c.openFile);
        EXPECT_EQ(t.cmdEdit.enabled(), c.edit);
        for (int i : {0, 1, 2, 4}) EXPECT_EQ(t.txtData(i).text(), "");
    }

    // A mouse press shows the node under the pointer, and so does every move of the
    // selection (keys, search, code); a press on empty space shows nothing new.
    TreeNode* pointed = a;
    // The lambda captures pointed by reference, so assigning to that variable later changes what
    // lies under the pointer without a new hit tester.
    t.TreeView1.hitTester = [&](float, float) { return pointed; };
    t.TreeView1.onMouseDown(1, 0, 5, 5);
    EXPECT_EQ(t.sb.panel(3).text, "alpha");
    select(a1);
    EXPECT_EQ(t.sb.panel(3).text, "beta");
    EXPECT_EQ(t.txtData(5).text(), "alpha");
    pointed = nullptr;
    t.TreeView1.onMouseDown(1, 0, 5, 500);
    EXPECT_EQ(t.sb.panel(3).text, "beta");
    EXPECT_EQ(t.dragNode, nullptr);
    select(root());
    EXPECT_EQ(t.sb.panel(3).text, "Root");
    // No selection leaves the last node shown.
    t.TreeView1.setSelectedItem(nullptr);
    EXPECT_EQ(t.sb.panel(3).text, "Root");
}

TEST_F(DocumentTest, OpenFileButtonOpensAnExistingFileNamedInTheTag) {
    Tree& t = open();
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before the command looks for it.
    std::ofstream(path("notes.txt")) << "x";
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "b.txt") << "y";
    TreeNode* n = add(root(), "file");
    t.doc.nodeData.item(n->key()).setObjtype(1);

    struct Case {
        std::string tag;
        std::string opened;  // "" when nothing opens
        std::string box;
    };
    // The second row has a relative tag with a backslash: it is resolved against folder, and the
    // backslash is taken as a separator. The three rows that open nothing each expect a message of
    // their own.
    const Case cases[] = {
        {path("notes.txt"), path("notes.txt"), ""},
        {"sub\\b.txt", (folder / "sub" / "b.txt").string(), ""},
        {path("missing.txt"), "", "The file named in the tag does not exist: " + path("missing.txt")},
        {folder.string(), "", "The tag names a folder or a device, not a file: " + folder.string()},
        {"", "", "The tag of this node names no file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        hp.openedFiles.clear();
        hp.boxes.clear();
        n->setTag(c.tag);
        t.showNode(n);
        if (!c.box.empty()) answer({MsgResult::OK});
        t.cmdOpen.userClick();
        EXPECT_EQ(hp.openedFiles, c.opened.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.opened});
        EXPECT_EQ(boxTexts(), c.box.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.box});
    }

    // A node of another type opens nothing.
    n->setTag(path("notes.txt"));
    t.doc.nodeData.item(n->key()).setObjtype(0);
    hp.openedFiles.clear();
    // The handler is called directly and the button's state plays no part, so the handler itself
    // has to check the type.
    t.cmdOpen_Click();
    EXPECT_TRUE(hp.openedFiles.empty());

    // The desktop refusing the file is reported.
    t.doc.nodeData.item(n->key()).setObjtype(1);
    hp.openSucceeds = false;
    hp.boxes.clear();
    answer({MsgResult::OK});
    t.cmdOpen_Click();
    ASSERT_EQ(hp.boxes.size(), 1u);
    EXPECT_NE(hp.boxes[0].request.text.find("could not be opened"), std::string::npos);
}

// The nodes' records agree with a plain map of upper-case keys through a long random mix
// of adds, finds and removes: generated keys whose numbers also come at other levels,
// near misses of that form, and keys that differ only in letter case. A record keeps its
// type while others come and go.
TEST(NodeRecords, AgreeWithAMapOfUpperCaseKeys) {
    // The document is used without a window. resetToRoot() gives it the root that the adds below
    // need, and the root's record is the reason for the + 1 in the count check.
    TreeDocument doc;
    doc.resetToRoot();
    std::map<std::string, int16_t> model;
    std::mt19937 rng(3);
    auto randomKey = [&] {
        // With 300 numbers, keys come back many times within 30000 steps, so adds meet keys in use
        // and removes meet keys that are present.
        const unsigned n = rng() % 300;
        switch (rng() % 6) {
        case 0: return "0_" + std::to_string(100000 + n);
        case 1: return "1_" + std::to_string(100000 + n);
        case 2: return "2_" + std::to_string(100000 + n);
        // For n = 5 this gives 1_0100005, while case 1 gives 1_100005: the same number with a
        // leading zero, but a different key.
        case 3: return "1_0" + std::to_string(100000 + n);  // seven digits
        case 4: return "key" + std::to_string(n);
        default: return "KEY" + std::to_string(n);
        }
    };
    auto upper = [](std::string k) {
        for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return k;
    };
    for (int step = 0; step < 30000; ++step) {
        const std::string key = randomKey();
        const std::string folded = upper(key);
        auto it = model.find(folded);
        switch (rng() % 3) {
        case 0: {
            NewNode fresh;
            fresh.key = key;
            fresh.text = key;
            fresh.type = static_cast<int16_t>(step % 9);
            if (it == model.end()) {
                TreeNode* n = doc.add(doc.root(), fresh);
                EXPECT_EQ(n->record()->objtype(), step % 9) << key;
                model.emplace(folded, static_cast<int16_t>(step % 9));
            } else {
                // A refused add must change neither side; the count check at the end of the step
                // would notice a leftover record.
                EXPECT_EQ(testing_util::errorOf([&] { doc.add(doc.root(), fresh); }), err::KeyInUse) << key;
            }
            break;
        }
        case 1:
            if (it == model.end()) {
                EXPECT_THROW(doc.nodeData.remove(key), AppError) << key;
            } else {
                // The node may have been added as key7 and be removed as KEY7, hence
                // findAnyCase(). The nodes all sit directly below the root, so a removal takes
                // exactly one record and one model entry.
                doc.removeNode(doc.findAnyCase(key));
                model.erase(it);
            }
            break;
        default: {
            const cData* d = doc.nodeData.find(key);
            ASSERT_EQ(d != nullptr, it != model.end()) << key;
            if (d) {
                EXPECT_EQ(d->objtype(), it->second) << key;
            }
        }
        }
        ASSERT_EQ(doc.nodeData.count(), model.size() + 1);  // and the root's
    }
    // The model holds upper-case keys, so this last pass also has to find a record stored as key7
    // when asked for KEY7.
    for (const auto& [key, type] : model) ASSERT_EQ(doc.nodeData.item(key).objtype(), type) << key;
    // After the reset the root's record is the one left, and the model still supplies a key that
    // must no longer be found.
    doc.resetToRoot();
    EXPECT_EQ(doc.nodeData.count(), 1u);
    EXPECT_EQ(doc.nodeData.find(model.begin()->first), nullptr);
}

// A file that would run (an execute bit, or a desktop entry by its name or by its
// content) opens only after the user says Yes to "... is a program. Run it?", whose Enter
// answer is No; others open at once. Control characters of the path are shown escaped.
TEST_F(DocumentTest, OpenFileAsksBeforeOpeningAProgram) {
    Tree& t = open();
    std::ofstream(path("run.sh")) << "#!/bin/sh\n";
    std::filesystem::permissions(path("run.sh"), std::filesystem::perms::owner_all);
    std::ofstream(path("other.sh")) << "#!/bin/sh\n";
    // The execute bit is set for others and not for the owner; that is enough for the question to
    // be asked.
    std::filesystem::permissions(path("other.sh"), std::filesystem::perms::owner_read | std::filesystem::perms::others_exec);
    std::ofstream(path("app.Desktop")) << "[Desktop Entry]\nExec=true\n";
    // The name gives no hint here. The header still counts after a byte order mark, a comment line
    // and a blank line, with spaces around it and CRLF line ends.
    std::ofstream(path("launcher")) << "\xEF\xBB\xBF# made by hand\r\n\r\n  [Desktop Entry]  \r\nExec=true\r\n";
    // The same header after an ordinary line of text does not make a desktop entry, so this file
    // opens without a question.
    std::ofstream(path("notes.txt")) << "how to write one:\n[Desktop Entry]\nExec=true\n";
    // Shown as they are, the line breaks would move the .sh ending away from report.pdf in the
    // question, so the box must show \n, \x1B and \t in their place.
    const std::string tricky = "report.pdf\n\nx\x1b[8m\t.sh";
    std::ofstream(path(tricky)) << "#!/bin/sh\n";
    std::filesystem::permissions(path(tricky), std::filesystem::perms::owner_all);
    std::ofstream(path("plain.txt")) << "x";
    TreeNode* n = add(root(), "file");
    t.doc.nodeData.item(n->key()).setObjtype(1);

    struct Case {
        std::string file;
        std::optional<MsgResult> answer;  // none: no question is asked
        bool opens;
        std::string shown = "";  // the path as the question shows it, when not as it is
    };
    const Case cases[] = {
        {"run.sh", MsgResult::No, false},
        {"run.sh", MsgResult::Yes, true},
        {"other.sh", MsgResult::No, false},
        {"app.Desktop", MsgResult::No, false},
        {"app.Desktop", MsgResult::Yes, true},
        {"launcher", MsgResult::No, false},
        {"launcher", MsgResult::Yes, true},
        {"notes.txt", std::nullopt, true},
        {tricky, MsgResult::No, false, path("report.pdf\\n\\nx\\x1B[8m\\t.sh")},
        {"plain.txt", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        hp.openedFiles.clear();
        hp.boxes.clear();
        n->setTag(path(c.file));
        t.showNode(n);
        if (c.answer) answer({*c.answer});
        t.cmdOpen.userClick();
        EXPECT_EQ(hp.openedFiles, c.opens ? std::vector<std::string>{path(c.file)} : std::vector<std::string>{});
        if (!c.answer) {
            EXPECT_TRUE(hp.boxes.empty());
            continue;
        }
        ASSERT_EQ(hp.boxes.size(), 1u);
        const MessageBoxRequest& r = hp.boxes[0].request;
        EXPECT_EQ(r.text, (c.shown.empty() ? path(c.file) : c.shown) + " is a program. Run it?");
        EXPECT_EQ(r.buttons, MsgButtons::YesNo);
        EXPECT_EQ(r.defaultButton, MsgResult::No);
    }
}

// The status bar panels and the parent box show the first kDisplayChars characters and an
// ellipsis. The cut is made for display only: the node's text and tag are compared in full at the
// end.
TEST_F(AppTest, ShowNodeCutsLongTextsButTheNodeKeepsThem) {
    Tree& t = open();
    const std::string longName = std::string(300000, 'n') + "end";
    const std::string longTag(100000, 't');
    TreeNode* parent = add(root(), longName);
    parent->setTag(longTag);
    TreeNode* child = add(parent, "short");
    const std::string cutName = std::string(kDisplayChars, 'n') + "\u2026";

    t.showNode(parent);
    EXPECT_EQ(t.sb.panel(3).text, cutName);
    EXPECT_EQ(t.sb.panel(5).text, std::string(kDisplayChars, 't') + "\u2026");
    // Showing the child puts the parent's long name in the parent box, which has to cut it as
    // well, while the child's short text gets no ellipsis.
    t.showNode(child);
    EXPECT_EQ(t.txtData(5).text(), cutName);
    EXPECT_EQ(t.sb.panel(3).text, "short");
    EXPECT_EQ(parent->text(), longName);
    EXPECT_EQ(parent->tag(), longTag);
}

}  // namespace
}  // namespace frondel::testing

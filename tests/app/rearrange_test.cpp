// The rearranging commands of the main window on the headless platform: moves among
// siblings and levels, the clipboard's two forms, Paste with fresh keys and the node
// limit, Sort children, and Print preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/outline.h"
#include "rearrange_fixture.h"

namespace frondel::testing {
namespace {

using Command = MenuItem* Tree::*;

// One move: the outline to build, the node to select, the command to click and the outline
// expected afterwards. Names are separated by spaces and a node's children stand in parentheses,
// so "A(a1 a2) B" is A with two children, followed by B.
struct MoveCase {
    const char* start;
    const char* node;
    Command command;
    const char* after;  // nullptr: the command is not offered and changes nothing
};

class MoveTest : public RearrangeTest, public ::testing::WithParamInterface<MoveCase> {};

// Each case runs down one of two paths: a refused command must leave the tree as it was, an
// offered one must move the node together with everything below it.
TEST_P(MoveTest, MovesTheSubtreeKeepingKeysRecordsAndCount) {
    const MoveCase& c = GetParam();
    auto nodes = build(c.start);
    // The cases name the root "Root", and it is taken from the fixture here; other names are
    // looked up with at(), which throws on a name the outline lacks.
    TreeNode* node = std::string(c.node) == "Root" ? root() : nodes.at(c.node);
    // The texts of the subtree in outline order, taken before the move. The same list is built
    // again afterwards, so a child lost or reordered on the way shows up.
    const std::vector<std::string> subtreeBefore = [&] {
        std::vector<std::string> keys;
        for (const auto& n : copyOutline(tree->doc, node)) keys.push_back(n.text);
        return keys;
    }();
    // Copied into a string of its own, so that the comparison after the move is with the old key
    // and not with whatever the node holds by then.
    const std::string key(node->key());
    const int16_t count = tree->doc.nodeCount();
    select(node);
    MenuItem& item = *(tree.get()->*c.command);
    // A null expectation means the command is greyed out and a click on it is not carried out. The
    // shape must still equal the start, and the document must not count as changed.
    if (!c.after) {
        EXPECT_FALSE(item.enabled());
        EXPECT_FALSE(item.userClick());
        EXPECT_EQ(shapeOf(root()), c.start);
        EXPECT_FALSE(tree->doc.treeModified());
        return;
    }
    ASSERT_TRUE(item.enabled());
    ASSERT_TRUE(item.userClick());
    EXPECT_EQ(shapeOf(root()), c.after);
    EXPECT_EQ(node->key(), key);
    // The old key still finds the very same node object: a move relinks the node and does not
    // replace it with a copy.
    EXPECT_EQ(tree->TreeView1.find(key), node);
    std::vector<std::string> subtreeAfter;
    for (const auto& n : copyOutline(tree->doc, node)) subtreeAfter.push_back(n.text);
    EXPECT_EQ(subtreeAfter, subtreeBefore);
    EXPECT_EQ(tree->doc.nodeCount(), count);
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(tree->TreeView1.selectedItem(), node);
    // Walks from the new parent up to the root. A single closed ancestor would hide the moved
    // node, which is still the selected one.
    for (const TreeNode* p = node->parent(); p; p = p->parent()) EXPECT_TRUE(p->expanded()) << p->text();
    expectInvariants(tree->doc);
}

// Up and Down swap a node with its neighbour and are refused at either end. Indent makes it the
// last child of the sibling before it, so a first sibling such as A in "A B" cannot be indented.
// Outdent puts it right after its old parent: a1 in "A(a1 a2) B" gives "A(a2) a1 B". A top-level
// node cannot go out further, and the root takes none of the four.
INSTANTIATE_TEST_SUITE_P(
    Rearrange, MoveTest,
    ::testing::Values(MoveCase{"A B C", "B", &Tree::mnuMoveUp, "B A C"},
                      MoveCase{"A B C", "A", &Tree::mnuMoveUp, nullptr},
                      MoveCase{"A B C", "B", &Tree::mnuMoveDown, "A C B"},
                      MoveCase{"A B C", "C", &Tree::mnuMoveDown, nullptr},
                      MoveCase{"A(a1 a2) B(b1(b11)) C", "B", &Tree::mnuMoveUp, "B(b1(b11)) A(a1 a2) C"},
                      MoveCase{"A(a1 a2 a3)", "a1", &Tree::mnuMoveDown, "A(a2 a1 a3)"},
                      MoveCase{"A(a1) B(b1)", "B", &Tree::mnuIndent, "A(a1 B(b1))"},
                      MoveCase{"A B", "A", &Tree::mnuIndent, nullptr},
                      MoveCase{"A(a1(x) a2) B", "a2", &Tree::mnuIndent, "A(a1(x a2)) B"},
                      MoveCase{"A(a1 a2) B", "a1", &Tree::mnuOutdent, "A(a2) a1 B"},
                      MoveCase{"A(a1(x) a2) B", "x", &Tree::mnuOutdent, "A(a1 x a2) B"},
                      MoveCase{"A B", "A", &Tree::mnuOutdent, nullptr},
                      MoveCase{"A", "Root", &Tree::mnuMoveUp, nullptr},
                      MoveCase{"A", "Root", &Tree::mnuMoveDown, nullptr},
                      MoveCase{"A", "Root", &Tree::mnuIndent, nullptr},
                      MoveCase{"A", "Root", &Tree::mnuOutdent, nullptr}));

TEST_F(RearrangeTest, IndentUnderACollapsedSiblingOpensItSoTheNodeStaysInSight) {
    auto n = build("A(a1) B");
    // Closed on purpose: B is about to become a child of A and would vanish from view if A stayed
    // closed.
    n["A"]->setExpanded(false);
    select(n["B"]);
    ASSERT_TRUE(tree->mnuIndent->userClick());
    EXPECT_TRUE(n["A"]->expanded());
    EXPECT_EQ(tree->TreeView1.selectedItem(), n["B"]);
    EXPECT_EQ(tree->sb.panel(3).text, "B");  // and shown
}

TEST_F(RearrangeTest, NoSelectionOffersNoRearrangingCommand) {
    build("A B");
    // With text on the clipboard, the missing selection is the only reason left for Paste to be
    // disabled.
    hp.clipboardData.plainText = "x";
    tree->TreeView1.setSelectedItem(nullptr);
    // Opening the menu works out again which commands are enabled, now that nothing is selected.
    tree->mnuEdit.userOpen();
    for (MenuItem* m : {tree->mnuMoveUp, tree->mnuMoveDown, tree->mnuIndent, tree->mnuOutdent, tree->mnuCut,
                        tree->mnuCopy, tree->mnuPaste, tree->mnuSortChildren})
        EXPECT_FALSE(m->enabled()) << m->name();
}

// A tree whose nodes carry tags, types and pictures.
class ClipboardTest : public RearrangeTest {
protected:
    // Gives the nodes values that differ from the defaults, so that a copy which drops a tag,
    // picture or type cannot pass unnoticed. The outline has five nodes below the root.
    void SetUp() override {
        RearrangeTest::SetUp();
        n = build("A(a1(x) a2) B");
        n["A"]->setTag("tag of A");
        n["x"]->setTag("x|y");  // a tag may hold the separator
        n["a1"]->setImage("icons\\misc\\book.ico");
        n["A"]->setImage("Open");
        // The type is kept in the document's record for the node's key, not in the tree node
        // itself.
        tree->doc.nodeData.item(n["a2"]->key()).setObjtype(1);
        // The set-up's own changes are counted as saved, so treeModified() in the tests answers
        // for the commands alone.
        tree->doc.markSaved();
    }
    // The nodes by their text as first built. Pasted copies carry the same texts but are not in
    // this map, so the tests reach them through their parents.
    std::map<std::string, TreeNode*> n;
};

TEST_F(ClipboardTest, CopyPutsTheTextTreeFormAndTabIndentedPlainText) {
    select(n["A"]);
    ASSERT_TRUE(tree->mnuCopy->enabled());
    ASSERT_TRUE(tree->mnuCopy->userClick());
    // After the root line there is one line per node: level, number of children, type, text,
    // picture, tag. A has the children a1 and a2 and so reads "1|2|0|A". The tag comes last, which
    // lets x keep its tag "x|y" although it contains the separator. The picture "Open" of A is
    // written as "Close".
    EXPECT_EQ(hp.clipboardData.textTree,
              "VERSION 1.00\r\n"
              "0|1|0|Root|Root|\r\n"
              "1|2|0|A|Close|tag of A\r\n"
              "2|1|0|a1|icons\\misc\\book.ico|\r\n"
              "3|0|0|x|Close|x|y\r\n"
              "2|0|1|a2|Close|\r\n");
    // The plain form has one tab per level below the copied node, so A itself starts at the
    // margin.
    EXPECT_EQ(hp.clipboardData.plainText, "A\n\ta1\n\t\tx\n\ta2\n");
    EXPECT_EQ(shapeOf(root()), "A(a1(x) a2) B");
    EXPECT_FALSE(tree->doc.treeModified());
}

TEST_F(ClipboardTest, PasteAddsACopyWithFreshKeysAndEverythingElseKept) {
    select(n["A"]);
    tree->mnuCopy->userClick();
    // Taken before the paste, as the list of keys that no pasted node may reuse.
    const std::vector<std::string> keysBefore = keysInOrder(tree->TreeView1);
    select(n["B"]);
    ASSERT_TRUE(tree->mnuPaste->enabled());
    ASSERT_TRUE(tree->mnuPaste->userClick());
    EXPECT_EQ(shapeOf(root()), "A(a1(x) a2) B(A(a1(x) a2))");
    // Five nodes before, plus A, a1, x and a2 pasted: nine. The root is not counted.
    EXPECT_EQ(tree->doc.nodeCount(), 9);
    EXPECT_TRUE(tree->doc.treeModified());
    TreeNode* copy = n["B"]->firstChild();
    EXPECT_EQ(tree->TreeView1.selectedItem(), copy);
    EXPECT_TRUE(n["B"]->expanded());
    // Same texts, tags, pictures and types as the original, under keys nobody had.
    const Outline original = copyOutline(tree->doc, n["A"]);
    // The two outlines are compared as values without their keys, which have to differ and are
    // checked separately below.
    Outline pasted = copyOutline(tree->doc, copy);
    pasted[0].image = "Open";  // the copy is closed: "Open" travels as "Close"
    EXPECT_EQ(pasted, original);
    std::vector<std::string> pastedKeys;
    // Gathers the keys of the pasted subtree only: the new node itself and whatever lies below it.
    tree->TreeView1.forEach([&](const TreeNode* t) {
        if (copy->isSelfOrAncestorOf(t)) pastedKeys.emplace_back(t->key());
    });
    for (const auto& k : pastedKeys)
        EXPECT_EQ(std::find(keysBefore.begin(), keysBefore.end(), k), keysBefore.end()) << k;
    // A pasted node's key tells its level like any added node's.
    EXPECT_EQ(copy->key()[0], '1');
    // The first digit of a key is the level of the parent. The copy hangs under B at level 1 and
    // gets '1'; its child hangs under the copy at level 2 and gets '2'.
    EXPECT_EQ(copy->firstChild()->key()[0], '2');
    expectInvariants(tree->doc);
}

// Cut puts the subtree on the clipboard before it goes from the tree, so a Paste elsewhere can
// rebuild it with its pictures and tags.
TEST_F(ClipboardTest, CutRemovesTheSubtreeAndPasteBringsItBack) {
    select(n["a1"]);
    ASSERT_TRUE(tree->mnuCut->enabled());
    ASSERT_TRUE(tree->mnuCut->userClick());
    EXPECT_EQ(shapeOf(root()), "A(a2) B");
    // a1 takes x with it, so five nodes become three.
    EXPECT_EQ(tree->doc.nodeCount(), 3);
    // The selected node is gone, so the selection passes to its parent.
    EXPECT_EQ(tree->TreeView1.selectedItem(), n["A"]);
    EXPECT_TRUE(tree->doc.treeModified());
    expectInvariants(tree->doc);
    // Indentation counts from the cut node: a1 stood at level 2 in the tree but has no tab here.
    EXPECT_EQ(hp.clipboardData.plainText, "a1\n\tx\n");

    TreeNode* b = n["B"];
    select(b);
    ASSERT_TRUE(tree->mnuPaste->userClick());
    EXPECT_EQ(shapeOf(root()), "A(a2) B(a1(x))");
    EXPECT_EQ(b->firstChild()->image(), "icons\\misc\\book.ico");
    EXPECT_EQ(b->firstChild()->firstChild()->tag(), "x|y");
    expectInvariants(tree->doc);
}

TEST_F(ClipboardTest, TheRootIsCopiedButNeverCut) {
    select(root());
    EXPECT_FALSE(tree->mnuCut->enabled());
    EXPECT_FALSE(tree->mnuCut->userClick());
    tree->mnuCut_Click();  // reached without the menu: still refused
    EXPECT_EQ(shapeOf(root()), "A(a1(x) a2) B");
    ASSERT_TRUE(tree->mnuCopy->userClick());
    // Pasting the whole tree under one of its nodes copies it there.
    select(n["B"]);
    ASSERT_TRUE(tree->mnuPaste->userClick());
    // The clipboard holds the tree as it was at Copy. The B inside the pasted root is therefore
    // without children, and the paste does not run into itself.
    EXPECT_EQ(shapeOf(root()), "A(a1(x) a2) B(Root(A(a1(x) a2) B))");
    expectInvariants(tree->doc);
}

// Plain text on the clipboard and the children it must produce below B.
struct PlainCase {
    const char* text;
    const char* shape;  // what the selected node B gets
};

class PlainPasteTest : public RearrangeTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainPasteTest, OneNodePerNonEmptyLineNestedByIndentation) {
    auto n = build("B");
    // The tree form is left empty, so Paste has only the plain text to work from.
    hp.clipboardData = {"", GetParam().text};
    select(n["B"]);
    ASSERT_TRUE(tree->mnuPaste->enabled());
    ASSERT_TRUE(tree->mnuPaste->userClick());
    EXPECT_EQ(shapeOf(n["B"]), GetParam().shape);
    // Plain text carries nothing but names and nesting, so every pasted node must have the default
    // picture, no tag and type 0. The root and B were there before and are skipped.
    tree->TreeView1.forEach([&](const TreeNode* t) {
        if (t == root() || t == n["B"]) return;
        EXPECT_EQ(t->image(), "Close");
        EXPECT_EQ(t->tag(), "");
        EXPECT_EQ(tree->doc.nodeData.item(t->key()).objtype(), 0);
    });
    // When the text gives several top nodes, as "a\nb\n" does, the first of them ends up selected.
    EXPECT_EQ(tree->TreeView1.selectedItem(), n["B"]->firstChild());
    expectInvariants(tree->doc);
}

// LF, CRLF and a lone CR each end a line, blank lines are skipped, and spaces and tabs after a
// name are dropped. Only deeper or shallower counts, not by how much: in "a\n\t\t\tb\n\tc" b is
// one level below a despite its three tabs, and c, still deeper than a, becomes b's sibling. A
// first line that is indented does not make a later one at the margin its parent, so "  a\nb"
// gives two siblings.
INSTANTIATE_TEST_SUITE_P(Rearrange, PlainPasteTest,
                         ::testing::Values(PlainCase{"a\nb\n", "a b"},
                                           PlainCase{"a\n\tb\n\t\tc\nd", "a(b(c)) d"},
                                           PlainCase{"a\r\n  b\r\n    c\r\n  d\r\n", "a(b(c) d)"},
                                           PlainCase{"a\r  b\r", "a(b)"},
                                           PlainCase{"\n\n \t \na\n\n", "a"},
                                           PlainCase{"  a\nb", "a b"},
                                           PlainCase{"a\n\t\t\tb\n\tc", "a(b c)"},
                                           PlainCase{"a\n\tb\n  c", "a(b c)"},
                                           PlainCase{"a  \t\n\tb\t", "a(b)"}));

TEST_F(RearrangeTest, PasteTakesTheTreeFormAndFallsBackToPlainTextWhenItIsDamaged) {
    auto n = build("B");
    // The two forms hold different names, so the text of the new node tells which one was used.
    // Picture "Leaf" and type 3 could come from the tree form only.
    hp.clipboardData = {"VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|0|3|tree form|Leaf|t\r\n", "plain form"};
    select(n["B"]);
    ASSERT_TRUE(tree->mnuPaste->userClick());
    EXPECT_EQ(shapeOf(n["B"]), "tree form");
    EXPECT_EQ(n["B"]->firstChild()->image(), "Leaf");
    EXPECT_EQ(tree->doc.nodeData.item(n["B"]->firstChild()->key()).objtype(), 3);

    // Three kinds of damage: no header at all, a root line that promises two children where one
    // follows, and a child count that is not a number. In each the plain form has to be used
    // instead.
    for (const char* damaged : {"not a tree", "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|0|0|one|Close|\r\n",
                                "VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|x|0|one|Close|\r\n"}) {
        hp.clipboardData = {damaged, "plain form"};
        // A paste selects what it added, so B is selected again; otherwise the next paste would go
        // below the previous one.
        select(n["B"]);
        ASSERT_TRUE(tree->mnuPaste->userClick()) << damaged;
        EXPECT_EQ(n["B"]->lastChild()->text(), "plain form") << damaged;
    }
    expectInvariants(tree->doc);
}

TEST_F(RearrangeTest, PasteIsOfferedOnlyWithSomethingOnTheClipboard) {
    auto n = build("B");
    // Spaces, tabs and line ends alone would give no node, so they count as an empty clipboard.
    for (const char* blank : {"", " \t\r\n"}) {
        hp.clipboardData = {"", blank};
        // Selecting the node makes the menu's rule run on the clipboard contents just set.
        select(n["B"]);
        EXPECT_FALSE(tree->mnuPaste->enabled());
    }
    hp.clipboardData = {"", "x"};
    select(n["B"]);
    EXPECT_TRUE(tree->mnuPaste->enabled());
}

// A platform that tells when its clipboard changed, and counts how often it is read.
struct CountingClipboard : HeadlessPlatform {
    // Goes up only when a test raises it. New contents with the same number are, to the program, a
    // clipboard that did not change.
    uint64_t generation = 1;
    int reads = 0;
    uint64_t clipboardGeneration() override { return generation; }
    // Counts the read and then answers as the headless platform does.
    ClipboardData clipboard() override {
        ++reads;
        return HeadlessPlatform::clipboard();
    }
};

// Moving a node up or down runs the Edit menu's rule each time: Paste is enabled from
// what the clipboard held when it last changed, not by reading it again on every key.
TEST_F(RearrangeTest, PasteFollowsTheClipboardWithoutReadingItOnEveryMove) {
    CountingClipboard cp;
    cp.setProgramFolder(folder.string());
    cp.onUnexpectedBox = hp.onUnexpectedBox;
    // Set before the outline is built, so that the window works with the counting clipboard from
    // the start.
    setPlatform(&cp);
    auto n = build("A B C");
    cp.clipboardData = {"", "x"};
    select(n["B"]);
    // Up and then Down brings B back to the middle each time, so both moves are possible in all
    // ten rounds.
    for (int i = 0; i < 10; ++i) {
        tree->mnuMoveUp_Click();
        tree->mnuMoveDown_Click();
        tree->enableEditMenu();
    }
    EXPECT_TRUE(tree->mnuPaste->enabled());
    // One read for the selection and all the rounds together: the answer is remembered with the
    // number it was read under.
    EXPECT_EQ(cp.reads, 1);
    // The clipboard changes: the next rule reads it once.
    cp.clipboardData = {"", " "};
    // Without a new number the remembered answer would stand and Paste would stay enabled,
    // although the clipboard now holds a single space.
    ++cp.generation;
    tree->enableEditMenu();
    EXPECT_FALSE(tree->mnuPaste->enabled());
    EXPECT_EQ(cp.reads, 2);
    // cp ends with this test body, so the platform is set back while it still exists.
    setPlatform(&hp);
}

TEST_F(RearrangeTest, APastePastTheNodeLimitIsRefusedWholeAndSaysWhy) {
    auto n = build("B");
    // A second top-level node takes the children that fill the tree until there is room for
    // exactly two more. B stays empty for the pastes.
    TreeNode* filler = add(root(), "filler");
    while (tree->doc.nodeCount() < kMaxNodeCount - 2) add(filler);
    tree->doc.markSaved();
    const std::vector<std::string> before = keysInOrder(tree->TreeView1);
    // Kept to show that a refused paste uses up no keys either.
    const int32_t counter = tree->doc.keyCounter;

    // Three nodes where two fit. The first two are not added either: it is all or nothing.
    hp.clipboardData = {"", "one\n\ttwo\n\tthree\n"};
    select(n["B"]);
    hp.answers.push_back(MsgResult::OK);
    ASSERT_TRUE(tree->mnuPaste->userClick());
    // The one message names the first node of the paste, with error 6, Overflow.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"AddNode:one error:6-Overflow"});
    EXPECT_EQ(keysInOrder(tree->TreeView1), before);
    EXPECT_EQ(tree->doc.nodeCount(), kMaxNodeCount - 2);
    EXPECT_EQ(tree->doc.keyCounter, counter);
    EXPECT_FALSE(tree->doc.treeModified());

    // More nodes than any tree may hold, in either clipboard form: nothing is pasted, and
    // the message says how many the clipboard holds and what a tree takes.
    std::string lines, form = "VERSION 1.00\r\n0|40000|0|Root|Root|\r\n";
    // Both forms get the same 40,000 nodes. The root line of the tree form promises 40,000
    // children as well, so that form is whole and is refused for its size, not for damage.
    for (int i = 0; i < 40000; ++i) {
        lines += "line\n";
        form += "1|0|0|line|Close|\r\n";
    }
    // Next to the large tree form stands a plain "x", which would fit. The expected message
    // therefore also shows that an oversized tree form does not fall back to the plain text.
    for (const ClipboardData& c : {ClipboardData{"", lines}, ClipboardData{form, "x"}}) {
        hp.clipboardData = c;
        hp.boxes.clear();
        hp.answers.push_back(MsgResult::OK);
        ASSERT_TRUE(tree->mnuPaste->userClick());
        ASSERT_EQ(hp.boxes.size(), 1u);
        EXPECT_EQ(hp.boxes[0].request.text,
                  "The clipboard holds 40,000 nodes; a tree holds at most 32,767 nodes below its root. Nothing was "
                  "pasted.");
        EXPECT_EQ(hp.boxes[0].request.icon, MsgIcon::Exclamation);
        EXPECT_EQ(keysInOrder(tree->TreeView1), before);
        EXPECT_EQ(tree->doc.nodeCount(), kMaxNodeCount - 2);
        EXPECT_FALSE(tree->doc.treeModified());
    }

    // Exactly up to the limit is fine.
    hp.clipboardData = {"", "one\n\ttwo\n"};
    ASSERT_TRUE(tree->mnuPaste->userClick());
    // Two nodes fill the two free places, so the limit itself can be reached.
    EXPECT_EQ(tree->doc.nodeCount(), kMaxNodeCount);
    expectInvariants(tree->doc);
}

// The texts of the children as added, and the order Sort children must leave them in.
struct SortCase {
    std::vector<std::string> before, after;
};

class SortTest : public RearrangeTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortTest, NaturalCaseIgnoringStableOrder) {
    open();
    TreeNode* p = add(root(), "P");
    std::vector<std::string> keys;
    for (const auto& text : GetParam().before) {
        TreeNode* c = add(p, text);
        // The grandchild carries its parent's text, so the loop after the sort can tell whether
        // each subtree moved along with its own parent.
        add(c, "child of " + text);  // each child's subtree goes with it
    }
    tree->doc.markSaved();
    select(p);
    ASSERT_TRUE(tree->mnuSortChildren->enabled());
    ASSERT_TRUE(tree->mnuSortChildren->userClick());
    std::vector<std::string> texts;
    for (const TreeNode* c : p->children()) {
        texts.emplace_back(c->text());
        EXPECT_EQ(c->firstChild()->text(), "child of " + std::string(c->text()));
    }
    EXPECT_EQ(texts, GetParam().after);
    // Sorting children that are already in order must not mark the tree as changed.
    EXPECT_EQ(tree->doc.treeModified(), GetParam().before != GetParam().after);
    EXPECT_EQ(tree->TreeView1.selectedItem(), p);
    expectInvariants(tree->doc);
}

// Runs of digits compare as numbers, so "item 2" comes before "item 10", and 1.9 before 1.10.
// Texts that differ only in case, or in leading zeros as x2, x02 and x002 do, keep the order they
// had. The 20 and 21 digit numbers are too large for a 64-bit integer and must still compare
// correctly. Ä and ä count as the same letter, which leaves the numbers after them to decide.
INSTANTIATE_TEST_SUITE_P(
    Rearrange, SortTest,
    ::testing::Values(SortCase{{"item 10", "item 2", "Item 1"}, {"Item 1", "item 2", "item 10"}},
                      SortCase{{"b", "B", "a", "A"}, {"a", "A", "b", "B"}},
                      SortCase{{"x2", "x02", "x1", "x002"}, {"x1", "x2", "x02", "x002"}},
                      SortCase{{"v1.10", "v1.9", "v1.9.1"}, {"v1.9", "v1.9.1", "v1.10"}},
                      SortCase{{"a10b2", "a10b10", "a9"}, {"a9", "a10b2", "a10b10"}},
                      SortCase{{"99999999999999999999", "100000000000000000000", "7"},
                               {"7", "99999999999999999999", "100000000000000000000"}},
                      SortCase{{"Ärger 2", "ärger 1"}, {"ärger 1", "Ärger 2"}},
                      SortCase{{"b", "a", " a"}, {" a", "a", "b"}},
                      SortCase{{"a", "b", "c"}, {"a", "b", "c"}}));

TEST_F(RearrangeTest, SortIsOfferedForTwoChildrenOrMore) {
    auto n = build("A(a1) B(b1 b2)");
    // A has a single child, so there is nothing to put in order; B with two is the smallest case
    // where the command is offered.
    select(n["A"]);
    EXPECT_FALSE(tree->mnuSortChildren->enabled());
    select(n["B"]);
    EXPECT_TRUE(tree->mnuSortChildren->enabled());
}

TEST_F(RearrangeTest, PrintPreviewShowsWhatPrintSends) {
    auto n = build("Fruit(Apple Pear) Nuts");
    n["Fruit"]->setTag("f");
    tree->mnuPrintPreview->userClick();
    ASSERT_EQ(hp.previews.size(), 1u);
    EXPECT_TRUE(hp.headlessPrinter().jobs.empty());  // nothing went to the printer
    tree->mnuPrint.userClick();
    ASSERT_EQ(hp.headlessPrinter().jobs.size(), 1u);
    const PrintJob& printed = hp.headlessPrinter().jobs[0];
    // An assertion that stops the test, because the loop below uses one index for both lists.
    ASSERT_EQ(hp.previews[0].lines.size(), printed.lines.size());
    for (size_t i = 0; i < printed.lines.size(); ++i) {
        EXPECT_EQ(hp.previews[0].lines[i].text, printed.lines[i].text);
        EXPECT_EQ(hp.previews[0].lines[i].bold, printed.lines[i].bold);
    }
    // A line is the indentation, the node's text and then its tag.
    EXPECT_EQ(printed.lines[1].text, "        Fruit f");
}

// Everything a command may change: the shape, every key in order with its record's
// type, tag and picture, and the count. A branch opened to show the selection shows
// "Open" instead of "Close": that is display state, not a change.
std::string stateOf(const Tree& t) {
    std::string out = shapeOf(t.doc.root()) + " #" + std::to_string(t.doc.nodeCount());
    t.TreeView1.forEach([&](const TreeNode* n) {
        // A node without a record is written with "-" for its type, so a record lost by Undo
        // changes the string.
        const cData* d = t.doc.nodeData.find(n->key());
        const std::string image = n->image() == "Open" ? "Close" : std::string(n->image());
        out += " " + std::string(n->key()) + ":" + (d ? std::to_string(d->objtype()) : "-") + ":" +
               std::string(n->tag()) + ":" + image;
    });
    // The walk above sees only records whose node is in the tree. The total also gives away a
    // record left behind after its node was removed.
    return out + " records " + std::to_string(t.doc.nodeData.count());
}

// A node to select, a command that changes the tree from there, and the clipboard text the Paste
// case needs.
struct UndoCase {
    const char* node;
    Command command;
    const char* clipboard;  // plain text put on the clipboard first
};

class UndoTest : public RearrangeTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoTest, UndoPutsBackAndRedoDoesAgainExactly) {
    auto n = build("A(a1(x) a2) B(b2 b10 b1) C");
    n["a2"]->setTag("t");
    tree->doc.nodeData.item(n["x"]->key()).setObjtype(4);
    tree->doc.markSaved();
    // Set before the node is selected, since selecting it decides whether Paste is enabled.
    hp.clipboardData = {"", GetParam().clipboard};
    const std::string before = stateOf(*tree);
    select(n.at(GetParam().node));
    MenuItem& item = *(tree.get()->*GetParam().command);
    ASSERT_TRUE(item.userClick());
    const std::string after = stateOf(*tree);
    // Makes sure the command changed something; otherwise the checks of Undo and Redo would prove
    // nothing.
    ASSERT_NE(after, before);
    ASSERT_TRUE(tree->history.canUndo());
    // Undo is named after the menu command, without the mark for its access key.
    EXPECT_EQ(tree->history.undoName(), withoutMnemonic(item.caption()));

    tree->mnuUndo_Click();
    EXPECT_EQ(stateOf(*tree), before);
    EXPECT_FALSE(tree->doc.treeModified());  // back at the saved point
    expectInvariants(tree->doc);
    tree->mnuRedo_Click();
    // The state includes the keys, so a redone Paste must bring its nodes back under the keys they
    // had the first time, not under new ones.
    EXPECT_EQ(stateOf(*tree), after);
    EXPECT_TRUE(tree->doc.treeModified());
    expectInvariants(tree->doc);
}

// Cutting A takes the tag of a2 and the type of x out of the tree, and Undo must restore both.
// Sorting B turns b2 b10 b1 into b1 b2 b10, and Undo must return to the unsorted order.
INSTANTIATE_TEST_SUITE_P(Rearrange, UndoTest,
                         ::testing::Values(UndoCase{"B", &Tree::mnuMoveUp, ""},
                                           UndoCase{"a1", &Tree::mnuMoveDown, ""},
                                           UndoCase{"B", &Tree::mnuIndent, ""},
                                           UndoCase{"x", &Tree::mnuOutdent, ""},
                                           UndoCase{"A", &Tree::mnuCut, ""},
                                           UndoCase{"C", &Tree::mnuPaste, "p\n\tq\nr\n"},
                                           UndoCase{"B", &Tree::mnuSortChildren, ""}));

TEST_F(RearrangeTest, UndoOfAPasteOfACopyLeavesTheOriginal) {
    auto n = build("A(a1) B");
    select(n["A"]);
    tree->mnuCopy->userClick();
    EXPECT_FALSE(tree->history.canUndo());  // Copy changes nothing
    select(n["B"]);
    tree->mnuPaste->userClick();
    tree->mnuUndo_Click();
    EXPECT_EQ(shapeOf(root()), "A(a1) B");
    // The original has the same text as the pasted copy, so its key and its node object are
    // checked to be sure that Undo removed the right one.
    EXPECT_EQ(tree->TreeView1.find(n["A"]->key()), n["A"]);
    expectInvariants(tree->doc);
}

}  // namespace
}  // namespace frondel::testing

// The undo history on its own (steps that only log what they do), its bound by memory,
// the packed form of a removed subtree, and the reversible edits of a document refusing
// what they cannot put back.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/history.h"
#include "document/subtree.h"
#include "support/errors.h"
#include "winsys/headless.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel {
namespace {

struct LoggedStep : HistoryStep {
    LoggedStep(std::string name, std::string& log, bool fails = false) : name(std::move(name)), log(log), fails(fails) {}
    TreeNode* undo(TreeDocument&) override {
        if (fails) throw AppError(err::ElementNotFound);
        log += "-" + name;
        return nullptr;
    }
    TreeNode* redo(TreeDocument&) override {
        log += "+" + name;
        return nullptr;
    }
    size_t heldBytes() const override { return bytes; }
    std::string name;
    std::string& log;
    bool fails;
    size_t bytes = 1000;
};

struct HistoryFixture : ::testing::Test {
    HeadlessPlatform hp;
    Form form{"frm"};
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "tv");
    TreeDocument doc;
    History history{doc};
    std::string log;
    void SetUp() override {
        setPlatform(&hp);
        tv.setDocument(&doc);
        doc.resetToRoot();
    }
    void TearDown() override { setPlatform(nullptr); }
    void record(const std::string& name, int steps = 1) {
        std::vector<std::unique_ptr<HistoryStep>> s;
        for (int i = 1; i <= steps; ++i) s.push_back(std::make_unique<LoggedStep>(name + std::to_string(i), log));
        history.record(name, std::move(s));
    }
    // What `changes` changes of one step each and a one-letter name hold, as the history
    // counts them.
    size_t limitFor(size_t changes) {
        TreeDocument scratch;
        History probe{scratch};
        probe.record("x", std::make_unique<LoggedStep>("x", log));
        return changes * probe.heldBytes();
    }
};

TEST_F(HistoryFixture, StepsOfAChangeAreUndoneLastFirstAndRedoneInOrder) {
    record("a", 3);
    history.undo(doc);
    EXPECT_EQ(log, "-a3-a2-a1");
    log.clear();
    history.redo(doc);
    EXPECT_EQ(log, "+a1+a2+a3");
    // A change of no steps, or only empty ones, is not recorded.
    history.record("none", std::vector<std::unique_ptr<HistoryStep>>{});
    history.record("empty", std::unique_ptr<HistoryStep>());
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.undoName(), "a");
}

TEST_F(HistoryFixture, TheSavedPointAndTheRedoBranch) {
    // Each row: what happens, then whether the document counts as modified.
    const struct {
        const char* act;
        bool modified;
        const char* undoName;
        const char* redoName;
    } rows[] = {
        {"record a", true, "a", ""},   {"save", false, "a", ""},      {"record b", true, "b", ""},
        {"undo", false, "a", "b"},     {"undo", true, "", "a"},       {"redo", false, "a", "b"},
        {"redo", true, "b", ""},       {"undo", false, "a", "b"},     {"undo", true, "", "a"},
        {"record c", true, "c", ""},  // the saved point was in the dropped branch
        {"undo", true, "", "c"},       {"redo", true, "c", ""},       {"save", false, "c", ""},
        {"clear", false, "", ""},
    };
    for (const auto& r : rows) {
        const std::string act = r.act;
        if (act.rfind("record ", 0) == 0) {
            record(act.substr(7));
        } else if (act == "save") {
            history.markSaved();
        } else if (act == "undo") {
            history.undo(doc);
        } else if (act == "redo") {
            history.redo(doc);
        } else if (act == "clear") {
            history.clear();
        }
        SCOPED_TRACE(act);
        EXPECT_EQ(doc.treeModified(), r.modified);
        EXPECT_EQ(history.undoName(), r.undoName);
        EXPECT_EQ(history.redoName(), r.redoName);
        EXPECT_EQ(history.canUndo(), *r.undoName != 0);
        EXPECT_EQ(history.canRedo(), *r.redoName != 0);
    }
}

TEST_F(HistoryFixture, TheOldestChangesAreDroppedPastTheLimitAndTheRestUndoAndRedoExactly) {
    history.setByteLimit(limitFor(3));
    for (const char* name : {"a", "b", "c"}) record(name);
    EXPECT_EQ(history.size(), 3u);
    EXPECT_EQ(history.dropped(), 0u);
    for (const char* name : {"d", "e", "f"}) record(name);
    EXPECT_EQ(history.size(), 3u);
    EXPECT_EQ(history.dropped(), 3u);
    EXPECT_LE(history.heldBytes(), history.byteLimit());
    while (history.canUndo()) history.undo(doc);
    EXPECT_EQ(log, "-f1-e1-d1");
    log.clear();
    while (history.canRedo()) history.redo(doc);
    EXPECT_EQ(log, "+d1+e1+f1");
    // The redo branch gives its bytes back when a new change drops it.
    history.undo(doc);
    history.undo(doc);
    record("g");
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.heldBytes(), limitFor(2));
    history.clear();
    EXPECT_EQ(history.heldBytes(), 0u);
    EXPECT_EQ(history.dropped(), 0u);
}

TEST_F(HistoryFixture, TheNewestChangeStaysEvenWhenItAloneIsLargerThanTheLimit) {
    history.setByteLimit(10);
    record("a");
    record("b");
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.undoName(), "b");
    history.undo(doc);
    EXPECT_EQ(log, "-b1");
    EXPECT_FALSE(history.canUndo());
}

// A change that holds more once undone (a subtree taken out again) can push the history
// past its limit: the oldest done changes go, never the one just undone nor the redo side.
TEST_F(HistoryFixture, AnUndoThatGrowsAChangeDropsTheOldestDoneOnes) {
    history.setByteLimit(limitFor(4));
    record("a");
    record("b");
    record("c");
    auto growing = std::make_unique<LoggedStep>("d1", log);
    LoggedStep* d = growing.get();
    history.record("d", std::move(growing));
    d->bytes = 3000;  // as if its undo took a subtree out
    history.undo(doc);
    EXPECT_EQ(history.dropped(), 2u);
    EXPECT_EQ(history.undoName(), "c");
    EXPECT_EQ(history.redoName(), "d");
    EXPECT_LE(history.heldBytes(), history.byteLimit());
    history.undo(doc);
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(log, "-d1-c1");
}

TEST_F(HistoryFixture, ADroppedSavedPointLeavesEveryStateModified) {
    // Each row: after how many of the changes a..e the save happened; the limit keeps the
    // last two, so the start is the state after c.
    const struct {
        size_t savedAfter;
        bool modifiedAtStart;  // once everything kept is undone
        bool modifiedAtEnd;
    } rows[] = {{0, true, true}, {2, true, true}, {3, false, true}, {5, true, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE("saved after " + std::to_string(r.savedAfter));
        history.clear();
        history.setByteLimit(limitFor(2));
        if (r.savedAfter == 0) history.markSaved();
        for (size_t i = 0; i < 5; ++i) {
            record(std::string(1, static_cast<char>('a' + i)));
            if (i + 1 == r.savedAfter) history.markSaved();
        }
        ASSERT_EQ(history.size(), 2u);
        EXPECT_EQ(history.atSavedPoint(), !r.modifiedAtEnd);
        while (history.canUndo()) history.undo(doc);
        EXPECT_EQ(doc.treeModified(), r.modifiedAtStart);
        while (history.canRedo()) history.redo(doc);
        EXPECT_EQ(doc.treeModified(), r.modifiedAtEnd);
    }
}

// The change must stay on the undo side when one of its steps throws, so it can be tried again and
// no redo is offered for something that was not undone.
TEST_F(HistoryFixture, AFailingStepLeavesTheHistoryWhereItWas) {
    history.record("bad", std::make_unique<LoggedStep>("x", log, true));
    EXPECT_THROW(history.undo(doc), AppError);
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(HistoryFixture, ARestoreThatCannotBePutBackChangesNothing) {
    TreeNode* root = doc.root();
    NewNode fresh;
    fresh.type = 0;
    fresh.key = "0_000001";
    fresh.text = "a";
    TreeNode* a = doc.add(root, fresh);
    fresh.key = "1_x00002";
    fresh.text = "a1";
    doc.add(a, fresh);
    HeldSubtree held = takeSubtree(doc, a);
    ASSERT_EQ(held.nodes.size(), 2u);
    EXPECT_EQ(held.place, (NodePlace{"Root", 0}));
    EXPECT_EQ(doc.nodeCount(), 0);

    const struct {
        const char* what;
        std::function<void()> prepare, undo;
        int32_t error;
    } cases[] = {
        {"a key taken meanwhile", [&] { tv.add(root, "1_x00002", "other"); }, [&] { tv.remove("1_x00002"); },
         err::KeyNotUnique},
        {"a key taken meanwhile in another letter case", [&] { tv.add(root, "1_X00002", "other"); },
         [&] { tv.remove("1_X00002"); }, err::KeyNotUnique},
        {"the count at its limit", [&] { doc.setNodeCount(kMaxNodeCount - 1); }, [&] { doc.setNodeCount(0); },
         err::Overflow},
        {"the parent gone", [&] { held.place.parentKey = "gone"; }, [&] { held.place.parentKey = "Root"; },
         err::ElementNotFound},
        {"a row past the end", [&] { held.place.row = 1; }, [&] { held.place.row = 0; }, err::InvalidCall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const int64_t nodes = tv.count();
        const size_t records = doc.nodeData.count();
        const int16_t count = doc.nodeCount();
        try {
            restoreSubtree(doc, held);
            ADD_FAILURE() << "restored";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.error);
        }
        EXPECT_EQ(tv.count(), nodes);
        EXPECT_EQ(doc.nodeData.count(), records);
        EXPECT_EQ(doc.nodeCount(), count);
        c.undo();
    }
    TreeNode* back = restoreSubtree(doc, held);
    EXPECT_EQ(back->key(), "0_000001");
    EXPECT_EQ(back->child(0)->text(), "a1");
    EXPECT_EQ(doc.nodeCount(), 2);
}

// Fields that a text format would have to escape or could not hold at all, lengths on
// both sides of the one- and two-byte length counts, and every kind of record type.
std::vector<HeldNode> awkwardNodes() {
    const std::string strange[] = {"",
                                   "plain",
                                   "a|bar|and|more",
                                   "line\r\nbreak\rcr\nlf",
                                   std::string("nul\0inside", 10),
                                   "100% %41 \\ back",
                                   "caf\xc3\xa9 \xe6\x97\xa5",
                                   "\xff\xfe not UTF-8 \x80",
                                   std::string(127, 'x'),
                                   std::string(128, 'y'),
                                   std::string(20000, 'z')};
    const std::optional<int16_t> types[] = {std::nullopt, 0, 1, -1, 255, 256, INT16_MIN, INT16_MAX};
    std::vector<HeldNode> nodes;
    // A top node with 200 children (a child count past one byte), each one a leaf but the
    // last, which holds one more level.
    nodes.push_back({"0_top", "top", "", "Open", 200, true, 3});
    for (int i = 0; i < 200; ++i) {
        HeldNode h;
        h.key = "1_" + std::to_string(i) + (i % 3 ? "" : strange[static_cast<size_t>(i) % std::size(strange)]);
        h.text = strange[static_cast<size_t>(i) % std::size(strange)];
        h.tag = strange[static_cast<size_t>(i + 3) % std::size(strange)];
        h.image = strange[static_cast<size_t>(i + 7) % std::size(strange)];
        h.objtype = types[static_cast<size_t>(i) % std::size(types)];
        h.expanded = i % 2 == 0;
        nodes.push_back(std::move(h));
    }
    nodes.back().childCount = 1;
    nodes.back().expanded = true;
    nodes.push_back({"2_last", std::string(20000, 'L'), "t", "Leaf", 0, false, std::nullopt});
    return nodes;
}

TEST(PackedNodes, EveryFieldComesBackExactly) {
    const std::vector<HeldNode> nodes = awkwardNodes();
    PackedNodes packed;
    size_t textBytes = 0;
    for (const HeldNode& h : nodes) {
        packed.add({h.key, h.text, h.tag, h.image, h.childCount, h.expanded, h.objtype});
        textBytes += h.key.size() + h.text.size() + h.tag.size() + h.image.size();
    }
    packed.shrinkToFit();
    ASSERT_EQ(packed.size(), nodes.size());
    size_t i = 0;
    packed.forEach([&](const PackedNodes::Node& n) {
        ASSERT_LT(i, nodes.size());
        const HeldNode& h = nodes[i++];
        SCOPED_TRACE("node " + std::to_string(i - 1));
        EXPECT_EQ(n, (PackedNodes::Node{h.key, h.text, h.tag, h.image, h.childCount, h.expanded, h.objtype}));
    });
    EXPECT_EQ(i, nodes.size());
    EXPECT_EQ(packed.front().key, "0_top");
    // A few bytes a node beyond its texts: no node objects, no strings of their own.
    EXPECT_GE(packed.heldBytes(), textBytes);
    EXPECT_LE(packed.heldBytes(), textBytes + nodes.size() * 16 + 64);
}

// The same nodes in a document, taken out and put back: keys, texts, tags, pictures,
// records with their types, expanded states and places as they were.
TEST_F(HistoryFixture, ATakenSubtreeComesBackWithEveryField) {
    const std::vector<HeldNode> nodes = awkwardNodes();
    TreeNode* keep = tv.add(doc.root(), "0_before", "before");
    std::vector<TreeNode*> open{doc.root()};
    std::vector<int32_t> left{1};
    for (const HeldNode& h : nodes) {
        while (left.back() == 0) {
            open.pop_back();
            left.pop_back();
        }
        --left.back();
        TreeNode* n = tv.add(open.back(), h.key, h.text, h.image);
        n->setTag(h.tag);
        if (h.objtype) doc.nodeData.add(h.key).setObjtype(*h.objtype);
        open.push_back(n);
        left.push_back(h.childCount);
    }
    doc.setNodeCount(static_cast<int16_t>(nodes.size() + 1));
    // Expanded states once the children are there.
    for (const HeldNode& h : nodes) tv.node(h.key).setExpanded(h.expanded);
    tv.add(doc.root(), "0_after", "after");

    auto fieldsNow = [&] {
        std::vector<std::string> out;
        tv.forEach([&](TreeNode* n) {
            const cData* rec = doc.nodeData.find(n->key());
            out.push_back(std::string(n->key()) + "\x01" + std::string(n->text()) + "\x01" + std::string(n->tag()) +
                          "\x01" + std::string(n->image()) + "\x01" + (rec ? std::to_string(rec->objtype()) : "-") +
                          "\x01" + (n->expanded() ? "E" : "c") + "\x01" +
                          (n->parent() ? std::string(n->parent()->key()) : "") + "/" + std::to_string(n->row()));
        });
        return out;
    };
    const auto before = fieldsNow();
    const size_t records = doc.nodeData.count();
    HeldSubtree held = takeSubtree(doc, &tv.node("0_top"));
    EXPECT_EQ(held.nodes.size(), nodes.size());
    EXPECT_EQ(tv.count(), 3);
    restoreSubtree(doc, held);
    EXPECT_EQ(fieldsNow(), before);
    EXPECT_EQ(doc.nodeData.count(), records);
    EXPECT_EQ(doc.nodeCount(), static_cast<int16_t>(nodes.size() + 1));
    EXPECT_EQ(keep->row(), 0);
}

// What a remove step counts: the packed subtree while it is out, only the key once it is
// back. The count is the real one, not a guess per node.
TEST_F(HistoryFixture, ARemovedSubtreeCountsItsPackedBytesOnlyWhileItIsOut) {
    TreeNode* top = tv.add(doc.root(), "0_top", "top");
    constexpr int kChildren = 100;
    for (int i = 0; i < kChildren; ++i) tv.add(top, "1_" + std::to_string(i), std::string(1000, 'n'));
    doc.setNodeCount(kChildren + 1);
    std::unique_ptr<HistoryStep> step = HistoryStep::removed(takeSubtree(doc, top));
    const size_t out = step->heldBytes();
    EXPECT_GE(out, kChildren * 1000u);
    EXPECT_LE(out, kChildren * 1040u + 1024);
    step->undo(doc);
    EXPECT_LT(step->heldBytes(), 256u);
    step->redo(doc);
    EXPECT_EQ(step->heldBytes(), out);
}

}  // namespace
}  // namespace frondel

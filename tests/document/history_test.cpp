// The undo history on its own (steps that only log what they do) and the reversible
// edits of a document refusing what they cannot put back.
#include <gtest/gtest.h>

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
    std::string name;
    std::string& log;
    bool fails;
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

TEST_F(HistoryFixture, AFailingStepLeavesTheHistoryWhereItWas) {
    history.record("bad", std::make_unique<LoggedStep>("x", log, true));
    EXPECT_THROW(history.undo(doc), AppError);
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(HistoryFixture, ARestoreThatCannotBePutBackChangesNothing) {
    TreeNode* root = doc.root();
    NewNode spec;
    spec.type = 0;
    spec.key = "0_000001";
    spec.text = "a";
    TreeNode* a = doc.add(root, spec);
    spec.key = "1_x00002";
    spec.text = "a1";
    doc.add(a, spec);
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

}  // namespace
}  // namespace frondel

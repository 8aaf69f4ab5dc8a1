// The tree view and the stack: how much stack one shown level of Qt's tree view takes
// (the figure the view's depth limit is made of), and the main window refusing to open a
// branch below that limit, by any way in, with a message instead of a crash.
#include <alloca.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/tree.h"
#include "mainwindow_fixture.h"
#include "qt/treewidget.h"
#include "support/vbstring.h"

namespace frondel::testing {
namespace {

// Stack painting: the stack below the caller is filled with a pattern, the work runs, and
// the first byte from the bottom that lost the pattern shows how deep the work went.
constexpr size_t kPainted = size_t{3} << 20;
constexpr unsigned char kPattern = 0xA5;

__attribute__((noinline)) void paintStack() {
    auto* p = static_cast<unsigned char*>(alloca(kPainted));
    std::memset(p, kPattern, kPainted);
    asm volatile("" : : "r"(p) : "memory");
}

__attribute__((noinline)) size_t untouchedBytes() {
    auto* p = static_cast<volatile unsigned char*>(alloca(kPainted));
    size_t i = 0;
    while (i < kPainted && p[i] == kPattern) ++i;
    return i;
}

// The stack that work takes below the caller of stackUsedBy.
template <class F>
size_t stackUsedBy(F&& work) {
    paintStack();
    work();
    return kPainted - untouchedBytes();
}

// The stack a bare view takes to show a chain of depth nodes below a root, all open.
size_t stackToShowChain(int depth) {
    ShownTreeView v;
    TreeNode* above = nullptr;
    TreeNode* n = v.tv.add(nullptr, "Root", "Root");
    for (int i = 1; i <= depth; ++i) {
        above = n;
        n = v.tv.add(n, "k" + std::to_string(i), "n" + std::to_string(i));
    }
    QApplication::processEvents();
    const size_t used = stackUsedBy([&] {
        v.tv.document().beginBatch();
        v.tv.forEach([](TreeNode* p) {
            if (p->childCount() > 0) p->setExpanded(true);
        });
        v.tv.document().endBatch();
        QApplication::processEvents();
    });
    // The whole chain was laid out: its last node has a row, below the one before it.
    EXPECT_EQ(v.view.indexBelow(v.model.indexOf(above)), v.model.indexOf(n));
    v.view.detach();
    return used;
}

TEST(TreeViewStack, OneShownLevelTakesNoMoreThanTheDepthLimitAllowsFor) {
    constexpr int kShallow = 1000, kDeep = 4000;
    const size_t shallow = stackToShowChain(kShallow);
    const size_t deep = stackToShowChain(kDeep);
    ASSERT_GT(deep, shallow);
    const size_t perLevel = (deep - shallow) / (kDeep - kShallow);
    const size_t fixed = shallow - perLevel * kShallow;
    std::printf("one shown level of the tree view takes %zu bytes of stack, plus %zu bytes once "
                "(the depth limit counts %zu per level and keeps %zu free)\n",
                perLevel, fixed, kStackBytesPerLevel, kStackReserveBytes);
    EXPECT_LE(perLevel, kStackBytesPerLevel);
    EXPECT_LE(fixed, kStackReserveBytes / 4);
}

class DeepTreeWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        limit = view->depthLimit();
        // The usual 8 MB of the main thread hold fewer levels than the deepest tree a
        // document holds; a larger stack leaves nothing to refuse.
        if (limit >= kMaxNodeCount) GTEST_SKIP() << "this thread's stack holds the deepest tree";
        chain.push_back(root);
        tree->doc.beginBatch();
        for (int i = 1; i <= kMaxNodeCount; ++i) chain.push_back(tree->AddNode(chain.back(), "", "n" + std::to_string(i), "", ""));
        tree->doc.endBatch();
        ASSERT_NE(chain.back(), nullptr);
        tree->doc.markSaved();
        QApplication::processEvents();
    }
    // Waits until the watcher answered a box (or a second went by).
    void waitForBox() {
        for (int i = 0; i < 100 && boxes.texts.isEmpty(); ++i) QTest::qWait(10);
        QTest::qWait(20);
    }
    QString expectedMessage() const {
        return QStringLiteral("This window shows a tree down to %1 levels below its root and no deeper: the editor did "
                              "not get the memory for a larger stack. Deeper branches stay closed; the tree keeps all "
                              "their nodes, and saving writes them.")
            .arg(QString::fromStdString(
                str::formatPattern(static_cast<double>(limit), "#,##0", platform().separators())));
    }
    int32_t limit = 0;
    std::vector<TreeNode*> chain;  // chain[d] is the node at depth d
};

TEST_F(DeepTreeWindowTest, ABranchBelowTheDepthLimitStaysClosedWithAMessageWhateverOpensIt) {
    TreeNode* atLimit = chain[static_cast<size_t>(limit)];
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"Expand all",
         [this] { QTest::mouseClick(qobject_cast<QPushButton*>(win->widgetFor(&tree->cmdExpand)), Qt::LeftButton); }},
        {"the deepest node found and shown, as the search shows it",
         [this] {
             tree->dispatch([&] {
                 revealNode(chain.back());
                 tree->TreeView1.setSelectedItem(chain.back());
             });
         }},
        {"the Right key on the node at the limit",
         [this, atLimit] {
             tree->dispatch([&] {
                 revealNode(atLimit);
                 tree->TreeView1.setSelectedItem(atLimit);
             });
             QApplication::processEvents();
             ASSERT_TRUE(boxes.texts.isEmpty());
             view->setFocus();
             QTest::keyClick(view, Qt::Key_Right);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        boxes.texts.clear();
        w.open();
        waitForBox();
        EXPECT_EQ(boxes.texts, QStringList{expectedMessage()});
        EXPECT_TRUE(chain[static_cast<size_t>(limit) - 1]->expanded());
        EXPECT_FALSE(atLimit->expanded());
        EXPECT_FALSE(view->isExpanded(view->itemModel()->indexOf(atLimit)));
        // The node at the limit has its row, and no row comes after it.
        view->doItemsLayout();
        const QModelIndex above = view->itemModel()->indexOf(chain[static_cast<size_t>(limit) - 1]);
        EXPECT_EQ(view->indexBelow(above), view->itemModel()->indexOf(atLimit));
        EXPECT_FALSE(view->indexBelow(view->itemModel()->indexOf(atLimit)).isValid());
        // What is selected is in sight.
        TreeNode* sel = tree->TreeView1.selectedItem();
        ASSERT_NE(sel, nullptr);
        EXPECT_LE(sel->depth(), limit);
        // Nothing of the tree was changed.
        EXPECT_EQ(tree->doc.nodeCount(), kMaxNodeCount);
        EXPECT_FALSE(tree->doc.treeModified());

        QTest::mouseClick(qobject_cast<QPushButton*>(win->widgetFor(&tree->cmdCollapse)), Qt::LeftButton);
        QApplication::processEvents();
    }
}

// A move can take a branch that is open, just within the limit, one level deeper: the
// next layout closes it at the limit, with the same message.
TEST_F(DeepTreeWindowTest, AMoveThatTakesAnOpenBranchBelowTheLimitClosesItThere) {
    TreeNode* spare = chain[1];
    TreeNode* top = chain[2];
    tree->dispatch([&] {
        top->moveTo(root, 1);  // the chain below chain[2] now hangs from the root, beside chain[1]
        revealNode(chain[static_cast<size_t>(limit) + 1]);
        spare->setExpanded(true);
    });
    QApplication::processEvents();
    // Open down to the limit: chain[limit] is at depth limit - 1, chain[limit + 1] at the
    // limit, shown and closed.
    ASSERT_TRUE(chain[static_cast<size_t>(limit)]->expanded());
    ASSERT_TRUE(boxes.texts.isEmpty());
    // Into a parent already open: only the move tells the view.
    tree->dispatch([&] { top->setParent(spare); });
    waitForBox();
    EXPECT_EQ(boxes.texts, QStringList{expectedMessage()});
    // chain[limit] is at the limit now: closed in the core and in the view.
    TreeNode* atLimit = chain[static_cast<size_t>(limit)];
    ASSERT_EQ(atLimit->depth(), limit);
    EXPECT_FALSE(atLimit->expanded());
    EXPECT_FALSE(view->isExpanded(view->itemModel()->indexOf(atLimit)));
    view->doItemsLayout();
    EXPECT_FALSE(view->indexBelow(view->itemModel()->indexOf(atLimit)).isValid());
}

}  // namespace
}  // namespace frondel::testing

// The item-model adapter against Qt's model contract, with a real tree view attached,
// over a tree of a few thousand nodes that is grown, cut, rearranged and cleared.
#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QSignalSpy>

#include <memory>
#include <random>

#include "qt/treemodel.h"
#include "qt/treewidget.h"
#include "qt_fixture.h"
#include "support/displaytext.h"
#include "winsys/treeview.h"

namespace frondel::testing {
namespace {

QStringList* capturedFailures = nullptr;

void captureModelTest(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    (void)type;
    if (capturedFailures && ctx.category && QLatin1String(ctx.category) == QLatin1String("qt.modeltest"))
        *capturedFailures << msg;
}

// Qt's model tester over a model while this lives; what it reports is kept in failures.
struct ContractCheck {
    explicit ContractCheck(TreeItemModel& model) {
        capturedFailures = &failures;
        previous = qInstallMessageHandler(captureModelTest);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.modeltest.warning=true"));
        tester = std::make_unique<QAbstractItemModelTester>(&model,
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ContractCheck() {
        tester.reset();
        qInstallMessageHandler(previous);
        capturedFailures = nullptr;
    }
    std::string report() const { return failures.join(QLatin1Char('\n')).toStdString(); }
    QStringList failures;
    QtMessageHandler previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The adapter shows exactly the core tree: same rows, same nodes, in the same order.
void expectSameTree(const TreeItemModel& model, const TreeView& tv) {
    std::vector<std::pair<QModelIndex, const TreeNode*>> stack;
    ASSERT_EQ(model.rowCount(), static_cast<int>(tv.topLevel().size()));
    for (int r = 0; r < model.rowCount(); ++r) stack.emplace_back(model.index(r, 0), tv.topLevel()[static_cast<size_t>(r)]);
    size_t seen = 0;
    while (!stack.empty()) {
        auto [idx, node] = stack.back();
        stack.pop_back();
        ++seen;
        ASSERT_EQ(TreeItemModel::nodeOf(idx), node);
        ASSERT_EQ(model.data(idx).toString().toStdString(), node->text());
        ASSERT_EQ(model.rowCount(idx), node->childCount());
        ASSERT_EQ(model.parent(idx), model.indexOf(node->parent()));
        for (int r = 0; r < node->childCount(); ++r) stack.emplace_back(model.index(r, 0, idx), node->child(r));
    }
    EXPECT_EQ(static_cast<int64_t>(seen), tv.count());
}

TEST(TreeItemModelTest, KeepsTheModelContractThroughGrowthMovesRemovalsBatchesAndClear) {
    ShownTreeView shown;
    TreeView& tv = shown.tv;
    NodeTreeView& view = shown.view;
    TreeItemModel& model = shown.model;

    {
        ContractCheck check(model);
        std::mt19937 rng(12345);
        std::vector<TreeNode*> nodes;
        nodes.push_back(tv.add(nullptr, "Root", "Root", "Root"));
        int serial = 0;
        auto addSome = [&](int n) {
            for (int i = 0; i < n; ++i) {
                TreeNode* parent = nodes[rng() % nodes.size()];
                ++serial;
                nodes.push_back(tv.add(parent, "k" + std::to_string(serial), "node " + std::to_string(serial), "Leaf"));
            }
        };
        addSome(3000);
        auto checkExpanded = [&](const char* phase) {
            QCoreApplication::processEvents();
            int bad = 0;
            tv.forEach([&](TreeNode* n) {
                if (n->childCount() > 0 && view.isExpanded(model.indexOf(n)) != n->expanded()) ++bad;
            });
            EXPECT_EQ(bad, 0) << phase;
        };
        // Some branches open, as a user would leave them.
        for (size_t i = 0; i < nodes.size(); i += 7) nodes[i]->setExpanded(true);
        QCoreApplication::processEvents();
        expectSameTree(model, tv);
        checkExpanded("grown");

        // Moves, including the no-op move of a last child to the end of its own parent.
        int moved = 0;
        for (int i = 0; i < 400; ++i) {
            TreeNode* n = nodes[1 + rng() % (nodes.size() - 1)];
            TreeNode* to = nodes[rng() % nodes.size()];
            if (n->isSelfOrAncestorOf(to)) continue;
            n->setParent(to);
            ++moved;
        }
        EXPECT_GT(moved, 200);
        TreeNode* last = nodes[0]->lastChild();
        ASSERT_NE(last, nullptr);
        last->setParent(nodes[0]);
        expectSameTree(model, tv);
        checkExpanded("moved");

        // Removals of whole subtrees; the view's selection goes with them.
        tv.setSelectedItem(nodes[5]);
        for (int i = 0; i < 60; ++i) {
            TreeNode* n = nodes[1 + rng() % (nodes.size() - 1)];
            tv.remove(n);
            nodes.clear();
            tv.forEach([&](TreeNode* p) { nodes.push_back(p); });
        }
        expectSameTree(model, tv);
        checkExpanded("removed");

        // Text and picture changes, then a batch of inserts announced as one reset.
        nodes[1]->setText("renamed");
        nodes[2]->setImage("Close");
        tv.document().beginBatch();
        addSome(1500);
        nodes[3]->setExpanded(!nodes[3]->expanded());
        tv.document().endBatch();
        expectSameTree(model, tv);
        QCoreApplication::processEvents();
        // The view keeps the core's expanded state across the reset.
        for (TreeNode* n : nodes) {
            if (n->childCount() > 0) {
                ASSERT_EQ(view.isExpanded(model.indexOf(n)), n->expanded()) << n->key();
            }
        }

        tv.clear();
        expectSameTree(model, tv);
        nodes.clear();
        nodes.push_back(tv.add(nullptr, "Root", "Root", "Root"));
        addSome(20);
        expectSameTree(model, tv);
        QCoreApplication::processEvents();
        EXPECT_TRUE(check.failures.isEmpty()) << check.report();
    }
}

TEST(TreeItemModelTest, EditedLabelGoesThroughTheEndOfEditEvent) {
    Form form("frmModel");
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "tv");
    TreeItemModel model(tv);
    TreeNode* root = tv.add(nullptr, "Root", "Root", "Root");
    std::string seen;
    tv.onAfterLabelEdit = [&](bool& cancel, std::string& text) {
        seen = text;
        cancel = text == "refused";
    };
    EXPECT_TRUE(model.flags(model.indexOf(root)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.indexOf(root), QStringLiteral("taken")));
    EXPECT_EQ(root->text(), "taken");
    model.setData(model.indexOf(root), QStringLiteral("refused"));
    EXPECT_EQ(seen, "refused");
    EXPECT_EQ(root->text(), "taken");
    tv.labelEdit = false;
    EXPECT_FALSE(model.flags(model.indexOf(root)) & Qt::ItemIsEditable);
}

// A move within one parent is told to Qt as "before the row now at f + 1" when it goes
// down; the view and the model tester see exactly the core's order after every move.
TEST(TreeItemModelTest, PositionalInsertsAndMovesKeepTheContractAndTheOrder) {
    ShownTreeView shown;
    TreeView& tv = shown.tv;
    TreeItemModel& model = shown.model;

    {
        ContractCheck check(model);
        TreeNode* root = tv.add(nullptr, "Root", "Root", "Root");
        for (const char* k : {"a", "b", "c", "d"}) tv.add(root, k, k, "Leaf");
        root->setExpanded(true);

        // The destination Qt is given for moves within the root, and the order after.
        const struct {
            const char* node;
            int32_t row;
            int told;
            const char* order;
        } within[] = {{"a", 1, 2, "bacd"}, {"b", 3, 4, "acdb"}, {"b", 0, 0, "bacd"}, {"d", 2, 2, "badc"}};
        for (const auto& cs : within) {
            QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
            tv.find(cs.node)->moveTo(root, cs.row);
            ASSERT_EQ(moved.count(), 1) << cs.node;
            EXPECT_EQ(moved.at(0).at(4).toInt(), cs.told) << cs.node << " " << cs.row;
            std::string order;
            for (int r = 0; r < model.rowCount(model.indexOf(root)); ++r)
                order += model.data(model.index(r, 0, model.indexOf(root))).toString().toStdString();
            EXPECT_EQ(order, cs.order);
        }

        std::mt19937 rng(777);
        std::vector<TreeNode*> nodes;
        tv.forEach([&](TreeNode* n) { nodes.push_back(n); });
        for (int i = 0; i < 600; ++i) {
            TreeNode* parent = nodes[rng() % nodes.size()];
            const auto row = static_cast<int32_t>(rng() % static_cast<uint32_t>(parent->childCount() + 1));
            nodes.push_back(tv.insert(parent, row, "k" + std::to_string(i), "n" + std::to_string(i), "Leaf"));
            if (i % 5 == 0) parent->setExpanded(true);
        }
        for (int i = 0; i < 400; ++i) {
            TreeNode* n = nodes[1 + rng() % (nodes.size() - 1)];
            TreeNode* to = nodes[rng() % nodes.size()];
            if (n->isSelfOrAncestorOf(to)) continue;
            const int32_t room = to->childCount() - (n->parent() == to ? 1 : 0);
            n->moveTo(to, static_cast<int32_t>(rng() % static_cast<uint32_t>(room + 1)));
        }
        QCoreApplication::processEvents();
        expectSameTree(model, tv);
        EXPECT_TRUE(check.failures.isEmpty()) << check.report();
    }
}

TEST(TreeItemModelTest, ARowShowsALongNameCutTheEditorGetsItWhole) {
    Form form("frmLong");
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "tv");
    tv.labelEdit = true;
    NodeTreeView view(tv, nullptr);
    view.resize(300, 400);
    view.show();
    TreeNode* root = tv.add(nullptr, "Root", "Root", "Root");
    root->setExpanded(true);
    // Longer than the in-place line editor can hold, and one that fits in it.
    const std::string huge = std::string(5u << 20, 'a') + "z";
    const std::string fits(20000, 'b');
    TreeNode* big = tv.add(root, "1_big", huge, "Close");
    TreeNode* small = tv.add(root, "1_small", fits, "Close");
    const TreeItemModel& model = *view.itemModel();

    const QString shown = model.data(model.indexOf(big), Qt::DisplayRole).toString();
    EXPECT_EQ(shown, QString(kDisplayChars, QLatin1Char('a')) + QChar(0x2026));
    EXPECT_EQ(model.data(model.indexOf(big), Qt::EditRole).toString().size(), static_cast<qsizetype>(huge.size()));
    EXPECT_EQ(model.data(model.indexOf(small), Qt::EditRole).toString().toStdString(), fits);

    // The line editor would commit the huge name cut at 32,767 characters: it does not
    // open on it, and the name stays whole.
    EXPECT_FALSE(view.startEdit(big));
    EXPECT_FALSE(view.editing());
    EXPECT_EQ(big->text(), huge);
    ASSERT_TRUE(view.startEdit(small));
    EXPECT_TRUE(view.editing());
    EXPECT_TRUE(view.commitEdit());
    EXPECT_EQ(small->text(), fits);
}

}  // namespace
}  // namespace frondel::testing

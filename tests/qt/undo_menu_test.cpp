// Undo and Redo on real widgets: their place at the top of the Edit menu with the
// separator below, captions and enabling, the three shortcuts, and the view following
// the core tree through a removal and its undo.
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

#include "app/tree.h"
#include "qt/treemodel.h"
#include "qt/treewidget.h"
#include "qt_fixture.h"

namespace frondel::testing {
namespace {

class UndoMenuTest : public QtFixture {
protected:
    void SetUp() override {
        QtFixture::SetUp();
        tree = std::make_unique<Tree>();
        tree->load();
        win = showAndWait(*tree);
        ASSERT_NE(win, nullptr);
        view = win->treeView("TreeView1");
        ASSERT_NE(view, nullptr);
        root = tree->TreeView1.find("Root");
        edit = nullptr;
        for (QAction* a : win->menuBar()->actions())
            if (a->text() == QStringLiteral("&Edit")) edit = a->menu();
        ASSERT_NE(edit, nullptr);
    }
    void TearDown() override {
        qp.releaseWindow(*tree);
        tree.reset();
        QtFixture::TearDown();
    }
    // The Edit menu's items as shown (caption and shortcut, "-" for a separator), each
    // with its enabled state, after the menu's enabling rule ran.
    QStringList shownItems() {
        emit edit->aboutToShow();
        QStringList out;
        for (QAction* a : edit->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        view->setFocus();
        QTest::keyClick(view, static_cast<Qt::Key>(k), mods);
    }

    BoxWatcher boxes;
    std::unique_ptr<Tree> tree;
    FormWindow* win = nullptr;
    NodeTreeView* view = nullptr;
    TreeNode* root = nullptr;
    QMenu* edit = nullptr;
};

TEST_F(UndoMenuTest, MenuItemsAndShortcutsFollowTheHistory) {
    const QString undoKey = QKeySequence(QStringLiteral("Ctrl+Z")).toString(QKeySequence::NativeText);
    const QString redoKey = QKeySequence(QStringLiteral("Ctrl+Shift+Z")).toString(QKeySequence::NativeText);
    tree->TreeView1.setSelectedItem(root);
    QStringList items = shownItems();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.mid(0, 3), (QStringList{"Undo\t" + undoKey + " (off)", "Redo\t" + redoKey + " (off)", "-"}));

    key(Qt::Key_Insert);
    key(Qt::Key_Insert);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(shownItems().mid(0, 2), (QStringList{"Undo Add\t" + undoKey, "Redo\t" + redoKey + " (off)"}));

    // Each key as a user presses it, and what the tree holds after it.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int children;
        const char* undo;
        const char* redo;
    } presses[] = {
        {Qt::Key_Z, Qt::ControlModifier, 1, "Undo Add", "Redo Add"},
        {Qt::Key_Z, Qt::ControlModifier, 0, "Undo", "Redo Add"},
        {Qt::Key_Z, Qt::ControlModifier, 0, "Undo", "Redo Add"},  // nothing left: nothing happens
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 1, "Undo Add", "Redo Add"},
        {Qt::Key_Y, Qt::ControlModifier, 2, "Undo Add", "Redo"},
        {Qt::Key_Y, Qt::ControlModifier, 2, "Undo Add", "Redo"},
    };
    for (const auto& p : presses) {
        key(p.key, p.mods);
        EXPECT_EQ(root->childCount(), p.children) << p.undo << " / " << p.redo;
        EXPECT_EQ(view->model()->rowCount(view->itemModel()->indexOf(root)), p.children);
        const QStringList shown = shownItems();
        EXPECT_EQ(shown[0].section(QLatin1Char('\t'), 0, 0).remove(QStringLiteral(" (off)")), QString(p.undo));
        EXPECT_EQ(shown[1].section(QLatin1Char('\t'), 0, 0), QString(p.redo));
    }
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(UndoMenuTest, UndoOfARemovalShowsTheBranchAgainSelected) {
    TreeNode* a = tree->AddNode(root, "", "a", "", "");
    tree->AddNode(tree->AddNode(a, "", "a1", "", ""), "", "a11", "", "");
    const std::string aKey(a->key());
    tree->TreeView1.setSelectedItem(a);
    key(Qt::Key_Delete);
    ASSERT_EQ(tree->TreeView1.find(aKey), nullptr);
    emit edit->aboutToShow();
    QAction* undo = edit->actions().at(0);
    EXPECT_EQ(undo->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("Undo Remove"));
    undo->trigger();
    TreeNode* back = tree->TreeView1.find(aKey);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->childCount(), 1);
    const QModelIndex idx = view->itemModel()->indexOf(back);
    EXPECT_EQ(view->model()->rowCount(idx), 1);
    EXPECT_EQ(view->currentIndex(), idx);
    EXPECT_EQ(tree->sb.panel(3).text, "a");  // the status bar shows it
    EXPECT_EQ(tree->txtData(6).text(), "(is root)");  // and the detail panel its parent
    EXPECT_TRUE(boxes.texts.isEmpty());
}

}  // namespace
}  // namespace frondel::testing

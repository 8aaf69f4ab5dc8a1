// Building a tree from the keyboard in the real window: Ins and Ctrl+Enter add a node and
// open its name for typing, Enter ends the rename (without the edit dialog), Esc keeps
// "newNode"; the caption marks unsaved changes; the menus and the pop-up show every key.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "app/tree.h"
#include "mainwindow_fixture.h"

namespace frondel::testing {
namespace {

// Closes every modal window of the program that opens while it lives and keeps its title.
class ModalWatcher : public QObject {
public:
    ModalWatcher() {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* w = qobject_cast<FormWindow*>(QApplication::activeModalWidget());
            if (!w || w->property("frondelSeen").toBool()) return;
            w->setProperty("frondelSeen", true);
            titles << w->windowTitle();
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
        });
        timer_.start(10);
    }
    QStringList titles;

private:
    QTimer timer_;
};

class KeyboardBuildTest : public MainWindowFixture {
protected:
    // The open in-place editor (nullptr when none is open).
    QLineEdit* editor() const {
        if (!view->editing()) return nullptr;
        for (QLineEdit* e : view->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Keys pressed where the keyboard focus is now, as a person presses them.
    void press(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(at, static_cast<Qt::Key>(k), mods);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr) << "no name open for typing";
        QTest::keyClicks(e, text);
    }
    // The tree below node as "name(children...)".
    static std::string shape(const TreeNode* node) {
        std::string s(node->text());
        if (node->childCount() == 0) return s;
        s += '(';
        for (int i = 0; i < node->childCount(); ++i) {
            if (i) s += ' ';
            s += shape(node->child(i));
        }
        s += ')';
        return s;
    }
    QMenu* editMenu() const {
        for (QAction* a : win->menuBar()->actions())
            if (a->text() == QStringLiteral("&Edit")) return a->menu();
        return nullptr;
    }
};

TEST_F(KeyboardBuildTest, InsertShowsTheNewChildSelectedWithItsNameOpenAndEscKeepsNewNode) {
    TreeNode* a = tree->AddNode(root, "", "A", "", "");
    tree->AddNode(a, "", "A1", "", "");
    ASSERT_FALSE(a->expanded());
    tree->TreeView1.setSelectedItem(a);
    view->setFocus();
    press(Qt::Key_Insert);

    ASSERT_EQ(a->childCount(), 2);
    TreeNode* added = a->child(1);
    EXPECT_TRUE(a->expanded());
    EXPECT_TRUE(view->isExpanded(view->itemModel()->indexOf(a)));
    EXPECT_EQ(tree->TreeView1.selectedItem(), added);
    EXPECT_EQ(view->currentIndex(), view->itemModel()->indexOf(added));
    QLineEdit* e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), QStringLiteral("newNode"));
    EXPECT_EQ(e->selectedText(), QStringLiteral("newNode"));  // typing replaces it
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(tree->sb.panel(3).text, "newNode");

    press(Qt::Key_Escape);
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(added->text(), "newNode");
    EXPECT_EQ(tree->history.undoName(), "Add");
    EXPECT_TRUE(view->hasFocus());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(KeyboardBuildTest, TypingEnterInsertAndCtrlEnterBuildATreeWithoutTheEditDialog) {
    ModalWatcher dialogs;
    tree->TreeView1.setSelectedItem(root);
    view->setFocus();

    press(Qt::Key_Insert);
    type(QStringLiteral("Plan"));
    press(Qt::Key_Insert);  // ends the rename and adds a child of Plan
    type(QStringLiteral("Goals"));
    press(Qt::Key_Return, Qt::ControlModifier);  // ends it and adds a sibling below
    type(QStringLiteral("Scope"));
    press(Qt::Key_Return);
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(tree->sb.panel(3).text, "Scope");  // the status bar follows the rename at once

    press(Qt::Key_Left);  // from the leaf Scope up to Plan
    ASSERT_EQ(tree->TreeView1.selectedItem()->text(), "Plan");
    press(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("Risks"));
    press(Qt::Key_Return);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);  // Plan again
    ASSERT_EQ(tree->TreeView1.selectedItem()->text(), "Plan");
    // The keypad's Enter: a sibling right below Plan, above Risks.
    press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    type(QStringLiteral("Budget"));
    press(Qt::Key_Enter, Qt::KeypadModifier);

    EXPECT_EQ(shape(root), "Root(Plan(Goals Scope) Budget Risks)");
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(tree->TreeView1.selectedItem()->text(), "Budget");
    EXPECT_EQ(view->model()->rowCount(view->itemModel()->indexOf(root)), 3);
    EXPECT_TRUE(dialogs.titles.isEmpty()) << dialogs.titles.join(", ").toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(win->windowTitle(), QStringLiteral("FRONDEL (newtree.tre) *"));

    // Enter on a node that is not being renamed still opens its edit dialog.
    press(Qt::Key_Return);
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Edit Node...")});
}

TEST_F(KeyboardBuildTest, TheCaptionMarksUnsavedChangesUntilUndoReachesTheSavedTree) {
    EXPECT_EQ(win->windowTitle(), QStringLiteral("FRONDEL (newtree.tre)"));
    tree->TreeView1.setSelectedItem(root);
    view->setFocus();
    press(Qt::Key_Insert);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("FRONDEL (newtree.tre) *"));
    press(Qt::Key_Escape);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("FRONDEL (newtree.tre)"));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("FRONDEL (newtree.tre) *"));
}

TEST_F(KeyboardBuildTest, TheMenuThePopUpAndHelpShowEveryKey) {
    QMenu* edit = editMenu();
    ASSERT_NE(edit, nullptr);
    TreeNode* a = tree->AddNode(root, "", "A", "", "");
    tree->TreeView1.setSelectedItem(a);
    emit edit->aboutToShow();
    auto texts = [](QMenu* m) {
        QStringList out;
        for (QAction* act : m->actions())
            if (!act->isSeparator()) out << act->text();
        return out;
    };
    const QStringList wanted = {QStringLiteral("&Add\tIns"), QStringLiteral("Re&move\tDel"),
                                QStringLiteral("&Edit\tEnter"), QStringLiteral("Re&name\tF2"),
                                QStringLiteral("Add &sibling\tCtrl+Enter")};
    for (const QString& w : wanted) EXPECT_TRUE(texts(edit).contains(w)) << w.toStdString();

    QStringList popup;
    later([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        popup = texts(menu);
        menu->close();
    }, 50);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    for (const QString& w : wanted) EXPECT_TRUE(popup.contains(w)) << w.toStdString();

    // F2 is the menu's shortcut: it opens the selected node's name.
    press(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("A"));
    press(Qt::Key_Escape);

    QMenu* help = nullptr;
    for (QAction* act : win->menuBar()->actions())
        if (act->text() == QStringLiteral("?")) help = act->menu();
    ASSERT_NE(help, nullptr);
    for (QAction* act : help->actions())
        if (act->text() == QStringLiteral("&Help")) act->trigger();
    ASSERT_EQ(boxes.texts.size(), 1);
    for (const char* line : {"F2\tEdit > Rename", "Ctrl+Enter, Ctrl+Return\tEdit > Add sibling", "Ins\tEdit > Add",
                             "Enter\tEdit > Edit", "Esc, while renaming\t"})
        EXPECT_TRUE(boxes.texts[0].contains(QString::fromUtf8(line))) << line;
}

}  // namespace
}  // namespace frondel::testing

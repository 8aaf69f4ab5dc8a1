// The main window on real widgets: a menu command with its enabling rule, a shortcut,
// the pop-up menu of the tree view, in-place rename, the right-button drag and a modal
// dialog opened from a menu; Undo and Redo with their shortcuts.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QScrollBar>

#include "app/tree.h"
#include "qt/convert.h"
#include "qt/treemodel.h"
#include "qt/treewidget.h"
#include "mainwindow_fixture.h"
#include "settings/coption.h"

namespace frondel::testing {
namespace {

// The title is compared with its mnemonic mark, so callers pass "&Edit" and not "Edit". The result
// is null when no title matches.
QMenu* topMenu(FormWindow* w, const QString& title) {
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

// The item whose caption reads as caption (its mnemonic mark aside).
QAction* actionNamed(QMenu* m, const QString& caption) {
    // The action's text holds the caption and the shortcut with a tab between them, so it is cut
    // at the first tab before the mark goes: "Re&move\tDel" becomes "Re&move", then "Remove". Only
    // the menu's own items are looked at, not those of its submenus.
    for (QAction* a : m->actions())
        if (toQ(withoutMnemonic(fromQ(a->text().section(QLatin1Char('\t'), 0, 0)))) == caption) return a;
    return nullptr;
}

// The Edit menu's items as shown (caption without its mnemonic mark, and shortcut; "-"
// for a separator), each with " (off)" when disabled, after the menu's enabling rule ran.
QStringList shownItems(QMenu* edit) {
    // The enabling rule hangs on this signal. Emitting it by hand refreshes the items without
    // opening the menu, which would wait for input.
    emit edit->aboutToShow();
    QStringList out;
    // The shortcut stays in the result and the off mark follows it, as in "Redo\tCtrl+Shift+Z
    // (off)". Callers that want the caption alone cut at the tab.
    for (QAction* a : edit->actions())
        out << (a->isSeparator() ? QStringLiteral("-")
                                 : toQ(withoutMnemonic(fromQ(a->text()))) + (a->isEnabled() ? "" : " (off)"));
    return out;
}

class MainWindowTest : public MainWindowFixture {
protected:
    // The point is in viewport coordinates, as the mouse events sent to the viewport need. It
    // holds only until the view scrolls or its rows change, and the node's ancestors must be
    // expanded, or it has no row to measure.
    QPoint rowCentre(TreeNode* n) {
        // Qt puts off the layout after a change to the rows. Running it now keeps visualRect from
        // measuring the old ones.
        view->doItemsLayout();
        return view->visualRect(view->itemModel()->indexOf(n)).center();
    }
};

TEST_F(MainWindowTest, EditMenuRunsItsEnablingRuleAndAddCommandAddsANodeShownInTheView) {
    QMenu* edit = topMenu(win, QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    QAction* add = actionNamed(edit, QStringLiteral("Add"));
    QAction* remove = actionNamed(edit, QStringLiteral("Remove"));
    ASSERT_TRUE(add && remove);
    EXPECT_EQ(add->text(), QStringLiteral("&Add\tIns"));

    tree->TreeView1.setSelectedItem(root);
    // The rule judges the current selection, so the root has to be selected before the signal goes
    // out.
    emit edit->aboutToShow();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(remove->isEnabled());  // the root cannot be removed

    // Triggering a disabled action does nothing, so the enabled check above is also what this step
    // rests on.
    add->trigger();
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(), "newNode");
    // The new node is looked up through the model as well as in the core. A node added without
    // word to the model would pass the checks above and fail here.
    const QModelIndex rootIdx = view->itemModel()->indexOf(root);
    EXPECT_EQ(view->model()->rowCount(rootIdx), 1);
    EXPECT_EQ(view->model()->index(0, 0, rootIdx).data().toString(), QStringLiteral("newNode"));
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(MainWindowTest, ShortcutRunsTheEnablingRuleFirst) {
    // Select a child, open the menu (Remove enabled), then select the root without opening
    // the menu again: Del must not remove the root.
    TreeNode* child = tree->AddNode(root, "", "child", "", "");
    ASSERT_NE(child, nullptr);
    tree->TreeView1.setSelectedItem(child);
    QMenu* edit = topMenu(win, QStringLiteral("&Edit"));
    // This leaves Remove enabled on behalf of the child. The Del key below has to go by the new
    // selection and not by this earlier state.
    emit edit->aboutToShow();
    EXPECT_TRUE(actionNamed(edit, QStringLiteral("Remove"))->isEnabled());
    tree->TreeView1.setSelectedItem(root);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    // The root is still found by its key and still has its child, so Del removed neither of them.
    EXPECT_NE(tree->TreeView1.find("Root"), nullptr);
    EXPECT_EQ(root->childCount(), 1);

    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(root->childCount(), 2);
    // Ins selects the node it adds, so the child must be selected again before Del can remove it.
    tree->TreeView1.setSelectedItem(child);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_EQ(tree->TreeView1.find(child->key()), nullptr);
}

TEST_F(MainWindowTest, ExpandStateGoesBothWaysAndRaisesTheCoreEvents) {
    TreeNode* a = tree->AddNode(root, "", "A", "", "");
    tree->AddNode(a, "", "A1", "", "");
    root->setExpanded(true);
    QCoreApplication::processEvents();
    const QModelIndex ai = view->itemModel()->indexOf(a);
    // The image name serves as the trace of the core's events: expanded() alone would not show
    // that whatever swaps "Close" and "Open" has run.
    ASSERT_EQ(a->image(), "Close");
    // A call to expand emits the same signal as a click on the branch's arrow, so it takes the
    // user's way from the view to the core.
    view->expand(ai);  // the user opens the branch
    EXPECT_TRUE(a->expanded());
    EXPECT_EQ(a->image(), "Open");
    view->collapse(ai);
    EXPECT_FALSE(a->expanded());
    EXPECT_EQ(a->image(), "Close");
    // The expand-all button walks the core; the view follows.
    QTest::mouseClick(qobject_cast<QPushButton*>(win->widgetFor(&tree->cmdExpand)), Qt::LeftButton);
    // The button changes the core first. The view is asked only after a pass of the event loop,
    // and with an index fetched anew.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isExpanded(view->itemModel()->indexOf(a)));
    EXPECT_EQ(a->image(), "Open");
}

TEST_F(MainWindowTest, F2RenamesTheSelectedNodeInPlaceThroughTheModel) {
    tree->TreeView1.setSelectedItem(root);
    // With the modified flag cleared here, the flag found set at the end can only come from the
    // rename.
    tree->doc.markSaved();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    // The editor is a line edit that the view creates below itself for the time of the rename, so
    // it can be found only after F2.
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(view->editing());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Radice"));
    EXPECT_EQ(editor->text(), QStringLiteral("Radice"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits on the next pass of the loop
    EXPECT_EQ(root->text(), "Radice");
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(view->itemModel()->indexOf(root).data().toString(), QStringLiteral("Radice"));
}

TEST_F(MainWindowTest, AMenuCommandFirstEndsAnOpenRenameKeepingWhatWasTyped) {
    // A rename typed but not yet confirmed is part of the tree the user sees: New, by its
    // shortcut or from the menu, must not discard it without the save prompt.
    TreeNode* child = tree->AddNode(root, "", "child", "", "");
    ASSERT_NE(child, nullptr);
    root->setExpanded(true);
    const QString prompt = QString::fromStdString(
        "I dati della struttura sono stati modificati.\n\nSalvare le modifiche apportate?");
    // The answer is set before any command runs, because the box is modal: the call that opens it
    // does not return until a button is clicked.
    boxes.answer = [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); };

    // Leaves the editor open with the text typed but not confirmed. The document is marked saved
    // first, so a save prompt afterwards can only be due to the pending rename.
    auto renameTo = [&](const QString& text) -> QLineEdit* {
        tree->doc.markSaved();
        tree->TreeView1.setSelectedItem(child);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = view->findChild<QLineEdit*>();
        // ASSERT macros need a function that returns void, so a missing editor is handed back as
        // null for the caller to assert on.
        if (!editor) return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    };

    QLineEdit* editor = renameTo(QStringLiteral("typed"));
    ASSERT_NE(editor, nullptr);
    // The key goes to the editor, which has the focus during a rename, so the shortcut must work
    // from there and not just from the tree view.
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(child->text(), "typed");
    EXPECT_FALSE(view->editing());
    // The texts add up over the three rounds, 1, 2 and then 3, so a box too many in any round
    // fails the count. The count is asserted before the text is read by index.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], prompt);
    EXPECT_EQ(tree->TreeView1.find(child->key()), child);  // Cancel kept the tree
    EXPECT_TRUE(tree->doc.treeModified());

    editor = renameTo(QStringLiteral("again"));
    ASSERT_NE(editor, nullptr);
    QAction* mnuNew = actionNamed(topMenu(win, QStringLiteral("&File")), QStringLiteral("New"));
    ASSERT_NE(mnuNew, nullptr);
    // Triggering the action directly moves no focus, so the rename is not ended by the editor
    // losing it. The command has to end it.
    mnuNew->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(child->text(), "again");
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[1], prompt);
    EXPECT_EQ(tree->TreeView1.find(child->key()), child);

    // The close box too: Cancel keeps the window open with the new name.
    ASSERT_NE(renameTo(QStringLiteral("closing")), nullptr);
    // close() returns false when the window refuses its close event, which is what Cancel must
    // lead to.
    EXPECT_FALSE(win->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(child->text(), "closing");
    ASSERT_EQ(boxes.texts.size(), 3);
    EXPECT_EQ(boxes.texts[2], prompt);
    EXPECT_FALSE(tree->closed());
}

TEST_F(MainWindowTest, RightButtonDragMovesANodeUnderTheHighlightedTarget) {
    tree->options().putIntVal("DRAGDROP", 1);
    tree->options().putIntVal("DRAGALL", 1);
    TreeNode* a = tree->AddNode(root, "", "A", "", "");
    TreeNode* b = tree->AddNode(root, "", "B", "", "");
    root->setExpanded(true);
    tree->TreeView1.setSelectedItem(a);
    QWidget* vp = view->viewport();
    // Both points are taken before the press, while the rows are laid out and nothing scrolls. The
    // root was expanded above so that both nodes have rows.
    const QPoint pb = rowCentre(b), pa = rowCentre(a);

    // The arguments name the button that changed, then the buttons held down. A move therefore
    // carries no button of its own but the right one as held, and the release has none left.
    sendMouse(vp, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, pb);
    EXPECT_EQ(tree->TreeView1.selectedItem(), b);  // a right press selects the node it hits
    // Twelve pixels sideways are enough to begin the drag but stay in the row of B, so the node is
    // over itself and no target may be highlighted yet.
    sendMouse(vp, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, pb + QPoint(12, 0));
    ASSERT_TRUE(tree->TreeView1.dragging());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);  // the drag icon
    EXPECT_EQ(tree->TreeView1.selectedItem(), b);
    EXPECT_EQ(tree->TreeView1.dropHighlight(), nullptr);  // not onto itself
    sendMouse(vp, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, pa);
    EXPECT_EQ(tree->TreeView1.dropHighlight(), a);
    sendMouse(vp, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, pa);

    EXPECT_EQ(b->parent(), a);
    EXPECT_FALSE(tree->TreeView1.dragging());
    // The override cursor belongs to the whole application, so one left behind would outlast this
    // window.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(tree->TreeView1.dropHighlight(), nullptr);
    EXPECT_TRUE(tree->doc.treeModified());
    const QModelIndex ai = view->itemModel()->indexOf(a);
    EXPECT_EQ(view->model()->rowCount(ai), 1);
    EXPECT_TRUE(boxes.texts.isEmpty());  // no pop-up menu after a drop
}

TEST_F(MainWindowTest, ADragHeldAtTheBottomEdgeScrollsToTheRowsBelow) {
    tree->options().putIntVal("DRAGDROP", 1);
    tree->options().putIntVal("DRAGALL", 1);
    std::vector<TreeNode*> nodes;
    for (int i = 0; i < 40; ++i) nodes.push_back(tree->AddNode(root, "", std::to_string(i), "", ""));
    root->setExpanded(true);
    QWidget* vp = view->viewport();
    QScrollBar* bar = view->verticalScrollBar();
    // This also runs the layout, which brings the scroll bar's range up to date. Read earlier, the
    // maximum could still be that of the tree before the 40 nodes.
    const QPoint from = rowCentre(nodes[0]);
    ASSERT_GT(bar->maximum(), 0) << "the rows must not all fit";
    sendMouse(vp, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, from);
    sendMouse(vp, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, from + QPoint(12, 0));
    ASSERT_TRUE(tree->TreeView1.dragging());
    // Held still in the last visible row: the view scrolls on by itself.
    const QPoint edge(from.x(), vp->height() - 3);
    // This is the last mouse event before the wait. Any scrolling after it must come from the view
    // itself while the pointer stays still.
    sendMouse(vp, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, edge);
    const int start = bar->value();
    // The wait is capped at five seconds. Each short wait runs the event loop so that the view can
    // scroll; if it does not, the loop ends and the check below fails instead of the test hanging.
    QElapsedTimer t;
    t.start();
    while (bar->value() < bar->maximum() && t.elapsed() < 5000) QTest::qWait(20);
    EXPECT_EQ(bar->value(), bar->maximum()) << "from " << start;
    // The last node, out of sight when the drag began, is now a drop target.
    const QPoint last = rowCentre(nodes.back());
    // The point was worked out after the scrolling, since viewport coordinates shift with the
    // scroll bar.
    sendMouse(vp, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, last);
    EXPECT_EQ(tree->TreeView1.dropHighlight(), nodes.back());
    sendMouse(vp, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, last);
    EXPECT_EQ(nodes[0]->parent(), nodes.back());
}

TEST_F(MainWindowTest, RightClickOnANodeShowsTheEditMenuAsAPopUp) {
    root->setExpanded(true);
    tree->TreeView1.setSelectedItem(root);
    // Both start at the value the checks below reject, so a callback that finds no menu makes the
    // test fail.
    bool sawMenu = false, removeEnabled = true;
    // The callback is queued before the click because the pop-up runs its own event loop: the
    // mouse call returns only once the menu has closed, and the callback runs inside that loop.
    later([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        sawMenu = true;
        removeEnabled = actionNamed(menu, QStringLiteral("Remove"))->isEnabled();
        // Return runs the active item, so Add is made active first. Running it also closes the
        // menu and lets the blocked mouse call return.
        menu->setActiveAction(actionNamed(menu, QStringLiteral("Add")));
        QTest::keyClick(menu, Qt::Key_Return);
    }, 50);
    const QPoint p = rowCentre(root);
    sendMouse(view->viewport(), QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, p);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, p);
    EXPECT_TRUE(sawMenu);
    EXPECT_FALSE(removeEnabled);
    EXPECT_EQ(root->childCount(), 1);
}

TEST_F(MainWindowTest, DoubleClickAndEnterOpenTheEditDialogAndKeysMoveTheStatusBar) {
    TreeNode* a = tree->AddNode(root, "", "A", "tag of A", "");
    TreeNode* b = tree->AddNode(root, "", "B", "", "");
    root->setExpanded(true);
    tree->TreeView1.setSelectedItem(root);
    view->setFocus();
    // Arrow keys move the selection, and the status bar follows it.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(tree->TreeView1.selectedItem(), a);
    EXPECT_EQ(tree->sb.panel(3).text, "A");
    EXPECT_EQ(tree->sb.panel(5).text, "tag of A");
    // End goes to the last visible row. This leaves B selected, so the double click below has to
    // move the selection to A as well.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(tree->sb.panel(3).text, "B");

    // Enter, then a double click on A: the edit dialog each time, for that node.
    QStringList opened;
    // Each call serves one dialog and has to come before the key or click that opens it, as that
    // call blocks until the dialog is closed.
    auto closeEditLater = [&] {
        later([&] {
            auto* w = qobject_cast<FormWindow*>(QApplication::activeModalWidget());
            if (!w) return;
            opened << w->windowTitle();
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
        }, 50);
    };
    closeEditLater();
    QTest::keyClick(view, Qt::Key_Return);
    closeEditLater();
    const QPoint pa = rowCentre(a);
    // A double click reaches a widget as press, release, double click and release, so all four are
    // sent in that order.
    sendMouse(view->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pa);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pa);
    sendMouse(view->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, pa);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pa);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("Edit Node..."), QStringLiteral("Edit Node...")}));
    EXPECT_EQ(tree->TreeView1.selectedItem(), a);
    EXPECT_FALSE(b->expanded());
}

TEST_F(MainWindowTest, ShiftF10AndTheMenuKeyOpenThePopUpForTheSelectedNode) {
    TreeNode* a = tree->AddNode(root, "", "A", "", "");
    root->setExpanded(true);
    tree->TreeView1.setSelectedItem(a);
    view->setFocus();
    for (const QKeySequence& key : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        SCOPED_TRACE(key.toString().toStdString());
        bool sawMenu = false, removeEnabled = false;
        later([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            sawMenu = true;
            removeEnabled = actionNamed(menu, QStringLiteral("Remove"))->isEnabled();
            // The menu opens at the selected node.
            const QRect row = view->visualRect(view->itemModel()->indexOf(a));
            // The row's corner is in viewport coordinates and the menu's position is on the
            // screen, hence the mapping. Only the height is compared, with two pixels of leeway.
            EXPECT_LE(std::abs(menu->pos().y() - view->viewport()->mapToGlobal(row.bottomLeft()).y()), 2);
            menu->close();
        }, 50);
        if (key[0].key() == Qt::Key_Menu) {
            // The event is marked as coming from the keyboard and carries the view's corner as its
            // position, so the menu can appear at the row only if its place is taken from the
            // selected node.
            QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint(0, 0)));
            QApplication::sendEvent(view, &e);
        } else {
            QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        }
        EXPECT_TRUE(sawMenu);
        EXPECT_TRUE(removeEnabled);
    }
}

TEST_F(MainWindowTest, AboutOpensModallyAndEnterClosesIt) {
    QMenu* help = topMenu(win, QStringLiteral("?"));
    ASSERT_NE(help, nullptr);
    QString caption;
    bool ownerBlocked = false;
    later([&] {
        auto* dlg = qobject_cast<FormWindow*>(QApplication::activeModalWidget());
        if (!dlg) return;
        caption = dlg->windowTitle();
        // True when the active modal window is another one while the main window itself is still
        // enabled: its input is held back by the dialog's modality, not by disabling it.
        ownerBlocked = QApplication::activeModalWidget() != win && win->isEnabled();
        QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_Return);
    }, 50);
    QAction* about = actionNamed(help, QStringLiteral("About Frondel..."));
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_EQ(caption, QStringLiteral("About Frondel"));
    EXPECT_TRUE(ownerBlocked);
    // trigger() came back only after the dialog had closed, so no modal window may be left by now.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, MenuItemsAndShortcutsFollowTheHistory) {
    QMenu* edit = topMenu(win, QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    // Native text spells the keys as the platform shows them, so the expected strings are built
    // from it and not written out.
    const QString undoKey = QKeySequence(QStringLiteral("Ctrl+Z")).toString(QKeySequence::NativeText);
    const QString redoKey = QKeySequence(QStringLiteral("Ctrl+Shift+Z")).toString(QKeySequence::NativeText);
    tree->TreeView1.setSelectedItem(root);
    QStringList items = shownItems(edit);
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.mid(0, 3), (QStringList{"Undo\t" + undoKey + " (off)", "Redo\t" + redoKey + " (off)", "-"}));

    // A child of the root, then (Ctrl+Enter) a sibling of that child: two children.
    key(Qt::Key_Insert);
    // The helper gives the focus to the tree view before it presses, so this key does not land in
    // the name editor that Ins opened.
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(shownItems(edit).mid(0, 2), (QStringList{"Undo Add\t" + undoKey, "Redo\t" + redoKey + " (off)"}));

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
    // Each row starts from the tree the row before it left, so their order matters. The children
    // go from 2 to 1, 0, 0, 1, 2, 2, and the two repeated counts are the presses at either end of
    // the history.
    for (const auto& p : presses) {
        key(p.key, p.mods);
        EXPECT_EQ(root->childCount(), p.children) << p.undo << " / " << p.redo;
        EXPECT_EQ(view->model()->rowCount(view->itemModel()->indexOf(root)), p.children);
        const QStringList shown = shownItems(edit);
        EXPECT_EQ(shown[0].section(QLatin1Char('\t'), 0, 0).remove(QStringLiteral(" (off)")), QString(p.undo));
        EXPECT_EQ(shown[1].section(QLatin1Char('\t'), 0, 0), QString(p.redo));
    }
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(MainWindowTest, UndoOfARemovalShowsTheBranchAgainSelected) {
    TreeNode* a = tree->AddNode(root, "", "a", "", "");
    // The inner call returns a1, which becomes the parent of a11, so the removed branch is three
    // levels deep.
    tree->AddNode(tree->AddNode(a, "", "a1", "", ""), "", "a11", "", "");
    // The key is copied while the node exists; after the removal the branch is looked up by this
    // copy and not through the old pointer.
    const std::string aKey(a->key());
    QMenu* edit = topMenu(win, QStringLiteral("&Edit"));
    tree->TreeView1.setSelectedItem(a);
    key(Qt::Key_Delete);
    ASSERT_EQ(tree->TreeView1.find(aKey), nullptr);
    emit edit->aboutToShow();
    QAction* undo = edit->actions().at(0);
    EXPECT_EQ(undo->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("&Undo Remove"));
    undo->trigger();
    TreeNode* back = tree->TreeView1.find(aKey);
    ASSERT_NE(back, nullptr);
    // Only direct children count here: a1 is one, and a11 hangs below it.
    EXPECT_EQ(back->childCount(), 1);
    const QModelIndex idx = view->itemModel()->indexOf(back);
    EXPECT_EQ(view->model()->rowCount(idx), 1);
    EXPECT_EQ(view->currentIndex(), idx);
    EXPECT_EQ(tree->sb.panel(3).text, "a");  // the status bar shows it
    EXPECT_EQ(tree->txtData(6).text(), "(is root)");  // and the detail panel its parent
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// With a 1 MB bound, Cut and Paste of a 3,000-node branch by keys soon drop the oldest
// changes, and the Edit menu's Undo item says so in its tooltip.
TEST_F(MainWindowTest, TheUndoItemSaysWhenTheBoundDroppedChanges) {
    if (tree->options().hasKey("UNDOMB"))
        tree->options().chgStrVal("UNDOMB", "1");
    else
        tree->options().putStrVal("UNDOMB", "1");
    // Node i hangs from node (i - 1) / 8, so each parent gets up to eight children: 1 to 8 go
    // below the branch, 9 to 16 below node 1, and 2999 below node 374. With the branch itself that
    // makes 3,000 nodes, at most four levels below it.
    std::vector<TreeNode*> made{tree->AddNode(root, "", "branch", "", "")};
    for (int i = 1; i < 3000; ++i)
        made.push_back(tree->AddNode(made[static_cast<size_t>((i - 1) / 8)], "", "node number " + std::to_string(i),
                                     "tag", "Close"));
    // Building the branch must not count as steps, so the history starts empty and holds just the
    // cuts and pastes below.
    tree->history.clear();
    QMenu* edit = topMenu(win, QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    auto undoTip = [&] {
        emit edit->aboutToShow();
        return edit->actions().at(0)->toolTip();
    };
    // Each pair cuts the root's only child and pastes it back below the root, so firstChild()
    // finds the branch again in the next round. Twelve pairs make 24 steps.
    for (int pair = 0; pair < 12; ++pair) {
        tree->TreeView1.setSelectedItem(root->firstChild());
        key(Qt::Key_X, Qt::ControlModifier);
        tree->TreeView1.setSelectedItem(root);
        key(Qt::Key_V, Qt::ControlModifier);
        // After the first pair nothing may have been dropped yet, which shows that the tooltip
        // changes later and does not carry the notice from the start.
        if (pair == 0) {
            EXPECT_FALSE(undoTip().contains(QStringLiteral("dropped")));
        }
    }
    // A single child shows that cuts and pastes stayed in balance; a paste without its cut would
    // have left a second branch.
    ASSERT_EQ(root->childCount(), 1);
    ASSERT_GT(tree->history.dropped(), 0u);
    // How many steps fit into 1 MB depends on their size in memory, so the expected number is
    // taken from the history itself.
    EXPECT_EQ(undoTip(), QStringLiteral("Undo keeps the last %1 steps (1 MB); older steps were dropped")
                             .arg(tree->history.size()));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

}  // namespace
}  // namespace frondel::testing

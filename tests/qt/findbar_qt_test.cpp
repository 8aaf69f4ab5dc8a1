// The find bar on real widgets: Ctrl+F and Ctrl+H open it with the focus in its field,
// typing searches and highlights the rows through the item model, Enter / Shift+Enter /
// F3 / Shift+F3 step, Esc closes it and gives the focus back to the tree, and Replace all
// is undone in one step by Ctrl+Z.
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/findbar.h"
#include "app/tree.h"
#include "mainwindow_fixture.h"
#include "qt/treemodel.h"

namespace frondel::testing {
namespace {

class FindBarQtTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        branch = tree->AddNode(root, "", "branch", "", "");
        a1 = tree->AddNode(branch, "", "item-1", "", "");
        other = tree->AddNode(root, "", "other", "", "");
        a2 = tree->AddNode(root, "", "item-2", "", "");
        branch->setExpanded(false);
        tree->history.clear();
        tree->doc.markSaved();
        tree->TreeView1.setSelectedItem(root);
        QCoreApplication::processEvents();
    }
    FindBar& bar() { return tree->findBar(); }
    QWidget* widget(Control& c) { return win->widgetFor(&c); }
    QLineEdit* field() { return qobject_cast<QLineEdit*>(widget(bar().txtFind)); }
    bool highlightedRow(TreeNode* n) {
        const QModelIndex idx = view->itemModel()->indexOf(n);
        return idx.data(TreeItemModel::HighlightRole).toBool() && idx.data(Qt::BackgroundRole).canConvert<QBrush>();
    }
    // A key in the find field, as the user types it.
    void fieldKey(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
        QCoreApplication::processEvents();
    }

    TreeNode *branch = nullptr, *a1 = nullptr, *other = nullptr, *a2 = nullptr;
};

TEST_F(FindBarQtTest, TheKeyboardFindsStepsAndClosesTheBar) {
    ASSERT_FALSE(widget(bar().fraFind)->isVisible());
    key(Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget(bar().fraFind)->isVisible());
    EXPECT_FALSE(widget(bar().txtReplace)->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), field());
    // The bar lies between the tree view and the status bar.
    EXPECT_LE(view->geometry().bottom(), widget(bar().fraFind)->geometry().top());

    QTest::keyClicks(field(), QStringLiteral("item"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(highlightedRow(a1));
    EXPECT_TRUE(highlightedRow(a2));
    EXPECT_FALSE(highlightedRow(other));
    EXPECT_TRUE(view->isExpanded(view->itemModel()->indexOf(branch))) << "the match is shown";
    EXPECT_EQ(tree->TreeView1.selectedItem(), a1);
    EXPECT_EQ(qobject_cast<QLabel*>(widget(bar().lblFindStatus))->text(), QStringLiteral("1 of 2"));

    fieldKey(Qt::Key_Return);
    EXPECT_EQ(tree->TreeView1.selectedItem(), a2);
    fieldKey(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(tree->TreeView1.selectedItem(), a1);
    fieldKey(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(tree->TreeView1.selectedItem(), a2);
    EXPECT_EQ(bar().status(), "2 of 2 (wrapped to the last match)");
    fieldKey(Qt::Key_F3);
    EXPECT_EQ(tree->TreeView1.selectedItem(), a1);
    EXPECT_EQ(QApplication::focusWidget(), field()) << "stepping leaves the focus in the field";

    // The regular-expression box by its access key; a bad pattern is marked in the field.
    fieldKey(Qt::Key_X, Qt::AltModifier);
    // An access key clicks its box a moment later, as the style animates the press.
    for (int i = 0; i < 50 && bar().chkRegex.value() != 1; ++i) QTest::qWait(10);
    EXPECT_EQ(bar().chkRegex.value(), 1);
    QTest::keyClicks(field(), QStringLiteral("("));
    QCoreApplication::processEvents();
    EXPECT_EQ(field()->palette().color(QPalette::Base), QColor(0xFF, 0xC0, 0xC0));
    EXPECT_FALSE(field()->toolTip().isEmpty());
    EXPECT_FALSE(highlightedRow(a1));

    fieldKey(Qt::Key_Escape);
    EXPECT_FALSE(widget(bar().fraFind)->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_FALSE(highlightedRow(a1));
}

TEST_F(FindBarQtTest, ReplaceAllIsUndoneByOneCtrlZ) {
    key(Qt::Key_H, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget(bar().txtReplace)->isVisible());
    QTest::keyClicks(field(), QStringLiteral("item"));
    auto* with = qobject_cast<QLineEdit*>(widget(bar().txtReplace));
    QTest::keyClicks(with, QStringLiteral("entry"));
    QTest::mouseClick(qobject_cast<QPushButton*>(widget(bar().cmdReplaceAll)), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(a1->text(), "entry-1");
    EXPECT_EQ(a2->text(), "entry-2");
    EXPECT_EQ(bar().status(), "Replaced in 2 nodes");
    EXPECT_EQ(view->itemModel()->indexOf(a2).data().toString(), QStringLiteral("entry-2"));
    key(Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(a1->text(), "item-1");
    EXPECT_EQ(a2->text(), "item-2");
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_TRUE(highlightedRow(a2)) << "the matches are highlighted again";
}

}  // namespace
}  // namespace frondel::testing

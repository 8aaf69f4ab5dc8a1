// The rearranging commands on real widgets: the two clipboard forms on the system
// clipboard, the shortcuts reaching the commands through the tree view, a sort seen
// through the item model, and the print preview dialog showing the printout's pages.
#include <algorithm>
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>

#include <unistd.h>

#include "app/tree.h"
#include "document/outline.h"
#include "qt/treemodel.h"
#include "qt/treewidget.h"
#include "formats/cprint.h"
#include "qt/convert.h"
#include "qt/qtprinter.h"
#include "mainwindow_fixture.h"
#include "support/errors.h"

namespace frondel::testing {
namespace {

// The cases build nodes with add, select one, send Ctrl shortcuts with press and compare the
// resulting order through childTexts. The selection comes first because the commands act on the
// selected node.
class RearrangeQtTest : public MainWindowFixture {
protected:
    // The check is EXPECT because an ASSERT cannot be used in a function that returns a value. A
    // null node is therefore reported here and still handed to the caller.
    TreeNode* add(TreeNode* parent, const std::string& name) {
        TreeNode* n = tree->AddNode(parent, "", name, "", "");
        EXPECT_NE(n, nullptr);
        return n;
    }
    // The rearranging shortcuts all hold Ctrl.
    void press(Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier) { key(k, mods); }
    // Texts come back in child order, so comparing the vectors checks position as well as
    // membership.
    std::vector<std::string> childTexts(const TreeNode* n) {
        std::vector<std::string> r;
        for (const TreeNode* c : n->children()) r.emplace_back(c->text());
        return r;
    }
};

TEST_F(RearrangeQtTest, CopyPutsTheTreeFormAndPlainTextOnTheSystemClipboard) {
    TreeNode* a = add(root, "A");
    // The inner add returns a1, so x lands two levels below A and is the only node with a tag.
    add(add(a, "a1"), "x")->setTag("tag");
    tree->TreeView1.setSelectedItem(a);
    press(Qt::Key_C);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->hasFormat(QLatin1String(kTextTreeMimeType)));
    // The first field is the depth: 0 for Root, 1 for A, 2 for a1, 3 for x. The Root row is there
    // although A was selected, and the tag travels only in this form, not in the plain text.
    EXPECT_EQ(mime->data(QLatin1String(kTextTreeMimeType)).toStdString(),
              "VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|1|0|A|Close|\r\n2|1|0|a1|Close|\r\n3|0|0|x|Close|tag\r\n");
    ASSERT_TRUE(mime->hasText());
    EXPECT_EQ(mime->text(), QStringLiteral("A\n\ta1\n\t\tx\n"));
    // What the platform reads back is what went there.
    const ClipboardData back = qp.clipboard();
    EXPECT_EQ(back.textTree, fromQ(QString::fromUtf8(mime->data(QLatin1String(kTextTreeMimeType)))));
    EXPECT_EQ(back.plainText, "A\n\ta1\n\t\tx\n");
}

TEST_F(RearrangeQtTest, TextFromAnotherProgramIsPastedAsAnOutline) {
    TreeNode* b = add(root, "B");
    QGuiApplication::clipboard()->setText(QStringLiteral("Einkauf\r\n\tÄpfel\r\n\tBirnen\r\n"));
    // Only plain text was set, so the tree form reads back empty and the paste has to build its
    // nodes from the tabs: Einkauf below B, the two indented lines below Einkauf.
    EXPECT_EQ(qp.clipboard().textTree, "");
    tree->TreeView1.setSelectedItem(b);
    press(Qt::Key_V);
    ASSERT_EQ(b->childCount(), 1);
    EXPECT_EQ(b->child(0)->text(), "Einkauf");
    EXPECT_EQ(childTexts(b->child(0)), (std::vector<std::string>{"Äpfel", "Birnen"}));
    // The pasted node is selected in the view too.
    EXPECT_EQ(TreeItemModel::nodeOf(view->currentIndex()), b->child(0));
}

// Paste is enabled from the clipboard as it last changed: a change by another program
// reaches the Edit menu's rule, which reads the clipboard only then.
TEST_F(RearrangeQtTest, PasteFollowsTheSystemClipboardsChanges) {
    TreeNode* b = add(root, "B");
    QGuiApplication::clipboard()->setText(QStringLiteral(" "));
    // Taken after the blank text is set, so the comparisons show that updating the menu leaves the
    // counter alone and that the next clipboard change moves it.
    const uint64_t before = qp.clipboardGeneration();
    tree->TreeView1.setSelectedItem(b);
    tree->enableEditMenu();
    EXPECT_FALSE(tree->mnuPaste->enabled());
    EXPECT_EQ(qp.clipboardGeneration(), before);
    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    // Lets a queued change notification arrive before the counter is compared.
    QCoreApplication::processEvents();
    EXPECT_NE(qp.clipboardGeneration(), before);
    tree->enableEditMenu();
    EXPECT_TRUE(tree->mnuPaste->enabled());
}

TEST_F(RearrangeQtTest, ShortcutsMoveIndentOutdentCutAndPaste) {
    TreeNode* a = add(root, "A");
    TreeNode* b = add(root, "B");
    TreeNode* c = add(root, "C");
    tree->TreeView1.setSelectedItem(c);
    // Moving C above B matters for the next step: indenting puts a node under the sibling before
    // it, which is now A instead of B.
    press(Qt::Key_Up);
    EXPECT_EQ(childTexts(root), (std::vector<std::string>{"A", "C", "B"}));
    press(Qt::Key_Right);  // under A
    EXPECT_EQ(childTexts(a), std::vector<std::string>{"C"});
    EXPECT_TRUE(view->isExpanded(view->itemModel()->indexOf(a)));
    // Outdenting puts C directly after its former parent A, not at the end of the root's children.
    press(Qt::Key_Left);
    EXPECT_EQ(childTexts(root), (std::vector<std::string>{"A", "C", "B"}));
    press(Qt::Key_Down);
    EXPECT_EQ(childTexts(root), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(TreeItemModel::nodeOf(view->currentIndex()), c);
    press(Qt::Key_X);
    EXPECT_EQ(childTexts(root), (std::vector<std::string>{"A", "B"}));
    // The paste goes below the selected node, so B has to be selected once C has been cut.
    tree->TreeView1.setSelectedItem(b);
    press(Qt::Key_V);
    EXPECT_EQ(childTexts(b), std::vector<std::string>{"C"});
    EXPECT_TRUE(tree->doc.treeModified());
    press(Qt::Key_Z);  // undo the paste
    EXPECT_EQ(b->childCount(), 0);
}

TEST_F(RearrangeQtTest, ANodeIndentedBelowManyChildrenIsScrolledIntoSight) {
    TreeNode* a = add(root, "A");
    // With 300 children already there, B becomes the 301st row below A, far outside a window 300
    // pixels high unless the view scrolls.
    for (int i = 0; i < 300; ++i) add(a, "child " + std::to_string(i));
    TreeNode* b = add(root, "B");
    win->resize(500, 300);
    tree->TreeView1.setSelectedItem(b);
    QCoreApplication::processEvents();
    press(Qt::Key_Right);
    ASSERT_EQ(b->parent(), a);
    QCoreApplication::processEvents();
    // The rectangle is in viewport coordinates. A row inside a collapsed branch gives an empty
    // one, which contains() rejects, so the check also needs A to be open.
    const QRect row = view->visualRect(view->itemModel()->indexOf(b));
    EXPECT_TRUE(view->viewport()->rect().contains(row)) << row.y() << " in " << view->viewport()->height();
}

TEST(RearrangeModelTest, ASortKeepsTheModelContractTheSelectionAndOpenBranches) {
    ShownTreeView shown;
    TreeView& tv = shown.tv;
    NodeTreeView& view = shown.view;
    TreeItemModel& model = shown.model;
    // Watches each insert and reorder from here on and aborts the run on a broken model rule.
    // Declared after shown, it is destroyed before the model it observes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TreeNode* r = tv.add(nullptr, "Root", "Root", "Root");
    r->setExpanded(true);
    std::mt19937 rng(7);
    std::vector<TreeNode*> kids;
    for (int i = 0; i < 300; ++i) {
        // The texts may repeat, since 300 are drawn from 1000 values, so the checks below compare
        // node pointers.
        TreeNode* k = tv.add(r, "k" + std::to_string(i), "item " + std::to_string(rng() % 1000), "Close");
        tv.add(k, "c" + std::to_string(i), "child", "Leaf");
        // Opens 60 of the 300 branches: 0, 5, 10 and so on. Each has a child to show.
        if (i % 5 == 0) k->setExpanded(true);
        kids.push_back(k);
    }
    tv.setSelectedItem(kids[42]);
    QCoreApplication::processEvents();
    std::vector<TreeNode*> order = kids;
    std::shuffle(order.begin(), order.end(), rng);
    tv.reorderChildren(r, order);
    QCoreApplication::processEvents();
    for (int row = 0; row < model.rowCount(model.indexOf(r)); ++row) {
        const QModelIndex i = model.index(row, 0, model.indexOf(r));
        ASSERT_EQ(TreeItemModel::nodeOf(i), order[static_cast<size_t>(row)]);
        // The open state has to travel with the node: kids[10] stays open at whichever row the
        // shuffle puts it.
        EXPECT_EQ(view.isExpanded(i), order[static_cast<size_t>(row)]->expanded()) << row;
    }
    EXPECT_EQ(TreeItemModel::nodeOf(view.currentIndex()), kids[42]);
    // Not a permutation of the children: refused, nothing changes.
    std::vector<TreeNode*> wrong = order;
    // One child now appears twice and another not at all while the size stays 300, so comparing
    // sizes would not reveal it.
    wrong[0] = wrong[1];
    EXPECT_THROW(tv.reorderChildren(r, wrong), AppError);
    EXPECT_TRUE(std::ranges::equal(r->children(), order));
}

// The number of pages of a PDF file (pdfinfo), 0 when it cannot be read.
int pdfPages(const std::filesystem::path& pdf) {
    // Stays empty when the command cannot be started; the pattern then finds nothing and the
    // result is 0.
    std::string out;
    if (FILE* p = ::popen(("pdfinfo '" + pdf.string() + "'").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    std::smatch m;
    return std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
}

TEST_F(RearrangeQtTest, PrintPreviewShowsThePagesPrintWouldSend) {
    for (int i = 0; i < 150; ++i) add(root, "node " + std::to_string(i));
    // The process id keeps the files of parallel runs apart.
    const auto pdf = std::filesystem::temp_directory_path() / ("frondel_preview_" + std::to_string(::getpid()) + ".pdf");
    {
        // The inner scope ends the print object and then the printer it points to before the file
        // is read.
        QtPrinter file(pdf.string());
        cPrint p(&file);
        p.TreePrint(root);
    }
    const int printed = pdfPages(pdf);
    std::filesystem::remove(pdf);
    // With a single page, a preview showing only the first page would pass too.
    ASSERT_GE(printed, 2);

    // Stays -1 when no preview dialog is found, which can never equal the page count.
    int shownPages = -1;
    QString title;
    // Queued before the click, because the modal dialog holds userClick until it closes; this runs
    // inside the dialog's own event loop.
    later([&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        if (auto* pages = dialog->findChild<QPrintPreviewWidget*>()) {
            // Generates the pages now, so that pageCount does not depend on whether the dialog has
            // already painted.
            pages->updatePreview();
            shownPages = pages->pageCount();
        }
        // Closes the dialog so that userClick can return.
        dialog->reject();
    }, 200);
    tree->mnuPrintPreview->userClick();
    EXPECT_EQ(title, QStringLiteral("Print preview"));
    EXPECT_EQ(shownPages, printed);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace frondel::testing

// File > Print of the main window through the rendered menu, the Qt printer service and
// the system's default printer.
//
// It needs a print server whose default printer is known: tests/scripts/cups_print.sh
// starts a private one, runs this test with FRONDEL_PRINT_TEST_PRINTER set to the name of
// its printer and checks the PDF that arrives. In any other run the test is skipped, so
// that a plain test run never sends a job to a real printer.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>

#include "app/tree.h"
#include "qt/renderer.h"
#include "qt_fixture.h"

namespace frondel::testing {
namespace {

using PrintMenuTest = QtFixture;

// The action of a menu bar's menu whose text begins with caption.
QAction* menuAction(QMenuBar* bar, const QString& menu, const QString& caption) {
    for (QAction* top : bar->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != menu) continue;
        for (QAction* a : top->menu()->actions())
            if (a->text().remove(QLatin1Char('&')).startsWith(caption)) return a;
    }
    return nullptr;
}

TEST_F(PrintMenuTest, FilePrintSendsTheTreeToTheDefaultPrinter) {
    const char* printerName = std::getenv("FRONDEL_PRINT_TEST_PRINTER");
    if (!printerName) GTEST_SKIP() << "runs under tests/scripts/cups_print.sh only";

    Tree tree;
    tree.load();
    WindowGuard guard{qp, tree};
    FormWindow* w = showAndWait(tree);
    ASSERT_NE(w, nullptr);

    TreeNode* fruit = tree.AddNode(tree.doc.root(), "", "Fruit", "f", "");
    TreeNode* apple = tree.AddNode(fruit, "", "Apple", "", "");
    tree.AddNode(apple, "", "Seed", "tiny", "");
    tree.AddNode(fruit, "", "Pear", "p", "");
    tree.AddNode(tree.doc.root(), "", "Veg", "green", "");
    ASSERT_EQ(tree.doc.nodeCount(), 5);

    QAction* print = menuAction(w->menuBar(), QStringLiteral("File"), QStringLiteral("Print"));
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(print->isEnabled());
    BoxWatcher boxes;
    print->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dynamic_cast<QtPrinter&>(qp.printer()).lastPrinter(), printerName);
}

}  // namespace
}  // namespace frondel::testing

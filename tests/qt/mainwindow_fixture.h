// The program's main window shown on the offscreen platform for a test: the Tree, its
// window, the tree view widget and the root node, with a watcher that answers boxes.
#pragma once

#include <memory>

#include "app/tree.h"
#include "qt/treewidget.h"
#include "qt_fixture.h"

namespace frondel::testing {

class MainWindowFixture : public QtFixture {
protected:
    void SetUp() override {
        QtFixture::SetUp();
        tree = std::make_unique<Tree>();
        tree->load();
        win = showAndWait(*tree);
        ASSERT_NE(win, nullptr);
        view = win->treeView("TreeView1");
        ASSERT_NE(view, nullptr);
        root = tree->doc.root();
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        qp.releaseWindow(*tree);
        tree.reset();
        QtFixture::TearDown();
    }
    // A key press on the tree view, as the user makes it.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        view->setFocus();
        QTest::keyClick(view, static_cast<Qt::Key>(k), mods);
    }

    BoxWatcher boxes;
    std::unique_ptr<Tree> tree;
    FormWindow* win = nullptr;
    NodeTreeView* view = nullptr;
    TreeNode* root = nullptr;
};

}  // namespace frondel::testing

// The rearranging commands of the main window on big trees, with the tree shown in a
// real QTreeView (offscreen unless QT_QPA_PLATFORM says otherwise) or without a view:
// Copy and Paste of a subtree of n nodes, Sort children of a node with n children, and
// Move up / Indent among n siblings. The sizes show how each grows with n.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/tree.h"
#include "qt/treewidget.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace {

using namespace frondel;

struct Fixture {
    explicit Fixture(bool withView) {
        hp.onUnexpectedBox = [this](const MessageBoxRequest& r) {
            ++boxes;
            return defaultAnswer(r.buttons);
        };
        setPlatform(&hp);
        tree = std::make_unique<Tree>();
        tree->load();
        if (withView) {
            view = std::make_unique<NodeTreeView>(tree->TreeView1, nullptr);
            view->resize(400, 600);
            view->show();
        }
        settle();
    }
    ~Fixture() {
        view.reset();
        tree.reset();
        setPlatform(nullptr);
    }
    void settle() {
        QCoreApplication::processEvents();
        if (view) view->doItemsLayout();
    }
    // A branch of n nodes under the root: 30 levels of 30 with leaves below.
    TreeNode* branch(int n) {
        TreeNode* top = tree->AddNode(tree->doc.root(), "", "branch", "", "");
        std::vector<TreeNode*> parents{top};
        for (int i = 1; i < n; ++i) parents.push_back(tree->AddNode(parents[static_cast<size_t>(i - 1) / 30], "", "node " + std::to_string(i), "tag", ""));
        return top;
    }
    // An open node under the root with n children named by name(i).
    template <class Name>
    TreeNode* siblings(int n, Name&& name) {
        TreeNode* parent = tree->AddNode(tree->doc.root(), "", "parent", "", "");
        for (int i = 0; i < n; ++i) tree->AddNode(parent, "", name(i), "", "");
        parent->setExpanded(true);
        settle();
        return parent;
    }
    // Runs an Edit command on node as the user does: select, the menu's rule, the click.
    void run(MenuItem* item, TreeNode* node) {
        tree->TreeView1.setSelectedItem(node);
        tree->mnuEdit.userOpen();
        if (!item->userClick()) boxes += 1000;
    }

    HeadlessPlatform hp;
    std::unique_ptr<Tree> tree;
    std::unique_ptr<NodeTreeView> view;
    int boxes = 0;
};

void BM_CopySubtree(benchmark::State& state) {
    Fixture f(false);
    TreeNode* top = f.branch(static_cast<int>(state.range(0)));
    for (auto _ : state) f.run(f.tree->mnuCopy, top);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PasteSubtree(benchmark::State& state) {
    Fixture f(state.range(1) != 0);
    const auto n = static_cast<int>(state.range(0));
    // Cut, so that the clipboard holds n nodes and the tree has room for them again.
    f.run(f.tree->mnuCut, f.branch(n));
    // The copy goes under a node of its own, taken out again between runs by Undo.
    TreeNode* target = f.tree->AddNode(f.tree->doc.root(), "", "target", "", "");
    f.settle();
    for (auto _ : state) {
        f.run(f.tree->mnuPaste, target);
        f.settle();
        state.PauseTiming();
        if (target->childCount() != 1 || f.boxes) {
            state.SkipWithError("paste failed");
            break;
        }
        f.tree->mnuUndo_Click();
        f.settle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(state.range(1) ? "shown in a QTreeView" : "no view");
}

void BM_SortChildren(benchmark::State& state) {
    Fixture f(state.range(1) != 0);
    const auto n = static_cast<int>(state.range(0));
    std::mt19937 rng(1);
    TreeNode* parent = f.siblings(n, [&](int) { return "Item " + std::to_string(rng() % 100000); });
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TreeNode*> order(parent->children().begin(), parent->children().end());
        std::shuffle(order.begin(), order.end(), rng);
        f.tree->TreeView1.reorderChildren(parent, order);
        f.settle();
        state.ResumeTiming();
        f.run(f.tree->mnuSortChildren, parent);
        f.settle();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(state.range(1) ? "shown in a QTreeView" : "no view");
}

void BM_MoveUpIndentOutdentAmongSiblings(benchmark::State& state) {
    Fixture f(state.range(1) != 0);
    const auto n = static_cast<int>(state.range(0));
    TreeNode* parent = f.siblings(n, [](int) { return std::string("sibling"); });
    TreeNode* mover = parent->child(n / 2);
    for (auto _ : state) {
        f.run(f.tree->mnuMoveUp, mover);
        f.run(f.tree->mnuIndent, mover);
        f.run(f.tree->mnuOutdent, mover);
        f.settle();
    }
    state.SetLabel(state.range(1) ? "shown in a QTreeView" : "no view");
}

}  // namespace

BENCHMARK(BM_CopySubtree)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteSubtree)
    ->Args({1000, 0})->Args({10000, 0})->Args({30000, 0})->Args({30000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChildren)
    ->Args({1000, 0})->Args({10000, 0})->Args({30000, 0})->Args({30000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveUpIndentOutdentAmongSiblings)->Args({30000, 0})->Args({30000, 1})->Unit(benchmark::kMicrosecond);

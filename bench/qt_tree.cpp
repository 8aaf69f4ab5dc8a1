// The tree view on the Qt side: 32,767 nodes added with a view attached, one by one and
// in one batch, and every branch expanded and collapsed, each time followed by the
// view's layout. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "qt/treewidget.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace {

using namespace frondel;

constexpr int kNodes = 32767;

// A form with a tree view shown in a real QTreeView.
struct Fixture {
    Fixture() : form("frmBench"), tv(form.addAs<TreeView>(ControlKind::TreeView, "tv")) {
        view = std::make_unique<NodeTreeView>(tv, nullptr);
        view->resize(400, 600);
        view->show();
        QCoreApplication::processEvents();
    }
    ~Fixture() { view.reset(); }

    // Root, 32 branches, 32 sub-branches under each, and leaves under those: 32,767 in all.
    void fill() {
        TreeNode* root = tv.add(nullptr, "Root", "Root", "Root");
        root->setExpanded(true);
        std::vector<TreeNode*> subs;
        int n = 1;
        for (int i = 0; i < 32; ++i) {
            TreeNode* b = tv.add(root, "b" + std::to_string(i), "branch " + std::to_string(i), "Close");
            ++n;
            for (int j = 0; j < 32; ++j) {
                subs.push_back(tv.add(b, "s" + std::to_string(i) + "_" + std::to_string(j), "sub", "Close"));
                ++n;
            }
        }
        for (size_t k = 0; n < kNodes; ++k, ++n)
            tv.add(subs[k % subs.size()], "l" + std::to_string(n), "leaf " + std::to_string(n), "Leaf");
    }

    void setAll(bool expanded, bool batch) {
        if (batch) tv.document().beginBatch();
        tv.forEach([&](TreeNode* n) {
            if (n->childCount() > 0 && n->parent()) n->setExpanded(expanded);
        });
        if (batch) tv.document().endBatch();
    }

    // Lets the view lay out and paint what changed.
    void settle() {
        view->doItemsLayout();
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }

    Form form;
    TreeView& tv;
    std::unique_ptr<NodeTreeView> view;
};

void BM_Add32767NodesOneByOne(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        state.ResumeTiming();
        f.fill();
        f.settle();
        benchmark::DoNotOptimize(f.tv.count());
    }
    state.counters["nodes"] = kNodes;
}

void BM_Add32767NodesInOneBatch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        state.ResumeTiming();
        f.tv.document().beginBatch();
        f.fill();
        f.tv.document().endBatch();
        f.settle();
        benchmark::DoNotOptimize(f.tv.count());
    }
}

// The expand-all and collapse-all buttons walk the tree inside a batch.
void BM_ExpandThenCollapseAll(benchmark::State& state) {
    const bool batch = state.range(0) != 0;
    Fixture f;
    f.fill();
    f.settle();
    for (auto _ : state) {
        f.setAll(true, batch);
        f.settle();
        f.setAll(false, batch);
        f.settle();
    }
    state.SetLabel(batch ? "batched" : "one notification per node");
}

void BM_ExpandAllOnly(benchmark::State& state) {
    Fixture f;
    f.fill();
    f.settle();
    for (auto _ : state) {
        state.PauseTiming();
        f.setAll(false, true);
        f.settle();
        state.ResumeTiming();
        f.setAll(true, true);
        f.settle();
    }
}

}  // namespace

BENCHMARK(BM_Add32767NodesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Add32767NodesInOneBatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpandThenCollapseAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpandAllOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The view a file is left with and comes back with, on a 32,767-node tree (eight children
// to a node, every branch open): taking it from the tree view and writing it to the store
// (what leaving a file costs), and reading it from the store and putting it back on the
// tree (what opening the file again adds to the read).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tree.h"
#include "app/viewstate.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    Scratch() {
        dir = fs::temp_directory_path() / ("frondel-view-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        hp.setProgramFolder(dir.string());
        setPlatform(&hp);
        tree = std::make_unique<Tree>();
        tree->load();
        std::vector<TreeNode*> made{tree->AddNode(tree->doc.root(), "", "branch", "", "")};
        for (int i = 1; i < kMaxNodeCount; ++i)
            made.push_back(tree->AddNode(made[static_cast<size_t>((i - 1) / 8)], "", "node " + std::to_string(i), "", ""));
        tree->TVExpandNode(tree->doc.root());
        tree->TreeView1.setSelectedItem(made.back());
    }
    ~Scratch() {
        tree.reset();
        setPlatform(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    HeadlessPlatform hp;
    fs::path dir;
    std::unique_ptr<Tree> tree;
};

void BM_LeaveAFile(benchmark::State& state) {
    Scratch s;
    const ViewStore store((s.dir / "views").string());
    std::string error;
    for (auto _ : state)
        if (!store.keep("/data/plan.tre", captureView(s.tree->TreeView1), error)) state.SkipWithError(error.c_str());
    state.SetItemsProcessed(state.iterations() * s.tree->TreeView1.count());
    state.counters["store_bytes"] = static_cast<double>(fs::file_size(store.path()));
}
BENCHMARK(BM_LeaveAFile)->Unit(benchmark::kMillisecond);

void BM_ComeBackToAFile(benchmark::State& state) {
    Scratch s;
    const ViewStore store((s.dir / "views").string());
    std::string error;
    store.keep("/data/plan.tre", captureView(s.tree->TreeView1), error);
    for (auto _ : state) {
        // As a file comes from its reader: every branch closed, the root selected.
        state.PauseTiming();
        s.tree->TVCollapseNode(s.tree->doc.root());
        s.tree->TreeView1.setSelectedItem(s.tree->doc.root());
        state.ResumeTiming();
        const auto kept = store.find("/data/plan.tre");
        if (!kept || !applyView(s.tree->TreeView1, *kept)) state.SkipWithError("no view put back");
    }
    state.SetItemsProcessed(state.iterations() * s.tree->TreeView1.count());
}
BENCHMARK(BM_ComeBackToAFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace frondel

BENCHMARK_MAIN();

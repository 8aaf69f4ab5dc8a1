// The main window on the headless platform: adding 32,767 nodes through AddNode (all
// under the root, and as one deep chain), and expanding and collapsing every branch.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/tree.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

// The limit itself, so each benchmark below fills a tree up to kMaxNodeCount; the checks compare
// nodeCount() with it, which leaves the root out of the count.
constexpr int kNodes = kMaxNodeCount;

// Installs a headless platform for its lifetime and counts the message boxes nobody expected,
// answering each with its default. Declare it before any Tree: locals die in reverse order, so the
// tree goes while the platform is still set.
struct Quiet {
    Quiet() {
        // The handler keeps this pointer, and setPlatform a pointer to hp, so a Quiet must stay
        // where it was built.
        hp.onUnexpectedBox = [this](const MessageBoxRequest& r) {
            ++boxes;
            return defaultAnswer(r.buttons);
        };
        setPlatform(&hp);
    }
    ~Quiet() { setPlatform(nullptr); }
    HeadlessPlatform hp;
    int boxes = 0;
};

std::unique_ptr<Tree> loadedTree() {
    auto t = std::make_unique<Tree>();
    t->load();
    return t;
}

void BM_AddFlat(benchmark::State& state) {
    Quiet q;
    for (auto _ : state) {
        state.PauseTiming();
        auto t = loadedTree();
        TreeNode* root = t->doc.root();
        state.ResumeTiming();
        for (int i = 0; i < kNodes; ++i) benchmark::DoNotOptimize(t->AddNode(root, "", "", "", ""));
        state.PauseTiming();
        if (t->doc.nodeCount() != kNodes || q.boxes) state.SkipWithError("nodes missing");
        // Destroyed here, while the clock is stopped; left to the end of the scope, the teardown
        // would be timed.
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_AddFlat)->Unit(benchmark::kMillisecond);

void BM_AddDeep(benchmark::State& state) {
    Quiet q;
    for (auto _ : state) {
        state.PauseTiming();
        auto t = loadedTree();
        TreeNode* n = t->doc.root();
        state.ResumeTiming();
        // Each new node becomes the parent of the next, giving a chain kNodes levels deep.
        for (int i = 0; i < kNodes; ++i) n = t->AddNode(n, "", "", "", "");
        state.PauseTiming();
        if (!n || t->doc.nodeCount() != kNodes || q.boxes) state.SkipWithError("nodes missing");
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_AddDeep)->Unit(benchmark::kMillisecond);

// A tree of 32,767 nodes: 1 + 8 + 64 + 512 + 4096 in a full 8-ary tree, the rest as
// leaves under the first branches, so most nodes sit below a branch.
std::unique_ptr<Tree> bushyTree() {
    auto t = loadedTree();
    std::vector<TreeNode*> level{t->doc.root()};
    int added = 0;
    while (added < kNodes) {
        std::vector<TreeNode*> next;
        for (TreeNode* p : level) {
            // Four full levels add 8 + 64 + 512 + 4096 = 4680 nodes. The remaining 28087 fill 3510
            // parents with eight children and give the next one seven.
            for (int c = 0; c < 8 && added < kNodes; ++c, ++added) next.push_back(t->AddNode(p, "", "", "", ""));
            // The inner loop's limit ends only one parent's children; this ends the level.
            if (added >= kNodes) break;
        }
        level.swap(next);
    }
    return t;
}

void BM_ExpandCollapseAll(benchmark::State& state) {
    Quiet q;
    auto t = bushyTree();
    for (auto _ : state) {
        t->cmdExpand_Click();
        t->cmdCollapse_Click();
    }
    // Twice kNodes, as one iteration goes over the tree once to expand and once to collapse.
    state.SetItemsProcessed(state.iterations() * 2 * kNodes);
}
BENCHMARK(BM_ExpandCollapseAll)->Unit(benchmark::kMillisecond);

void BM_ExpandCollapseDeepChain(benchmark::State& state) {
    Quiet q;
    auto t = loadedTree();
    TreeNode* n = t->doc.root();
    // Built before the loop, so only the two clicks are timed.
    for (int i = 0; i < kNodes; ++i) n = t->AddNode(n, "", "", "", "");
    for (auto _ : state) {
        t->cmdExpand_Click();
        t->cmdCollapse_Click();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kNodes);
}
BENCHMARK(BM_ExpandCollapseDeepChain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace frondel

BENCHMARK_MAIN();

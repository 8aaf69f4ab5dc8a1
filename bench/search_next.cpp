// Search next through every match of an unchanged tree: a 32,000-node tree of the main
// window on the headless platform, 10,000 of whose nodes match. One iteration is a Search
// (through the scripted search dialog) followed by 9,999 Search next, each of which
// selects and shows the next match. "Continue" lets Search next go on from the last
// match; "Count" makes every step count the matches from the start of the tree.
// "OnePass" is the yardstick: a Search for a text that no node holds, which tests every
// node once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frmsearch.h"
#include "app/tree.h"
#include "app/tree_dialogs.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

constexpr int kNodes = 32000;
constexpr int kMatches = 10000;  // 5 of every 16 nodes

struct Bench {
    explicit Bench(std::string text = "hit") {
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
        hp.modalUser = [text](Form& f) {
            auto& d = dynamic_cast<frmSearch&>(f);
            d.txtSearch.userSetText(text);
            d.cmdSearch.userClick();
        };
        setPlatform(&hp);
        tree = std::make_unique<Tree>();
        tree->load();
        // A bushy tree: the first nodes hang below the root, later ones below an earlier
        // node picked by a fixed stride, so branches have many depths and sizes.
        std::vector<TreeNode*> nodes{tree->doc.root()};
        for (int i = 0; i < kNodes; ++i) {
            TreeNode* parent = i < 320 ? nodes[0] : nodes[1 + (static_cast<size_t>(i) * 7919u) % static_cast<size_t>(i)];
            const bool hit = (i % 16) % 3 == 0 && i % 16 < 15;
            nodes.push_back(tree->AddNode(parent, "", (hit ? "node hit " : "node ") + std::to_string(i), "", ""));
        }
    }
    ~Bench() {
        tree.reset();
        setPlatform(nullptr);
    }
    HeadlessPlatform hp;
    std::unique_ptr<Tree> tree;
};

void sweep(benchmark::State& state, bool useCursor) {
    Bench b;
    Tree& t = *b.tree;
    TreeSearcher& searcher = dialogStateOf(t).searcher;
    searcher.useCursor = useCursor;
    const uint64_t testedBefore = searcher.nodesTested();
    for (auto _ : state) {
        t.mnuSearch_Click();
        for (int i = 1; i < kMatches; ++i) t.mnuSearchNext_Click();
        if (t.lastMatch != kMatches) state.SkipWithError("did not reach the last match");
        t.mnuSearchNext_Click();  // the one after the last fails
        if (t.txtLog.text() != "search for hit failed.") state.SkipWithError("no failure at the end");
    }
    // Node tests per sweep: 32,000 means one pass over the tree.
    state.counters["tests_per_sweep"] =
        static_cast<double>(searcher.nodesTested() - testedBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kMatches);
}

void BM_OnePass(benchmark::State& state) {
    Bench b("absent");
    for (auto _ : state) {
        b.tree->mnuSearch_Click();
        if (b.tree->lastMatch != 0) state.SkipWithError("found a node");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_OnePass)->Unit(benchmark::kMillisecond);

void BM_SearchNextContinue(benchmark::State& state) { sweep(state, true); }
void BM_SearchNextCount(benchmark::State& state) { sweep(state, false); }
BENCHMARK(BM_SearchNextContinue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNextCount)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace frondel

BENCHMARK_MAIN();

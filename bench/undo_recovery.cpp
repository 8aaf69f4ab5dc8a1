// Undo and the recovery copy on the headless main window: removing a 32,767-node branch
// and undoing that, redoing it; Cut and Paste of a 16,000-node branch, one Cut timed and
// thousands of them with what the bounded history and the process hold; N single Adds
// undone one by one (linear in N); and the recovery copy of a 32,767-node tree next to a
// plain Save of the same tree as XML.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/recoveryfile.h"
#include "app/tree.h"
#include "formats/cxml.h"
#include "formats/texttree.h"
#include "winsys/headless.h"
#include "support/platform.h"

#include "common/quiet.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

struct Quiet : QuietPlatform {
    Quiet() : QuietPlatform("undo") {}
};

// A main window holding one branch of `nodes` nodes under the root, eight children to a
// node, with texts and tags of a usual length.
std::unique_ptr<Tree> branchTree(int nodes) {
    auto t = std::make_unique<Tree>();
    t->load();
    std::vector<TreeNode*> made{t->AddNode(t->doc.root(), "", "branch", "", "")};
    for (int i = 1; i < nodes; ++i)
        made.push_back(t->AddNode(made[static_cast<size_t>((i - 1) / 8)], "", "node number " + std::to_string(i),
                                  "tag " + std::to_string(i % 97), i % 3 ? "Close" : "Leaf"));
    t->history.clear();
    return t;
}

constexpr int kBranch = kMaxNodeCount;

void BM_RemoveBranch(benchmark::State& state) {
    Quiet q;
    auto t = branchTree(kBranch);
    for (auto _ : state) {
        t->TreeView1.setSelectedItem(t->doc.root()->firstChild());
        t->mnuRemove_Click();
        state.PauseTiming();
        t->mnuUndo_Click();
        state.ResumeTiming();
    }
    if (t->doc.nodeCount() != kBranch || q.boxes) state.SkipWithError("nodes missing");
    state.SetItemsProcessed(state.iterations() * kBranch);
}
BENCHMARK(BM_RemoveBranch)->Unit(benchmark::kMillisecond);

void BM_UndoRemoveBranch(benchmark::State& state) {
    Quiet q;
    auto t = branchTree(kBranch);
    for (auto _ : state) {
        state.PauseTiming();
        t->TreeView1.setSelectedItem(t->doc.root()->firstChild());
        t->mnuRemove_Click();
        state.ResumeTiming();
        t->mnuUndo_Click();
    }
    if (t->doc.nodeCount() != kBranch || q.boxes) state.SkipWithError("nodes missing");
    state.SetItemsProcessed(state.iterations() * kBranch);
}
BENCHMARK(BM_UndoRemoveBranch)->Unit(benchmark::kMillisecond);

void BM_RedoRemoveBranch(benchmark::State& state) {
    Quiet q;
    auto t = branchTree(kBranch);
    t->TreeView1.setSelectedItem(t->doc.root()->firstChild());
    t->mnuRemove_Click();
    for (auto _ : state) {
        state.PauseTiming();
        t->mnuUndo_Click();
        state.ResumeTiming();
        t->mnuRedo_Click();
    }
    if (t->doc.nodeCount() != 0 || q.boxes) state.SkipWithError("nodes left");
    state.SetItemsProcessed(state.iterations() * kBranch);
}
BENCHMARK(BM_RedoRemoveBranch)->Unit(benchmark::kMillisecond);

// The resident and peak memory of the process in MB, from /proc/self/status.
double statusMB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0;
}

// Cut and Paste of a branch of range(0) nodes, again and again (range(1) pairs), then
// every kept change undone and redone. The counters: the changes the history kept, what they
// hold in MB and per change in KB, and the process's memory at the end and at its peak.
void BM_CutPasteBranch(benchmark::State& state) {
    Quiet q;
    const auto nodes = static_cast<int>(state.range(0));
    const auto pairs = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto t = branchTree(nodes);
        state.ResumeTiming();
        for (int i = 0; i < pairs; ++i) {
            t->TreeView1.setSelectedItem(t->doc.root()->firstChild());
            t->mnuCut_Click();
            t->TreeView1.setSelectedItem(t->doc.root());
            t->mnuPaste_Click();
        }
        state.PauseTiming();
        if (t->doc.nodeCount() != nodes || q.boxes) state.SkipWithError("the branch did not come back");
        state.counters["rss_MB_after_edits"] = statusMB("VmRSS:");
        while (t->history.canUndo()) t->mnuUndo_Click();
        while (t->history.canRedo()) t->mnuRedo_Click();
        if (t->doc.nodeCount() != nodes || q.boxes) state.SkipWithError("undo and redo lost nodes");
        state.counters["kept_changes"] = static_cast<double>(t->history.size());
        state.counters["held_MB"] = static_cast<double>(t->history.heldBytes()) / (1 << 20);
        // Half the kept changes are Cuts, each holding the branch; a Paste holds its key.
        state.counters["KB_per_cut"] =
            static_cast<double>(t->history.heldBytes()) / 1024.0 / std::max<double>(1, t->history.size() / 2.0);
        state.counters["rss_MB_after_undo_redo"] = statusMB("VmRSS:");
        state.counters["peak_MB"] = statusMB("VmHWM:");
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * pairs * 2);
}
BENCHMARK(BM_CutPasteBranch)
    ->Args({16000, 100})
    ->Args({16000, 5000})
    ->Args({32000, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The cost of recording a step: Cut of the 16,000-node branch (its copy to the clipboard,
// taking it out, packing it for the history); the Paste that brings it back is not timed.
void BM_CutBranch(benchmark::State& state) {
    Quiet q;
    constexpr int kNodes = 16000;
    auto t = branchTree(kNodes);
    for (auto _ : state) {
        t->TreeView1.setSelectedItem(t->doc.root()->firstChild());
        t->mnuCut_Click();
        state.PauseTiming();
        t->TreeView1.setSelectedItem(t->doc.root());
        t->mnuPaste_Click();
        state.ResumeTiming();
    }
    if (t->doc.nodeCount() != kNodes || q.boxes) state.SkipWithError("the branch did not come back");
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_CutBranch)->Unit(benchmark::kMillisecond);

// N Adds under the root through the Add command, then all of them undone one by one
// (timed).
void BM_UndoSingleAdds(benchmark::State& state) {
    Quiet q;
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Tree>();
        t->load();
        // Add selects the node it adds: the root again before each, for N children of it.
        for (int i = 0; i < n; ++i) {
            t->TreeView1.setSelectedItem(t->doc.root());
            t->mnuAdd_Click();
        }
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) t->mnuUndo_Click();
        state.PauseTiming();
        if (t->doc.nodeCount() != 0 || q.boxes) state.SkipWithError("nodes left");
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_UndoSingleAdds)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The recovery copy (the copy and its side file, through Recovery::update) and a plain
// Save as XML of the same 32,767-node tree.
void BM_RecoveryCopy(benchmark::State& state) {
    Quiet q;
    auto t = branchTree(kBranch);
    t->doc.forgetSavedPoint();
    for (auto _ : state) t->recovery.update();
    if (t->recovery.copyPath().empty()) state.SkipWithError("no copy written");
    state.SetItemsProcessed(state.iterations() * kBranch);
}
BENCHMARK(BM_RecoveryCopy)->Unit(benchmark::kMillisecond);

void BM_SaveXml(benchmark::State& state) {
    Quiet q;
    auto t = branchTree(kBranch);
    const std::string out = (q.dir / "saved.xml").string();
    for (auto _ : state) {
        cXml x;
        x.Newfile(out);
        x.Save1(t->doc.root());
        x.closefile();
        if (x.failed()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kBranch);
}
BENCHMARK(BM_SaveXml)->Unit(benchmark::kMillisecond);

// Save as a text tree (the editor's default format, every field of every node, as the
// recovery copy holds them).
void BM_SaveTextTree(benchmark::State& state) {
    Quiet q;
    auto t = branchTree(kBranch);
    const std::string out = (q.dir / "saved.tre").string();
    for (auto _ : state)
        if (!writeTextTree(t->doc, out, kTextTreeVersion)) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * kBranch);
}
BENCHMARK(BM_SaveTextTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace frondel

BENCHMARK_MAIN();

// Undo and the recovery copy on the headless main window: removing a 32,767-node branch
// and undoing that, redoing it; N single Adds undone one by one (linear in N); and the
// recovery copy of a 32,767-node tree next to a plain Save of the same tree as XML.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/recoveryfile.h"
#include "app/tree.h"
#include "formats/cxml.h"
#include "formats/texttree.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

struct Quiet {
    Quiet() {
        dir = fs::temp_directory_path() / ("frondel-undo-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The program's folder, and so its state folder with the recovery copies.
        hp.setProgramFolder(dir.string());
        hp.onUnexpectedBox = [this](const MessageBoxRequest& r) {
            ++boxes;
            return defaultAnswer(r.buttons);
        };
        setPlatform(&hp);
    }
    ~Quiet() {
        setPlatform(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    HeadlessPlatform hp;
    fs::path dir;
    int boxes = 0;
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

// N Adds through the Add command, then all of them undone one by one (timed).
void BM_UndoSingleAdds(benchmark::State& state) {
    Quiet q;
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Tree>();
        t->load();
        t->TreeView1.setSelectedItem(t->doc.root());
        for (int i = 0; i < n; ++i) t->mnuAdd_Click();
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

// The find bar on the headless main window, over a tree of 32,000 nodes of which 10,000
// match: one keystroke of the as-you-type search (match, highlight, reveal, select the
// first match; one frame is 16 ms), and Replace all of the 10,000 matches with its undo
// step beside a plain Save of the same tree (the Save command to XML, and the two writers
// alone).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/findbar.h"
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
    Quiet() : QuietPlatform("find") {}
};

constexpr int kNodes = 32000;
constexpr int kMatches = 10000;

// 32,000 nodes below the root, eight children to a node; 5 in 16 of them (10,000) are
// named "node apple N", the others "node pear N", each with a tag.
std::unique_ptr<Tree> fruitTree() {
    auto t = std::make_unique<Tree>();
    t->load();
    std::vector<TreeNode*> made{t->doc.root()};
    for (int i = 0; i < kNodes; ++i) {
        const std::string name = std::string(i % 16 < 5 ? "node apple " : "node pear ") + std::to_string(i);
        made.push_back(t->AddNode(made[static_cast<size_t>(i / 8)], "", name, "tag " + std::to_string(i % 97), ""));
    }
    t->history.clear();
    t->TreeView1.setSelectedItem(t->doc.root());
    return t;
}

// One keystroke: the field's text alternates between two texts with the same 10,000
// matches, as when a letter is typed and taken back.
void keystrokes(benchmark::State& state, bool matchCase, bool regex, const char* a, const char* b) {
    Quiet q;
    auto t = fruitTree();
    FindBar& bar = t->findBar();
    t->mnuFind->userClick();
    bar.chkMatchCase.userSetValue(matchCase ? 1 : 0);
    bar.chkRegex.userSetValue(regex ? 1 : 0);
    bar.txtFind.userSetText(a);
    bool flip = false;
    for (auto _ : state) {
        bar.txtFind.userSetText(flip ? a : b);
        flip = !flip;
    }
    if (bar.matches().size() != static_cast<size_t>(kMatches) || q.boxes) state.SkipWithError("wrong matches");
    state.counters["matches"] = static_cast<double>(bar.matches().size());
}

void BM_FindAsYouTypePlain(benchmark::State& state) { keystrokes(state, false, false, "apple", "appl"); }
BENCHMARK(BM_FindAsYouTypePlain)->Unit(benchmark::kMillisecond);

void BM_FindAsYouTypePlainMatchCase(benchmark::State& state) { keystrokes(state, true, false, "apple", "appl"); }
BENCHMARK(BM_FindAsYouTypePlainMatchCase)->Unit(benchmark::kMillisecond);

void BM_FindAsYouTypeRegex(benchmark::State& state) { keystrokes(state, false, true, "ap+le", "ap+l"); }
BENCHMARK(BM_FindAsYouTypeRegex)->Unit(benchmark::kMillisecond);

// A pattern that makes a backtracking matcher take exponential time on these names: with
// RE2 it costs a linear pass, and the budget bounds the keystroke whatever it costs.
void BM_FindAsYouTypePathological(benchmark::State& state) {
    Quiet q;
    auto t = fruitTree();
    FindBar& bar = t->findBar();
    t->mnuFind->userClick();
    bar.chkRegex.userSetValue(1);
    bool flip = false;
    for (auto _ : state) {
        bar.txtFind.userSetText(flip ? "^(([a-z ]+)+)+x$" : "^(([a-z ]+)+)+y$");
        flip = !flip;
    }
    if (!bar.matches().empty() || q.boxes) state.SkipWithError("unexpected matches");
}
BENCHMARK(BM_FindAsYouTypePathological)->Unit(benchmark::kMillisecond);

// Replace all of the 10,000 matches, recorded as one undo step; the undo between two runs,
// and dropping the change it leaves to redo, are not timed.
void BM_ReplaceAllWithUndoStep(benchmark::State& state) {
    Quiet q;
    auto t = fruitTree();
    FindBar& bar = t->findBar();
    t->mnuReplace->userClick();
    bar.txtFind.userSetText("apple");
    bar.txtReplace.userSetText("peach");
    for (auto _ : state) {
        bar.cmdReplaceAll.userClick();
        state.PauseTiming();
        if (bar.status() != "Replaced in 10000 nodes") state.SkipWithError(bar.status().c_str());
        t->mnuUndo_Click();
        t->history.clear();
        state.ResumeTiming();
    }
    if (q.boxes) state.SkipWithError("unexpected box");
    state.SetItemsProcessed(state.iterations() * kMatches);
}
BENCHMARK(BM_ReplaceAllWithUndoStep)->Unit(benchmark::kMillisecond);

void save(benchmark::State& state, bool textTree) {
    Quiet q;
    auto t = fruitTree();
    const std::string path = (q.dir / (textTree ? "tree.tre" : "tree.xml")).string();
    for (auto _ : state) {
        const bool ok = textTree ? writeTextTree(t->doc, path, kTextTreeVersion) : saveXmlTree(t->doc, path);
        if (!ok) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

// The editor's Save command to an XML file: the file dialog answered with the path, the
// check of what the format keeps, the writer through a temporary file.
void BM_SaveCommandXml(benchmark::State& state) {
    Quiet q;
    auto t = fruitTree();
    const std::string path = (q.dir / "tree.xml").string();
    for (auto _ : state) {
        q.hp.dialogAnswers.push_back(path);
        if (!t->saveXml()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SaveCommandXml)->Unit(benchmark::kMillisecond);

void BM_SaveXml(benchmark::State& state) { save(state, false); }
BENCHMARK(BM_SaveXml)->Unit(benchmark::kMillisecond);

void BM_SaveTextTree(benchmark::State& state) { save(state, true); }
BENCHMARK(BM_SaveTextTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace frondel

BENCHMARK_MAIN();

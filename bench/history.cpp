// The version history beside the save it rides on: a plain XML Save of a 32,000-node tree;
// the same Save keeping its versions (hash, compression, the store's transaction with its
// thinning); the thinning transaction alone on a file with a thousand versions of the last
// week; and the tree diff of two 32,000-node trees that differ in 100 places.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/tree.h"
#include "app/versions.h"
#include "document/treediff.h"
#include "formats/cxml.h"
#include "winsys/headless.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/versionstore.h"

#include "common/quiet.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;
constexpr int kNodes = 32000;

// The benchmark's platform; the versions' observer a run set is taken away with it.
struct Quiet : QuietPlatform {
    Quiet() : QuietPlatform("history") {}
    ~Quiet() { setReplaceObserver({}); }
};

// A window holding ROOT with 32,000 nodes below it (eight children to a node), the shape
// the XML file keeps whole.
std::unique_ptr<Tree> bigTree() {
    auto t = std::make_unique<Tree>();
    t->load();
    std::vector<TreeNode*> made{t->AddNode(t->doc.root(), "", "ROOT", "", "")};
    for (int i = 1; i < kNodes; ++i)
        made.push_back(t->AddNode(made[static_cast<size_t>((i - 1) / 8)], "", "node number " + std::to_string(i),
                                  "tag " + std::to_string(i % 97), "Close"));
    return t;
}

void save(benchmark::State& state, bool keep) {
    Quiet q;
    auto t = bigTree();
    const std::string path = (q.dir / "big.xml").string();
    if (keep) keepVersions([&](const std::string& m) { state.SkipWithError(m.c_str()); });
    TreeNode* changing = t->doc.root()->firstChild();
    int round = 0;
    for (auto _ : state) {
        // Each save writes new content, so that every one is a new version.
        changing->setText("ROOT " + std::to_string(++round));
        const KeepVersions scope("xml", t->doc.nodeCount());
        if (!saveXmlTree(t->doc, path)) state.SkipWithError("save failed");
    }
    if (q.boxes) state.SkipWithError("boxes shown");
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}

void BM_SaveXml32k(benchmark::State& state) { save(state, false); }
BENCHMARK(BM_SaveXml32k)->Unit(benchmark::kMillisecond);

void BM_SaveXml32kKeepingVersions(benchmark::State& state) { save(state, true); }
BENCHMARK(BM_SaveXml32kKeepingVersions)->Unit(benchmark::kMillisecond);

// The store's transaction with its thinning and size cap, for a file that already has a
// thousand versions of the last week (all kept, all looked at each time) and a few hundred
// older ones; the content is small, so the transaction is what is measured.
void BM_ThinningTransaction(benchmark::State& state) {
    Quiet q;
    VersionStore store((q.dir / "history.sqlite").string());
    const std::int64_t now = 1798761600;
    for (int i = 0; i < 1300; ++i) {
        const std::int64_t t = i < 300 ? now - 400 * 86400 + i * 3600 * 24 : now - 6 * 86400 + (i - 300) * 500;
        store.recordReplace("/doc.xml", std::nullopt, {}, "version " + std::to_string(i), VersionMeta{t, "xml", 1}, t);
    }
    int round = 0;
    for (auto _ : state) {
        const std::string bytes = "round " + std::to_string(++round);
        store.recordReplace("/doc.xml", std::nullopt, {}, bytes, VersionMeta{now + round, "xml", 1}, now + round);
    }
    state.counters["versions"] = static_cast<double>(store.list("/doc.xml").size());
}
BENCHMARK(BM_ThinningTransaction)->Unit(benchmark::kMillisecond);

// Two trees of 32,000 nodes, the second with 100 edits: renames, adds, removals and moves.
void BM_Diff32kWith100Changes(benchmark::State& state) {
    DiffTree a;
    a.add(-1, {"Root", "", "Root", 0});
    std::mt19937 rng(1);
    for (int i = 1; i < kNodes; ++i)
        a.add(static_cast<std::int32_t>((i - 1) / 8), {"node " + std::to_string(i % 500), "t", "Close", 0});
    DiffTree b = a;
    for (int e = 0; e < 100; ++e) {
        const auto i = static_cast<std::size_t>(1 + rng() % (kNodes - 1));
        switch (e % 4) {
        case 0: b.nodes[i].fields.name += " renamed"; break;
        case 1: b.add(static_cast<std::int32_t>(i), {"new " + std::to_string(e), "", "Close", 0}); break;
        case 2: {
            if (b.nodes[i].parent < 0 || !b.nodes[i].children.empty()) break;
            auto& ch = b.nodes[static_cast<std::size_t>(b.nodes[i].parent)].children;
            ch.erase(std::find(ch.begin(), ch.end(), static_cast<std::int32_t>(i)));
            b.nodes[i].parent = -2;
            break;
        }
        default: {
            if (b.nodes[i].parent < 0 || !b.nodes[i].children.empty()) break;
            auto& ch = b.nodes[static_cast<std::size_t>(b.nodes[i].parent)].children;
            ch.erase(std::find(ch.begin(), ch.end(), static_cast<std::int32_t>(i)));
            b.nodes[i].parent = 0;
            b.nodes[0].children.push_back(static_cast<std::int32_t>(i));
        }
        }
    }
    b = b.preorder();
    std::size_t changes = 0;
    for (auto _ : state) {
        const TreeDiff d = diffTrees(a, b);
        changes = d.changes.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_Diff32kWith100Changes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace frondel

BENCHMARK_MAIN();

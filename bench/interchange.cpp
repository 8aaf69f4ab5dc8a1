// Writing and reading a tree of the largest size a tree may hold (32767 nodes) as OPML,
// Markdown and JSON, and the loss check each format runs before a save. Only the text is
// measured: the file itself goes through the same atomic writer as every save.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/json.h"
#include "formats/markdown.h"
#include "formats/opml.h"
#include "formats/treecontent.h"
#include "winsys/headless.h"
#include "support/platform.h"
#include "winsys/form.h"
#include "winsys/treeview.h"
#include "document/document.h"

using namespace frondel;

namespace {

// Five levels, names with the characters Markdown escapes, every third node with a tag.
TreeContent bigTree() {
    TreeContent c;
    for (int32_t i = 0; i < kMaxNodeCount; ++i) {
        const int32_t depth = i == 0 ? 0 : (i % 5 == 0 ? 0 : std::min(i % 5, 4));
        c.add(depth, "Node " + std::to_string(i) + " *with* [marks] & more", i % 3 == 0 ? "a tag\nof two lines" : "",
              "Close", static_cast<int16_t>(i % 2), i % 7 == 0);
    }
    return c;
}

const TreeContent& tree() {
    static const TreeContent c = bigTree();
    return c;
}

template <class Write, class Parse>
void roundTrip(benchmark::State& state, Write write, Parse parse) {
    const std::string text = write(tree());
    if (state.range(0) == 0) {
        for (auto _ : state) benchmark::DoNotOptimize(write(tree()));
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(parse(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(state.range(0) == 0 ? "write" : "read");
}

void BM_Opml(benchmark::State& s) { roundTrip(s, [](const TreeContent& c) { return opmlText(c); }, parseOpmlTree); }
void BM_Markdown(benchmark::State& s) {
    roundTrip(s, [](const TreeContent& c) { return markdownText(c); }, parseMarkdownTree);
}
void BM_Json(benchmark::State& s) { roundTrip(s, [](const TreeContent& c) { return jsonText(c); }, parseJsonTree); }
BENCHMARK(BM_Opml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Markdown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Json)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A chain of 20000 nodes, each the only child of the one before: the reader's walk and
// the places it keeps for its errors must stay linear in the depth.
void BM_JsonDeepChain(benchmark::State& state) {
    std::string text = "{\"root\":";
    for (int i = 0; i < 20000; ++i) text += "{\"children\":[";
    text += "{}";
    for (int i = 0; i < 20000; ++i) text += "]}";
    text += "}";
    for (auto _ : state) benchmark::DoNotOptimize(parseJsonTree(text));
}
BENCHMARK(BM_JsonDeepChain)->Unit(benchmark::kMillisecond);

// The loss checks on the same tree in a document (Markdown reads every name back).
void BM_LossCheck(benchmark::State& state) {
    HeadlessPlatform hp;
    setPlatform(&hp);
    Form form{"Tree"};
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
    TreeDocument doc;
    tv.setDocument(&doc);
    replaceContent(doc, tree());
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(opmlLoss(doc)); break;
        case 1: benchmark::DoNotOptimize(markdownLoss(doc)); break;
        default: benchmark::DoNotOptimize(jsonLoss(doc)); break;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "opml" : state.range(0) == 1 ? "markdown" : "json");
    setPlatform(nullptr);
}
BENCHMARK(BM_LossCheck)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

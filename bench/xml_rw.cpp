// Reading and writing XML tree files of 1,000 to 32,000 nodes, with time per node, next
// to the reference points that bench/compare puts them against: a general XML parser
// building its DOM from the same file (when pugixml is installed) and one buffered write
// of the same bytes through the same atomic file writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/document.h"
#include "formats/cxml.h"
#include "winsys/headless.h"
#include "support/textfile.h"
#include "winsys/form.h"
#include "winsys/treeview.h"
#include "xml_gen.h"

#ifdef FRONDEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

using namespace frondel;
namespace fs = std::filesystem;

const int kSizes[] = {1000, 2000, 4000, 8000, 16000, 32000};

// The generated files, one per size, in a folder removed at exit.
struct Files {
    fs::path dir;
    std::map<int, std::string> text;
    Files() {
        dir = fs::temp_directory_path() / ("frondel-xml-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (int n : kSizes) {
            text[n] = bench::makeXmlTree(n);
            std::ofstream(path(n), std::ios::binary) << text[n];
        }
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(int n) const { return (dir / ("tree" + std::to_string(n) + ".xml")).string(); }
    std::string out(int n) const { return (dir / ("out" + std::to_string(n) + ".xml")).string(); }
};

Files& files() {
    static Files f;
    return f;
}

// A main window's tree view and document on the headless platform.
struct Editor {
    HeadlessPlatform hp;
    Form form{"Tree"};
    TreeView* tv;
    std::unique_ptr<TreeDocument> doc;
    Editor() {
        setPlatform(&hp);
        tv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
        doc = std::make_unique<TreeDocument>();
        tv->setDocument(doc.get());
        doc->resetToRoot();
    }
    ~Editor() { setPlatform(nullptr); }
    void load(const std::string& path) {
        cXml x;
        x.ReadFile(path);
        x.read(doc->root());
        x.closefile();
    }
};

void perNode(benchmark::State& state, int nodes) {
    state.counters["per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["nodes"] = nodes;
}

// ReadFile + read + closefile into a fresh document (the Open command's work).
void BM_XmlRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = files().path(n);
    Editor ed;
    for (auto _ : state) {
        state.PauseTiming();
        ed.doc->resetToRoot();
        state.ResumeTiming();
        ed.load(path);
    }
    if (ed.doc->nodeCount() != n || !ed.hp.boxes.empty()) state.SkipWithError("wrong read");
    perNode(state, n);
}

// Clearing a tree read from the file: every node, its texts and the key index go (New
// and Open do it before anything else). The read is outside the timing.
void BM_ClearTree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = files().path(n);
    Editor ed;
    for (auto _ : state) {
        state.PauseTiming();
        ed.doc->resetToRoot();
        ed.load(path);
        state.ResumeTiming();
        ed.doc->clear();
    }
    perNode(state, n);
}

// Replacing a tree read from the file by a new one holding only the root (New).
void BM_ReplaceTree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = files().path(n);
    Editor ed;
    for (auto _ : state) {
        state.PauseTiming();
        ed.doc->resetToRoot();
        ed.load(path);
        state.ResumeTiming();
        ed.doc->resetToRoot();
    }
    perNode(state, n);
}

// The floor set by the document: the very nodes the file gives (same parents, keys,
// texts and images) added as the reader adds them (a counted node with a record), with
// nothing read or scanned.
// BM_XmlRead minus this is the time of the file input and the scanner.
void BM_DocumentReplay(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    struct Insert {
        int parent;  // index into made, -1 for the root
        std::string key, text, image;
    };
    std::vector<Insert> inserts;
    {
        Editor src;
        src.load(files().path(n));
        std::map<const TreeNode*, int> at;
        src.tv->forEach([&](TreeNode* t) {
            if (t == src.doc->root()) return;
            const TreeNode* p = t->parent();
            at[t] = static_cast<int>(inserts.size());
            inserts.push_back({p == src.doc->root() ? -1 : at[p], std::string(t->key()), std::string(t->text()),
                               std::string(t->image())});
        });
    }
    Editor ed;
    std::vector<TreeNode*> made(inserts.size());
    for (auto _ : state) {
        state.PauseTiming();
        ed.doc->resetToRoot();
        state.ResumeTiming();
        TreeNode* root = ed.doc->root();
        for (size_t i = 0; i < inserts.size(); ++i) {
            const Insert& in = inserts[i];
            NewNode fresh;
            fresh.key = in.key;
            fresh.text = in.text;
            fresh.image = in.image;
            fresh.type = 0;
            made[i] = ed.doc->add(in.parent < 0 ? root : made[static_cast<size_t>(in.parent)], fresh);
        }
    }
    if (ed.doc->nodeCount() != n) state.SkipWithError("wrong replay");
    perNode(state, n);
}

// The floor of any writer: every node visited once, its text, image and children read.
void BM_TreeWalk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Editor ed;
    ed.load(files().path(n));
    for (auto _ : state) {
        size_t sum = 0;
        ed.tv->forEach([&](TreeNode* t) { sum += t->text().size() + t->image().size() + t->children().size(); });
        benchmark::DoNotOptimize(sum);
    }
    perNode(state, n);
}

// Newfile + Save1 + closefile of the tree read from the file (the Save command's work).
void BM_XmlWrite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Editor ed;
    ed.load(files().path(n));
    const std::string out = files().out(n);
    for (auto _ : state) {
        cXml x;
        x.Newfile(out);
        x.Save1(ed.doc->root());
        x.closefile();
    }
    std::ifstream in(out, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    if (written != files().text[n]) state.SkipWithError("written file differs from the generated one");
    perNode(state, n);
}

// The same bytes in one write through the same atomic writer (temporary file, sync,
// rename).
void BM_OneBufferedWrite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& bytes = files().text[n];
    const std::string out = files().out(n);
    for (auto _ : state) {
        TextWriter w(out);
        w.write(bytes);
        w.commit();
    }
    perNode(state, n);
}

// The same bytes with one stdio write, no sync, no rename.
void BM_PlainWrite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& bytes = files().text[n];
    const std::string out = files().out(n);
    for (auto _ : state) {
        std::FILE* f = std::fopen(out.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    perNode(state, n);
}

#ifdef FRONDEL_HAVE_PUGIXML
// The reference parser from the file to its DOM, with comments kept.
void BM_PugixmlLoadFile(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = files().path(n);
    for (auto _ : state) {
        pugi::xml_document d;
        const auto r = d.load_file(path.c_str(), pugi::parse_default | pugi::parse_comments);
        if (!r) state.SkipWithError(r.description());
        benchmark::DoNotOptimize(d.first_child());
    }
    perNode(state, n);
}

// The reference parser's load and save of the same file: what a conversion by it costs.
void BM_PugixmlLoadSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = files().path(n);
    const std::string out = files().out(n);
    for (auto _ : state) {
        pugi::xml_document d;
        const auto r = d.load_file(path.c_str(), pugi::parse_default | pugi::parse_comments);
        if (!r) state.SkipWithError(r.description());
        if (!d.save_file(out.c_str())) state.SkipWithError("pugixml could not save");
    }
    perNode(state, n);
}

// The reference parser from text in memory.
void BM_PugixmlParseBuffer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = files().text[n];
    for (auto _ : state) {
        pugi::xml_document d;
        const auto r = d.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
        if (!r) state.SkipWithError(r.description());
        benchmark::DoNotOptimize(d.first_child());
    }
    perNode(state, n);
}
#endif

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_XmlRead)->Apply(sizes);
// Each iteration reads the file first, outside the timing: a fixed number of them.
BENCHMARK(BM_ClearTree)->Arg(32000)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceTree)->Arg(32000)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentReplay)->Apply(sizes);
BENCHMARK(BM_TreeWalk)->Apply(sizes);
BENCHMARK(BM_XmlWrite)->Apply(sizes);
BENCHMARK(BM_OneBufferedWrite)->Apply(sizes);
BENCHMARK(BM_PlainWrite)->Apply(sizes);
#ifdef FRONDEL_HAVE_PUGIXML
BENCHMARK(BM_PugixmlLoadFile)->Apply(sizes);
BENCHMARK(BM_PugixmlParseBuffer)->Apply(sizes);
BENCHMARK(BM_PugixmlLoadSave)->Apply(sizes);
#endif

}  // namespace

BENCHMARK_MAIN();

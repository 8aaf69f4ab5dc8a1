// The XML reader on arbitrary file content, then the writer on whatever tree came out of
// it, then the reader again on the writer's file.
//
// Checked: nothing escapes; the document keeps its count and records; every node has one
// of the reader's images and a text; attribute nodes are the first child of an element
// and have no children, text, comment and CDATA nodes have no children; keys follow the
// reader's scheme; a read that reported nothing counts as not failed and the other way
// round; a read never shows more than a few boxes; the writer succeeds on any tree the
// reader built.
#include <set>
#include <string>
#include <string_view>

#include "formats/cxml.h"
#include "fuzz_common.h"

using namespace frondel;
using frondel::fuzz::Env;

namespace {

void checkXmlTree(const TreeDocument& doc, const char* who) {
    fuzz::checkDocument(doc, who);
    static const std::set<std::string> images{"Close", "Attrib", "Leaf", "Comment", "Cdata"};
    doc.forEach([&](TreeNode* n) {
        if (n == doc.root()) return;
        FUZZ_CHECK(images.count(std::string(n->image())) == 1,
                   std::string(who) + ": image '" + std::string(n->image()) + "'");
        FUZZ_CHECK(!n->text().empty(), std::string(who) + ": a node without text");
        const std::string_view img = n->image();
        if (img != "Close")
            FUZZ_CHECK(n->childCount() == 0, std::string(who) + ": a " + std::string(img) + " node has children");
        if (img == "Attrib") {
            FUZZ_CHECK(n->parent() && n->parent()->image() == "Close" && n->row() == 0,
                       std::string(who) + ": an attribute node that is not an element's first child");
        }
        // Level digit "0" under the root, "1" anywhere else, then "_" and six digits.
        const std::string want = n->parent() == doc.root() ? "0_" : "1_";
        FUZZ_CHECK(n->key().size() >= 8 && n->key().compare(0, 2, want) == 0,
                   std::string(who) + ": key '" + std::string(n->key()) + "'");
    });
}

// Reads the file at path into a fresh tree; returns whether the reader reported a failure.
bool readInto(fuzz::DocHolder& h, const std::string& path, const char* who) {
    Env& env = Env::get();
    h.doc.resetToRoot();
    const size_t boxesBefore = env.hp.boxes.size();
    bool failed = false;
    fuzz::noEscape(who, [&] {
        cXml x;
        x.ReadFile(path);
        x.read(h.doc.root());
        x.closefile();
        failed = x.failed();
    });
    const size_t shown = env.hp.boxes.size() - boxesBefore;
    FUZZ_CHECK(failed == (shown > 0), std::string(who) + ": failed() disagrees with the boxes shown (" +
                                          std::to_string(shown) + ")");
    FUZZ_CHECK(shown <= 3, std::string(who) + ": " + std::to_string(shown) + " boxes for one read");
    checkXmlTree(h.doc, who);
    return failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    static fuzz::DocHolder h;
    static fuzz::DocHolder again;

    const std::string in = env.put("input.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    readInto(h, in, "xml read");

    // The writer on that tree: a healthy disk never makes it fail.
    const std::string out = env.path("written.xml");
    env.hp.boxes.clear();
    fuzz::noEscape("xml write", [&] {
        cXml w;
        w.Newfile(out);
        w.Save1(h.doc.root());
        w.closefile();
        FUZZ_CHECK(!w.failed(), "the writer failed on a tree the reader built");
    });
    FUZZ_CHECK(env.hp.boxes.empty(), "the writer showed a box: " + env.hp.boxes.front().request.text);

    readInto(again, out, "xml read of the written file");
    return 0;
}

// The shared body of the fuzz targets of the formats read whole (OPML, Markdown, JSON):
// the parser on arbitrary bytes, then the tree it gave put into a document, written in
// the same format and parsed again.
//
// Checked: nothing but the reader's own errors escapes; the parsed tree keeps the node
// limit and the depth rule; the document holds it consistently; the written text parses
// again, and when the loss check finds nothing to warn about it gives the same tree.
#pragma once

#include <string>
#include <string_view>

#include "formats/treecontent.h"
#include "fuzz_common.h"

namespace frondel::fuzz {

inline bool sameTree(const TreeContent& a, const TreeContent& b) { return a.root == b.root && a.nodes == b.nodes; }

template <class Write, class Loss>
int runContentTarget(const uint8_t* data, size_t size, ContentParser parse, Write write, Loss loss) {
    Env& env = Env::get();
    env.reset();
    static DocHolder h;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    TreeContent content;
    bool parsed = false;
    noEscape("parse", [&] {
        try {
            content = parse(in);
            parsed = true;
        } catch (const ContentError& e) {
            FUZZ_CHECK(!e.where.empty() && !e.what.empty(), "an error without a place or a reason");
        } catch (const TooManyNodes&) {
        }
    });
    if (!parsed) return 0;
    FUZZ_CHECK(content.nodes.size() <= static_cast<size_t>(kMaxNodeCount), "more nodes than a tree holds");
    FUZZ_CHECK(content.expanded.size() == content.nodes.size(), "expanded flags out of step with the nodes");
    for (size_t i = 0; i < content.nodes.size(); ++i) {
        const int32_t limit = i == 0 ? 0 : content.nodes[i - 1].depth + 1;
        FUZZ_CHECK(content.nodes[i].depth >= 0 && content.nodes[i].depth <= limit,
                   "node " + std::to_string(i) + " has no parent");
    }
    noEscape("replaceContent", [&] { replaceContent(h.doc, content); });
    checkDocument(h.doc, "replaceContent");

    const TreeContent held = contentOf(h.doc);
    const std::string text = write(held);
    TreeContent back;
    noEscape("parse (written text)", [&] {
        try {
            back = parse(text);
        } catch (const ContentError& e) {
            fail("the written text does not parse again: " + e.where + ": " + e.what);
        }
    });
    if (loss(h.doc).lossless()) {
        FUZZ_CHECK(back.notes.empty(), "the written text reads back with a note: " + back.notes.front());
        FUZZ_CHECK(sameTree(held, back), "no loss was announced, but the tree came back changed");
    }
    return 0;
}

}  // namespace frondel::fuzz

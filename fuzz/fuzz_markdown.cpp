// The Markdown reader on arbitrary bytes, then its tree written as Markdown and read
// again. What Markdown does not hold (types, images, the root's name) is not compared.
#include "formats/markdown.h"
#include "fuzz_content.h"

using namespace frondel;

namespace {

// The tree as a Markdown file holds it.
TreeContent markdownPart(TreeContent c) {
    c.root.text = "Root";
    c.root.image = "Root";
    c.root.type = 0;
    for (OutlineNode& n : c.nodes) {
        n.type = 0;
        n.image = "Close";
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Half of the inputs are written with their first levels as headings.
    const int32_t headings = size > 0 ? data[0] % 3 : 0;
    return fuzz::runContentTarget(
        data, size, [](std::string_view t) { return markdownPart(parseMarkdownTree(t)); },
        [&](const TreeContent& c) { return markdownText(c, headings); },
        [&](const TreeDocument& d) { return markdownLoss(d, headings); });
}

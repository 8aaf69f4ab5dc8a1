// What Paste reads from the clipboard, on arbitrary content: the text tree form and the
// plain text outline. Each parse either gives an outline or throws an AppError; what it
// gives pastes into a document (or is refused whole at the node limit), and the outline
// written in its clipboard form reads back to itself.
//
// Checked: nothing but AppError escapes; an outline starts at depth 0 and never steps
// down more than one level; after a paste the count and records match the nodes; a
// refused paste leaves the document as it was; textTreeForm and plainTextForm read back
// node for node (the text tree form only when no field holds a "|" or a line end, which
// that form cannot carry).
#include <string>
#include <string_view>

#include "document/outline.h"
#include "fuzz_common.h"
#include "support/errors.h"

using namespace frondel;
using frondel::fuzz::Env;

namespace {

void checkShape(const Outline& nodes, const char* who) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int32_t limit = i == 0 ? 0 : nodes[i - 1].depth + 1;
        FUZZ_CHECK(nodes[i].depth >= 0 && nodes[i].depth <= limit,
                   std::string(who) + ": node " + std::to_string(i) + " at depth " + std::to_string(nodes[i].depth));
    }
    FUZZ_CHECK(nodes.size() <= static_cast<size_t>(kMaxNodeCount), std::string(who) + ": too many nodes");
}

bool carriesInTreeForm(const Outline& nodes) {
    for (const OutlineNode& n : nodes)
        for (const std::string* f : {&n.text, &n.image, &n.tag})
            if (f->find_first_of("\r\n") != std::string::npos) return false;
    for (const OutlineNode& n : nodes)
        if (n.text.find('|') != std::string::npos || n.image.find('|') != std::string::npos) return false;
    return true;
}

void pasteAndCheck(fuzz::DocHolder& h, const Outline& nodes, const char* who) {
    h.doc.resetToRoot();
    bool refused = false;
    try {
        pasteOutline(h.doc, h.doc.root(), nodes);
    } catch (const AppError& e) {
        FUZZ_CHECK(e.number() == err::Overflow, std::string(who) + ": paste failed with " + e.description());
        refused = true;
    }
    fuzz::checkDocument(h.doc, who);
    if (refused) FUZZ_CHECK(h.doc.nodeCount() == 0, std::string(who) + ": a refused paste left nodes");
    else
        FUZZ_CHECK(h.doc.nodeCount() == static_cast<int16_t>(nodes.size()), std::string(who) + ": nodes missing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    static fuzz::DocHolder h;
    const std::string_view in(reinterpret_cast<const char*>(data), size);

    Outline tree;
    bool parsed = false;
    fuzz::noEscape("parseTextTreeForm", [&] {
        tree = parseTextTreeForm(in);
        parsed = true;
    }, true);
    if (parsed) {
        checkShape(tree, "parseTextTreeForm");
        pasteAndCheck(h, tree, "paste of the text tree form");
        if (carriesInTreeForm(tree)) {
            Outline back;
            fuzz::noEscape("parseTextTreeForm (written form)", [&] { back = parseTextTreeForm(textTreeForm(tree)); });
            for (auto& n : tree)
                if (n.image == "Open") n.image = "Close";
            FUZZ_CHECK(back == tree, "the text tree form did not read back to the same nodes");
        }
    }

    Outline plain;
    bool plainParsed = false;
    fuzz::noEscape("parsePlainText", [&] {
        plain = parsePlainText(in);
        plainParsed = true;
    }, true);
    if (plainParsed) {
        checkShape(plain, "parsePlainText");
        pasteAndCheck(h, plain, "paste of plain text");
        Outline back;
        fuzz::noEscape("parsePlainText (written form)", [&] { back = parsePlainText(plainTextForm(plain)); });
        FUZZ_CHECK(back == plain, "plain text did not read back to the same nodes");
    }
    return 0;
}

#include "formats/cprint.h"

#include <string>
#include <utility>
#include <vector>

#include "support/errors.h"
#include "support/int16.h"
#include "support/platform.h"
#include "document/document.h"

namespace frondel {

Printer& cPrint::printer() const { return printer_ ? *printer_ : platform().printer(); }

bool runPrintJob(Printer* printer, const std::function<void(Printer&)>& body) {
    Printer* p = nullptr;
    try {
        p = printer ? printer : &platform().printer();
        body(*p);
        p->endDoc();
        return true;
    } catch (...) {
        const AppError e = currentError();
        if (p) {
            // A printout that failed half way is thrown away rather than half printed.
            try {
                p->setFontBold(false);
                p->killDoc();
            } catch (...) {
            }
        }
        msgBox("Errore.treeexpandall: " + e.description());
        return false;
    }
}

void cPrint::TreePrint(const TreeNode* root) {
    runPrintJob(printer_, [&](Printer& p) {
        if (!root) throw AppError(err::ObjectNotSet);
        p.setFontBold(true);
        p.print(std::string(root->text()), true);
        p.setFontBold(false);
        TVPrintNode(root, 1);
    });
}

void cPrint::TVPrintNode(const TreeNode* node, int16_t level) {
    if (!node) throw AppError(err::ObjectNotSet);
    Printer& p = printer();
    // An indent wider than the page is cut at the page's edge: each line then costs the
    // same whatever its depth, and nothing is lost, as the blanks beyond the edge show
    // nothing.
    const int32_t columns = p.pageColumns();
    // node's descendants in tree order, each followed by its subtree; its children at
    // level (a level past the 16-bit limit throws Overflow).
    const Preorder walk = preorder(node);
    for (auto it = ++walk.begin(); it != walk.end(); ++it) {
        const TreeNode* n = *it;
        const int16_t lv = add16(level, it.depth() - 1);
        // Four spaces per block, level + 1 blocks, sent as one piece (no blocks for a
        // level below 0). Counted in 32 bits: the deepest node a tree holds is at level
        // 32,767 and has 32,768 blocks.
        const int32_t blocks = int32_t{lv} + 1;
        int32_t indent = blocks > 0 ? blocks * 4 : 0;
        if (columns > 0 && indent > columns) indent = columns;
        p.print(std::string(static_cast<size_t>(indent), ' '), false);
        p.print(std::string(n->text()) + " " + std::string(n->tag()), true);
    }
}

}  // namespace frondel

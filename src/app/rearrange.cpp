// The main window's rearranging commands: Move up / Move down, Indent / Outdent, Cut /
// Copy / Paste through the system clipboard, Sort children, and File > Print preview.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/tree.h"
#include "document/document.h"
#include "document/history.h"
#include "document/outline.h"
#include "document/reorder.h"
#include "formats/cprint.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/vbstring.h"

namespace frondel {

namespace {

// Whether text holds more than blanks and line ends.
bool hasContent(const std::string& text) { return text.find_first_not_of(" \t\r\n") != std::string::npos; }

bool clipboardHasContent(const ClipboardData& c) { return !c.textTree.empty() || hasContent(c.plainText); }

// The nodes the clipboard holds: its text tree form when it has a usable one, else its
// plain text. More nodes than a tree may hold throw TooManyNodes.
Outline clipboardOutline() {
    const ClipboardData c = platform().clipboard();
    if (!c.textTree.empty()) {
        try {
            Outline nodes = parseTextTreeForm(c.textTree);
            if (!nodes.empty()) return nodes;
        } catch (const AppError& e) {
            if (e.number() == err::Overflow) throw;
            // A damaged tree form: the plain text beside it still says what was copied.
        }
    }
    return parsePlainText(c.plainText);
}

}  // namespace

void Tree::addRearrangeCommands() {
    mnuPrintPreview = mnuFile.find("mnuPrintPreview");
    mnuEdit.addSeparator("mnuSepMove");
    mnuMoveUp = &mnuEdit.add("mnuMoveUp", "Mo&ve up");
    mnuMoveDown = &mnuEdit.add("mnuMoveDown", "Move &down");
    mnuIndent = &mnuEdit.add("mnuIndent", "&Indent");
    mnuOutdent = &mnuEdit.add("mnuOutdent", "&Outdent");
    mnuEdit.addSeparator("mnuSepClip");
    mnuCut = &mnuEdit.add("mnuCut", "Cu&t");
    mnuCopy = &mnuEdit.add("mnuCopy", "&Copy");
    mnuPaste = &mnuEdit.add("mnuPaste", "&Paste");
    mnuEdit.addSeparator("mnuSepSort");
    mnuSortChildren = &mnuEdit.add("mnuSortChildren", "Sort c&hildren");

    mnuMoveUp->setShortcut("Ctrl+Up");
    mnuMoveDown->setShortcut("Ctrl+Down");
    mnuIndent->setShortcut("Ctrl+Right");
    mnuOutdent->setShortcut("Ctrl+Left");
    mnuCut->setShortcut("Ctrl+X");
    mnuCopy->setShortcut("Ctrl+C");
    mnuPaste->setShortcut("Ctrl+V");

    mnuMoveUp->onClick = [this] { mnuMoveUp_Click(); };
    mnuMoveDown->onClick = [this] { mnuMoveDown_Click(); };
    mnuIndent->onClick = [this] { mnuIndent_Click(); };
    mnuOutdent->onClick = [this] { mnuOutdent_Click(); };
    mnuCut->onClick = [this] { mnuCut_Click(); };
    mnuCopy->onClick = [this] { mnuCopy_Click(); };
    mnuPaste->onClick = [this] { mnuPaste_Click(); };
    mnuSortChildren->onClick = [this] { mnuSortChildren_Click(); };
    mnuPrintPreview->onClick = [this] { mnuPrintPreview_Click(); };
}

bool Tree::clipboardOffersNodes() {
    // Read again only when the clipboard changed since (or the platform cannot tell).
    const uint64_t generation = platform().clipboardGeneration();
    if (generation == 0 || generation != clipboardSeen_) {
        clipboardPasteable_ = clipboardHasContent(platform().clipboard());
        clipboardSeen_ = generation;
    }
    return clipboardPasteable_;
}

void Tree::enableRearrangeMenu() {
    const TreeNode* sel = TreeView1.selectedItem();
    mnuMoveUp->setEnabled(canMoveUp(sel));
    mnuMoveDown->setEnabled(canMoveDown(sel));
    mnuIndent->setEnabled(canIndent(sel));
    mnuOutdent->setEnabled(canOutdent(sel));
    mnuCut->setEnabled(sel && sel->parent());
    mnuCopy->setEnabled(sel != nullptr);
    mnuPaste->setEnabled(sel && clipboardOffersNodes());
    mnuSortChildren->setEnabled(canSortChildren(sel));
}

// Each command checks again that it can act: a shortcut reaches it after the menu's
// enabling rule, but a test or a script may call it directly.

void Tree::moveSelected(const std::string& name, bool (*can)(const TreeNode*),
                        TreeNode* (*newParent)(TreeNode*), int32_t (*newRow)(TreeNode*)) {
    TreeNode* sel = TreeView1.selectedItem();
    if (!can(sel)) return;
    const NodePlace before = placeOf(sel);
    // The row first: it is counted from the node's place before the move.
    const int32_t row = newRow(sel);
    sel->moveTo(newParent(sel), row);
    recordChange(name, HistoryStep::moved(sel, before));
    showAffected(sel);
}

void Tree::mnuMoveUp_Click() {
    moveSelected("Move up", canMoveUp, [](TreeNode* n) { return n->parent(); },
                 [](TreeNode* n) { return n->row() - 1; });
}

void Tree::mnuMoveDown_Click() {
    moveSelected("Move down", canMoveDown, [](TreeNode* n) { return n->parent(); },
                 [](TreeNode* n) { return n->row() + 1; });
}

void Tree::mnuIndent_Click() {
    // The last child of the previous sibling.
    moveSelected("Indent", canIndent, [](TreeNode* n) { return n->previous(); },
                 [](TreeNode* n) { return n->previous()->childCount(); });
}

void Tree::mnuOutdent_Click() {
    // The next sibling of the parent.
    moveSelected("Outdent", canOutdent, [](TreeNode* n) { return n->parent()->parent(); },
                 [](TreeNode* n) { return n->parent()->row() + 1; });
}

void Tree::mnuCopy_Click() {
    const TreeNode* sel = TreeView1.selectedItem();
    if (!sel) return;
    const Outline nodes = copyOutline(doc, sel);
    platform().setClipboard({textTreeForm(nodes), plainTextForm(nodes)});
}

void Tree::mnuCut_Click() {
    TreeNode* sel = TreeView1.selectedItem();
    if (!sel || !sel->parent()) return;
    mnuCopy_Click();
    TreeNode* parent = sel->parent();
    forgetNodesIn(sel);
    recordChange("Cut", HistoryStep::removed(takeSubtree(doc, sel)));
    showAffected(parent);
}

void Tree::mnuPaste_Click() {
    TreeNode* sel = TreeView1.selectedItem();
    if (!sel) return;
    Outline nodes;
    try {
        nodes = clipboardOutline();
        if (nodes.empty()) return;
        const std::vector<TreeNode*> added = pasteOutline(doc, sel, nodes);
        std::vector<std::unique_ptr<HistoryStep>> steps;
        for (const TreeNode* top : added) steps.push_back(HistoryStep::added(top));
        recordChange("Paste", std::move(steps));
        showAffected(added.front());
    } catch (const TooManyNodes& e) {
        // No node of it was kept: the message says why instead of naming one.
        const LocaleSeparators sep = platform().separators();
        const auto number = [&sep](int64_t n) { return str::formatPattern(static_cast<double>(n), "#,##0", sep); };
        msgBox("The clipboard holds " + number(e.nodes()) + " nodes; a tree holds at most " + number(kMaxNodeCount) +
                   " nodes below its root. Nothing was pasted.",
               MsgButtons::OK, MsgIcon::Exclamation);
    } catch (...) {
        // The message Add gives for the same failure, named after the first node.
        msgBox("AddNode:" + (nodes.empty() ? std::string() : nodes.front().text) + " error:" +
               std::to_string(currentErrorNumber()) + "-" + currentErrorDescription());
    }
}

void Tree::mnuSortChildren_Click() {
    TreeNode* sel = TreeView1.selectedItem();
    if (!canSortChildren(sel)) return;
    const std::vector<TreeNode*> order = naturallySortedChildren(sel);
    // Children already in order: nothing changes, and the tree does not count as changed.
    if (std::ranges::equal(order, sel->children())) return;
    const std::vector<TreeNode*> before(sel->children().begin(), sel->children().end());
    TreeView1.reorderChildren(sel, order);
    recordChange("Sort children", reorderedStep(sel, before));
    showAffected(sel);
}

void Tree::mnuPrintPreview_Click() {
    const TreeNode* root = doc.root();
    platform().printPreview([root](Printer& printer) {
        cPrint p(&printer);
        p.TreePrint(root);
    });
}

}  // namespace frondel

// The main window's commands that run the node edit dialog and the search dialog.
#include <memory>

#include "app/findbar.h"
#include "app/frmedit.h"
#include "app/frmsearch.h"
#include "app/search.h"
#include "app/tree.h"
#include "app/tree_dialogs.h"
#include "document/subtree.h"
#include "support/platform.h"

namespace frondel {

TreeDialogState& dialogStateOf(Tree& tree) {
    if (!tree.dialogState) tree.dialogState = std::make_shared<TreeDialogState>(tree.TreeView1);
    return *static_cast<TreeDialogState*>(tree.dialogState.get());
}

// ---------------------------------------------------------------- Edit

namespace {

// A text box holds at most 32,767 UTF-16 units and, once typed in, would give back only
// those. A longer text is put in the box read-only: OK then hands back the whole text.
void setWholeText(Control& box, const std::string& text) {
    constexpr size_t kBoxUnits = 32767;
    size_t units = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;  // four-byte sequences take two units
    box.setText(text);
    box.setLocked(units > kBoxUnits);
}

}  // namespace

void Tree::cmdEdit_Click() {
    TreeNode* sel = TreeView1.selectedItem();
    if (!sel || sel->key() == "Root") return;
    const std::string key(sel->key());

    frmEdit dlg;
    dlg.load();
    setWholeText(dlg.txtTag, std::string(sel->tag()));
    setWholeText(dlg.txtText, std::string(sel->text()));
    dlg.txtImageIn.setText(std::string(sel->image()));
    if (const cData* rec = doc.nodeData.find(key)) {
        const int16_t t = rec->objtype();
        if (t >= 0 && t < rec->getNTypes()) dlg.cmbType.setListIndex(t);
    }

    platform().showModal(dlg, this);
    if (!dlg.ok) return;

    // The node is looked up again: nothing may run on the main window while the dialog
    // is open, but a stale pointer must never be written through.
    TreeNode* node = TreeView1.find(key);
    if (!node) return;
    const NodeFields before = fieldsOf(doc, node);
    node->setTag(dlg.stag);
    node->setText(dlg.stesto);
    // Without a chosen icon the node keeps the image it has.
    if (!dlg.simage.empty() && dlg.simage != "_") node->setImage(dlg.simage);
    node->setType(dlg.iType);
    recordChange("Edit", HistoryStep::fieldsChanged(node, before, fieldsOf(doc, node)));
    // The status bar and the detail panel show the node as it now is.
    showNode(node);
}

// ---------------------------------------------------------------- Search

namespace {

void reportFailedSearch(Tree& tree, const std::string& text) {
    tree.txtLog.setText("search for " + text + " failed.");
}

}  // namespace

void Tree::mnuSearch_Click() {
    TreeDialogState& st = dialogStateOf(*this);
    frmSearch dlg;
    dlg.search = st.search;
    dlg.ignoreCase = st.ignoreCase;
    dlg.allFields = st.allFields;
    dlg.load();
    platform().showModal(dlg, this);
    st.search = dlg.search;
    st.ignoreCase = dlg.ignoreCase;
    st.allFields = dlg.allFields;
    if (st.search.empty()) return;

    const SearchQuery q(st.search, st.ignoreCase, st.allFields);
    if (TreeNode* found = st.searcher.search(doc.root(), q, lastMatch))
        showNode(found);
    else
        reportFailedSearch(*this, st.search);
}

void Tree::mnuSearchNext_Click() {
    // While the find bar is open, F3 goes to its next match.
    if (findBar().isOpen()) {
        findBar().findNext();
        return;
    }
    TreeDialogState& st = dialogStateOf(*this);
    if (st.search.empty()) return;
    const SearchQuery q(st.search, st.ignoreCase, st.allFields);
    if (TreeNode* found = st.searcher.searchNext(doc.root(), q, lastMatch))
        showNode(found);
    else
        reportFailedSearch(*this, st.search);
}

}  // namespace frondel

// The main window's part of the version history: File > History..., and what it does with
// the version the dialog chose (restore it as one undoable change, or open it as a new
// document).
#include <string>
#include <utility>
#include <vector>

#include "app/frmhistory.h"
#include "app/tree.h"
#include "app/versions.h"
#include "document/outline.h"
#include "document/subtree.h"
#include "document/treediff.h"
#include "support/dirlist.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"

namespace frondel {

void Tree::addHistoryCommand() {
    mnuHistory = mnuFile.find("mnuHistory");
    mnuHistory->onClick = [this] { mnuHistory_Click(); };
}

void Tree::keepVersionsOfSaves() {
    keepVersions([this](const std::string& message) {
        txtLog.setText(message);
        writeLog(1, 0, message);
    });
}

void Tree::stopKeepingVersions() { keepVersions({}); }

void Tree::mnuHistory_Click() {
    const std::string file = doc.currentFile;
    if (file.empty() || !isRegularFile(file)) {
        msgBox("The tree has not been saved to a file yet, so it has no history.", MsgButtons::OK,
               MsgIcon::Information);
        return;
    }
    frmHistory dlg(file, diffTreeOf(doc));
    dlg.load();
    platform().showModal(dlg, this);
    if (!dlg.chosen) return;
    if (dlg.action == frmHistory::Action::Restore) {
        restoreVersion(dlg.chosen->doc, "Restore version " + std::to_string(dlg.chosenNumber));
    } else if (dlg.action == frmHistory::Action::OpenAsNew) {
        openVersionAsNew(dlg.chosen->doc);
    }
}

namespace {

// The outline of everything below version's root (depths counted from its children).
Outline belowRoot(const TreeDocument& version) {
    Outline o = copyOutline(version, version.root());
    o.erase(o.begin());
    for (OutlineNode& n : o) --n.depth;
    return o;
}

}  // namespace

void Tree::restoreVersion(const TreeDocument& version, const std::string& name) {
    TreeNode* root = doc.root();
    if (!root || !version.root()) return;
    const Outline top = copyOutline(version, version.root());
    const Outline below = belowRoot(version);
    std::vector<std::unique_ptr<HistoryStep>> steps;
    try {
        // Everything below the root goes, the last child first, so that Undo puts each
        // back at its row.
        while (root->childCount() > 0) {
            TreeNode* last = root->children().back();
            forgetNodesIn(last);
            steps.push_back(HistoryStep::removed(takeSubtree(doc, last)));
        }
        const NodeFields before = fieldsOf(doc, root);
        NodeFields after = before;
        after.text = top.front().text;
        after.tag = top.front().tag;
        after.image = top.front().image;
        if (after.objtype) after.objtype = top.front().type;
        if (auto step = HistoryStep::fieldsChanged(root, before, after)) {
            setFields(doc, root, after);
            steps.push_back(std::move(step));
        }
        for (TreeNode* n : pasteOutline(doc, root, below)) steps.push_back(HistoryStep::added(n));
    } catch (...) {
        // Nothing of a restore that failed half-way stays: the steps done are taken back.
        const std::string why = currentErrorDescription();
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)->undo(doc);
        msgBox("The version could not be restored: " + why, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    recordChange(name, std::move(steps));
    root->setExpanded(true);
    TreeView1.setSelectedItem(root);
    showNode(root);
}

bool Tree::openVersionAsNew(const TreeDocument& version) {
    if (doc.treeModified()) {
        int16_t cancel = 0;
        askSave(cancel);
        if (cancel != 0) return false;
    }
    doc.currentFile = kNewFile;
    newTree();
    if (TreeNode* root = doc.root(); root && version.root()) {
        const Outline top = copyOutline(version, version.root());
        NodeFields fields = fieldsOf(doc, root);
        fields.text = top.front().text;
        fields.tag = top.front().tag;
        fields.image = top.front().image;
        if (fields.objtype) fields.objtype = top.front().type;
        try {
            setFields(doc, root, fields);
            pasteOutline(doc, root, belowRoot(version));
        } catch (...) {
            msgBox("The version could not be opened: " + currentErrorDescription(), MsgButtons::OK,
                   MsgIcon::Exclamation);
        }
        root->setExpanded(true);
        TreeView1.setSelectedItem(root);
        showNode(root);
    }
    // A new document that was never saved.
    history.forgetSavedPoint();
    setCaption();
    return true;
}

}  // namespace frondel

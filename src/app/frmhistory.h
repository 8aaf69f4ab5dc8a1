// The history dialog (File > History...): the versions of the current file kept in the
// history, oldest first, each with its time, size, node count and what changed against
// the version before (+ added, - removed, ~ changed, > moved). Selecting one shows its
// tree read-only beside the list; "Compare with current" shows instead one tree of the
// version against the document as it is now, every changed node marked, with next and
// previous change. Restore and Open as new document close the dialog and leave the
// chosen version for the main window; Delete this version and Clear the history of this
// file act on the store at once, after a question.
//
// Keyboard: Tab walks the list, the tree and the buttons in that order; every button has
// an access key; Esc (the cancel button Close) closes the dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/versions.h"
#include "document/treediff.h"
#include "winsys/control.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel {

class frmHistory : public Form {
public:
    // file: the document's file; current: its tree as it is now.
    frmHistory(std::string file, DiffTree current);

    // ---- controls, in control order (owned by the form) ----
    Control& lblVersions;
    TreeView& tvVersions;  // one node per version, keyed "v" + number
    Control& lblTree;
    TreeView& tvTree;      // the selected version, or the comparison
    Control& lblLegend;
    Control& cmdCompare;
    Control& cmdPrevious;
    Control& cmdNext;
    Control& cmdRestore;
    Control& cmdOpen;
    Control& cmdDelete;
    Control& cmdClear;
    Control& cmdClose;

    // ---- results ----
    enum class Action { None, Restore, OpenAsNew };
    Action action = Action::None;
    // The version Restore or Open as new document chose, read into a tree.
    std::unique_ptr<VersionTree> chosen;
    std::int64_t chosenNumber = 0;

    // The versions listed (after Form_Load).
    const std::vector<VersionRow>& rows() const { return rows_; }
    // The marked nodes of the comparison shown, in display order.
    const std::vector<TreeNode*>& changeNodes() const { return changes_; }

    // ---- handlers ----
    void Form_Load();
    void versionSelected(TreeNode* node);
    void cmdCompare_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdRestore_Click();
    void cmdOpen_Click();
    void cmdDelete_Click();
    void cmdClear_Click();

    // The text of a version's row in the list.
    static std::string rowText(const VersionRow& row);

private:
    // Lists the versions again; selects number when it is still there, else the newest.
    void reload(std::int64_t number);
    // The selected version's number (0 when none) and its tree, read once per selection.
    std::int64_t selectedNumber() const;
    VersionTree* selectedTree();
    void enableButtons();
    void showTree(const TreeDocument& doc);
    void step(int direction);

    std::string file_;
    std::string key_;
    DiffTree current_;
    std::vector<VersionRow> rows_;
    std::unique_ptr<VersionTree> shown_;
    std::int64_t shownNumber_ = 0;
    std::vector<TreeNode*> changes_;
};

}  // namespace frondel

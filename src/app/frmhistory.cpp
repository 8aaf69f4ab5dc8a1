/*
 * Shows the kept versions of one file and lets the user view, compare, restore, reopen or delete
 * them. A selected row leads through selectedNumber to selectedTree, which reads that version from
 * the store and keeps it in shown_, with its number in shownNumber_; viewing, comparing and
 * choosing work from that cached tree. The right-hand tree holds either a plain copy of the
 * version or a merged comparison, and changes_ points at nodes inside it, so the two must be
 * renewed together. Restore and open hand the cached tree over in chosen before closing.
 */
#include "app/frmhistory.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "support/errors.h"
#include "support/platform.h"

namespace frondel {

namespace {

// Runs body; a failure of the store or of a reader is shown, not passed on.
template <class F>
bool reported(F&& body) {
    try {
        body();
        return true;
    } catch (...) {
        msgBox(currentErrorDescription(), MsgButtons::OK, MsgIcon::Exclamation);
        // Callers that need the result stop on false; deleting and clearing ignore it and list the
        // versions again, so the rows follow what the store still holds.
        return false;
    }
}

constexpr const char* kTreeCaption = "&Tree of the version:";

}  // namespace

// key_ is computed from the member file_, because the parameter has been moved from by then; this
// relies on file_ being declared before key_.
frmHistory::frmHistory(std::string file, DiffTree current)
    : Form("frmHistory"),
      lblVersions(add(ControlKind::Label, "lblVersions")),
      tvVersions(addAs<TreeView>(ControlKind::TreeView, "tvVersions")),
      lblTree(add(ControlKind::Label, "lblTree")),
      tvTree(addAs<TreeView>(ControlKind::TreeView, "tvTree")),
      lblLegend(add(ControlKind::Label, "lblLegend")),
      cmdCompare(add(ControlKind::CommandButton, "cmdCompare")),
      cmdPrevious(add(ControlKind::CommandButton, "cmdPrevious")),
      cmdNext(add(ControlKind::CommandButton, "cmdNext")),
      cmdRestore(add(ControlKind::CommandButton, "cmdRestore")),
      cmdOpen(add(ControlKind::CommandButton, "cmdOpen")),
      cmdDelete(add(ControlKind::CommandButton, "cmdDelete")),
      cmdClear(add(ControlKind::CommandButton, "cmdClear")),
      cmdClose(add(ControlKind::CommandButton, "cmdClose")),
      file_(std::move(file)),
      key_(historyKey(file_)),
      current_(std::move(current)) {
    setCaption("History of " + file_);
    borderStyle = 2;
    startUpPosition = 1;
    showInTaskbar = false;
    setClientSize(9720, 6060);

    lblVersions.move(120, 120, 4560, 255);
    lblVersions.setCaption("&Versions:");
    lblVersions.setBuddy(&tvVersions);
    tvVersions.move(120, 420, 4560, 4500);
    tvVersions.labelEdit = false;
    lblTree.move(4860, 120, 4740, 255);
    lblTree.setCaption(kTreeCaption);
    lblTree.setBuddy(&tvTree);
    // 300 shorter than the version list, which leaves room for the legend below it; both columns
    // keep a margin of 120, as 4860 + 4740 = 9600 of the width 9720.
    tvTree.move(4860, 420, 4740, 4200);
    tvTree.labelEdit = false;
    lblLegend.move(4860, 4680, 4740, 255);
    lblLegend.setCaption("Marks: + added   - removed   ~ changed   > moved");
    lblLegend.setVisible(false);

    cmdCompare.move(120, 5040, 2280, 375);
    cmdCompare.setCaption("&Compare with current");
    cmdPrevious.move(4860, 5040, 1740, 375);
    cmdPrevious.setCaption("&Previous change");
    cmdNext.move(6720, 5040, 1740, 375);
    cmdNext.setCaption("&Next change");
    cmdRestore.move(120, 5550, 1080, 375);
    cmdRestore.setCaption("&Restore");
    cmdOpen.move(1320, 5550, 2280, 375);
    cmdOpen.setCaption("&Open as new document");
    cmdDelete.move(3720, 5550, 2040, 375);
    cmdDelete.setCaption("&Delete this version");
    cmdClear.move(5880, 5550, 2640, 375);
    cmdClear.setCaption("C&lear the history of this file");
    cmdClose.move(8640, 5550, 960, 375);
    cmdClose.setCaption("Close");
    cmdClose.setCancelButton(true);

    onLoad = [this] { Form_Load(); };
    tvVersions.onSelectionChanged = [this](TreeNode* n) { versionSelected(n); };
    cmdCompare.onClick = [this] { cmdCompare_Click(); };
    cmdPrevious.onClick = [this] { cmdPrevious_Click(); };
    cmdNext.onClick = [this] { cmdNext_Click(); };
    cmdRestore.onClick = [this] { cmdRestore_Click(); };
    cmdOpen.onClick = [this] { cmdOpen_Click(); };
    cmdDelete.onClick = [this] { cmdDelete_Click(); };
    cmdClear.onClick = [this] { cmdClear_Click(); };
    cmdClose.onClick = [this] { close(); };
}

std::string frmHistory::rowText(const VersionRow& r) {
    std::string text = std::to_string(r.info.number) + "   " + versionTimeText(r.info.time) + "   " +
                       std::to_string(r.info.size) + " bytes   " + std::to_string(r.nodes) + " nodes";
    // The counts are left out when all four are zero; two added and one changed node give "   +2
    // -0 ~1 >0".
    if (r.added + r.removed + r.changed + r.moved > 0)
        text += "   +" + std::to_string(r.added) + " -" + std::to_string(r.removed) + " ~" +
                std::to_string(r.changed) + " >" + std::to_string(r.moved);
    return text;
}

void frmHistory::Form_Load() {
    action = Action::None;
    chosen.reset();
    reload(0);
}

void frmHistory::reload(std::int64_t number) {
    // Emptied before the read, so a store that fails leaves an empty list instead of stale rows.
    rows_.clear();
    reported([&] {
        VersionStore store(historyDatabasePath());
        rows_ = historyRows(store, key_);
    });
    tvVersions.clear();
    // The cached tree goes too, since its version may just have been deleted.
    shown_.reset();
    shownNumber_ = 0;
    TreeNode* pick = nullptr;
    TreeNode* newest = nullptr;
    for (const VersionRow& r : rows_) {
        newest = tvVersions.add(nullptr, "v" + std::to_string(r.info.number), rowText(r));
        if (r.info.number == number) pick = newest;
    }
    // Rows run from oldest to newest, so the last one added is the newest. Callers pass 0 to get
    // it.
    if (!pick) pick = newest;
    if (rows_.empty()) {
        tvTree.clear();
        lblVersions.setCaption("&Versions: none kept for this file");
    }
    if (pick) tvVersions.setSelectedItem(pick);
    enableButtons();
}

std::int64_t frmHistory::selectedNumber() const {
    const TreeNode* n = tvVersions.selectedItem();
    if (!n) return 0;
    // Undoes the key built in reload: "v12" gives 12.
    return std::stoll(std::string(n->key()).substr(1));
}

VersionTree* frmHistory::selectedTree() {
    const std::int64_t number = selectedNumber();
    if (number == 0) return nullptr;
    // Asking again for the same version costs no read. The pointer returned belongs to shown_ and
    // dies when another version is read, the list is reloaded or the tree is handed over.
    if (shown_ && shownNumber_ == number) return shown_.get();
    // A row without a format is read as XML.
    std::string format = "xml";
    for (const VersionRow& r : rows_)
        if (r.info.number == number && !r.info.format.empty()) format = r.info.format;
    std::unique_ptr<VersionTree> tree;
    if (!reported([&] {
            VersionStore store(historyDatabasePath());
            tree = readVersion(store.content(key_, number), format);
        }))
        return nullptr;
    // Reached only after a successful read, so a failure leaves the earlier tree and its number
    // paired.
    shown_ = std::move(tree);
    shownNumber_ = number;
    return shown_.get();
}

void frmHistory::enableButtons() {
    const bool any = selectedNumber() != 0;
    for (Control* c : {&cmdCompare, &cmdRestore, &cmdOpen, &cmdDelete}) c->setEnabled(any);
    cmdClear.setEnabled(!rows_.empty());
    // changes_ is empty for a plain view and also for a comparison without differences; stepping
    // is off in both cases.
    const bool comparing = !changes_.empty();
    cmdPrevious.setEnabled(comparing);
    cmdNext.setEnabled(comparing);
}

void frmHistory::showTree(const TreeDocument& doc) {
    TreeDocument& shown = tvTree.document();
    shown.beginBatch();
    shown.clear();
    std::unordered_map<const TreeNode*, TreeNode*> copies;
    doc.forEach([&](const TreeNode* n) {
        // Looks up the copy made for the parent, so parents must be visited before their children;
        // otherwise the node would land at the top level.
        TreeNode* parent = n->parent() ? copies[n->parent()] : nullptr;
        TreeNode* c = tvTree.add(parent, "", n->text(), n->image());
        c->setTag(n->tag());
        copies[n] = c;
    });
    tvTree.forEach([](TreeNode* n) { n->setExpanded(true); });
    shown.endBatch();
}

void frmHistory::versionSelected(TreeNode* node) {
    // These pointers refer to nodes of tvTree, which is about to be refilled or cleared. Emptying
    // them also switches off the stepping buttons below.
    changes_.clear();
    lblLegend.setVisible(false);
    lblTree.setCaption(kTreeCaption);
    if (!node) {
        tvTree.clear();
        enableButtons();
        return;
    }
    if (VersionTree* v = selectedTree())
        showTree(v->doc);
    else
        tvTree.clear();
    enableButtons();
}

void frmHistory::cmdCompare_Click() {
    VersionTree* v = selectedTree();
    if (!v) return;
    const DiffTree old = diffTreeOf(v->doc);
    TreeDiff d;
    if (!reported([&] { d = diffTrees(old, current_); })) return;

    // One tree: the current one with its added, changed and moved nodes marked, and the
    // removed nodes of the version put back where they were, marked too.
    std::vector<std::string> mark(current_.size());
    for (const DiffChange& c : d.changes) {
        if (c.kind == DiffKind::Added) mark[static_cast<std::size_t>(c.b)] = "+";
        if (c.kind == DiffKind::Changed) mark[static_cast<std::size_t>(c.b)] += "~";
        if (c.kind == DiffKind::Moved) mark[static_cast<std::size_t>(c.b)] += ">";
    }
    TreeDocument& shown = tvTree.document();
    shown.beginBatch();
    shown.clear();
    // shownB maps indexes of the current tree to displayed nodes, shownA those of the old tree.
    // shownA is filled just for removed nodes and stays null for the others.
    std::vector<TreeNode*> shownB(current_.size(), nullptr), shownA(old.size(), nullptr);
    std::unordered_set<TreeNode*> marked;
    for (std::size_t i = 0; i < current_.size(); ++i) {
        const DiffTree::Node& n = current_.nodes[i];
        // Needs the parent to have a lower index than its child, so that its displayed node
        // already exists.
        TreeNode* parent = n.parent < 0 ? nullptr : shownB[static_cast<std::size_t>(n.parent)];
        std::string text = n.fields.name;
        if (!mark[i].empty()) text = mark[i] + " " + text;
        if (mark[i].find('~') != std::string::npos) {
            // Finds the old name through the change entry; a rename from "a" to "b" reads "~ b
            // (was a)". Changes in other fields show the mark alone.
            for (const DiffChange& c : d.changes)
                if (c.kind == DiffKind::Changed && c.b == static_cast<std::int32_t>(i) && (c.changed & FieldName))
                    text += "  (was " + old.nodes[static_cast<std::size_t>(c.a)].fields.name + ")";
        }
        shownB[i] = tvTree.add(parent, "", text, n.fields.image);
        if (!mark[i].empty()) marked.insert(shownB[i]);
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        // A non-negative bOfA entry is the node's index in the current tree, so the node is
        // already displayed.
        if (d.bOfA[i] >= 0) continue;
        const std::int32_t p = old.nodes[i].parent;
        // A removed node hangs under whatever now stands for its old parent. If A survives while
        // its child B and grandchild C are gone, B goes under the current A through shownB, and C
        // under the re-added B through shownA.
        TreeNode* parent = p < 0 ? nullptr
                           : d.bOfA[static_cast<std::size_t>(p)] >= 0 ? shownB[static_cast<std::size_t>(d.bOfA[static_cast<std::size_t>(p)])]
                                                                       : shownA[static_cast<std::size_t>(p)];
        shownA[i] = tvTree.add(parent, "", "- " + old.nodes[i].fields.name, old.nodes[i].fields.image);
        marked.insert(shownA[i]);
    }
    tvTree.forEach([](TreeNode* n) { n->setExpanded(true); });
    shown.endBatch();
    changes_.clear();
    // marked has no order of its own; walking the tree puts the nodes in display order, which step
    // relies on.
    tvTree.forEach([&](TreeNode* n) {
        if (marked.count(n)) changes_.push_back(n);
    });
    // Counts change entries, not nodes: a node both changed and moved counts twice here but is one
    // stop when stepping.
    lblTree.setCaption("&Tree: version " + std::to_string(shownNumber_) + " against the current tree (" +
                       std::to_string(d.changes.size()) + " changes):");
    lblLegend.setVisible(true);
    enableButtons();
    if (!changes_.empty()) tvTree.setSelectedItem(changes_.front());
}

// Moves the selection among the marked nodes without wrapping: with three changes, stepping
// forward from index 2 stays at 2. From an unmarked node, forward goes to the first change and
// backward to the last, wherever that node lies.
void frmHistory::step(int direction) {
    if (changes_.empty()) return;
    const TreeNode* sel = tvTree.selectedItem();
    std::size_t at = 0;
    bool found = false;
    for (std::size_t i = 0; i < changes_.size(); ++i)
        if (changes_[i] == sel) {
            at = i;
            found = true;
        }
    std::size_t next = at;
    if (!found) {
        next = direction > 0 ? 0 : changes_.size() - 1;
    } else if (direction > 0 && at + 1 < changes_.size()) {
        next = at + 1;
    } else if (direction < 0 && at > 0) {
        next = at - 1;
    }
    tvTree.setSelectedItem(changes_[next]);
}

void frmHistory::cmdPrevious_Click() { step(-1); }
void frmHistory::cmdNext_Click() { step(1); }

void frmHistory::cmdRestore_Click() {
    // Makes sure shown_ holds the selected version; if it can't be read, the dialog stays open
    // with no action set.
    if (!selectedTree()) return;
    chosenNumber = shownNumber_;
    chosen = std::move(shown_);
    // The cache is empty after the move, so its number is reset with it.
    shownNumber_ = 0;
    action = Action::Restore;
    close();
}

void frmHistory::cmdOpen_Click() {
    // Same handover as for Restore; action alone tells the caller which of the two was asked for.
    if (!selectedTree()) return;
    chosenNumber = shownNumber_;
    chosen = std::move(shown_);
    shownNumber_ = 0;
    action = Action::OpenAsNew;
    close();
}

void frmHistory::cmdDelete_Click() {
    const std::int64_t number = selectedNumber();
    if (number == 0) return;
    if (msgBox("Delete version " + std::to_string(number) + " of " + file_ + " from the history?", MsgButtons::YesNo,
               MsgIcon::Question) != MsgResult::Yes)
        return;
    reported([&] { VersionStore(historyDatabasePath()).remove(key_, number); });
    // The deleted number is gone, so the newest remaining version is selected.
    reload(0);
}

void frmHistory::cmdClear_Click() {
    if (rows_.empty()) return;
    if (msgBox("Delete all " + std::to_string(rows_.size()) + " versions of " + file_ + " from the history?",
               MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    reported([&] { VersionStore(historyDatabasePath()).clear(key_); });
    reload(0);
}

}  // namespace frondel

/*
 * Runs the find bar of the tree window: reads the pattern and options from its controls, searches
 * the tree for matching nodes, marks and steps through them, and replaces text in names and tags.
 * Each action builds a matcher from the controls and hands it to run(), which refills the match
 * list that stepping, replacing and the status text share. The bar also observes the tree: an edit
 * only marks the list stale, and the next step or replacement searches again before it uses the
 * list. The current match is remembered by node key as well as by index, so it can be found again
 * after such a new search.
 */
#include "app/findbar.h"

#include <algorithm>

#include "app/tree.h"
#include "document/document.h"
#include "document/history.h"
#include "document/subtree.h"
#include "support/displaytext.h"
#include "support/platform.h"
#include "support/utf8.h"

namespace frondel {

namespace {

constexpr float kRow = 360.0f;  // one row of the bar
constexpr float kGap = 60.0f;
constexpr float kFieldHeight = 285.0f;
constexpr float kButtonHeight = 285.0f;

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Adds the controls to the tree's form, with everything inside one frame, so showing or hiding
// that frame shows or hides the whole bar. The normal field colour is taken from the find box
// before anything can mark it. Captions and the first list choice are set before the handlers are
// attached, so building the bar starts no search.
FindBar::FindBar(Tree& tree)
    : fraFind(tree.add(ControlKind::Frame, "fraFind")),
      lblFind(tree.add(ControlKind::Label, "lblFind", &fraFind)),
      txtFind(tree.add(ControlKind::TextBox, "txtFind", &fraFind)),
      lblReplace(tree.add(ControlKind::Label, "lblReplace", &fraFind)),
      txtReplace(tree.add(ControlKind::TextBox, "txtReplace", &fraFind)),
      chkMatchCase(tree.add(ControlKind::CheckBox, "chkMatchCase", &fraFind)),
      chkWholeWords(tree.add(ControlKind::CheckBox, "chkWholeWords", &fraFind)),
      chkRegex(tree.add(ControlKind::CheckBox, "chkRegex", &fraFind)),
      lblFindIn(tree.add(ControlKind::Label, "lblFindIn", &fraFind)),
      cmbFindIn(tree.addAs<ComboBox>(ControlKind::ComboBox, "cmbFindIn", &fraFind)),
      chkSubtree(tree.add(ControlKind::CheckBox, "chkSubtree", &fraFind)),
      cmdFindPrevious(tree.add(ControlKind::CommandButton, "cmdFindPrevious", &fraFind)),
      cmdFindNext(tree.add(ControlKind::CommandButton, "cmdFindNext", &fraFind)),
      cmdReplace(tree.add(ControlKind::CommandButton, "cmdReplace", &fraFind)),
      cmdReplaceAll(tree.add(ControlKind::CommandButton, "cmdReplaceAll", &fraFind)),
      cmdFindClose(tree.add(ControlKind::CommandButton, "cmdFindClose", &fraFind)),
      lblFindStatus(tree.add(ControlKind::Label, "lblFindStatus", &fraFind)),
      tree_(tree),
      fieldColor_(txtFind.backColor()) {
    fraFind.setCaption("");
    fraFind.setBorderStyle(0);
    fraFind.setVisible(false);
    lblFind.setCaption("Find:");
    lblFind.setBuddy(&txtFind);
    lblReplace.setCaption("Replace with:");
    lblReplace.setBuddy(&txtReplace);
    chkMatchCase.setCaption("Match &case");
    chkWholeWords.setCaption("&Whole words");
    chkRegex.setCaption("Regular e&xpression");
    lblFindIn.setCaption("Look in:");
    lblFindIn.setBuddy(&cmbFindIn);
    for (const char* item : {"Names", "Tags", "Names and tags"}) cmbFindIn.addItem(item);
    cmbFindIn.setListIndex(0);
    chkSubtree.setCaption("Only in the selected s&ubtree");
    cmdFindPrevious.setCaption("Previous");
    cmdFindPrevious.setToolTip("Previous match (Shift+Enter, Shift+F3)");
    cmdFindNext.setCaption("Next");
    cmdFindNext.setToolTip("Next match (Enter, F3)");
    cmdReplace.setCaption("&Replace");
    cmdReplaceAll.setCaption("Replace &all");
    cmdFindClose.setCaption("Close");
    cmdFindClose.setToolTip("Close the find bar (Esc)");
    cmdFindClose.setCancelButton(true);
    cmdFindClose.setCausesValidation(false);
    lblFindStatus.setCaption("");
    lblFindStatus.setBorderStyle(0);
    lblFind.setBorderStyle(0);

    // The search runs at every change of the text, but only while the bar is open; open() searches
    // by itself once the bar is visible.
    txtFind.onChange = [this] {
        if (isOpen()) search();
    };
    // Key 13 is Enter and bit 1 of shift is the Shift key, so Shift+Enter goes backwards. Setting
    // key to 0 uses the keystroke up here.
    txtFind.onKeyDown = [this](int16_t& key, int16_t shift) {
        if (key != 13) return;
        key = 0;
        if (shift & 1)
            findPrevious();
        else
            findNext();
    };
    txtReplace.onKeyDown = [this](int16_t& key, int16_t shift) {
        if (key != 13 || shift != 0) return;
        key = 0;
        replaceCurrent();
    };
    // Typing a replacement starts no new search. It only checks the text against the pattern and
    // options as they are now, because whether a replacement is valid can depend on them.
    txtReplace.onChange = [this] {
        if (!isOpen()) return;
        unmarkFields();
        const std::string why = matcher().replacementError(txtReplace.text());
        if (!why.empty()) markField(txtReplace, why);
    };
    // The cast gives the list a single element type: the combo box is a ComboBox, the others are
    // plain Controls.
    for (Control* box : {&chkMatchCase, &chkWholeWords, &chkRegex, &chkSubtree, static_cast<Control*>(&cmbFindIn)})
        box->onClick = [this] {
            if (isOpen()) search();
        };
    cmdFindPrevious.onClick = [this] { findPrevious(); };
    cmdFindNext.onClick = [this] { findNext(); };
    cmdReplace.onClick = [this] { replaceCurrent(); };
    cmdReplaceAll.onClick = [this] { replaceAll(); };
    cmdFindClose.onClick = [this] { close(); };

    tree_.TreeView1.addObserver(this);
}

// The tree view holds a plain pointer to this bar from the constructor on, so it has to be taken
// back here, and the tree must outlive the bar.
FindBar::~FindBar() { tree_.TreeView1.removeObserver(this); }

// ---------------------------------------------------------------- showing

float FindBar::height() const {
    // A closed bar takes no room. An open one has three rows, 3 * 360 + 60 = 1140, or four with
    // the replace row, 1500.
    if (!isOpen()) return 0.0f;
    return (replaceShown() ? 4 : 3) * kRow + kGap;
}

// Places the controls for a bar of the given width. Below 7000 they are laid out as if it were
// 7000 and run past the frame's right edge instead of overlapping. At 10000 the text fields get
// 10000 - 1200 - 3120 - 180 = 5500 and the buttons start at 6760. The replace row is placed even
// when hidden: it starts at 60 + 3 * 360 = 1140, just below the three-row frame.
void FindBar::layout(float top, float width) {
    fraFind.move(0, top, width, height());
    const float w = std::max(width, 7000.0f);
    const float buttons = 3 * 1000.0f + 2 * kGap;
    const float fieldLeft = 1200.0f;
    const float fieldWidth = std::max(1200.0f, w - fieldLeft - buttons - 3 * kGap);
    const float right = fieldLeft + fieldWidth + kGap;
    auto row = [](int i) { return kGap + i * kRow; };
    lblFind.move(kGap, row(0) + 30, fieldLeft - 2 * kGap, 255);
    txtFind.move(fieldLeft, row(0), fieldWidth, kFieldHeight);
    cmdFindPrevious.move(right, row(0), 1000, kButtonHeight);
    cmdFindNext.move(right + 1000 + kGap, row(0), 1000, kButtonHeight);
    cmdFindClose.move(right + 2 * (1000 + kGap), row(0), 1000, kButtonHeight);
    chkMatchCase.move(kGap, row(1), 1400, 255);
    chkWholeWords.move(kGap + 1500, row(1), 1500, 255);
    chkRegex.move(kGap + 3100, row(1), 2100, 255);
    lblFindIn.move(kGap, row(2) + 30, 800, 255);
    cmbFindIn.move(900, row(2), 1600, kFieldHeight);
    chkSubtree.move(2600, row(2), 2700, 255);
    lblFindStatus.move(5400, row(2) + 30, std::max(600.0f, w - 5400 - kGap), 255);
    lblReplace.move(kGap, row(3) + 30, fieldLeft - 2 * kGap, 255);
    txtReplace.move(fieldLeft, row(3), fieldWidth, kFieldHeight);
    cmdReplace.move(right, row(3), 1000, kButtonHeight);
    cmdReplaceAll.move(right + 1000 + kGap, row(3), 1000 * 2 + kGap, kButtonHeight);
}

// Shows the bar, or returns to it when it is already open, with the old pattern selected so that
// typing overwrites it. An open bar keeps its replace row when find alone is asked for; only
// opening it afresh hides that row. The node of the subtree scope is likewise fixed at a fresh
// opening, so later steps, which move the selection, do not move the scope.
void FindBar::open(bool withReplace) {
    const bool wasOpen = isOpen();
    if (!wasOpen || withReplace)
        for (Control* c : {&lblReplace, &txtReplace, &cmdReplace, &cmdReplaceAll}) c->setVisible(withReplace);
    fraFind.setVisible(true);
    if (!wasOpen) {
        // The subtree scope's node is the one selected when the bar opens.
        const TreeNode* sel = tree_.TreeView1.selectedItem();
        scopeKey_ = sel ? std::string(sel->key()) : "";
        chkSubtree.setToolTip(sel ? "The subtree of " + displayText(sel->text()) : "");
    }
    // The layout has to follow the visibility changes above, because height() depends on them.
    tree_.onResizeLayout();
    txtFind.setFocus();
    txtFind.setSelStart(0);
    txtFind.setSelLength(static_cast<int32_t>(utf8CharCount(txtFind.text())));
    search();
}

// Drops the highlights and the match list, gives the room back to the layout and returns the focus
// to the tree. The pattern and options stay in their controls for the next opening.
void FindBar::close() {
    if (!isOpen()) return;
    fraFind.setVisible(false);
    tree_.TreeView1.setHighlighted({});
    matches_.clear();
    current_ = -1;
    tree_.onResizeLayout();
    tree_.TreeView1.setFocus();
}

void FindBar::setStatus(const std::string& text) {
    lblFindStatus.setCaption(text);
    lblFindStatus.setToolTip(text);
}

void FindBar::markField(Control& field, const std::string& reason) {
    field.setBackColor(kBadPatternColor);
    field.setToolTip(reason);
}

void FindBar::unmarkFields() {
    // Colour and tooltip are written only where they differ, so a field that is not marked is left
    // untouched.
    for (Control* c : {&txtFind, &txtReplace}) {
        if (c->backColor() != fieldColor_) c->setBackColor(fieldColor_);
        if (!c->toolTip().empty()) c->setToolTip("");
    }
}

// ---------------------------------------------------------------- searching

NodeMatcher FindBar::matcher() const {
    // The controls are read anew on every call, so no copy of the options can go out of date. The
    // list index follows the order in which the constructor adds the items: 1 is tags, 2 is both,
    // and anything else, including no selection, means names.
    FindOptions o;
    o.pattern = txtFind.text();
    o.matchCase = chkMatchCase.value() == 1;
    o.wholeWords = chkWholeWords.value() == 1;
    o.regex = chkRegex.value() == 1;
    const int32_t in = cmbFindIn.listIndex();
    o.in = in == 1 ? FindIn::Tags : in == 2 ? FindIn::Both : FindIn::Names;
    return NodeMatcher(std::move(o));
}

// Picks the node to search under. If the subtree box is off or the remembered node is no longer
// found, the whole tree is searched. The document root itself is then left out, while a smaller
// scope includes its own top node.
TreeNode* FindBar::scopeRoot(bool& includeRoot) const {
    TreeNode* root = tree_.doc.root();
    TreeNode* scope = chkSubtree.value() == 1 ? tree_.TreeView1.find(scopeKey_) : nullptr;
    if (!scope) scope = root;
    includeRoot = scope != root;
    return scope;
}

// Refills the match list and clears the stale mark. The caller sets currentKey_ first if the
// current match is to be kept: with matches keyed a, b, c and the key b, current_ becomes 1; if no
// key fits it stays -1. A false result means the pattern cannot be used, and the list is then
// empty; a search that finds nothing still returns true. Unless complete is set, the search is
// limited by budget and may stop early. Highlighting is left to the caller.
bool FindBar::run(const NodeMatcher& m, bool complete) {
    unmarkFields();
    stale_ = false;
    stopped_ = false;
    matches_.clear();
    current_ = -1;
    if (!m.usable()) {
        if (!m.error().empty()) {
            markField(txtFind, m.error());
            setStatus("Bad regular expression: " + m.error());
        } else {
            setStatus("");
        }
        return false;
    }
    bool includeRoot = false;
    TreeNode* scope = scopeRoot(includeRoot);
    FindResult r = complete ? findNodes(scope, includeRoot, m) : findNodes(scope, includeRoot, m, budget);
    matches_ = std::move(r.nodes);
    stopped_ = r.stopped;
    // The current match is found again by its key; nodes keep their keys.
    if (!currentKey_.empty()) {
        const auto it = std::find_if(matches_.begin(), matches_.end(),
                                     [&](const TreeNode* n) { return n->key() == currentKey_; });
        if (it != matches_.end()) current_ = static_cast<int>(it - matches_.begin());
    }
    return true;
}

void FindBar::highlight() {
    tree_.TreeView1.setHighlighted(matches_);
    // Branches holding a match open; the others stay as they are.
    for (TreeNode* n : matches_) revealNode(n);
}

// With current_ at 2 and seven matches the text is "3 of 7"; with no current match it is "7
// matches".
std::string FindBar::countText() const {
    if (matches_.empty()) return stopped_ ? "No match yet: the search stopped early, Enter searches on" : "No match";
    std::string text = current_ >= 0 ? std::to_string(current_ + 1) + " of " + std::to_string(matches_.size())
                                     : plural(matches_.size(), "match", "matches");
    if (stopped_) text += " so far: the search stopped early, Enter searches on";
    return text;
}

// Searches afresh, starting from the selected node. If that node matches, it stays current, so
// typing more of a pattern holds its place as long as the node still fits; otherwise the first
// match is selected.
void FindBar::search() {
    const NodeMatcher m = matcher();
    currentKey_.clear();
    if (TreeNode* sel = tree_.TreeView1.selectedItem()) currentKey_ = sel->key();
    if (!run(m, false)) {
        currentKey_.clear();
        tree_.TreeView1.setHighlighted({});
        return;
    }
    highlight();
    if (matches_.empty()) {
        currentKey_.clear();
        setStatus(countText());
        return;
    }
    go(current_ >= 0 ? current_ : 0, "");
}

// Unlike search(), this opens no branches and leaves the selection where it is; only the
// highlights and the count are renewed.
void FindBar::refreshHighlights() {
    if (!isOpen()) return;
    currentKey_.clear();
    if (TreeNode* sel = tree_.TreeView1.selectedItem()) currentKey_ = sel->key();
    if (!run(matcher(), false)) {
        tree_.TreeView1.setHighlighted({});
        return;
    }
    tree_.TreeView1.setHighlighted(matches_);
    setStatus(countText());
}

// Makes match i the current one and selects it in the tree. The index must lie within matches_.
// current_ is set before the status is written, since countText() reads it.
void FindBar::go(int i, const std::string& note) {
    current_ = i;
    TreeNode* n = matches_[static_cast<size_t>(i)];
    currentKey_ = n->key();
    revealNode(n);
    tree_.TreeView1.setSelectedItem(n);
    tree_.showNode(n);
    setStatus(countText() + note);
}

void FindBar::step(int direction) {
    if (!isOpen()) return;
    // The match the search continues from: the node where the last step left off. A
    // node the user selected since is the new starting point when it is a match.
    if (!stale_ && !stopped_) {
        const TreeNode* sel = tree_.TreeView1.selectedItem();
        const auto it = std::find(matches_.begin(), matches_.end(), sel);
        if (it != matches_.end()) {
            current_ = static_cast<int>(it - matches_.begin());
            currentKey_ = sel->key();
        }
    }
    // Kept because run() resets current_; it also tells below whether there was a position to wrap
    // from.
    const int before = current_;
    // A search that stopped early is not resumed where it ended: the whole scope is searched
    // again, this time without the budget.
    if (stale_ || stopped_ || matches_.empty()) {
        if (!run(matcher(), true)) {
            tree_.TreeView1.setHighlighted({});
            return;
        }
        highlight();
        // The current match went (it matches no more): the gap it left is where the step
        // starts from.
        if (current_ < 0 && before >= 0 && !currentKey_.empty()) current_ = direction > 0 ? before - 1 : before;
    }
    if (matches_.empty()) {
        current_ = -1;
        currentKey_.clear();
        setStatus(countText());
        return;
    }
    const int n = static_cast<int>(matches_.size());
    // Going forward with three matches, index 2 becomes 3 and wraps to 0. If the match at index 2
    // was just replaced and matches no more, current_ is now 1, so the step lands on 2 again, the
    // match that moved up into its place. With no earlier position the first match is taken and no
    // wrap is reported.
    int i = current_ < -1 ? -1 : current_;
    std::string note;
    if (direction > 0) {
        i = i + 1;
        if (i >= n) {
            i = 0;
            if (before >= 0) note = " (wrapped to the first match)";
        }
    } else {
        i = current_ < 0 ? n - 1 : i - 1;
        if (i < 0) {
            i = n - 1;
            if (before >= 0) note = " (wrapped to the last match)";
        }
    }
    go(i, note);
}

void FindBar::findNext() { step(1); }
void FindBar::findPrevious() { step(-1); }

// ---------------------------------------------------------------- replacing

bool FindBar::replacementUsable(const NodeMatcher& m) {
    const std::string why = m.replacementError(txtReplace.text());
    if (why.empty()) return true;
    markField(txtReplace, why);
    setStatus("Bad replacement: " + why);
    return false;
}

// Replaces the selected match and moves on to the next. An invalid replacement text stops it
// before anything moves. If the selection is not the current match, or the tree has changed since
// the search, this press only goes to a match.
void FindBar::replaceCurrent() {
    if (!isOpen()) return;
    const NodeMatcher m = matcher();
    if (!replacementUsable(m)) return;
    const std::string with = txtReplace.text();
    TreeNode* sel = tree_.TreeView1.selectedItem();
    const bool onMatch = !stale_ && current_ >= 0 && matches_[static_cast<size_t>(current_)] == sel;
    if (!onMatch) {
        // Replace first goes to a match; the next press replaces it.
        findNext();
        return;
    }
    TreeNode* node = sel;
    const auto after = replacedFields(*node, m, with);
    if (after) {
        if (const std::string problem = nameProblem(after->text); !problem.empty()) {
            msgBox(problem, MsgButtons::OK, MsgIcon::Exclamation);
            return;
        }
        // The old values are copied before setFields() overwrites them, since the history step
        // needs both sides.
        const NodeFields before{std::string(node->text()), std::string(node->tag()), std::string(node->image()),
                                std::nullopt};
        setFields(tree_.doc, node, *after);
        tree_.recordChange("Replace", HistoryStep::fieldsChanged(node, before, *after));
        tree_.showNode(node);
    }
    // A changed name or tag has marked the list stale through nodeChanged(), so this step searches
    // again and finds its place by the key of the node just replaced.
    findNext();
    // findNext() has already written its own status, so the note goes in front of it, as in
    // "Replaced in 1 node. 3 of 6".
    if (after) setStatus("Replaced in 1 node. " + lblFindStatus.caption());
}

// Works in two passes: the first computes and checks all new values, the second writes them as one
// batch with one history entry. A name that is refused in the first pass selects its node, shows
// the reason and leaves the tree as it was.
void FindBar::replaceAll() {
    if (!isOpen()) return;
    const NodeMatcher m = matcher();
    if (!replacementUsable(m)) return;
    const std::string with = txtReplace.text();
    // The matches of the search as the user typed are the ones to replace while the tree
    // and the options are as they were then.
    if (stale_ || stopped_) {
        if (!run(m, true)) {
            tree_.TreeView1.setHighlighted({});
            return;
        }
    }
    // Every new name is checked before the first change: a refused one changes nothing.
    // Only the name and the tag change; image and type are left out of both sides of a
    // step.
    std::vector<std::pair<TreeNode*, NodeFields>> changes;
    changes.reserve(matches_.size());
    for (TreeNode* n : matches_) {
        auto after = replacedFields(*n, m, with);
        if (!after) continue;
        if (const std::string problem = nameProblem(after->text); !problem.empty()) {
            revealNode(n);
            tree_.TreeView1.setSelectedItem(n);
            tree_.showNode(n);
            msgBox(problem, MsgButtons::OK, MsgIcon::Exclamation);
            return;
        }
        after->image.clear();
        changes.emplace_back(n, std::move(*after));
    }
    std::vector<std::unique_ptr<HistoryStep>> steps;
    steps.reserve(changes.size());
    tree_.doc.beginBatch();
    try {
        for (const auto& [n, after] : changes) {
            const NodeFields before{std::string(n->text()), std::string(n->tag()), {}, std::nullopt};
            n->setText(after.text);
            n->setTag(after.tag);
            steps.push_back(HistoryStep::fieldsChanged(n, before, after));
        }
    } catch (...) {
        // The batch has to be closed on this path too, and the steps gathered so far are recorded
        // so that changes already made are in the history.
        tree_.doc.endBatch();
        tree_.recordChange("Replace all", std::move(steps));
        throw;
    }
    tree_.doc.endBatch();
    tree_.recordChange("Replace all", std::move(steps));
    // Only the replaced nodes changed, and they were all matches: the matches now are
    // those of them that still match.
    std::erase_if(matches_, [&](const TreeNode* n) { return !m.matches(*n); });
    // The writes above set this mark through nodeChanged(); it can be cleared without a new search
    // because the list has just been filtered.
    stale_ = false;
    current_ = -1;
    TreeNode* sel = tree_.TreeView1.selectedItem();
    if (const auto it = std::find(matches_.begin(), matches_.end(), sel); it != matches_.end())
        current_ = static_cast<int>(it - matches_.begin());
    currentKey_ = current_ >= 0 ? std::string(sel->key()) : "";
    tree_.TreeView1.setHighlighted(matches_);
    if (sel) tree_.showNode(sel);
    setStatus("Replaced in " + plural(changes.size(), "node", "nodes"));
}

// ---------------------------------------------------------------- tree changes

void FindBar::beginInsert(TreeNode*, int32_t) { stale_ = true; }
// Changes to the tree's structure only set the mark. The list may then hold pointers that are out
// of date, so stepping and replacing test stale_ before they use an entry.
void FindBar::beginRemove(TreeNode*) { stale_ = true; }
void FindBar::beginMove(TreeNode*, TreeNode*, int32_t) { stale_ = true; }
void FindBar::beginReorder(TreeNode*) { stale_ = true; }
// A reset drops the matches at once instead of leaving them for the next search.
void FindBar::beginReset() {
    stale_ = true;
    matches_.clear();
    current_ = -1;
}
// Only names and tags are searched, so a change to any other property leaves the matches valid.
void FindBar::nodeChanged(TreeNode*, NodeProp what) {
    if (what == NodeProp::Text || what == NodeProp::Tag) stale_ = true;
}

}  // namespace frondel

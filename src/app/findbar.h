// The find bar of the main window: a band of controls at the bottom of the window (a
// frame and its controls on the window's form, hidden until Ctrl+F or Ctrl+H) that
// searches node names and tags as the user types, highlights every match in the tree,
// steps through them, and replaces the current match or all of them in one undo step.
// Not modal: the tree stays usable while it is open.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/finder.h"
#include "winsys/control.h"
#include "winsys/treeview.h"

namespace frondel {

class Tree;

class FindBar : public TreeObserver {
public:
    // Adds the bar's controls (hidden) to the window's form.
    explicit FindBar(Tree& tree);
    ~FindBar() override;
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    // ---- controls, in tab order (owned by the window's form) ----
    Control& fraFind;  // holds the others
    Control& lblFind;
    Control& txtFind;
    Control& lblReplace;
    Control& txtReplace;
    Control& chkMatchCase;
    Control& chkWholeWords;
    Control& chkRegex;
    Control& lblFindIn;
    ComboBox& cmbFindIn;  // 0 names, 1 tags, 2 both
    // Ticked: only the subtree of the node that was selected when the bar opened.
    Control& chkSubtree;
    Control& cmdFindPrevious;
    Control& cmdFindNext;
    Control& cmdReplace;
    Control& cmdReplaceAll;
    Control& cmdFindClose;  // the cancel button: Esc closes the bar
    Control& lblFindStatus;

    bool isOpen() const { return fraFind.visible(); }
    bool replaceShown() const { return lblReplace.visible(); }
    // Shows the bar (with the replace row when withReplace; an open bar keeps the row it
    // has), takes the subtree scope's node from the selection when the bar was closed,
    // puts the focus in the find field with its text selected and searches.
    void open(bool withReplace);
    // Hides the bar, drops the highlights and gives the focus to the tree.
    void close();

    // Searches again from what the bar holds (each keystroke and option change): every
    // match highlighted, branches holding one expanded, the selected node kept as the
    // current match when it is one, otherwise the first match selected. Bounded by
    // budget; a search that ran out says so in the bar.
    void search();
    // The next / previous match, wrapping at the end of the scope with a note.
    void findNext();
    void findPrevious();
    // Replaces in the current match (finding one first when there is none) and goes to
    // the next. Refused, with the message a rename gives, when the new name breaks the
    // rules of a name.
    void replaceCurrent();
    // Replaces every match in the scope as one change of the undo history; says how many
    // nodes changed. Nothing changes when a new name would break the rules of a name.
    void replaceAll();
    // After the tree changed under the bar (undo, redo): the matches found again and
    // highlighted, the selection left where it is.
    void refreshHighlights();

    // The matches of the last search, in search order (valid until the tree changes).
    const std::vector<TreeNode*>& matches() const { return matches_; }
    // Index of the current match in matches(), or -1.
    int current() const { return current_; }
    std::string status() const { return lblFindStatus.caption(); }

    // The height the bar takes at the bottom of the window (twips; 0 when closed).
    float height() const;
    // Places the bar with its top at top, width wide.
    void layout(float top, float width);

    // The time one search as the user types may take; Next, Previous and Replace all
    // always search the whole scope.
    std::chrono::steady_clock::duration budget = std::chrono::milliseconds(100);

    // ---- TreeObserver: changes of the tree make the matches stale ----
    void beginInsert(TreeNode* parent, int32_t row) override;
    void beginRemove(TreeNode* node) override;
    void beginMove(TreeNode* node, TreeNode* newParent, int32_t row) override;
    void beginReorder(TreeNode* parent) override;
    void beginReset() override;
    void nodeChanged(TreeNode* node, NodeProp what) override;

    // The colour the find field gets while its regular expression does not compile.
    static constexpr uint32_t kBadPatternColor = 0x00C0C0FF;

private:
    NodeMatcher matcher() const;
    // The node the scope starts at and whether it is searched itself.
    TreeNode* scopeRoot(bool& includeRoot) const;
    // Finds the matches again; false (with the bar saying why) when the pattern is
    // empty or bad.
    bool run(const NodeMatcher& m, bool complete);
    void highlight();
    // Makes match i the current one: selected, shown, "i of n" with note.
    void go(int i, const std::string& note);
    void step(int direction);
    void setStatus(const std::string& text);
    void markField(Control& field, const std::string& reason);
    // Whether m can use the replacement field's text; when it cannot, the field is marked
    // with the reason and the bar says it.
    bool replacementUsable(const NodeMatcher& m);
    void unmarkFields();
    std::string countText() const;

    Tree& tree_;  // not owned
    uint32_t fieldColor_;
    std::vector<TreeNode*> matches_;  // not owned
    int current_ = -1;
    // The key of the current match: the pointers above are not used once the tree changed.
    std::string currentKey_;
    bool stale_ = false;
    bool stopped_ = false;
    std::string scopeKey_;
};

}  // namespace frondel

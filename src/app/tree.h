// The main window: the tree view holding the document, the log line, the expand and
// collapse buttons, the status bar, the node detail panel and the menus through which
// every command is reached. A window-system model with no Qt in it: the Qt renderer shows
// it as the real window and feeds user input back through the hooks wired here; tests
// drive it on the headless platform.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/recentfiles.h"
#include "app/recovery.h"
#include "app/viewstate.h"
#include "document/document.h"
#include "document/history.h"
#include "winsys/control.h"
#include "winsys/form.h"
#include "winsys/menu.h"
#include "winsys/treeview.h"

namespace frondel {

struct FileFormat;

class cOption;
class FindBar;

// The About box: a small fixed-border window centred on the screen with a short text and
// an OK button that closes it. Loaded and shown modally for each use.
class frmAbout : public Form {
public:
    frmAbout();

    Control& lblText;  // owned by the form
    Control& cmdOK;    // owned by the form
};

// Expands every collapsed ancestor of node, from the top down, so that it is on screen.
void revealNode(TreeNode* node);

class Tree : public Form {
public:
    Tree();
    ~Tree() override;

    // ---- controls, in control order (all owned by the form) ----
    TreeView& TreeView1;
    Control& cmdCollapse;
    Control& cmdExpand;
    Control& txtLog;
    StatusBar& sb;
    Control& Label1;  // "Level"
    Control& Label9;  // "# nodes"
    Control& txtNnodes;
    Control& Label2;  // "Name"
    Control& cmdEdit;
    Control& Label3;  // "Key"
    Control& Label4;  // "Type"
    Control& cmdTypes;
    Control& Label7;  // "Tag"
    Control& cmdOpen;
    Control& Label10;  // "Image"
    Control& Label5;   // "ParentName"
    Control& Label6;   // "ParentKey"
    Control& IconImage;  // picture box holding the drag icon
    // The control array txtData(0..7) of the detail panel.
    Control& txtData(int i) const { return *txtData_.at(static_cast<size_t>(i)); }

    // The nine node pictures; TreeView1.imageList points here.
    ImageList ImageList1;

    // ---- menus (owned by the form) ----
    MenuItem& mnuFile;
    MenuItem& mnuNew;
    MenuItem& mnuOpen;
    MenuItem& mnuSave;
    MenuItem& mnuSaveAs;
    // "Recent files": items mnuRecent1..mnuRecent9 (the list, newest first), then
    // "Remove missing files" (mnuRecentRemoveMissing) and "Clear list" (mnuRecentClear).
    MenuItem& mnuRecent;
    MenuItem& mnuPrint;
    MenuItem& mnuConfigure;
    MenuItem& mnuQuit;
    MenuItem& mnuEdit;
    MenuItem& mnuUndo;
    MenuItem& mnuRedo;
    MenuItem& mnuAdd;
    MenuItem& mnuRemove;
    MenuItem& mnuEditNode;
    MenuItem& mnuRename;
    MenuItem& mnuAddSibling;
    MenuItem& mnuSearchMenu;
    MenuItem& mnuSearch;
    MenuItem& mnuSearchNext;
    // The find bar's items of the Search menu (owned by mnuSearchMenu): "Find..." (Ctrl+F),
    // "Replace..." (Ctrl+H) and "Find previous" (Shift+F3).
    MenuItem* mnuFind = nullptr;
    MenuItem* mnuReplace = nullptr;
    MenuItem* mnuFindPrevious = nullptr;
    MenuItem& mnuHelpMenu;
    MenuItem& mnuHelp;
    MenuItem& mnuAbout;

    // ---- the document ----
    TreeDocument doc;
    // The changes that Undo and Redo walk; emptied by New, Open and a start-up file.
    History history{doc};
    // The copy of unsaved work kept for a crash.
    Recovery recovery{doc};

    // The files last opened or saved, read at load from the state folder's "recent".
    RecentFiles recentFiles;
    // The expanded nodes and the selection each file was left with: the state folder's
    // "views" (set at load).
    ViewStore viewStore{""};
    // Shows the list in the "Recent files" submenu: each file numbered ("&1" to "&9"), by
    // its name and its folder ("~" for the home folder), the whole path as tooltip; a file
    // that no longer exists disabled.
    void refreshRecentMenu();
    // Opens a listed file with the Open flow (the save prompt first, then the read as
    // Open does it) without the dialog. True when the file was read.
    bool openRecent(const std::string& path);

    // The process-wide option store (globalOptions()), filled from FRONDEL.ini at load.
    cOption& options() const;

    // ---- document operations ----
    // Adds a node as the last child of nd. key "" generates a free key; name "" gives
    // "newNode"; image "" gives "Close". Returns the node, or nullptr after a failure,
    // which is reported in a message box ("AddNode:" name " error:" number "-" text).
    TreeNode* AddNode(TreeNode* nd, const std::string& key, const std::string& name,
                      const std::string& tag, const std::string& image);
    // Discards the document and starts one holding only the root node, with an empty
    // history and no recovery copy.
    void newTree();
    // Every command that changes the tree ends here once its edit is done: the change is
    // recorded under its name (the Edit menu shows "Undo " + name), the tree counts as
    // changed and the recovery copy is brought up to date soon. No steps (a change that
    // did nothing) records nothing.
    void recordChange(std::string name, std::unique_ptr<HistoryStep> step);
    void recordChange(std::string name, std::vector<std::unique_ptr<HistoryStep>> steps);
    // The start of the editor, before the window shows: the recovery folder is checked
    // (one that cannot be used is told), recovery copies left by editors that stopped
    // without saving are offered first (only those of path when a start-up file is
    // given); when none is taken, path (if any) is opened as openAtStart does.
    void startUp(const std::string& path);
    // Offers, newest first, the recovery copies left behind for file (all of them when
    // file is ""), naming the file and the time of each: Yes takes the copy into the
    // window, No deletes it. Open and Recent files ask this before they read a file.
    // True when a copy was taken.
    bool offerRecovery(const std::string& file);
    // Shows a node's data in the status bar and the detail panel.
    void showNode(TreeNode* node);
    // "FRONDEL (" + the file name of currentFile + ")", followed by " *" while the tree has
    // unsaved changes; kept up to date whenever treeModified changes.
    void setCaption();
    using Form::setCaption;
    // The save-before-discard prompt; sets cancel to 1 when the caller must stop (Cancel,
    // or Yes followed by a cancelled or failed save).
    void askSave(int16_t& cancel);
    // The Save flow; true when the tree was written and counts as saved.
    bool saveXml();
    // Before a save to target: when target is the file the tree holds only part of
    // (doc.partialSource), asks whether to replace it anyway (Cancel by default). True
    // when the save may go on.
    bool confirmReplacingPartialSource(const std::string& target);
    // The Open flow; true when a file was read.
    bool openXml();
    // Opens path as the editor's start-up file (the program's command-line argument),
    // leaving the window as Open leaves it after path was chosen in its dialog, without
    // the notice and the dialog. A relative path is taken from the current folder, as
    // the dialog would give it; a file whose name ends in ".tre" (any case) is read as a
    // text tree, any other as XML. Failures are reported as Open reports them. True when
    // the file was read.
    bool openAtStart(const std::string& path);
    // The five status bar panels.
    void SBinit();
    // The layout rule, run whenever the window's size changes.
    void onResizeLayout();
    // Enables "Undo" and "Redo" (captions naming the change) by the history, and "Add",
    // "Remove" and "Edit" of the Edit menu for the selected node.
    void enableEditMenu();
    // Starts the in-place rename of the selected node (Edit > Rename, F2).
    void startRename();

    // ---- expand, collapse and node images ----
    void TVExpandNode(TreeNode* n);
    void TVCollapseNode(TreeNode* n);
    void SetLeafIconNode(TreeNode* n);

    // ---- command handlers ----
    void Form_Load();
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    // Prints the tree from its root with a new cPrint on the default printer.
    void mnuPrint_Click();
    // Shows the options dialog modally, owned by this window.
    void mnuConfigure_Click();
    void mnuQuit_Click();
    void mnuUndo_Click();
    void mnuRedo_Click();
    // Add (Ins) adds a child to the selected node, Add sibling (Ctrl+Enter) a node right
    // below it under the same parent; either way the new node is shown, selected and its
    // name opened for in-place editing (Esc keeps "newNode").
    void mnuAdd_Click();
    void mnuAddSibling_Click();
    void mnuRemove_Click();
    void mnuEditNode_Click();
    // The Help window: what Frondel does and every key it knows.
    void mnuHelp_Click();
    // The text of the Help window.
    std::string helpText();
    void mnuAbout_Click();
    void cmdExpand_Click();
    void cmdCollapse_Click();
    void cmdOpen_Click();
    // Runs the save prompt when the tree has unsaved changes; sets cancel to keep the
    // window open.
    void Form_QueryUnload(int16_t& cancel, int16_t unloadMode);

    // Defined with the edit and search dialogs (tree_dialogs.cpp).
    void cmdEdit_Click();
    void mnuSearch_Click();
    void mnuSearchNext_Click();
    // A slot the dialogs may keep their state in between uses.
    std::shared_ptr<void> dialogState;
    // How many matches, in search order, the last successful search has reached.
    int16_t lastMatch = 0;

    // ---- tree view events ----
    void TreeView1_MouseDown(int16_t button, int16_t shift, float x, float y);
    void TreeView1_MouseMove(int16_t button, int16_t shift, float x, float y);
    void TreeView1_MouseUp(int16_t button, int16_t shift, float x, float y);
    void TreeView1_DragOver(float x, float y, int16_t state);
    void TreeView1_DragDrop(float x, float y);
    void TreeView1_Expand(TreeNode* node);
    void TreeView1_Collapse(TreeNode* node);
    void TreeView1_AfterLabelEdit(bool& cancel, std::string& newText);
    // A double click on a node opens the node edit dialog for it.
    void TreeView1_DblClick();
    // Enter opens the node edit dialog for the selected node.
    void TreeView1_KeyPress(int16_t& keyAscii);
    // Shift+F10 or the Menu key: the Edit menu as a pop-up for the selected node.
    void TreeView1_MenuKey();

    // ---- rearranging (rearrange.cpp) ----
    // Edit menu items made by addRearrangeCommands (owned by mnuEdit), and File's
    // "Print preview..." (owned by mnuFile).
    MenuItem* mnuMoveUp = nullptr;
    MenuItem* mnuMoveDown = nullptr;
    MenuItem* mnuIndent = nullptr;
    MenuItem* mnuOutdent = nullptr;
    MenuItem* mnuCut = nullptr;
    MenuItem* mnuCopy = nullptr;
    MenuItem* mnuPaste = nullptr;
    MenuItem* mnuSortChildren = nullptr;
    MenuItem* mnuPrintPreview = nullptr;
    // Enables each of those Edit items only where it can act on the selected node.
    void enableRearrangeMenu();
    // Whether the clipboard holds something Paste can add (a text tree form, or text that
    // is not only blanks); the clipboard is read again only once it has changed.
    bool clipboardOffersNodes();
    void mnuMoveUp_Click();
    void mnuMoveDown_Click();
    void mnuIndent_Click();
    void mnuOutdent_Click();
    // Copy puts the selected subtree on the clipboard in its two forms; Cut also removes
    // it (never the root); Paste adds what the clipboard holds as the last child(ren) of
    // the selected node, with fresh keys.
    void mnuCut_Click();
    void mnuCopy_Click();
    void mnuPaste_Click();
    // Sorts the selected node's children by text, in natural order, case ignored.
    void mnuSortChildren_Click();
    // Shows what Print would send in the platform's print preview.
    void mnuPrintPreview_Click();

    // The find bar at the bottom of the window (findbar.h), closed until Ctrl+F or Ctrl+H.
    FindBar& findBar() const { return *findBar_; }
    // ---- the version history (tree_history.cpp) ----
    // File's "History..." (owned by mnuFile).
    MenuItem* mnuHistory = nullptr;
    // Makes every file this process replaces through the atomic writer in a document
    // save keep its versions in the history (keepVersions); a save whose versions could not
    // be kept says so once in the log line (txtLog) and in the log file. stopKeepingVersions
    // ends that (before the window goes).
    void keepVersionsOfSaves();
    static void stopKeepingVersions();
    // Shows the history dialog for the current file; a version it chose is restored or
    // opened as a new document.
    void mnuHistory_Click();
    // Puts the tree of version in place of the document's tree (the root's fields and
    // everything below it) as one change under name that Undo takes back; the tree counts
    // as changed.
    void restoreVersion(const TreeDocument& version, const std::string& name);
    // After the save prompt, a new document holding the tree of version, unsaved. False
    // when the prompt was cancelled.
    bool openVersionAsNew(const TreeDocument& version);

    // ---- drag state (nodes not owned) ----
    TreeNode* dragNode = nullptr;
    int32_t dragLevel = -1;
    TreeNode* overNode = nullptr;

    // The texts the program shows.
    static constexpr const char* kHint = "Use the right mouse button or the Edit menu to operate";
    static constexpr const char* kNewFile = "newtree.tre";
    // The log line while no recovery copy can be written, the log line when one is
    // written again, and the title of the box that tells the first failure of a kind.
    static constexpr const char* kRecoveryMark = "No recovery copy: save to keep your changes";
    static constexpr const char* kRecoveryWritten = "Recovery copy written again";
    static constexpr const char* kRecoveryBoxTitle = "Frondel: recovery copy";

private:
    // What Open does once a path is chosen: currentFile, a new tree under the new
    // caption and the read (as a text tree or as XML), as one change of the views, the tree
    // counted as the file's; then the reader's messages and, after a full read, the
    // expanded nodes and the selection it was left with.
    bool loadFile(const std::string& path, bool textTree);
    // loadFile for a format read whole before the tree changes (OPML, Markdown, JSON): a
    // file that cannot be read leaves the open tree, its file name and caption as they were.
    bool loadContentFile(const std::string& path, const FileFormat& format);
    // Adds a node as child number row of parent (-1: the last), as AddNode does.
    TreeNode* addNodeAt(TreeNode* parent, int32_t row, const std::string& key, const std::string& name,
                        const std::string& tag, const std::string& image);
    // A node just added by a command: its change recorded, the node shown and selected,
    // its name opened for in-place editing.
    void nameNewNode(TreeNode* node);
    // Keeps the expanded nodes and the selection of the tree's file in the view-state
    // store, when the tree is that file as saved (see viewstate.h).
    void rememberView();
    // Puts back what the store kept for the file just read.
    void restoreView();
    // Undo (forward false) or Redo, with the node it affected selected and shown.
    void walkHistory(bool forward);
    // After an undo or redo: the node selected, made visible and shown.
    void showAffected(TreeNode* node);
    // Loads a found recovery copy: true when it was read (a damaged one is reported and
    // set aside).
    bool takeRecoveryCopy(const FoundCopy& copy);
    // Shows that the recovery copy cannot be written (a box, and the mark in the log line
    // with the problem as its tooltip), or, for "", that it is written again.
    void tellRecoveryProblem(const std::string& problem);
    // Makes the rearranging menu items and wires them (called by the constructor).
    void addRearrangeCommands();
    // Wires File > History... (called by the constructor).
    void addHistoryCommand();
    // Moves the selected node, when can allows it, to child number newRow of newParent
    // (both worked out before the move) and records the change under name.
    void moveSelected(const std::string& name, bool (*can)(const TreeNode*), TreeNode* (*newParent)(TreeNode*),
                      int32_t (*newRow)(TreeNode*));
    // Forgets drag nodes that lie in node's subtree (before it is removed).
    void forgetNodesIn(const TreeNode* node);
    // Whether node may receive dragNode now.
    bool validDropTarget(TreeNode* node) const;
    // A selected node hidden below a collapsed branch moves the selection to the top-most
    // collapsed node above it, as the window system's tree view does, so the Edit
    // commands and their shortcuts never act on a node the user cannot see.
    void keepSelectionVisible();
    bool inCollapseWalk_ = false;
    // What the clipboard offered when it was last read, and its generation then.
    uint64_t clipboardSeen_ = 0;
    bool clipboardPasteable_ = false;

    // Puts path first in the recent list; a list that cannot be saved is reported once.
    void rememberRecent(const std::string& path);
    std::array<MenuItem*, RecentFiles::kMax> recentItems_{};
    MenuItem* mnuRecentRemoveMissing_ = nullptr;
    MenuItem* mnuRecentClear_ = nullptr;
    bool recentErrorShown_ = false;

    std::array<Control*, 8> txtData_{};
    std::unique_ptr<FindBar> findBar_;
    // Makes the find bar and its menu items (called by the constructor).
    void addFindBar();
    // How far the tree view's bottom and the controls below it are moved up to make room
    // for the open find bar (twips); by becomes the new distance.
    void shiftForFindBar(float by);
    float findBarShift_ = 0.0f;
    // Layout memory: filled by the first layout pass.
    bool firstLayout_ = true;
    float lastHeight_ = 0.0f;
    float lastWidth_ = 0.0f;
    // Key of the node shown last in the detail panel.
    std::string shownKey_;
};

}  // namespace frondel

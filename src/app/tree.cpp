#include "app/tree.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "app/findbar.h"
#include "app/recoveryfile.h"
#include "app/viewstate.h"
#include "document/subtree.h"
#include "dynform/formdump.h"
#include "formats/cprint.h"
#include "formats/cxml.h"
#include "formats/fileformats.h"
#include "formats/formatloss.h"
#include "formats/fileformats.h"
#include "formats/treecontent.h"
#include "formats/texttree.h"
#include "settings/coption.h"
#include "settings/frmoptions.h"
#include "support/anycase.h"
#include "support/dirlist.h"
#include "support/displaytext.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/textfile.h"

namespace frondel {

namespace {

constexpr const char* kSavePrompt =
    "I dati della struttura sono stati modificati.\r\n\r\nSalvare le modifiche apportate?";
constexpr const char* kFileFilter =
    "XML Files (*.xml)|*.xml|Text tree (*.tre)|*.tre|All Files (*.*)|*.*|Text Files (*.txt)|*.txt";
constexpr int kXmlFilterIndex = 1;
constexpr int kTextTreeFilterIndex = 2;
// The filters of the formats read whole (OPML, Markdown, JSON) follow, from the table of
// formats, in its order.
constexpr int kFirstContentFilterIndex = 5;

// The formats that come after the fixed filters.
std::vector<const FileFormat*> contentFormats() {
    std::vector<const FileFormat*> out;
    for (const FileFormat& f : fileFormats())
        if (f.parse) out.push_back(&f);
    return out;
}

std::string fileFilter() {
    std::string filter = kFileFilter;
    for (const FileFormat* f : contentFormats()) {
        std::string patterns;
        for (const std::string_view ext : f->extensions) {
            if (!patterns.empty()) patterns += ';';
            patterns += "*";
            patterns += ext;
        }
        filter += "|" + std::string(f->title) + " (" + patterns + ")|" + patterns;
    }
    return filter;
}

// The format read whole that the path's extension chooses, or nullptr.
const FileFormat* contentFormatOf(const std::string& path) {
    const FileFormat* f = formatOfExtension(path);
    return f && f->parse ? f : nullptr;
}

// The part of a path after its last separator. Stored names use backslashes; paths that
// come from the file dialog use the native separator, so both count here.
std::string baseName(const std::string& path) {
    // A path ending in a separator gives an empty name, since cut + 1 is then its length.
    // "C:\data\a.xml" and "/data/a.xml" both give "a.xml".
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The first character (a whole UTF-8 sequence) of a text.
std::string firstChar(std::string_view s) {
    if (s.empty()) return "";
    // Bytes of the form 10xxxxxx continue a character, so n grows from the lead byte over them:
    // for C3 A8 78 it stops at 2, and the two bytes of the first character stay together.
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return std::string(s.substr(0, n));
}

// nodeLevel without the failure for a key that does not start with a digit (such a node
// has no level and is never a same-level drop target).
bool levelOf(const TreeNode* node, int32_t& level) {
    // Only AppError becomes false; any other exception passes through. When nodeLevel throws, the
    // assignment does not happen and level keeps its old value.
    try {
        level = TreeDocument::nodeLevel(node);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// Marks a dragged node whose key gives no level. validDropTarget tests for it by name, so it is
// not taken for a level, and it differs from the -1 that stands for no drag.
constexpr int32_t kNoLevel = -1000;


// Whether a file is a desktop entry by its content, whatever its name: the first line that
// is neither blank nor a comment ("#") is the group header "[Desktop Entry]". The desktop
// recognises such a file by its start, so only the start is read.
bool isDesktopEntryByContent(const std::string& path) {
    constexpr std::streamsize kStart = 64 * 1024;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string head(static_cast<size_t>(kStart), '\0');
    in.read(head.data(), kStart);
    head.resize(static_cast<size_t>(in.gcount()));
    std::string_view rest = head;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);  // a UTF-8 byte order mark
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        return line == "[Desktop Entry]";
    }
    return false;
}

// Whether opening the file with the desktop's handler could run it: a file with an
// execute permission bit, or a desktop entry (which names a command to run), by its name
// or by its content.
bool isProgram(const std::string& path) {
    std::error_code ec;
    const auto perms = std::filesystem::status(path, ec).permissions();
    if (!ec && (perms & (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                         std::filesystem::perms::others_exec)) != std::filesystem::perms::none)
        return true;
    return endsWithNoCase(path, ".desktop") || isDesktopEntryByContent(path);
}

// Position and size take the same ratios, so the gaps between controls grow along with them. With
// rw 1.5, a control at left 4000 and 1000 wide goes to 6000 and becomes 1500 wide.
void scale(Control& c, float rw, float rh) {
    c.move(c.left() * rw, c.top() * rh, c.width() * rw, c.height() * rh);
}

// Walks every descendant of n that has children, parents before children, first child
// first, without recursion; f gets each of them.
template <class F>
void forEachBranchBelow(TreeNode* n, F&& f) {
    if (!n) return;
    const Preorder walk = preorder(n);
    for (auto it = ++walk.begin(); it != walk.end(); ++it)
        if ((*it)->childCount() > 0) f(*it);
}

}  // namespace

// Collects the collapsed ancestors on the way up and then expands them from the top down, so each
// one opens when everything above it is already open. The node's own expanded state and the
// selection stay as they are. A null node leaves the list empty and nothing happens.
void revealNode(TreeNode* node) {
    std::vector<TreeNode*> closed;
    for (TreeNode* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (!p->expanded()) closed.push_back(p);
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) (*it)->setExpanded(true);
}

// ---------------------------------------------------------------- frmAbout

frmAbout::frmAbout()
    : Form("frmAbout"),
      lblText(add(ControlKind::Label, "lblText")),
      cmdOK(add(ControlKind::CommandButton, "cmdOK")) {
    setCaption("About Frondel");
    borderStyle = 3;
    minButton = false;
    maxButton = false;
    showInTaskbar = false;
    startUpPosition = 2;
    setClientSize(4680, 2100);
    lblText.move(240, 240, 4200, 1200);
    lblText.setCaption(
        "Frondel 0.1\r\n\r\nAn editor for trees of named nodes: add, rename and move "
        "branches, keep a tag and a type with every node, save and load the tree as XML "
        "and print it.");
    cmdOK.move(1800, 1560, 1095, 375);
    cmdOK.setCaption("OK");
    cmdOK.setDefault(true);
    cmdOK.setCancelButton(true);
    cmdOK.onClick = [this] { close(); };
}

// ---------------------------------------------------------------- Tree: construction

Tree::Tree()
    : Form("Tree"),
      TreeView1(addAs<TreeView>(ControlKind::TreeView, "TreeView1")),
      cmdCollapse(add(ControlKind::CommandButton, "cmdCollapse")),
      cmdExpand(add(ControlKind::CommandButton, "cmdExpand")),
      txtLog(add(ControlKind::TextBox, "txtLog")),
      sb(addAs<StatusBar>(ControlKind::StatusBar, "sb")),
      Label1(add(ControlKind::Label, "Label1")),
      Label9((add(ControlKind::TextBox, "txtData", nullptr, 0), add(ControlKind::Label, "Label9"))),
      txtNnodes(add(ControlKind::TextBox, "txtNnodes")),
      Label2(add(ControlKind::Label, "Label2")),
      cmdEdit((add(ControlKind::TextBox, "txtData", nullptr, 1), add(ControlKind::CommandButton, "cmdEdit"))),
      Label3(add(ControlKind::Label, "Label3")),
      Label4((add(ControlKind::TextBox, "txtData", nullptr, 2), add(ControlKind::Label, "Label4"))),
      cmdTypes((add(ControlKind::TextBox, "txtData", nullptr, 3), add(ControlKind::CommandButton, "cmdTypes"))),
      Label7(add(ControlKind::Label, "Label7")),
      cmdOpen((add(ControlKind::TextBox, "txtData", nullptr, 4), add(ControlKind::CommandButton, "cmdOpen"))),
      Label10(add(ControlKind::Label, "Label10")),
      Label5((add(ControlKind::TextBox, "txtData", nullptr, 7), add(ControlKind::Label, "Label5"))),
      Label6((add(ControlKind::TextBox, "txtData", nullptr, 5), add(ControlKind::Label, "Label6"))),
      IconImage((add(ControlKind::TextBox, "txtData", nullptr, 6), add(ControlKind::PictureBox, "IconImage"))),
      mnuFile(addMenu("mnuFile", "&File")),
      mnuNew(mnuFile.add("mnuNew", "&New")),
      mnuOpen(mnuFile.add("mnuOpen", "&Open")),
      mnuSave(mnuFile.add("mnuSave", "&Save")),
      mnuSaveAs(mnuFile.add("mnuSaveAs", "Sa&ve as...")),
      mnuRecent(mnuFile.add("mnuRecent", "&Recent files")),
      mnuPrint((mnuFile.add("mnuHistory", "&History..."), mnuFile.addSeparator("mnuSep1"),
                mnuFile.add("mnuPrint", "&Print"))),
      mnuConfigure((mnuFile.add("mnuPrintPreview", "Print previe&w"), mnuFile.addSeparator("mnuSep2"),
                    mnuFile.add("mnuConfigure", "&Configure"))),
      mnuQuit((mnuFile.addSeparator("mnuSep3"), mnuFile.add("mnuQuit", "&Quit"))),
      mnuEdit(addMenu("mnuEdit", "&Edit")),
      mnuUndo(mnuEdit.add("mnuUndo", "&Undo")),
      mnuRedo(mnuEdit.add("mnuRedo", "&Redo")),
      mnuAdd((mnuEdit.addSeparator("mnuSepUndo"), mnuEdit.add("mnuAdd", "&Add"))),
      mnuRemove(mnuEdit.add("mnuRemove", "Re&move")),
      mnuEditNode(mnuEdit.add("mnuEditNode", "&Edit")),
      mnuRename(mnuEdit.add("mnuRename", "Re&name")),
      mnuAddSibling(mnuEdit.add("mnuAddSibling", "Add &sibling")),
      mnuSearchMenu(addMenu("mnuSearchMenu", "&Search")),
      mnuSearch(mnuSearchMenu.add("mnuSearch", "&Search")),
      mnuSearchNext(mnuSearchMenu.add("mnuSearchNext", "Search &next")),
      mnuHelpMenu(addMenu("mnuHelpMenu", "?")),
      mnuHelp(mnuHelpMenu.add("mnuHelp", "&Help")),
      mnuAbout(mnuHelpMenu.add("mnuAbout", "&About Frondel...")) {
    TreeView1.setDocument(&doc);
    for (int i = 0; i < 8; ++i) txtData_[static_cast<size_t>(i)] = &control("txtData", static_cast<int16_t>(i));

    // The window: fixed single border, close box only, placed by hand.
    borderStyle = 1;
    minButton = false;
    maxButton = false;
    startUpPosition = 0;
    setClientSize(4020, 6060);
    setLeft(2115);
    setTop(2040);

    TreeView1.move(0, 0, 3975, 5295);
    cmdCollapse.move(0, 5280, 2055, 255);
    cmdCollapse.setCaption("<<");
    cmdExpand.move(2040, 5280, 1935, 255);
    cmdExpand.setCaption(">>");
    // The arrows read as the commands they are.
    cmdCollapse.setAccessibleName("Collapse all");
    cmdExpand.setAccessibleName("Expand all");
    TreeView1.setAccessibleName("Tree");
    TreeView1.setAccessibleDescription("The nodes of the document");
    txtLog.setAccessibleName("Log");
    sb.setAccessibleName("Status bar");
    txtLog.move(0, 5520, 3975, 285);
    txtLog.setText("log here...");
    sb.move(0, clientHeight() - 255, clientWidth(), 255);
    sb.addPanel();  // the bar starts with one panel; SBinit sets it and adds the rest

    // Each label names the box beside it.
    auto label = [](Control& c, const char* caption, float l, float t, float w, float h, Control& box) {
        c.move(l, t, w, h);
        c.setCaption(caption);
        c.setBuddy(&box);
    };
    auto dataBox = [this](int i, float l, float t, float w, float h) {
        Control& c = txtData(i);
        c.move(l, t, w, h);
        c.setEnabled(false);
    };
    label(Label1, "Level", 4080, 120, 495, 255, txtData(0));
    dataBox(0, 4680, 120, 1095, 285);
    label(Label9, "# nodes", 6600, 120, 615, 255, txtNnodes);
    txtNnodes.move(7320, 120, 1095, 285);
    txtNnodes.setEnabled(false);
    txtNnodes.setAlignment(1);
    txtNnodes.setText("0");
    label(Label2, "Name", 4680, 480, 975, 255, txtData(1));
    dataBox(1, 5280, 480, 2175, 285);
    cmdEdit.move(7560, 480, 855, 255);
    cmdEdit.setCaption("Edit");
    cmdEdit.setToolTip("Edit data...");
    label(Label3, "Key", 4680, 840, 1095, 255, txtData(2));
    dataBox(2, 5280, 840, 2175, 285);
    label(Label4, "Type", 4680, 1200, 495, 255, txtData(3));
    dataBox(3, 5280, 1200, 2175, 285);
    cmdTypes.move(7560, 1200, 855, 255);
    cmdTypes.setCaption("View");
    cmdTypes.setEnabled(false);
    label(Label7, "Tag", 4680, 1560, 495, 255, txtData(4));
    dataBox(4, 5280, 1560, 2175, 285);
    cmdOpen.move(7560, 1560, 855, 255);
    cmdOpen.setCaption("Open File");
    cmdOpen.setToolTip("Open the 'Tag' filename if type=FILE");
    label(Label10, "Image", 4680, 1920, 495, 255, txtData(7));
    dataBox(7, 5280, 1920, 2175, 285);
    label(Label5, "ParentName", 4080, 2280, 975, 255, txtData(5));
    dataBox(5, 5040, 2280, 1095, 285);
    label(Label6, "ParentKey", 6480, 2280, 855, 255, txtData(6));
    dataBox(6, 7320, 2280, 1095, 285);
    // The drag icon's holder lies behind the tree view.
    IconImage.move(2160, 3360, 480, 480);
    IconImage.setPicture("node:Ramo");
    IconImage.sendToBack();

    ImageList1.add("Root", "node:Root");
    ImageList1.add("Close", "node:Close");
    ImageList1.add("Open", "node:Open");
    ImageList1.add("Leaf", "node:Leaf");
    ImageList1.add("Attrib", "node:Attrib");
    ImageList1.add("Comment", "node:Comment");
    ImageList1.add("Cdata", "node:Cdata");
    ImageList1.add("Ramo", "node:Ramo");
    ImageList1.add("RootOld", "node:RootOld");
    TreeView1.imageList = &ImageList1;

    for (std::size_t i = 0; i < recentItems_.size(); ++i) {
        MenuItem& item = mnuRecent.add("mnuRecent" + std::to_string(i + 1), "");
        item.setVisible(false);
        item.onClick = [this, i] {
            if (i < recentFiles.paths().size()) openRecent(recentFiles.paths()[i]);
        };
        recentItems_[i] = &item;
    }
    mnuRecent.addSeparator("mnuRecentSep");
    mnuRecentRemoveMissing_ = &mnuRecent.add("mnuRecentRemoveMissing", "Remove &missing files");
    mnuRecentClear_ = &mnuRecent.add("mnuRecentClear", "&Clear list");
    mnuRecent.onAboutToShow = [this] { refreshRecentMenu(); };
    mnuRecentRemoveMissing_->onClick = [this] {
        std::string error;
        if (!recentFiles.removeMissing(error)) msgBox(error, MsgButtons::OK, MsgIcon::Exclamation);
        refreshRecentMenu();
    };
    mnuRecentClear_->onClick = [this] {
        std::string error;
        if (!recentFiles.clear(error)) msgBox(error, MsgButtons::OK, MsgIcon::Exclamation);
        refreshRecentMenu();
    };

    mnuNew.setShortcut("Ctrl+N");
    mnuOpen.setShortcut("Ctrl+O");
    mnuSave.setShortcut("Ctrl+S");
    mnuPrint.setShortcut("Ctrl+P");
    mnuQuit.setShortcut("Ctrl+Q");
    mnuUndo.setShortcut("Ctrl+Z");
    mnuRedo.setShortcut("Ctrl+Shift+Z");
    mnuRedo.setOtherShortcuts({"Ctrl+Y"});
    mnuAdd.setShortcut("Ins");
    mnuRemove.setShortcut("Del");
    // Enter reaches Edit through the tree view: as a window shortcut it would take the
    // key from the rename editor and the text boxes.
    mnuEditNode.setShownKey("Enter");
    mnuRename.setShortcut("F2");
    // Shift+Ins is the system's paste key (in the rename editor too): the sibling has
    // Ctrl+Enter, on either Enter key.
    mnuAddSibling.setShortcut("Ctrl+Enter");
    mnuAddSibling.setOtherShortcuts({"Ctrl+Return"});
    mnuSearch.setShortcut("Ctrl+F");
    mnuSearchNext.setShortcut("F3");

    // ---- events ----
    onLoad = [this] { Form_Load(); };
    onResize = [this] { onResizeLayout(); };
    onQueryUnload = [this](int16_t& cancel, int16_t mode) { Form_QueryUnload(cancel, mode); };
    doc.onNodeCountChanged = [this](int16_t n) { txtNnodes.setText(std::to_string(n)); };
    doc.onModifiedChanged = [this](bool) { setCaption(); };

    mnuNew.onClick = [this] { mnuNew_Click(); };
    mnuOpen.onClick = [this] { mnuOpen_Click(); };
    mnuSave.onClick = [this] { mnuSave_Click(); };
    mnuSaveAs.onClick = [this] { mnuSaveAs_Click(); };
    mnuPrint.onClick = [this] { mnuPrint_Click(); };
    mnuConfigure.onClick = [this] { mnuConfigure_Click(); };
    mnuQuit.onClick = [this] { mnuQuit_Click(); };
    mnuEdit.onAboutToShow = [this] { enableEditMenu(); };
    mnuUndo.onClick = [this] { mnuUndo_Click(); };
    mnuRedo.onClick = [this] { mnuRedo_Click(); };
    mnuAdd.onClick = [this] { mnuAdd_Click(); };
    mnuRemove.onClick = [this] { mnuRemove_Click(); };
    mnuEditNode.onClick = [this] { mnuEditNode_Click(); };
    mnuRename.onClick = [this] { startRename(); };
    mnuAddSibling.onClick = [this] { mnuAddSibling_Click(); };
    mnuSearch.onClick = [this] { mnuSearch_Click(); };
    mnuSearchNext.onClick = [this] { mnuSearchNext_Click(); };
    mnuHelp.onClick = [this] { mnuHelp_Click(); };
    mnuAbout.onClick = [this] { mnuAbout_Click(); };

    cmdExpand.onClick = [this] { cmdExpand_Click(); };
    cmdCollapse.onClick = [this] { cmdCollapse_Click(); };
    cmdEdit.onClick = [this] { cmdEdit_Click(); };
    cmdOpen.onClick = [this] { cmdOpen_Click(); };

    TreeView1.onMouseDown = [this](int16_t b, int16_t s, float x, float y) { TreeView1_MouseDown(b, s, x, y); };
    TreeView1.onMouseMove = [this](int16_t b, int16_t s, float x, float y) { TreeView1_MouseMove(b, s, x, y); };
    TreeView1.onMouseUp = [this](int16_t b, int16_t s, float x, float y) { TreeView1_MouseUp(b, s, x, y); };
    TreeView1.onDragOver = [this](float x, float y, int16_t state) { TreeView1_DragOver(x, y, state); };
    TreeView1.onDragDrop = [this](float x, float y) { TreeView1_DragDrop(x, y); };
    TreeView1.onExpand = [this](TreeNode* n) { TreeView1_Expand(n); };
    TreeView1.onCollapse = [this](TreeNode* n) { TreeView1_Collapse(n); };
    TreeView1.onAfterLabelEdit = [this](bool& cancel, std::string& text) { TreeView1_AfterLabelEdit(cancel, text); };
    TreeView1.onDblClick = [this] { TreeView1_DblClick(); };
    TreeView1.onKeyPress = [this](int16_t& k) { TreeView1_KeyPress(k); };
    TreeView1.onMenuKey = [this] { TreeView1_MenuKey(); };
    // The status bar and the detail panel show the selected node however the selection
    // moves: mouse, keys, search or code.
    TreeView1.onSelectionChanged = [this](TreeNode* n) {
        if (n) showNode(n);
    };
    TreeView1.onLabelChanged = [this](TreeNode* n, const std::string& oldText) {
        NodeFields before = fieldsOf(doc, n);
        before.text = oldText;
        recordChange("Rename", HistoryStep::fieldsChanged(n, before, fieldsOf(doc, n)));
        // The status bar and the detail panel show the new name at once (the node's own,
        // or its parent's in the panel).
        if (TreeNode* shown = TreeView1.find(shownKey_)) showNode(shown);
    };
    recovery.onWriteProblem = [this](const std::string& problem) { tellRecoveryProblem(problem); };
    addRearrangeCommands();
    addFindBar();
    addHistoryCommand();
}

Tree::~Tree() = default;

void Tree::addFindBar() {
    findBar_ = std::make_unique<FindBar>(*this);
    // Ctrl+F is the find bar's; the search dialog moves to Ctrl+Shift+F. F3 stays Search
    // next while the bar is closed and is the bar's next match while it is open.
    mnuSearch.setShortcut("Ctrl+Shift+F");
    mnuSearchMenu.addSeparator("mnuSepFind");
    mnuFind = &mnuSearchMenu.add("mnuFind", "&Find...");
    mnuFind->setShortcut("Ctrl+F");
    mnuFind->onClick = [this] { findBar_->open(false); };
    mnuReplace = &mnuSearchMenu.add("mnuReplace", "&Replace...");
    mnuReplace->setShortcut("Ctrl+H");
    mnuReplace->onClick = [this] { findBar_->open(true); };
    mnuFindPrevious = &mnuSearchMenu.add("mnuFindPrevious", "Find &previous");
    mnuFindPrevious->setShortcut("Shift+F3");
    mnuFindPrevious->onClick = [this] {
        if (findBar_->isOpen())
            findBar_->findPrevious();
        else
            findBar_->open(false);
    };
}

void Tree::shiftForFindBar(float by) {
    // The tree view keeps a few rows however small the window is; the bar then covers
    // the controls below it rather than the tree.
    constexpr float kMinTreeHeight = 1200.0f;
    by = std::max(0.0f, std::min(by, TreeView1.height() + findBarShift_ - kMinTreeHeight));
    const float d = by - findBarShift_;
    if (d == 0.0f) return;
    findBarShift_ = by;
    TreeView1.setHeight(TreeView1.height() - d);
    for (Control* c : {&cmdCollapse, &cmdExpand, &txtLog}) c->setTop(c->top() - d);
}

// Gives the program's shared settings and not a copy held by the window, so a value changed
// elsewhere counts at the next read, such as the drop test during a drag.
cOption& Tree::options() const { return globalOptions(); }

// ---------------------------------------------------------------- start-up and layout

void Tree::Form_Load() {
    SBinit();
    newTree();
    // An installed program gets the user's own copy of the settings on its first start.
    if (std::string problem; !prepareSettingsFile(problem)) msgBox(problem, MsgButtons::OK, MsgIcon::Exclamation);
    options().iniread(defaultIniPath());
    recentFiles.load((std::filesystem::path(stateFolder()) / "recent").string());
    viewStore = ViewStore((std::filesystem::path(stateFolder()) / "views").string());
    refreshRecentMenu();
    // The first layout pass, as when the window is first sized.
    onResizeLayout();
}

void Tree::SBinit() {
    if (sb.panelCount() == 0) sb.addPanel();
    while (sb.panelCount() > 1) sb.removePanel(sb.panelCount());
    sb.setPanelText(1, "Key");
    sb.setPanelWidth(1, 1000);
    const struct {
        const char* text;
        float width;
    } more[] = {{"Level", 300}, {"Text", 2000}, {"Type", 300}, {"Tag", 9000}};
    for (const auto& p : more) {
        const int32_t i = sb.addPanel(p.text);
        sb.setPanelWidth(i, p.width);
    }
    const char* names[] = {"Key", "Level", "Name", "Type", "Tag"};
    for (int32_t i = 1; i <= 5; ++i) sb.setPanelName(i, names[i - 1]);
}

void Tree::onResizeLayout() {
    if (firstLayout_) {
        lastHeight_ = height();
        lastWidth_ = width();
        firstLayout_ = false;
    }
    if (windowState() == 1) return;
    // Each of these re-runs the layout before this pass goes on.
    if (height() < 5000) setHeight(5000);
    if (width() < 7000) setWidth(7000);
    const float rh = lastHeight_ > 0 ? height() / lastHeight_ : 1.0f;
    const float rw = lastWidth_ > 0 ? width() / lastWidth_ : 1.0f;
    lastHeight_ = height();
    lastWidth_ = width();
    // The rule scales the window as it is without the find bar, which is placed anew.
    shiftForFindBar(0.0f);
    for (Control* c : controls()) {
        if (findBar_ && c->container() == &findBar_->fraFind) continue;
        switch (c->kind()) {
        case ControlKind::Label:
        case ControlKind::TextBox:
        case ControlKind::CheckBox:
        case ControlKind::CommandButton:
        case ControlKind::TreeView:
            scale(*c, rw, rh);
            break;
        default:
            break;
        }
    }
    // The status bar stays docked at the bottom, full width.
    sb.move(0, clientHeight() - sb.height(), clientWidth(), sb.height());
    // The open find bar lies above it, full width.
    if (findBar_ && findBar_->isOpen()) {
        shiftForFindBar(findBar_->height());
        findBar_->layout(sb.top() - findBar_->height(), clientWidth());
    }
}

void Tree::setCaption() {
    Form::setCaption("FRONDEL (" + baseName(doc.currentFile) + ")" + (doc.treeModified() ? " *" : ""));
}

// ---------------------------------------------------------------- document operations

TreeNode* Tree::AddNode(TreeNode* nd, const std::string& key, const std::string& name,
                        const std::string& tag, const std::string& image) {
    return addNodeAt(nd, -1, key, name, tag, image);
}

TreeNode* Tree::addNodeAt(TreeNode* nd, int32_t row, const std::string& key, const std::string& name,
                          const std::string& tag, const std::string& image) {
    const std::string text = name.empty() ? "newNode" : name;
    const std::string picture = image.empty() ? "Close" : image;
    try {
        if (!nd) throw AppError(err::ObjectNotSet);
        if (&nd->document() != &doc) throw AppError(err::InvalidCall);
        // A generated key is drawn until it is free, so it never meets a key that a
        // reader gave.
        const std::string k = key.empty() ? doc.newFreeKey(TreeDocument::childLevel(nd)) : key;
        if (row > nd->childCount()) throw AppError(err::InvalidCall);
        NewNode fresh;
        fresh.key = k;
        fresh.text = text;
        fresh.image = picture;
        fresh.tag = tag;
        fresh.type = 0;
        return doc.insert(nd, row, fresh);
    } catch (...) {
        msgBox("AddNode:" + text + " error:" + std::to_string(currentErrorNumber()) + "-" +
               currentErrorDescription());
        return nullptr;
    }
}

void Tree::newTree() {
    dragNode = nullptr;
    overNode = nullptr;
    dragLevel = -1;
    doc.resetToRoot();
    TreeView1.setSelectedItem(doc.root());
    history.clear();
    recovery.discard();
    showNode(doc.root());
    setCaption();
}

namespace {

// The undo history's bound: UNDOMB megabytes from the settings, or the history's default
// when the file has no such key or no positive number in it.
size_t undoByteLimit(const cOption& options) {
    const int16_t mb = options.getIntVal("UNDOMB");
    return mb > 0 ? static_cast<size_t>(mb) << 20 : History::kDefaultByteLimit;
}

// The Undo item's tooltip: what the bound left once it dropped changes, "" before.
std::string undoBoundNote(const History& history) {
    if (history.dropped() == 0) return "";
    const size_t kept = history.size();
    return "Undo keeps the last " + (kept == 1 ? std::string("step") : std::to_string(kept) + " steps") + " (" +
           std::to_string(history.byteLimit() >> 20) + " MB); older steps were dropped";
}

}  // namespace

void Tree::recordChange(std::string name, std::unique_ptr<HistoryStep> step) {
    // The vector is filled by a push and not from a braced list, because a list would copy its
    // elements and a unique_ptr cannot be copied.
    std::vector<std::unique_ptr<HistoryStep>> steps;
    steps.push_back(std::move(step));
    recordChange(std::move(name), std::move(steps));
}

void Tree::recordChange(std::string name, std::vector<std::unique_ptr<HistoryStep>> steps) {
    std::erase(steps, nullptr);
    if (steps.empty()) return;
    history.setByteLimit(undoByteLimit(options()));
    history.record(std::move(name), std::move(steps));
    recovery.changed();
}

void Tree::showNode(TreeNode* node) {
    if (!node) return;
    shownKey_ = node->key();
    // While no recovery copy can be written the log line keeps saying so.
    txtLog.setText(recovery.writeProblem().empty() ? kHint : kRecoveryMark);
    // The panel and the status bar show long texts cut short (the node keeps them whole).
    sb.setPanelText(3, displayText(node->text()));
    sb.setPanelText(1, std::string(node->key()));
    sb.setPanelText(5, displayText(node->tag()));
    txtData(7).setText(displayText(node->image()));
    if (node->key() == "Root") {
        sb.setPanelText(2, "0");
        txtData(6).setText("(none)");
        txtData(5).setText("(none)");
        cmdOpen.setEnabled(false);
        cmdEdit.setEnabled(false);
        return;
    }
    sb.setPanelText(2, firstChar(node->key()));
    if (const cData* d = doc.nodeData.find(node->key())) {
        int16_t t = d->objtype();
        txtData(3).setText(d->typesString(t));
        sb.setPanelText(4, std::to_string(t));
        cmdOpen.setEnabled(d->typesOnlyString(t) == "FILE");
    } else {
        cmdOpen.setEnabled(false);
    }
    cmdEdit.setEnabled(true);
    TreeNode* parent = node->parent();
    if (parent && parent->key() != "Root") {
        txtData(6).setText(std::string(parent->key()));
        txtData(5).setText(displayText(parent->text()));
    } else {
        txtData(6).setText("(is root)");
        txtData(5).setText("(is root)");
    }
}

// Call this before a subtree is taken out, while the parent links that isSelfOrAncestorOf relies
// on are still whole. The drag pointers are dropped only when they lie inside the subtree.
void Tree::forgetNodesIn(const TreeNode* node) {
    if (!node) return;
    if (dragNode && node->isSelfOrAncestorOf(dragNode)) {
        dragNode = nullptr;
        dragLevel = -1;
    }
    if (overNode && node->isSelfOrAncestorOf(overNode)) overNode = nullptr;
}

// ---------------------------------------------------------------- file commands

void Tree::askSave(int16_t& cancel) {
    // cancel is only ever set to 1 and never cleared, so callers start it at 0. After No it stays
    // as it was, and the caller goes on and drops the changes.
    const MsgResult r = msgBox(kSavePrompt, MsgButtons::YesNoCancel, MsgIcon::Information, "Root");
    if (r == MsgResult::Cancel) {
        cancel = 1;
    } else if (r == MsgResult::Yes) {
        // A cancelled or failed save keeps the tree: the caller stops.
        if (!saveXml()) cancel = 1;
    }
}

namespace {

// True for a file that is there and not empty: replacing it could lose something.
bool holdsData(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(nativePath(path), ec);
    // The error has to be tested first: on failure file_size returns the largest unsigned value,
    // which would pass as greater than 0. A missing file therefore gives false.
    return !ec && size > 0;
}

// Whether the editor writes and reads path as a text tree (else as XML or a format of
// the table read whole).
bool hasTextTreeExtension(const std::string& path) { return &formatForPath(path) == findFormat("tre"); }

// The Open and Save dialog. The proposed name and the selected filter follow the format
// of the current file: a text tree (a tree never saved is one, "newtree.tre") or XML.
FileDialogRequest fileDialogFor(bool save, const std::string& currentFile) {
    const bool textTree = hasTextTreeExtension(currentFile);
    FileDialogRequest rq;
    rq.save = save;
    rq.initialDir = dialogStartFolder(currentFile);
    rq.overwritePrompt = true;
    rq.defaultExt = textTree ? ".tre" : ".xml";
    rq.filterIndex = textTree ? kTextTreeFilterIndex : kXmlFilterIndex;
    const std::vector<const FileFormat*> content = contentFormats();
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != contentFormatOf(currentFile)) continue;
        rq.defaultExt = std::string(content[i]->extensions.front());
        rq.filterIndex = kFirstContentFilterIndex + static_cast<int>(i);
    }
    rq.fileName = getFileTitle(baseName(currentFile)) + rq.defaultExt;
    rq.filter = fileFilter();
    return rq;
}

// The answer to the question before a save that would lose part of the tree.
enum class LossyChoice { Save, SaveAsTextTree, Cancel };

// Asks before a save that would lose part of the tree. An XML save also offers the text
// tree, which keeps more (all of a tree whose names hold no "|"). Enter and Esc cancel.
// A save in another format than XML asks only whether to save anyway.
LossyChoice confirmLossySave(const TreeDocument& doc, bool textTree, const std::string& textTreePath,
                             const FileFormat* other = nullptr) {
    const FormatLoss loss = other ? other->loss(doc) : textTree ? textTreeLoss(doc) : xmlLoss(doc);
    if (loss.lossless()) return LossyChoice::Save;
    if (other) textTree = true;
    std::string text = loss.heading() + "\r\n";
    for (const std::string& line : loss.lines()) text += "\r\n" + line;
    text += "\r\n\r\nThis is lost when the file is read again.";
    MessageBoxRequest rq;
    rq.icon = MsgIcon::Exclamation;
    rq.defaultButton = MsgResult::Cancel;
    if (textTree) {
        text += " Save anyway?";
        rq.buttons = MsgButtons::OKCancel;
        rq.buttonTexts = {"Save &anyway", "Cancel"};
    } else {
        text += textTreeLoss(doc).lossless() ? " A text tree keeps all of it: \"Save as .tre instead\" writes "
                                             : " \"Save as .tre instead\" writes the text tree ";
        text += textTreePath + ".";
        rq.buttons = MsgButtons::YesNoCancel;
        rq.buttonTexts = {"Save &anyway", "Save as .&tre instead", "Cancel"};
    }
    rq.text = text;
    switch (platform().messageBox(rq)) {
    case MsgResult::OK:
    case MsgResult::Yes: return LossyChoice::Save;
    case MsgResult::No: return LossyChoice::SaveAsTextTree;
    default: return LossyChoice::Cancel;
    }
}

// The same name with the text tree's extension: "plan.xml" -> "plan.tre".
std::string withTextTreeExtension(const std::string& path) {
    return std::filesystem::path(path).replace_extension(".tre").string();
}

// The notice before the Save dialog names the format the dialog proposes.
std::string saveNotice(const std::string& currentFile) {
    if (const FileFormat* f = contentFormatOf(currentFile))
        return "This option saves the tree in " + std::string(f->title) + " form (" +
               std::string(f->extensions.front()) + ")...";
    return hasTextTreeExtension(currentFile)
               ? "This option saves the tree as a text tree file (.tre)..."
               : "This option save the tree as XML file...";
}

}  // namespace

bool Tree::saveXml() {
    msgBox(saveNotice(doc.currentFile));
    const auto chosen = platform().fileDialog(fileDialogFor(true, doc.currentFile));
    if (!chosen) return false;
    std::string path = *chosen;
    if (!confirmReplacingPartialSource(path)) return false;
    // The extension decides the format, as it does when the file is opened again.
    bool textTree = hasTextTreeExtension(path);
    const FileFormat* content = contentFormatOf(path);
    LossyChoice choice = confirmLossySave(doc, textTree, withTextTreeExtension(path), content);
    if (choice == LossyChoice::SaveAsTextTree) {
        // The file dialog asked about replacing the name it gave, not this one, which may
        // be another file than the tree's own.
        path = withTextTreeExtension(path);
        textTree = true;
        if (!confirmReplacingPartialSource(path)) return false;
        if (isRegularFile(path) && !sameFile(path, doc.currentFile)) {
            MessageBoxRequest rq;
            rq.text = path + " already exists.\r\n\r\nReplace it?";
            rq.buttons = MsgButtons::YesNo;
            rq.icon = MsgIcon::Exclamation;
            rq.defaultButton = MsgResult::No;
            if (msgBox(rq) != MsgResult::Yes) return false;
        }
        choice = confirmLossySave(doc, true, path);
    }
    if (choice == LossyChoice::Cancel) return false;
    doc.currentFile = path;
    // Both writers report their own failures and leave the old file as it was; what the
    // file held before is kept in the version history.
    const bool saved = [&] {
        const FileFormat& format = content ? *content : *findFormat(textTree ? "tre" : "xml");
        const KeepVersions keep(std::string(format.name), doc.nodeCount());
        return format.write(doc, doc.currentFile);
    }();
    if (!saved) return false;
    // The file read only partly now holds the tree: nothing more of it can be lost.
    if (sameFile(doc.currentFile, doc.partialSource)) doc.partialSource.clear();
    history.markSaved();
    recovery.discard();
    setCaption();
    rememberRecent(doc.currentFile);
    rememberView();
    return true;
}

bool Tree::confirmReplacingPartialSource(const std::string& target) {
    // loadFile sets doc.partialSource when a read fails on a file that holds data. Saving to any
    // other file needs no question, since the partly read one stays whole.
    if (!sameFile(target, doc.partialSource)) return true;
    MessageBoxRequest rq;
    rq.text = "Only part of " + doc.partialSource +
              " was read into the tree. Saving over it replaces the whole file with what the tree holds, "
              "and the rest of the file is lost.\r\n\r\nReplace the file anyway?";
    rq.buttons = MsgButtons::OKCancel;
    rq.icon = MsgIcon::Exclamation;
    // Cancel is the default, so pressing Enter without reading keeps the file.
    rq.defaultButton = MsgResult::Cancel;
    return msgBox(rq) == MsgResult::OK;
}

bool Tree::openXml() {
    if (doc.treeModified()) {
        int16_t cancel = 0;
        askSave(cancel);
        if (cancel != 0) return false;
    }
    msgBox("This option load the tree from a XML file...");
    const auto path = platform().fileDialog(fileDialogFor(false, doc.currentFile));
    if (!path) return false;
    if (offerRecovery(*path)) return true;
    return loadFile(*path, hasTextTreeExtension(*path));
}

namespace {

// A start-up path as the file dialog would give it: absolute, from the current folder.
std::string startPath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    // On an error the path is returned as it was given. The normal form is made from the text
    // alone, without looking at links: "/data/x/../a.xml" becomes "/data/a.xml". startUp compares
    // names as text, so the form matters.
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

// Asks nothing about unsaved changes, and loadFile drops them, so call it only while the tree
// holds none. A path that has already been through startPath passes through it again unchanged.
bool Tree::openAtStart(const std::string& path) {
    const std::string full = startPath(path);
    return loadFile(full, hasTextTreeExtension(full));
}

void Tree::startUp(const std::string& path) {
    const std::string full = startPath(path);
    if (recovery.checkFolder() && offerRecovery(full)) return;
    if (!full.empty()) openAtStart(full);
}

namespace {

// The changes of a found copy as a message names them.
std::string changesOf(const FoundCopy& c) {
    return c.file.empty() ? "changes to a tree whose file cannot be read from the damaged description of the copy"
                          : "the changes to " + c.file;
}

}  // namespace

bool Tree::offerRecovery(const std::string& file) {
    for (const FoundCopy& c : Recovery::leftBehind()) {
        if (c.infoDamaged && !c.hasCopy) {
            const std::string aside = Recovery::setAside(c);
            msgBox("A recovery copy of unsaved changes cannot be read: its description is damaged. It has been "
                   "set aside as " + aside + ".",
                   MsgButtons::OK, MsgIcon::Exclamation);
            continue;
        }
        if (!file.empty() && !c.belongsTo(file)) continue;
        // The copy stays until the user has answered, and when taken, until this
        // editor's own copy holds the changes.
        const MsgResult r = msgBox("Frondel stopped without saving " + changesOf(c) + ". A copy of them was kept at " +
                                       c.time + ".\r\n\r\nRecover the changes?",
                                   MsgButtons::YesNo, MsgIcon::Question);
        if (r != MsgResult::Yes) {
            Recovery::remove(c);
            continue;
        }
        if (takeRecoveryCopy(c)) return true;
    }
    return false;
}

bool Tree::takeRecoveryCopy(const FoundCopy& copy) {
    doc.currentFile = copy.file.empty() ? kNewFile : copy.file;
    newTree();
    try {
        readRecoveryFile(doc, copy.copyPath);
    } catch (...) {
        const std::string why = currentErrorDescription();
        doc.currentFile = kNewFile;
        newTree();
        const std::string aside = Recovery::setAside(copy);
        msgBox("The recovery copy of " + changesOf(copy) + " cannot be read (" + why + "). It has been set aside as " +
                   aside + ".",
               MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // The tree differs from its file: no state reached by undo is the saved one.
    history.forgetSavedPoint();
    setCaption();
    if (TreeNode* root = doc.root()) {
        TreeView1.setSelectedItem(root);
        showNode(root);
    }
    // This editor's own copy is in place before the old one goes; when it cannot be
    // written the old one stays, and is offered again after a crash.
    recovery.update();
    if (!recovery.copyPath().empty() && recovery.copyPath() != copy.copyPath) Recovery::remove(copy);
    return true;
}

void Tree::tellRecoveryProblem(const std::string& problem) {
    if (problem.empty()) {
        txtLog.setText(kRecoveryWritten);
        txtLog.setToolTip("");
        return;
    }
    txtLog.setText(kRecoveryMark);
    txtLog.setToolTip(problem);
    msgBox("No recovery copy of unsaved changes can be kept:\r\n" + problem +
               "\r\n\r\nUntil one can, a crash loses the changes made since the last save: save the tree to keep "
               "them.",
           MsgButtons::OK, MsgIcon::Exclamation, kRecoveryBoxTitle);
}

bool Tree::loadContentFile(const std::string& path, const FileFormat& format) {
    const std::optional<TreeContent> content = loadContent(path, format.parse, format.readPrefix);
    if (!content) return false;
    rememberView();
    doc.currentFile = path;
    // The new tree and its content are one change for the views.
    doc.beginBatch();
    try {
        newTree();
        try {
            replaceContent(doc, *content);
        } catch (...) {
            msgBox(format.readPrefix + path + ": " + currentErrorDescription());
        }
        doc.markSaved();
    } catch (...) {
        doc.endBatch();
        throw;
    }
    doc.endBatch();
    showNode(doc.root());
    const bool whole = showContentNotes(*content, path, format.readPrefix);
    // A read that left something out holds only part of the file: saving over it asks.
    if (!whole) doc.partialSource = path;
    if (whole) {
        restoreView();
        rememberRecent(doc.currentFile);
    }
    return whole;
}

bool Tree::loadFile(const std::string& path, bool textTree) {
    if (const FileFormat* f = contentFormatOf(path)) return loadContentFile(path, *f);
    rememberView();
    doc.currentFile = path;
    // The new tree and the read are one change for the views: the window shows the file
    // once it is read, under its caption, and the reader's messages after that.
    std::vector<std::string> messages;
    bool whole = true, unreadable = false;
    doc.beginBatch();
    try {
        newTree();
        if (textTree) {
            // The text tree reader tells its own failures, missing file included.
            whole = openTextTree(doc, doc.currentFile, &messages);
        } else {
            const XmlRead read = readXmlTree(doc, doc.currentFile, &messages);
            whole = read == XmlRead::Whole;
            unreadable = read == XmlRead::Unreadable;
        }
        // A freshly read tree is the one in its file.
        doc.markSaved();
    } catch (...) {
        doc.endBatch();
        throw;
    }
    doc.endBatch();
    // The root may have taken its name, image and tag from the file: the panel shows them.
    if (TreeNode* root = doc.root(); root && TreeView1.selectedItem() == root) showNode(root);
    // A file that is there and was not read whole would lose the rest to a save over it.
    if (!whole && holdsData(doc.currentFile)) {
        doc.partialSource = doc.currentFile;
        if (unreadable && !messages.empty()) messages.front() += "\r\n\r\n" + partialReadNote(doc.currentFile, 0, "");
    }
    for (const std::string& m : messages) msgBox(m);
    if (unreadable) return false;
    if (whole) {
        restoreView();
        rememberRecent(doc.currentFile);
    }
    return whole;
}

// ---------------------------------------------------------------- the view of a file

namespace {

// The name a file's view is kept under: its absolute path in normal form; "" for a tree
// that has no file of its own yet (a new tree's name is not a path).
std::string viewName(const std::string& currentFile) {
    const std::string native = nativePath(currentFile);
    if (native.empty() || native.front() != '/') return "";
    return std::filesystem::path(native).lexically_normal().string();
}

}  // namespace

void Tree::rememberView() {
    // Only a tree that is its file as saved: the numbers of its nodes are those the file
    // gives when it is read again.
    if (doc.treeModified() || !doc.partialSource.empty()) return;
    const std::string name = viewName(doc.currentFile);
    if (name.empty() || !isRegularFile(name)) return;
    std::string error;
    if (!viewStore.keep(name, captureView(TreeView1), error)) writeLog(1, 0, error);
}

void Tree::restoreView() {
    const std::string name = viewName(doc.currentFile);
    if (name.empty()) return;
    const std::optional<ViewState> kept = viewStore.find(name);
    if (!kept || !applyView(TreeView1, *kept)) return;
    if (TreeNode* sel = TreeView1.selectedItem()) showAffected(sel);
}

// ---------------------------------------------------------------- recent files

void Tree::rememberRecent(const std::string& path) {
    std::error_code ec;
    // The list gets absolute paths, so an entry still leads to its file when the program is later
    // started from another folder.
    const std::filesystem::path full = std::filesystem::absolute(nativePath(path), ec);
    if (ec) return;
    std::string error;
    // The add comes first in the condition, so it runs every time. Only its first failure in this
    // window is reported; later ones stay silent, since the open or save itself has worked.
    if (!recentFiles.add(full.string(), error) && !recentErrorShown_) {
        recentErrorShown_ = true;
        msgBox(error, MsgButtons::OK, MsgIcon::Exclamation);
    }
    refreshRecentMenu();
}

void Tree::refreshRecentMenu() {
    const std::vector<std::string>& paths = recentFiles.paths();
    bool anyMissing = false;
    for (std::size_t i = 0; i < recentItems_.size(); ++i) {
        MenuItem& item = *recentItems_[i];
        if (i >= paths.size()) {
            item.setVisible(false);
            continue;
        }
        const bool exists = isRegularFile(paths[i]);
        anyMissing = anyMissing || !exists;
        const char* home = std::getenv("HOME");
        item.setCaption(recentCaption(i + 1, paths[i], home ? home : ""));
        item.setToolTip(paths[i]);
        item.setEnabled(exists);
        item.setVisible(true);
    }
    mnuRecentRemoveMissing_->setVisible(anyMissing);
    mnuRecentClear_->setEnabled(!paths.empty());
}

bool Tree::openRecent(const std::string& path) {
    if (doc.treeModified()) {
        int16_t cancel = 0;
        askSave(cancel);
        if (cancel != 0) return false;
    }
    if (!isRegularFile(path)) {
        msgBox("The file no longer exists: " + path, MsgButtons::OK, MsgIcon::Exclamation);
        refreshRecentMenu();
        return false;
    }
    if (offerRecovery(path)) return true;
    return loadFile(path, hasTextTreeExtension(path));
}

void Tree::mnuNew_Click() {
    if (doc.treeModified()) {
        int16_t cancel = 0;
        askSave(cancel);
        if (cancel != 0) return;
    }
    rememberView();
    doc.currentFile = kNewFile;
    newTree();
}

void Tree::mnuOpen_Click() { openXml(); }
void Tree::mnuSave_Click() { saveXml(); }
void Tree::mnuSaveAs_Click() { saveXml(); }

void Tree::mnuPrint_Click() {
    cPrint p;
    p.TreePrint(doc.root());
}

void Tree::mnuConfigure_Click() { showOptionsDialog(this, options()); }

void Tree::mnuQuit_Click() { close(0); }

void Tree::Form_QueryUnload(int16_t& cancel, int16_t unloadMode) {
    (void)unloadMode;
    if (doc.treeModified()) {
        int16_t c = 0;
        askSave(c);
        if (c != 0) {
            cancel = 1;
            return;
        }
    }
    // The user chose: the window closes, with or without saving.
    rememberView();
    recovery.discard();
}

// ---------------------------------------------------------------- edit commands

void Tree::enableEditMenu() {
    mnuUndo.setEnabled(history.canUndo());
    mnuUndo.setCaption(history.canUndo() ? "&Undo " + history.undoName() : "&Undo");
    mnuRedo.setEnabled(history.canRedo());
    mnuRedo.setCaption(history.canRedo() ? "&Redo " + history.redoName() : "&Redo");
    mnuUndo.setToolTip(undoBoundNote(history));
    enableRearrangeMenu();
    TreeNode* sel = TreeView1.selectedItem();
    mnuAdd.setEnabled(sel != nullptr);
    mnuEditNode.setEnabled(sel != nullptr);
    mnuRename.setEnabled(sel != nullptr);
    mnuRemove.setEnabled(sel && sel->key() != "Root");
    // The root is the only top-level node: it has no siblings.
    mnuAddSibling.setEnabled(sel && sel->parent());
}

void Tree::mnuAdd_Click() {
    // Shortcuts can reach the command without the menu's enabling rule having run.
    TreeNode* sel = TreeView1.selectedItem();
    if (!sel) return;
    nameNewNode(AddNode(sel, "", "newNode", "", ""));
}

void Tree::mnuAddSibling_Click() {
    TreeNode* sel = TreeView1.selectedItem();
    if (!sel || !sel->parent()) return;
    nameNewNode(addNodeAt(sel->parent(), sel->row() + 1, "", "newNode", "", ""));
}

void Tree::nameNewNode(TreeNode* node) {
    // A failed add has been reported and changed nothing.
    if (!node) return;
    recordChange("Add", HistoryStep::added(node));
    showAffected(node);
    TreeView1.startLabelEdit(node);
}

void Tree::mnuRemove_Click() {
    TreeNode* sel = TreeView1.selectedItem();
    if (!sel || sel->key() == "Root") return;
    // Must come before takeSubtree, or a drag pointer could go on leading to a node that has left
    // the tree.
    forgetNodesIn(sel);
    // What takeSubtree returns goes straight into the step, so undo has the removed branch to put
    // back.
    recordChange("Remove", HistoryStep::removed(takeSubtree(doc, sel)));
}

void Tree::mnuUndo_Click() { walkHistory(false); }
void Tree::mnuRedo_Click() { walkHistory(true); }

void Tree::walkHistory(bool forward) {
    if (forward ? !history.canRedo() : !history.canUndo()) return;
    const std::string what = forward ? "Redo " + history.redoName() : "Undo " + history.undoName();
    // A drag never spans a menu command; its nodes may be about to go.
    dragNode = nullptr;
    overNode = nullptr;
    history.setByteLimit(undoByteLimit(options()));
    try {
        showAffected(forward ? history.redo(doc) : history.undo(doc));
        findBar_->refreshHighlights();
    } catch (...) {
        msgBox(what + " error:" + std::to_string(currentErrorNumber()) + "-" + currentErrorDescription());
    }
    recovery.changed();
}

void Tree::showAffected(TreeNode* node) {
    if (!node) return;
    revealNode(node);
    TreeView1.setSelectedItem(node);
    showNode(node);
}

void Tree::mnuEditNode_Click() { cmdEdit_Click(); }

void Tree::startRename() {
    if (TreeNode* sel = TreeView1.selectedItem()) TreeView1.startLabelEdit(sel);
}

void Tree::TreeView1_AfterLabelEdit(bool& cancel, std::string& newText) {
    // An empty name or one past the limit is refused; the node keeps the name it had. A
    // rename that changes the text is recorded as a change (onLabelChanged); one that keeps
    // it changes nothing, and the tree stays as saved.
    if (const std::string problem = nameProblem(newText); !problem.empty()) {
        msgBox(problem, MsgButtons::OK, MsgIcon::Exclamation);
        cancel = true;
    }
}

// ---------------------------------------------------------------- help

namespace {

// A caption as the menu shows it: without the access-key marks ("&&" is a "&") and
// without a trailing "...".
std::string shownCaption(const std::string& caption) {
    std::string out = withoutMnemonic(caption);
    if (out.ends_with("...")) out.resize(out.size() - 3);
    return out;
}

// The keys of the window that no menu item shows.
constexpr const char* kTreeKeys[][2] = {
    {"Up, Down, Home, End, PgUp, PgDown", "move the selection"},
    {"Right, Left", "open or close a branch, or go to its first child or its parent"},
    {"Enter, double click", "open the Edit dialog of the selected node"},
    {"Enter, while renaming", "end the rename, keeping the new name"},
    {"Esc, while renaming", "end the rename, keeping the name it had"},
    {"Shift+F10, Menu", "the Edit menu as a pop-up for the selected node"},
    {"Right button", "the same pop-up for the node clicked; dragged, moves the node with its "
                     "subtree (when drag and drop is on in Configure)"},
    {"Tab, Shift+Tab", "move between the tree, the buttons and the boxes"},
};

}  // namespace

std::string Tree::helpText() {
    std::string text =
        "Frondel edits trees of named nodes. Build a tree from the keyboard: Ins adds a child to the "
        "selected node, Ctrl+Enter a sibling below it, and each new node opens its name for typing "
        "(Enter ends it, Esc keeps \"newNode\"). Rename, move, copy, sort and remove branches, undo "
        "any of it, and save the tree as a text tree (.tre, which keeps every field of every node) "
        "or as XML.\r\n\r\nKeys of the menus:";
    // Every key a menu item has, read from the menus themselves.
    for (const auto& top : menus()) {
        const std::string menu = shownCaption(top->caption());
        if (const char key = mnemonicOf(top->caption())) text += "\r\nAlt+" + std::string(1, key) + "\t" + menu + " menu";
        std::vector<std::pair<const MenuItem*, std::string>> stack;
        for (auto it = top->items().rbegin(); it != top->items().rend(); ++it) stack.emplace_back(it->get(), menu);
        while (!stack.empty()) {
            const auto [item, path] = stack.back();
            stack.pop_back();
            if (item->isSeparator()) continue;
            const std::string here = path + " > " + shownCaption(item->caption());
            for (auto it = item->items().rbegin(); it != item->items().rend(); ++it) stack.emplace_back(it->get(), here);
            std::string keys = item->shortcut().empty() ? item->shownKey() : item->shortcut();
            for (const std::string& other : item->otherShortcuts()) keys += (keys.empty() ? "" : ", ") + other;
            if (!keys.empty()) text += "\r\n" + keys + "\t" + here;
        }
    }
    text += "\r\nAlt+F, R, 1\tFile > Recent files > the newest (2 to 9 the others)";
    text += "\r\n\r\nKeys of the tree:";
    for (const auto& [keys, what] : kTreeKeys) text += "\r\n" + std::string(keys) + "\t" + what;
    return text;
}

void Tree::mnuHelp_Click() { msgBox(helpText(), MsgButtons::OK, MsgIcon::None, "Frondel"); }

void Tree::mnuAbout_Click() {
    frmAbout about;
    about.load();
    platform().showModal(about, this);
}

// ---------------------------------------------------------------- Open File

void Tree::cmdOpen_Click() {
    TreeNode* n = TreeView1.find(shownKey_);
    if (!n) return;
    const cData* d = doc.nodeData.find(n->key());
    if (!d) return;
    int16_t t = d->objtype();
    if (d->typesOnlyString(t) != "FILE") return;
    const std::string named(n->tag());
    if (named.empty()) {
        msgBox("The tag of this node names no file.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    std::filesystem::path p(nativePath(named));
    if (p.is_relative()) p = std::filesystem::path(platform().programFolder()) / p;
    const std::string full = p.string();
    if (!pathExists(full)) {
        msgBox("The file named in the tag does not exist: " + named, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    if (!isRegularFile(full)) {
        msgBox("The tag names a folder or a device, not a file: " + named, MsgButtons::OK,
               MsgIcon::Exclamation);
        return;
    }
    // A tree may come from anyone: a file that would run is opened only when the user
    // says so, and Enter answers No.
    if (isProgram(full)) {
        MessageBoxRequest ask;
        // Control characters in the path are shown as escapes: a line break or a
        // terminal code in a file name must not change what the question seems to say.
        ask.text = dumpEscape(full) + " is a program. Run it?";
        ask.buttons = MsgButtons::YesNo;
        ask.icon = MsgIcon::Exclamation;
        ask.defaultButton = MsgResult::No;
        if (platform().messageBox(ask) != MsgResult::Yes) return;
    }
    std::string reason;
    if (!platform().openWithDefaultApp(full, reason))
        msgBox("The file named in the tag could not be opened: " + named +
                   (reason.empty() ? "" : "\r\n" + reason),
               MsgButtons::OK, MsgIcon::Exclamation);
}

// ---------------------------------------------------------------- expand and collapse

void Tree::TVExpandNode(TreeNode* n) {
    doc.beginBatch();
    forEachBranchBelow(n, [](TreeNode* p) { p->setExpanded(true); });
    doc.endBatch();
}

void Tree::TVCollapseNode(TreeNode* n) {
    doc.beginBatch();
    // The selection is looked at once, after the walk, not at every collapse in it.
    inCollapseWalk_ = true;
    try {
        forEachBranchBelow(n, [](TreeNode* p) { p->setExpanded(false); });
    } catch (...) {
        inCollapseWalk_ = false;
        doc.endBatch();
        throw;
    }
    inCollapseWalk_ = false;
    keepSelectionVisible();
    doc.endBatch();
}

void Tree::keepSelectionVisible() {
    TreeNode* sel = TreeView1.selectedItem();
    TreeNode* top = nullptr;
    for (TreeNode* p = sel ? sel->parent() : nullptr; p; p = p->parent())
        if (!p->expanded()) top = p;
    if (top) TreeView1.setSelectedItem(top);
}

void Tree::SetLeafIconNode(TreeNode* n) {
    if (!n) return;
    if (n->childCount() == 0) {
        n->setImage("Leaf");
        return;
    }
    doc.beginBatch();
    for (TreeNode* c : preorder(n))
        if (c->childCount() == 0) c->setImage("Leaf");
    doc.endBatch();
}

void Tree::cmdExpand_Click() { TVExpandNode(TreeView1.find("Root")); }
void Tree::cmdCollapse_Click() { TVCollapseNode(TreeView1.find("Root")); }

void Tree::TreeView1_Expand(TreeNode* node) {
    // Only "Close" is exchanged, so nodes with a picture of their own, such as "Comment", keep it
    // when they open.
    if (node && node->image() == "Close") node->setImage("Open");
}

void Tree::TreeView1_Collapse(TreeNode* node) {
    if (node && node->image() == "Open") node->setImage("Close");
    // A single collapse can hide the selected node, so the selection moves up at once; during
    // TVCollapseNode this waits until the walk is over.
    if (!inCollapseWalk_) keepSelectionVisible();
}

// ---------------------------------------------------------------- mouse, drag and drop

void Tree::TreeView1_MouseDown(int16_t button, int16_t shift, float x, float y) {
    (void)shift;
    dragNode = TreeView1.hitTest(x, y);
    if (!dragNode) return;
    // The right button selects the node it points at, so that the pop-up menu released
    // over it acts on that node (a drag starting here moves the same node).
    if (button & 2) TreeView1.setSelectedItem(dragNode);
    showNode(dragNode);
}

void Tree::TreeView1_DblClick() {
    // The press before it found the node under the pointer.
    TreeNode* n = dragNode;
    if (!n || TreeView1.dragging()) return;
    TreeView1.setSelectedItem(n);
    cmdEdit_Click();
}

void Tree::TreeView1_KeyPress(int16_t& keyAscii) {
    if (keyAscii != 13) return;
    // 13 is the Enter key. The zero goes back through the reference to show that the key has been
    // used, and the Edit button's action follows.
    keyAscii = 0;
    cmdEdit_Click();
}

void Tree::TreeView1_MenuKey() {
    if (!TreeView1.selectedItem()) return;
    enableEditMenu();
    popupMenu(mnuEdit);
}

void Tree::TreeView1_MouseMove(int16_t button, int16_t shift, float x, float y) {
    (void)shift;
    (void)x;
    (void)y;
    if (button != 2 || !dragNode || TreeView1.dragging()) return;
    if (!levelOf(dragNode, dragLevel)) dragLevel = kNoLevel;
    TreeView1.setSelectedItem(dragNode);
    TreeView1.setDragIcon(IconImage.picture());
    TreeView1.beginDrag();
}

void Tree::TreeView1_MouseUp(int16_t button, int16_t shift, float x, float y) {
    (void)shift;
    // Letting the right button go over empty space opens no menu, as its commands act on a node.
    if ((button & 2) == 0 || !TreeView1.hitTest(x, y)) return;
    enableEditMenu();
    popupMenu(mnuEdit);
}

bool Tree::validDropTarget(TreeNode* node) const {
    if (!node || !dragNode) return false;
    // DRAGDROP set to 1 allows dropping at all; DRAGALL set to 1 then lifts the level rule below.
    if (options().getIntVal("DRAGDROP") != 1) return false;
    // Never on the dragged node itself or below it, in either mode: that would make a
    // cycle.
    if (dragNode->isSelfOrAncestorOf(node)) return false;
    if (options().getIntVal("DRAGALL") == 1) return true;
    int32_t level = 0;
    // In same-level mode the target must stand one level above the dragged node, so the node keeps
    // its level: one of level 3 may go onto one of level 2, as 2 + 1 = 3. A node without a level
    // fits nowhere.
    return levelOf(node, level) && dragLevel != kNoLevel && level + 1 == dragLevel;
}

void Tree::TreeView1_DragOver(float x, float y, int16_t state) {
    // Leaving the control: no node is under the pointer.
    TreeNode* node = state == 1 ? nullptr : TreeView1.hitTest(x, y);
    // Events over the same node change nothing, so the options and the ancestors are checked again
    // only when the pointer comes to another node.
    if (node == overNode) return;
    overNode = node;
    // The highlight also carries the verdict: TreeView1_DragDrop takes its target from it.
    TreeView1.setDropHighlight(validDropTarget(node) ? node : nullptr);
}

void Tree::TreeView1_DragDrop(float x, float y) {
    (void)x;
    (void)y;
    TreeNode* target = TreeView1.dropHighlight();
    if (target && dragNode && !dragNode->isSelfOrAncestorOf(target)) {
        const NodePlace before = placeOf(dragNode);
        dragNode->setParent(target);
        recordChange("Move", HistoryStep::moved(dragNode, before));
        // The moved node stays selected; a selected node is shown, so a collapsed target
        // opens (raising its expand event) instead of hiding the selection inside it.
        revealNode(dragNode);
        TreeView1.setSelectedItem(dragNode);
    }
    TreeView1.setDropHighlight(nullptr);
    dragNode = nullptr;
    dragLevel = -1;
    TreeView1.endDrag();
}

}  // namespace frondel

// The main window as designed: controls, menus, geometry, layout rule, caption, help,
// About, Print/Configure hooks and in-place rename.
#include <map>

#include "app_fixture.h"

#include "winsys/control.h"

namespace frondel::testing {
namespace {

// One expected control. The name alone does not identify a row, since txtData stands for eight
// text boxes, so index goes into the lookup with it; rows outside that array carry -1.
struct Designed {
    const char* name;
    int index;
    ControlKind kind;
    float left, top, width, height;
    const char* text;  // caption, or text of a text box
    bool enabled;
};

// Positions and sizes before any scaling. Rows are looked up by name and index, so their order is
// free: txtData 7 stands between 4 and 5. Edges may overlap: cmdCollapse ends at 2055 while
// cmdExpand starts at 2040, and the tree view ends at 5295, below the buttons' top of 5280.
const Designed kDesign[] = {
    {"TreeView1", -1, ControlKind::TreeView, 0, 0, 3975, 5295, "", true},
    {"cmdCollapse", -1, ControlKind::CommandButton, 0, 5280, 2055, 255, "<<", true},
    {"cmdExpand", -1, ControlKind::CommandButton, 2040, 5280, 1935, 255, ">>", true},
    {"txtLog", -1, ControlKind::TextBox, 0, 5520, 3975, 285, "log here...", true},
    {"Label1", -1, ControlKind::Label, 4080, 120, 495, 255, "Level", true},
    {"txtData", 0, ControlKind::TextBox, 4680, 120, 1095, 285, "", false},
    {"Label9", -1, ControlKind::Label, 6600, 120, 615, 255, "# nodes", true},
    {"txtNnodes", -1, ControlKind::TextBox, 7320, 120, 1095, 285, "0", false},
    {"Label2", -1, ControlKind::Label, 4680, 480, 975, 255, "Name", true},
    {"txtData", 1, ControlKind::TextBox, 5280, 480, 2175, 285, "", false},
    {"cmdEdit", -1, ControlKind::CommandButton, 7560, 480, 855, 255, "Edit", true},
    {"Label3", -1, ControlKind::Label, 4680, 840, 1095, 255, "Key", true},
    {"txtData", 2, ControlKind::TextBox, 5280, 840, 2175, 285, "", false},
    {"Label4", -1, ControlKind::Label, 4680, 1200, 495, 255, "Type", true},
    {"txtData", 3, ControlKind::TextBox, 5280, 1200, 2175, 285, "", false},
    {"cmdTypes", -1, ControlKind::CommandButton, 7560, 1200, 855, 255, "View", false},
    {"Label7", -1, ControlKind::Label, 4680, 1560, 495, 255, "Tag", true},
    {"txtData", 4, ControlKind::TextBox, 5280, 1560, 2175, 285, "", false},
    {"cmdOpen", -1, ControlKind::CommandButton, 7560, 1560, 855, 255, "Open File", true},
    {"Label10", -1, ControlKind::Label, 4680, 1920, 495, 255, "Image", true},
    {"txtData", 7, ControlKind::TextBox, 5280, 1920, 2175, 285, "", false},
    {"Label5", -1, ControlKind::Label, 4080, 2280, 975, 255, "ParentName", true},
    {"txtData", 5, ControlKind::TextBox, 5040, 2280, 1095, 285, "", false},
    {"Label6", -1, ControlKind::Label, 6480, 2280, 855, 255, "ParentKey", true},
    {"txtData", 6, ControlKind::TextBox, 7320, 2280, 1095, 285, "", false},
    {"IconImage", -1, ControlKind::PictureBox, 2160, 3360, 480, 480, "", true},
};

using WindowTest = AppTest;

// Builds the window without open(), because the layout done there widens it to 7000 and stretches
// the controls, after which widths such as 3975 no longer match the table.
TEST_F(WindowTest, ControlsMenusAndGeometryAsDesigned) {
    Tree t;  // not loaded: the first layout pass has not run yet
    EXPECT_FLOAT_EQ(t.clientWidth(), 4020);
    EXPECT_FLOAT_EQ(t.clientHeight(), 6060);
    EXPECT_FLOAT_EQ(t.left(), 2115);
    EXPECT_FLOAT_EQ(t.top(), 2040);
    EXPECT_EQ(t.borderStyle, 1);
    EXPECT_FALSE(t.minButton);
    EXPECT_FALSE(t.maxButton);
    EXPECT_TRUE(t.controlBox);

    for (const auto& d : kDesign) {
        // The checks below share their source lines between all rows, so the trace is what tells
        // which control failed.
        SCOPED_TRACE(std::string(d.name) + "(" + std::to_string(d.index) + ")");
        // A missing control must stop the test here, because the following lines go through the
        // pointer.
        Control* c = t.find(d.name, static_cast<int16_t>(d.index));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind(), d.kind);
        EXPECT_FLOAT_EQ(c->left(), d.left);
        EXPECT_FLOAT_EQ(c->top(), d.top);
        EXPECT_FLOAT_EQ(c->width(), d.width);
        EXPECT_FLOAT_EQ(c->height(), d.height);
        // Text boxes hold their content in text(), the other kinds in caption(). The tree view and
        // the picture box thus have to report an empty caption.
        EXPECT_EQ(d.kind == ControlKind::TextBox ? c->text() : c->caption(), d.text);
        EXPECT_EQ(c->enabled(), d.enabled);
    }
    EXPECT_EQ(t.txtNnodes.alignment(), 1);
    EXPECT_EQ(t.cmdOpen.toolTip(), "Open the 'Tag' filename if type=FILE");
    EXPECT_EQ(t.cmdEdit.toolTip(), "Edit data...");
    EXPECT_EQ(t.sb.kind(), ControlKind::StatusBar);
    // Compares addresses: the array accessor and the lookup by name must lead to the same control,
    // not to an equal one.
    EXPECT_EQ(&t.txtData(3), t.find("txtData", 3));
    // The drag icon's holder lies behind the tree view.
    EXPECT_LT(t.IconImage.zOrder(), t.TreeView1.zOrder());
    EXPECT_FALSE(t.IconImage.picture().empty());

    // The list has to be this window's own object. The comparison of its images below respects
    // order, so moving a picture fails even when the same nine pairs remain.
    ASSERT_EQ(t.TreeView1.imageList, &t.ImageList1);
    const std::vector<std::pair<std::string, std::string>> images = {
        {"Root", "node:Root"}, {"Close", "node:Close"},   {"Open", "node:Open"},
        {"Leaf", "node:Leaf"}, {"Attrib", "node:Attrib"}, {"Comment", "node:Comment"},
        {"Cdata", "node:Cdata"}, {"Ramo", "node:Ramo"},   {"RootOld", "node:RootOld"}};
    EXPECT_EQ(t.ImageList1.images, images);

    // Menus: name, caption, shortcut, in order.
    struct Item {
        // An empty name means that the name is not checked, which the separator rows use; their
        // caption is "-".
        std::string name, caption, shortcut;
    };
    // The letter after "&" is the item's access key and may occur once per menu. That is why
    // "Sa&ve as..." takes v: "&Save" above it already has s.
    const std::vector<std::pair<Item, std::vector<Item>>> menus = {
        {{"mnuFile", "&File", ""},
         {{"mnuNew", "&New", "Ctrl+N"},
          {"mnuOpen", "&Open", "Ctrl+O"},
          {"mnuSave", "&Save", "Ctrl+S"},
          {"mnuSaveAs", "Sa&ve as...", ""},
          {"mnuRecent", "&Recent files", ""},
          {"mnuHistory", "&History...", ""},
          {"", "-", ""},
          {"mnuPrint", "&Print", "Ctrl+P"},
          {"mnuPrintPreview", "Print previe&w", ""},
          {"", "-", ""},
          {"mnuConfigure", "&Configure", ""},
          {"", "-", ""},
          {"mnuQuit", "&Quit", "Ctrl+Q"}}},
        {{"mnuEdit", "&Edit", ""},
         {{"mnuUndo", "&Undo", "Ctrl+Z"},
          {"mnuRedo", "&Redo", "Ctrl+Shift+Z"},
          {"", "-", ""},
          {"mnuAdd", "&Add", "Ins"},
          {"mnuRemove", "Re&move", "Del"},
          {"mnuEditNode", "&Edit", ""},
          {"mnuRename", "Re&name", "F2"},
          {"mnuAddSibling", "Add &sibling", "Ctrl+Enter"},
          {"", "-", ""},
          {"mnuMoveUp", "Mo&ve up", "Ctrl+Up"},
          {"mnuMoveDown", "Move &down", "Ctrl+Down"},
          {"mnuIndent", "&Indent", "Ctrl+Right"},
          {"mnuOutdent", "&Outdent", "Ctrl+Left"},
          {"", "-", ""},
          {"mnuCut", "Cu&t", "Ctrl+X"},
          {"mnuCopy", "&Copy", "Ctrl+C"},
          {"mnuPaste", "&Paste", "Ctrl+V"},
          {"", "-", ""},
          {"mnuSortChildren", "Sort c&hildren", ""}}},
        {{"mnuSearchMenu", "&Search", ""},
         {{"mnuSearch", "&Search", "Ctrl+Shift+F"},
          {"mnuSearchNext", "Search &next", "F3"},
          {"", "-", ""},
          {"mnuFind", "&Find...", "Ctrl+F"},
          {"mnuReplace", "&Replace...", "Ctrl+H"},
          {"mnuFindPrevious", "Find &previous", "Shift+F3"}}},
        {{"mnuHelpMenu", "?", ""}, {{"mnuHelp", "&Help", ""}, {"mnuAbout", "&About Frondel...", ""}}},
    };
    // The counts are asserted before the loops index both lists in step, so a missing or extra
    // entry ends the test instead of reading past an end.
    ASSERT_EQ(t.menus().size(), menus.size());
    for (size_t m = 0; m < menus.size(); ++m) {
        const MenuItem& top = *t.menus()[m];
        EXPECT_EQ(top.name(), menus[m].first.name);
        EXPECT_EQ(top.caption(), menus[m].first.caption);
        ASSERT_EQ(top.items().size(), menus[m].second.size()) << top.name();
        for (size_t i = 0; i < top.items().size(); ++i) {
            const MenuItem& it = *top.items()[i];
            const Item& want = menus[m].second[i];
            if (!want.name.empty()) {
                EXPECT_EQ(it.name(), want.name);
            }
            EXPECT_EQ(it.caption(), want.caption) << it.name();
            EXPECT_EQ(it.shortcut(), want.shortcut) << it.name();
        }
    }
    // Enter opens Edit from the tree view: the menu shows the key without taking it.
    EXPECT_EQ(t.mnuEditNode.shownKey(), "Enter");
    // The second spelling of the key is kept apart from shortcut(), which stays "Ctrl+Enter" as in
    // the table.
    EXPECT_EQ(t.mnuAddSibling.otherShortcuts(), std::vector<std::string>{"Ctrl+Return"});
}

TEST_F(WindowTest, EveryMenuItemHasItsOwnMnemonicWithinItsMenu) {
    Tree& t = open();
    t.refreshRecentMenu();
    // One level of items at a time: the menu bar, then each menu and sub-menu.
    std::vector<const std::vector<std::unique_ptr<MenuItem>>*> levels{&t.menus()};
    // A stack of levels still to check. The order of visits does not matter because no result
    // passes from one level to another, and the stored pointers stay good because the walk does
    // not change the menus.
    while (!levels.empty()) {
        const auto* items = levels.back();
        levels.pop_back();
        // Starts empty for each level, so a letter may return in another menu: "&File" on the bar
        // and "&Find..." under Search both use F.
        std::map<char, std::string> taken;
        for (const auto& it : *items) {
            // Separators and hidden items cannot be chosen, so they take no letter. Skipping here
            // also leaves out whatever hangs below a hidden item.
            if (it->isSeparator() || !it->visible()) continue;
            // Must come before the exemption for "?", or the items of the help menu would go
            // unchecked along with its caption.
            if (!it->items().empty()) levels.push_back(&it->items());
            const char key = mnemonicOf(it->caption());
            // "?" on the menu bar is reached by F10 and the arrows.
            if (it->caption() == "?") continue;
            EXPECT_NE(key, 0) << it->name() << " '" << it->caption() << "' has no mnemonic";
            // Without this, two items lacking a mnemonic would also be reported as sharing one.
            if (key == 0) continue;
            // emplace keeps an existing entry, so on a clash at still points to the first item
            // with that letter and the message can name both.
            const auto [at, fresh] = taken.emplace(key, it->name());
            EXPECT_TRUE(fresh) << it->name() << " and " << at->second << " share Alt+" << key;
        }
    }
}

TEST_F(WindowTest, LoadBuildsStatusBarStartsNewTreeAndReadsSettings) {
    // Has to be on disk before open(), which reads the settings. The 1 expected at the end of the
    // test is the last field of this line, not the -1 in the middle.
    std::ofstream(path("FRONDEL.ini")) << "[Drag]\r\nDRAGDROP=Drag and drop|-1|1\r\n";
    Tree& t = open();
    // Panels count from 1 and the table from 0, hence i + 1 below. The assertion keeps the loop
    // within the panels that exist.
    ASSERT_EQ(t.sb.panelCount(), 5);
    // The root is shown at once, so panels 1 to 3 hold its data.
    const std::pair<std::string, float> panels[] = {
        {"Root", 1000}, {"0", 300}, {"Root", 2000}, {"Type", 300}, {"", 9000}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.sb.panel(i + 1).text, panels[i].first) << "panel " << i + 1;
        EXPECT_FLOAT_EQ(t.sb.panel(i + 1).width, panels[i].second) << "panel " << i + 1;
    }
    EXPECT_EQ(t.caption(), "FRONDEL (newtree.tre)");
    EXPECT_EQ(t.txtLog.text(), Tree::kHint);
    // The root is already in the tree, yet the count is 0: the root is not counted. Nor does
    // creating it mark the tree as changed, as the next check shows.
    EXPECT_EQ(t.txtNnodes.text(), "0");
    EXPECT_FALSE(t.doc.treeModified());
    EXPECT_EQ(t.options().getIntVal("DRAGDROP"), 1);
}

TEST_F(WindowTest, FirstLayoutWidensToMinimumAndStretchesControls) {
    Tree& t = open();
    // The minimum applies to the outer size, so the borders and caption are added to the designed
    // client size before any ratio is taken.
    const float designedWidth = 4020 + t.nonClientWidth();
    const float designedHeight = 6060 + t.nonClientHeight();
    EXPECT_FLOAT_EQ(t.width(), 7000);
    // Height stays as designed, since 6060 plus the frame is already above the minimum of 5000.
    // The vertical ratio is therefore 1, and the tree view keeps its 5295 below.
    EXPECT_FLOAT_EQ(t.height(), designedHeight);
    // With a frame of zero width this would be 7000 / 4020, about 1.74, and the tree view would
    // grow from 3975 to about 6922. Left edges are scaled by the same ratio as widths, which keeps
    // the columns aligned.
    const float rw = 7000.0f / designedWidth;
    EXPECT_FLOAT_EQ(t.TreeView1.width(), 3975 * rw);
    EXPECT_FLOAT_EQ(t.TreeView1.height(), 5295);
    EXPECT_FLOAT_EQ(t.cmdExpand.left(), 2040 * rw);
    EXPECT_FLOAT_EQ(t.Label9.left(), 6600 * rw);
    EXPECT_FLOAT_EQ(t.txtData(6).width(), 1095 * rw);
    // Pictures and the status bar are not scaled; the bar stays docked at the bottom.
    EXPECT_FLOAT_EQ(t.IconImage.left(), 2160);
    EXPECT_FLOAT_EQ(t.IconImage.width(), 480);
    // 255 is the height of the bar. Its place is computed from the client height, because the
    // outer height includes the frame.
    EXPECT_FLOAT_EQ(t.sb.top(), t.clientHeight() - 255);
    EXPECT_FLOAT_EQ(t.sb.width(), t.clientWidth());
}

TEST_F(WindowTest, LayoutEnforcesMinimumSizeAndScalesByTheChange) {
    Tree& t = open();
    // Measured after open(), so the window is already 7000 wide here and the ratios below are
    // relative to this state, not to the design.
    const float h0 = t.height();
    const float treeW = t.TreeView1.width(), treeH = t.TreeView1.height();
    const float logTop = t.txtLog.top();

    // Too small: enlarged to 7000 x 5000, controls follow the height change only.
    t.move(t.left(), t.top(), 3000, 2000);
    EXPECT_FLOAT_EQ(t.width(), 7000);
    EXPECT_FLOAT_EQ(t.height(), 5000);
    // The ratio uses the enforced 5000, not the requested 2000. Since h0 is at least 6060 it is
    // below 1, so the controls shrink vertically; the width went from 7000 to 7000, a ratio of 1.
    const float rh = 5000.0f / h0;
    EXPECT_FLOAT_EQ(t.TreeView1.width(), treeW);
    EXPECT_FLOAT_EQ(t.TreeView1.height(), treeH * rh);
    EXPECT_FLOAT_EQ(t.txtLog.top(), logTop * rh);

    // Growing doubles the width: every scaled control doubles horizontally.
    t.setWidth(14000);
    EXPECT_FLOAT_EQ(t.TreeView1.width(), treeW * 2);
    EXPECT_FLOAT_EQ(t.IconImage.width(), 480);
    EXPECT_FLOAT_EQ(t.sb.width(), t.clientWidth());

    // Minimized: nothing moves, and the next pass measures from the last normal size.
    t.setWindowState(1);
    EXPECT_FLOAT_EQ(t.TreeView1.width(), treeW * 2);
    t.setWindowState(0);
    EXPECT_FLOAT_EQ(t.TreeView1.width(), treeW * 2);
}

TEST_F(WindowTest, CaptionUsesTheFileNameAfterTheLastSeparator) {
    Tree& t = open();
    // No separator at all, backslashes and slashes. Only the directory part goes: the inner dot of
    // my.tree.xml and its extension stay.
    const std::pair<std::string, std::string> cases[] = {
        {"newtree.tre", "FRONDEL (newtree.tre)"},
        {"C:\\data\\my.tree.xml", "FRONDEL (my.tree.xml)"},
        {"/home/u/trees/a.xml", "FRONDEL (a.xml)"},
    };
    for (const auto& [file, caption] : cases) {
        // Only the field is set and nothing is opened, so these paths need not exist.
        t.doc.currentFile = file;
        t.setCaption();
        EXPECT_EQ(t.caption(), caption);
    }
}

TEST_F(WindowTest, HelpAndAbout) {
    Tree& t = open();
    // The reply has to be ready before the click, because the help box is raised and answered
    // within userClick.
    answer({MsgResult::OK});
    t.mnuHelp.userClick();
    ASSERT_EQ(hp.boxes.size(), 1u);
    const std::string help = hp.boxes[0].request.text;
    // rfind with start position 0 can match only at the very beginning, so this is a test for a
    // prefix.
    EXPECT_EQ(help.rfind("Frondel edits trees of named nodes.", 0), 0u) << help;
    EXPECT_EQ(hp.boxes[0].request.title, "Frondel");
    EXPECT_EQ(hp.boxes[0].request.buttons, MsgButtons::OK);
    // Every key of every menu item is listed on a line of its own with the item it
    // chooses, the menus' access keys too.
    auto listed = [&](const std::string& line) {
        return help.find("\r\n" + line + "\r\n") != std::string::npos || help.ends_with("\r\n" + line);
    };
    int keyed = 0;
    for (const auto& top : t.menus()) {
        for (const auto& item : top->items()) {
            if (item->shortcut().empty() && item->shownKey().empty()) continue;
            ++keyed;
            // A real shortcut wins over a key that is merely shown. Add sibling gives "Ctrl+Enter,
            // Ctrl+Return", while the Edit item, having no shortcut, gives "Enter".
            std::string keys = item->shortcut().empty() ? item->shownKey() : item->shortcut();
            for (const std::string& other : item->otherShortcuts()) keys += ", " + other;
            std::string caption;
            // Reduces the caption to the wording of the help text: "&Find..." becomes "Find", and
            // the line looked for is "Ctrl+F", a tab, then "Search > Find".
            for (char c : item->caption())
                if (c != '&') caption += c;
            if (caption.ends_with("...")) caption.resize(caption.size() - 3);
            std::string menu = top->caption();
            std::erase(menu, '&');
            EXPECT_TRUE(listed(keys + "\t" + menu + " > " + caption)) << keys << " " << caption;
        }
    }
    // Guards against a loop that checked nothing. The designed menus have 23 shortcuts, and the
    // Enter shown for the Edit item makes 24.
    EXPECT_GT(keyed, 20);
    const char* alsoListed[] = {"Alt+F\tFile menu", "Alt+E\tEdit menu",
                                "Alt+F, R, 1\tFile > Recent files > the newest (2 to 9 the others)"};
    for (const char* line : alsoListed) EXPECT_TRUE(listed(line)) << line;
    // And the keys no menu shows.
    for (const char* keys : {"Shift+F10, Menu\t", "Esc, while renaming\t", "Enter, while renaming\t",
                             "Right, Left\t", "Tab, Shift+Tab\t"})
        EXPECT_NE(help.find(std::string("\r\n") + keys), std::string::npos) << keys;

    std::string caption;
    // The position and both button flags start at values the checks below reject, so they fail if
    // the dialog never came up.
    int16_t border = -1, position = -1;
    bool minB = true, maxB = true;
    // Runs while the dialog is up. The values are copied out because the OK click closes the form
    // before the menu click returns.
    hp.modalUser = [&](Form& f) {
        caption = f.caption();
        border = f.borderStyle;
        position = f.startUpPosition;
        minB = f.minButton;
        maxB = f.maxButton;
        f.control("cmdOK").userClick();
        EXPECT_TRUE(f.closed());
    };
    t.mnuAbout.userClick();
    ASSERT_EQ(hp.modalShown, std::vector<std::string>{"frmAbout"});
    EXPECT_EQ(caption, "About Frondel");
    EXPECT_NE(border, 2);  // fixed
    EXPECT_EQ(position, 2);
    EXPECT_FALSE(minB);
    EXPECT_FALSE(maxB);
}

TEST_F(WindowTest, PrintListsTheTreeAndConfigureShowsTheOptionsDialog) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    a->setTag("t");
    t.mnuPrint.userClick();
    const auto& jobs = hp.headlessPrinter().jobs;
    ASSERT_EQ(jobs.size(), 1u);
    // One line per node: the root in bold, then its child with name and tag separated by a space,
    // "a t".
    ASSERT_EQ(jobs[0].lines.size(), 2u);
    EXPECT_EQ(jobs[0].lines[0].text, "Root");
    EXPECT_TRUE(jobs[0].lines[0].bold);
    EXPECT_NE(jobs[0].lines[1].text.find("a t"), std::string::npos);

    // Closes the dialog at once, as only its name matters here. The list of modal forms compared
    // afterwards holds just this one, so printing must not have shown any.
    hp.modalUser = [&](Form& f) {
        EXPECT_EQ(f.name(), "frmOptions");
        f.close();
    };
    t.mnuConfigure.userClick();
    EXPECT_EQ(hp.modalShown, std::vector<std::string>{"frmOptions"});
}

TEST_F(WindowTest, RenameOfTheSelectedNodeMarksTheTreeChanged) {
    Tree& t = open();
    TreeNode* n = add(root(), "a");
    // Clears the changed mark after the setup, so that treeModified() below speaks for the rename
    // alone.
    t.doc.markSaved();

    // F2 with nothing selected does nothing; with a node selected it starts the edit.
    t.TreeView1.setSelectedItem(nullptr);
    int started = 0;
    // Counts the starts of an edit. The handler leaves its flag alone, and no text is entered
    // through this path.
    t.TreeView1.onBeforeLabelEdit = [&](bool&) { ++started; };
    t.startRename();
    EXPECT_EQ(started, 0);
    select(n);
    t.startRename();
    EXPECT_EQ(started, 1);

    // An edit that keeps the text changes nothing; one that changes it is a change, shown
    // in the caption, that Undo takes back to the saved tree.
    t.TreeView1.userEndLabelEdit(n, "a");
    EXPECT_FALSE(t.doc.treeModified());
    EXPECT_FALSE(t.history.canUndo());
    EXPECT_EQ(t.caption(), "FRONDEL (newtree.tre)");
    t.TreeView1.userEndLabelEdit(n, "b");
    EXPECT_EQ(n->text(), "b");
    EXPECT_TRUE(t.doc.treeModified());
    EXPECT_EQ(t.caption(), "FRONDEL (newtree.tre) *");
    // Calls the handler itself, so the Edit menu need not be opened first to enable the item. The
    // node pointer is used again afterwards, so undoing a rename has to put the text back into the
    // same node.
    t.mnuUndo_Click();
    EXPECT_EQ(n->text(), "a");
    EXPECT_EQ(t.caption(), "FRONDEL (newtree.tre)");
}

TEST_F(WindowTest, EditMenuEnablingFollowsTheSelection) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    // The root is the special row: it can take children and be edited, but not removed.
    struct Case {
        TreeNode* selected;
        bool add, remove, edit;
    };
    const Case cases[] = {
        {nullptr, false, false, false},
        {root(), true, false, true},
        {a, true, true, true},
    };
    for (const auto& c : cases) {
        t.TreeView1.setSelectedItem(c.selected);
        // Opening the menu is what runs the enabling rule, so the items must not be read before
        // it.
        t.mnuEdit.userOpen();
        EXPECT_EQ(t.mnuAdd.enabled(), c.add);
        EXPECT_EQ(t.mnuRemove.enabled(), c.remove);
        EXPECT_EQ(t.mnuEditNode.enabled(), c.edit);
    }
}

TEST_F(WindowTest, ContextMenuOnRightReleaseOverANode) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    TreeNode* pointed = nullptr;
    // Captures the variable by reference, so assigning pointed later changes what the next mouse
    // event hits.
    t.TreeView1.hitTester = [&](float, float) { return pointed; };
    select(a);

    // Over empty space, or with the left button: no menu.
    t.TreeView1.onMouseUp(2, 0, 10, 900);
    pointed = a;
    t.TreeView1.onMouseUp(1, 0, 10, 10);
    EXPECT_TRUE(hp.popupsShown.empty());

    // Right release over a node: the Edit menu, enabled for the selected node (the root
    // here, which may differ from the node under the pointer).
    select(root());
    // Starts as true, so the false expected below can only come from the callback.
    bool removeEnabled = true;
    hp.popupUser = [&](Form&, MenuItem& m) {
        EXPECT_EQ(m.name(), "mnuEdit");
        removeEnabled = t.mnuRemove.enabled();
        // A click on a disabled item is refused and returns false, so node a is still found at the
        // end.
        EXPECT_FALSE(t.mnuRemove.userClick());
    };
    // Only the release is sent. It is the press that moves the selection to the node under the
    // pointer, so the root stays selected here although a is hit.
    t.TreeView1.onMouseUp(2, 0, 10, 10);
    ASSERT_EQ(hp.popupsShown, std::vector<std::string>{"&Edit"});
    EXPECT_FALSE(removeEnabled);
    EXPECT_NE(t.TreeView1.find(a->key()), nullptr);
}

TEST_F(WindowTest, RightClickSelectsThePointedNodeSoThePopUpActsOnIt) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    TreeNode* b = add(root(), "b");
    t.TreeView1.hitTester = [&](float, float) { return b; };
    select(a);
    // The click on Remove happens inside the callback, so the removal is complete before onMouseUp
    // returns.
    hp.popupUser = [&](Form&, MenuItem& m) {
        EXPECT_EQ(m.name(), "mnuEdit");
        EXPECT_TRUE(t.mnuRemove.enabled());
        EXPECT_TRUE(t.mnuRemove.userClick());
    };
    // The press alone selects b and refreshes the status bar. It must come before the release, or
    // the menu would act on a, which is still selected.
    t.TreeView1.onMouseDown(2, 0, 10, 10);
    EXPECT_EQ(t.TreeView1.selectedItem(), b);
    EXPECT_EQ(t.sb.panel(3).text, "b");
    t.TreeView1.onMouseUp(2, 0, 10, 10);
    ASSERT_EQ(hp.popupsShown, std::vector<std::string>{"&Edit"});
    EXPECT_EQ(t.TreeView1.find(b->key()), nullptr) << "Remove took the node under the pointer";
    EXPECT_NE(t.TreeView1.find(a->key()), nullptr);
}

TEST_F(WindowTest, DoubleClickAndEnterOpenTheEditDialogForTheNode) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    TreeNode* b = add(root(), "b");
    TreeNode* pointed = nullptr;
    t.TreeView1.hitTester = [&](float, float) { return pointed; };
    std::vector<std::string> edited;  // the name the dialog opened with
    // Notes the name and cancels, so no case changes the tree for the next one.
    hp.modalUser = [&](Form& f) {
        edited.push_back(f.control("txtText").text());
        f.control("cmdCancel").userClick();
    };
    struct Case {
        const char* what;
        // Stored now and run in the loop below. The actions share pointed and the nodes by
        // reference, so each sets its own selection or hit target first.
        std::function<void()> act;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"double click on b",
         [&] {
             select(a);
             pointed = b;
             // A double click carries no position, so the press before it supplies one. With a
             // selected beforehand, the expected "b" proves that the pointer decides and not the
             // old selection.
             t.TreeView1.onMouseDown(1, 0, 10, 10);
             t.TreeView1.onDblClick();
         },
         {"b"}},
        {"double click on empty space",
         [&] {
             select(a);
             pointed = nullptr;
             // Node a is selected, yet no dialog may open: a double click that hits nothing must
             // not fall back to the selection.
             t.TreeView1.onMouseDown(1, 0, 10, 900);
             t.TreeView1.onDblClick();
         },
         {}},
        {"double click on the root",
         [&] {
             // The root does not open the dialog on a double click, although its Edit item in the
             // menu is enabled.
             pointed = root();
             t.TreeView1.onMouseDown(1, 0, 10, 10);
             t.TreeView1.onDblClick();
         },
         {}},
        {"Enter on a", [&] {
             select(a);
             // 13 is the carriage return. The handler returns 0 to swallow it, whereas the other
             // key in the next case comes back unchanged.
             EXPECT_EQ(t.TreeView1.userKeyPress(13), 0);
         },
         {"a"}},
        {"another key", [&] {
             select(a);
             EXPECT_EQ(t.TreeView1.userKeyPress('x'), 'x');
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edited.clear();
        c.act();
        // Comparing the whole list also catches a dialog that opened twice for one action.
        EXPECT_EQ(edited, c.opened);
    }
}

TEST_F(WindowTest, MenuKeyOpensThePopUpForTheSelectedNode) {
    Tree& t = open();
    TreeNode* a = add(root(), "a");
    select(a);
    bool removeEnabled = false;
    hp.popupUser = [&](Form&, MenuItem& m) {
        EXPECT_EQ(m.name(), "mnuEdit");
        removeEnabled = t.mnuRemove.enabled();
    };
    // The key has no pointer position and this test sets no hit tester, so the selection alone
    // decides whether the menu appears.
    t.TreeView1.onMenuKey();
    EXPECT_EQ(hp.popupsShown, std::vector<std::string>{"&Edit"});
    EXPECT_TRUE(removeEnabled);
    // Nothing selected: no menu.
    hp.popupsShown.clear();
    t.TreeView1.setSelectedItem(nullptr);
    t.TreeView1.onMenuKey();
    EXPECT_TRUE(hp.popupsShown.empty());
}

}  // namespace
}  // namespace frondel::testing

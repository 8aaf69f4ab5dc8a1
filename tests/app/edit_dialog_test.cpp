// The node edit dialog: its lists from the icons folder, image matching, the preview, and
// the Edit command of the main window that applies its results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/frmedit.h"
#include "support/icons.h"
#include "app_fixture.h"

namespace fs = std::filesystem;

namespace frondel::testing {
namespace {

// Every picture a form's picture boxes are given.
struct PictureLog : FormObserver {
    // Keeps each value in order, so a picture that was shown briefly and then replaced can still
    // be checked.
    std::vector<std::string> pictures;
    void propertyChanged(Control& c, Prop what) override {
        if (what == Prop::Picture) pictures.push_back(c.picture());
    }
};

// Adds icon files and a scripted dialog user to the main window fixture. A test prepares the icons
// folder first, since a dialog fills its folder list on loading, then sets the script with user(),
// and then runs the Edit command that shows the dialog.
class EditTest : public AppTest {
protected:
    fs::path icons() const { return folder / "icons"; }

    // The icons shipped with the program: misc (book, key, star), nature (leaf, sun, tree),
    // office (document, folder, printer).
    void shippedIcons() {
        fs::copy(fs::path(FRONDEL_SOURCE_DIR) / "data" / "icons", icons(), fs::copy_options::recursive);
    }
    void touch(const fs::path& p) {
        // An output stream does not create missing folders. The content is filler, not a real
        // icon, so tests using it can rely on the path alone.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "ico";
    }

    // Scripts the user of the edit dialog.
    void user(std::function<void(frmEdit&)> f) {
        // The script stays installed until the next user() call replaces it, so loops set it anew
        // for each case. On a wrong form ASSERT_NE returns from the lambda, and f is not run on a
        // null dialog.
        hp.modalUser = [f = std::move(f)](Form& form) {
            auto* d = dynamic_cast<frmEdit*>(&form);
            ASSERT_NE(d, nullptr) << "not the edit dialog: " << form.name();
            f(*d);
        };
    }

    // A node under the root, selected, with a type.
    TreeNode* selected(const std::string& name, const std::string& image = "", int16_t type = 0) {
        // This helper hides AppTest::selected(const TreeNode*), which needs its qualified name
        // inside these tests.
        TreeNode* n = add(root(), name, "", image);
        tree->doc.nodeData.item(n->key()).setObjtype(type);
        select(n);
        // Comes last, so that the setup itself does not count when a test later asks
        // treeModified().
        tree->doc.markSaved();
        return n;
    }

    int16_t typeOf(const TreeNode* n) const { return tree->doc.nodeData.item(n->key()).objtype(); }

    // A dialog loaded on its own (as the main window does) and filled with an image.
    std::unique_ptr<frmEdit> dialogFor(const std::string& image, PictureLog* log = nullptr) {
        auto d = std::make_unique<frmEdit>();
        // Attached before load, so pictures set during loading are logged too. The caller keeps
        // the log alive for as long as it is registered.
        if (log) d->addObserver(log);
        d->load();
        // Set after load, when the folder list is filled; setting this text is what starts the
        // image matching.
        d->txtImageIn.setText(image);
        return d;
    }

    // Resolves links, so expected paths compare equal to resolved ones even when the temporary
    // folder is itself reached through a link. It throws for a missing path, so the file must
    // exist first.
    std::string canon(const fs::path& p) const { return fs::canonical(p).string(); }
};

// A list index of -1 means that no entry is chosen, and list() is not called with it.
std::string selectedText(const ComboBox& c) { return c.listIndex() < 0 ? "" : c.list(c.listIndex()); }

TEST_F(EditTest, ControlsInTabOrderWithTheirCaptionsAndButtons) {
    frmEdit d;
    EXPECT_EQ(d.caption(), "Edit Node...");
    EXPECT_EQ(d.borderStyle, 1);
    EXPECT_FALSE(d.minButton);
    EXPECT_FALSE(d.maxButton);
    EXPECT_EQ(d.startUpPosition, 3);
    struct Row {
        const char* name;
        ControlKind kind;
        const char* caption;
    } rows[] = {
        {"Label1", ControlKind::Label, "&Name"},
        {"txtText", ControlKind::TextBox, ""},
        {"Label2", ControlKind::Label, "T&ag"},
        {"txtTag", ControlKind::TextBox, ""},
        {"Label4", ControlKind::Label, "T&ype"},
        {"cmbType", ControlKind::ComboBox, ""},
        {"Label3", ControlKind::Label, "&Image"},
        {"cmbImagePath", ControlKind::ComboBox, ""},
        {"cmbImage", ControlKind::ComboBox, ""},
        {"pctImage", ControlKind::PictureBox, ""},
        {"txtImageIn", ControlKind::TextBox, ""},
        {"cmdOK", ControlKind::CommandButton, "OK"},
        {"cmdCancel", ControlKind::CommandButton, "Cancel"},
    };
    const auto all = d.controls();
    // Must stop the test on a mismatch, because the loop indexes rows by the control count.
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        const Row& r = rows[i];
        const Control& c = *all[i];
        EXPECT_EQ(c.name(), r.name) << "control order";
        EXPECT_EQ(c.kind(), r.kind) << r.name;
        EXPECT_EQ(c.caption(), r.caption) << r.name;
    }
    EXPECT_TRUE(d.cmdOK.isDefault());
    EXPECT_TRUE(d.cmdCancel.isCancel());
    EXPECT_TRUE(d.txtImageIn.locked());
}

TEST_F(EditTest, LoadListsFoldersSortedWithoutCaseAndTheNineTypes) {
    // Mixed case tells the two orders apart: comparing bytes would put B and Misc before a, while
    // the expected order is a, B, Misc, nature. The hidden folder must be left out.
    for (const char* dir : {"nature", "B", "a", "Misc", ".hidden"}) fs::create_directories(icons() / dir);
    touch(icons() / "loose.ico");  // a file, not a folder
    fs::create_directory_symlink(folder, icons() / "link");  // never listed
    open();
    frmEdit d;
    d.load();
    EXPECT_EQ(d.cmbImagePath.items(), (std::vector<std::string>{"a", "B", "Misc", "nature"}));
    // Loading chooses no folder, which leaves the icon list empty, whereas the type list starts on
    // its first entry.
    EXPECT_EQ(d.cmbImagePath.listIndex(), -1);
    EXPECT_EQ(d.cmbImage.listCount(), 0);
    EXPECT_EQ(d.cmbType.items(),
              (std::vector<std::string>{"0 - TEXT", "1 - FILE", "2 - ID", "3 - INI", "4 - USR1",
                                        "5 - USR2", "6 - USR3", "7 - USR4", "8 - USR5"}));
    EXPECT_EQ(d.cmbType.listIndex(), 0);
    EXPECT_EQ(d.iType, 0);
    EXPECT_EQ(d.simage, "");
    EXPECT_FALSE(d.ok);
}

TEST_F(EditTest, ChoosingAFolderListsItsIconsAndSelectsTheFirst) {
    // Of these files, notes.txt and the hidden .dot.ico must not be listed, nor the folder dir.ico
    // made below, despite its ending. Four names remain.
    for (const char* f : {"zeta.ico", "B.ICO", "a.b.ico", "alpha.ico", "notes.txt", ".dot.ico"})
        touch(icons() / "Misc" / f);
    fs::create_directories(icons() / "Misc" / "dir.ico");
    open();
    frmEdit d;
    d.load();
    d.cmbImagePath.setListIndex(0);
    // Sorted by file name without regard to case; listed cut at the first dot.
    EXPECT_EQ(d.cmbImage.items(), (std::vector<std::string>{"a", "alpha", "B", "zeta"}));
    EXPECT_EQ(d.cmbImage.listIndex(), 0);
    // The stored path is built from the listed names in lower case: folder Misc and entry a give
    // icons\\misc\\a.ico.
    EXPECT_EQ(d.simage, "icons\\misc\\a.ico");
    // "a.b.ico" is listed as "a": no such file, so nothing is previewed.
    EXPECT_EQ(d.pctImage.picture(), "");
    d.cmbImage.setListIndex(2);
    EXPECT_EQ(d.simage, "icons\\misc\\b.ico");
    // The lower-case path still previews the file, whose name on disk is upper case.
    EXPECT_EQ(d.pctImage.picture(), canon(icons() / "Misc" / "B.ICO"));
    // Taking the choice away must also clear the preview left by the previous icon.
    d.cmbImage.setListIndex(-1);
    EXPECT_EQ(d.pctImage.picture(), "");
}

TEST_F(EditTest, ImageMatchingSelectsTheNodesFolderAndIcon) {
    shippedIcons();
    // A file with a capital letter shows the difference between the two results: the list keeps
    // the name Mixed, while simage holds the lower-case path.
    touch(icons() / "misc" / "Mixed.ico");
    open();
    struct Case {
        std::string image;
        std::string folder, icon, simage;
    } cases[] = {
        {"icons\\misc\\book.ico", "misc", "book", "icons\\misc\\book.ico"},
        {"icons\\misc\\star.ico", "misc", "star", "icons\\misc\\star.ico"},
        {"ICONS\\Office\\Printer.ICO", "office", "printer", "icons\\office\\printer.ico"},
        {"icons\\misc\\mixed.ico", "misc", "Mixed", "icons\\misc\\mixed.ico"},
        {"icons/nature/sun.ico", "nature", "sun", "icons\\nature\\sun.ico"},
        // The folder is listed, the icon is not: nothing is chosen.
        {"icons\\misc\\gone.ico", "misc", "", ""},
        {"icons\\nowhere\\book.ico", "", "", ""},
        {"Leaf", "", "", ""},
        {"Close", "", "", ""},
        {"Open", "", "", ""},
        {"Root", "", "", ""},
        {"Attrib", "", "", ""},
        {"Comment", "", "", ""},
        {"..\\..\\misc\\book.ico", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        // A new dialog for each case, so a choice made by an earlier image cannot pass for a
        // match.
        auto d = dialogFor(c.image);
        EXPECT_EQ(selectedText(d->cmbImagePath), c.folder) << c.image;
        EXPECT_EQ(selectedText(d->cmbImage), c.icon) << c.image;
        EXPECT_EQ(d->simage, c.simage) << c.image;
        // The result is dereferenced without a check, so a case with a non-empty simage must name
        // an icon that exists.
        const std::string preview = c.simage.empty() ? "" : *resolveIconPath(folder.string(), c.simage);
        EXPECT_EQ(d->pctImage.picture(), preview) << c.image;
    }
}

TEST_F(EditTest, ThePreviewNeverOpensAPathOutsideTheIconsFolder) {
    shippedIcons();
    touch(folder / "secret.ico");
    touch(folder.parent_path() / (folder.filename().string() + "_outside.ico"));
    // The links lead out of the icons folder in three ways: a file link in a folder of its own, a
    // file link among real icons, and a folder link to the whole program folder.
    fs::create_directories(icons() / "trap");
    fs::create_symlink(folder / "secret.ico", icons() / "trap" / "book.ico");
    fs::create_symlink(folder / "secret.ico", icons() / "misc" / "secret.ico");
    fs::create_directory_symlink(folder, icons() / "up");
    open();
    // The closing slash matters: without it a sibling whose name merely begins with icons would
    // also pass the prefix check.
    const std::string inside = canon(icons()) + "/";
    const std::vector<std::string> images = {
         "secret.ico", "..\\secret.ico", "icons\\..\\secret.ico", "icons\\trap\\book.ico",
          "icons\\misc\\secret.ico", "icons\\up\\secret.ico", (folder / "secret.ico").string(),
          "icons\\misc\\..\\..\\secret.ico"};
    for (const std::string& image : images) {
        PictureLog log;
        auto d = dialogFor(image, &log);
        // Then the user goes through every folder and icon the lists offer.
        for (int32_t f = 0; f < d->cmbImagePath.listCount(); ++f) {
            // Choosing a folder also selects its first icon, so previews are logged here as well
            // as in the inner loop.
            d->cmbImagePath.setListIndex(f);
            for (int32_t i = 0; i < d->cmbImage.listCount(); ++i) d->cmbImage.setListIndex(i);
        }
        // rfind with position 0 can match at the start alone, which makes it a prefix test. Empty
        // entries are cleared previews and are allowed.
        for (const std::string& p : log.pictures)
            EXPECT_TRUE(p.empty() || p.rfind(inside, 0) == 0) << image << " previewed " << p;
        d->removeObserver(&log);
    }
    frmEdit d;
    d.load();
    // The linked folder up is missing from the list, while trap is a real folder and stays, at
    // index 3, although the link in it is not offered as an icon.
    EXPECT_EQ(d.cmbImagePath.items(), (std::vector<std::string>{"misc", "nature", "office", "trap"}));
    d.cmbImagePath.setListIndex(3);
    EXPECT_EQ(d.cmbImage.listCount(), 0) << "a link to a file is not an icon of the folder";
}

TEST_F(EditTest, OkWritesNameTagTypeAndTheChosenIcon) {
    shippedIcons();
    open();
    TreeNode* n = selected("old", "", 2);
    n->setTag("old tag");
    // The expectations inside the script check what the dialog was filled with before the user
    // acts; the changes then go through the controls, and OK ends the dialog.
    user([](frmEdit& d) {
        EXPECT_EQ(d.txtText.text(), "old");
        EXPECT_EQ(d.txtTag.text(), "old tag");
        // The node was added without naming an image, and the dialog is expected to show Close for
        // it.
        EXPECT_EQ(d.txtImageIn.text(), "Close");
        EXPECT_EQ(d.cmbType.listIndex(), 2);
        d.txtText.userSetText("new name");
        d.txtTag.userSetText("new tag");
        d.cmbType.setListIndex(3);
        d.cmbImagePath.setListIndex(2);  // office: its first icon is chosen at once
        d.cmdOK.userClick();
    });
    tree->cmdEdit.userClick();
    EXPECT_EQ(hp.modalShown, (std::vector<std::string>{"frmEdit"}));
    EXPECT_EQ(n->text(), "new name");
    EXPECT_EQ(n->tag(), "new tag");
    // Index 2 in misc, nature, office is office, and its first icon in sorted order is document.
    // The icon list was not touched by the script.
    EXPECT_EQ(n->image(), "icons\\office\\document.ico");
    EXPECT_EQ(typeOf(n), 3);
    EXPECT_TRUE(tree->doc.treeModified());
}

// A name or tag longer than a text box holds is shown read-only, and OK keeps it whole.
TEST_F(EditTest, ANameLongerThanTheBoxHoldsIsKeptWhole) {
    open();
    // 40003 characters, with a different ending so that a name cut at the end cannot compare
    // equal.
    const std::string longName = std::string(40000, 'n') + "end";
    TreeNode* n = selected(longName);
    n->setTag("short tag");
    user([](frmEdit& d) {
        EXPECT_TRUE(d.txtText.locked());
        // The lock applies to each box separately: the short tag stays editable beside the locked
        // name, and both go through the same OK.
        EXPECT_FALSE(d.txtTag.locked());
        d.txtTag.userSetText("new tag");
        d.cmdOK.userClick();
    });
    tree->cmdEdit.userClick();
    EXPECT_EQ(n->text(), longName);
    EXPECT_EQ(n->tag(), "new tag");
}

// OK is pressed with no other input, so a difference afterwards comes from how the dialog reads
// and writes the node. Names outside the icon lists stay as they are, a matched path comes back in
// lower case, and a type outside 0 to 8 becomes 0.
TEST_F(EditTest, OkKeepsTypeAndImageThatWereNotChanged) {
    shippedIcons();
    open();
    struct Case {
        std::string image;
        int16_t type;
        std::string imageAfter;
        int16_t typeAfter;
    } cases[] = {
        {"Leaf", 5, "Leaf", 5},
        {"Close", 8, "Close", 8},
        {"Open", 0, "Open", 0},
        {"Attrib", 1, "Attrib", 1},
        {"icons\\misc\\book.ico", 4, "icons\\misc\\book.ico", 4},
        {"ICONS\\MISC\\KEY.ICO", 0, "icons\\misc\\key.ico", 0},  // matched, stored in lower case
        {"icons\\misc\\gone.ico", 0, "icons\\misc\\gone.ico", 0},
        {"icons\\misc\\book.ico", 12, "icons\\misc\\book.ico", 0},  // unknown type: first entry
        {"Leaf", -1, "Leaf", 0},
    };
    for (const auto& c : cases) {
        TreeNode* n = selected("n", c.image, c.type);
        user([](frmEdit& d) { d.cmdOK.userClick(); });
        tree->mnuEditNode_Click();
        EXPECT_EQ(n->image(), c.imageAfter) << c.image;
        EXPECT_EQ(typeOf(n), c.typeAfter) << c.image << " type " << c.type;
        // Only a change of the node counts as one.
        EXPECT_EQ(tree->doc.treeModified(), c.imageAfter != c.image || c.typeAfter != c.type) << c.image;
    }
}

TEST_F(EditTest, CancelEscAndTheCloseBoxChangeNothing) {
    shippedIcons();
    open();
    // Each ending runs against the same edits. The last one does nothing, leaving it to the
    // headless platform to end the dialog.
    const std::vector<std::function<void(frmEdit&)>> endings = {
        [](frmEdit& d) { d.cmdCancel.userClick(); },
        [](frmEdit& d) { d.close(); },  // the close box
        [](frmEdit&) {},                // the user leaves it open: closed like the close box
    };
    for (const auto& end : endings) {
        TreeNode* n = selected("keep", "Leaf", 6);
        n->setTag("t");
        // Repeated because the tag was set after selected() had marked the document saved.
        tree->doc.markSaved();
        // Capturing end by reference works because the command below runs the script within the
        // same pass of the loop.
        user([&end](frmEdit& d) {
            d.txtText.userSetText("changed");
            d.txtTag.userSetText("changed");
            d.cmbType.setListIndex(1);
            // Picks misc and with it an icon, so that the image too has a pending change which
            // must be dropped.
            d.cmbImagePath.setListIndex(0);
            end(d);
        });
        tree->cmdEdit_Click();
        EXPECT_EQ(n->text(), "keep");
        EXPECT_EQ(n->tag(), "t");
        EXPECT_EQ(n->image(), "Leaf");
        EXPECT_EQ(typeOf(n), 6);
        EXPECT_FALSE(tree->doc.treeModified());
    }
}

TEST_F(EditTest, EditOfTheRootOrOfNoNodeDoesNothing) {
    open();
    TreeNode* n = add(root(), "child");
    // Would press OK if a dialog did appear, so the test ends either way and modalShown records
    // the unwanted dialog.
    user([](frmEdit& d) { d.cmdOK.userClick(); });
    select(root());
    tree->cmdEdit.userClick();
    tree->mnuEditNode_Click();
    // With no selection both the button handler and the menu handler are tried again, as they were
    // for the root.
    tree->TreeView1.setSelectedItem(nullptr);
    tree->cmdEdit_Click();
    tree->mnuEditNode_Click();
    EXPECT_TRUE(hp.modalShown.empty());
    EXPECT_EQ(root()->text(), "Root");
    EXPECT_EQ(root()->image(), "Root");
    EXPECT_EQ(n->text(), "child");
}

TEST_F(EditTest, WithoutAnIconsFolderNameTagAndTypeStillWork) {
    open();
    TreeNode* n = selected("a", "Leaf");
    // shippedIcons() is not called here, so both image lists are empty. With no icon to choose, OK
    // must leave Leaf in place while the name and type 7 are written.
    user([](frmEdit& d) {
        EXPECT_EQ(d.cmbImagePath.listCount(), 0);
        EXPECT_EQ(d.cmbImage.listCount(), 0);
        d.txtText.userSetText("b");
        d.cmbType.setListIndex(7);
        d.cmdOK.userClick();
    });
    tree->cmdEdit_Click();
    EXPECT_EQ(n->text(), "b");
    EXPECT_EQ(typeOf(n), 7);
    EXPECT_EQ(n->image(), "Leaf");
}

}  // namespace
}  // namespace frondel::testing

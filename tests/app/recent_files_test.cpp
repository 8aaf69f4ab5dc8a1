// The recent-file list: its store, and the "Recent files" submenu of the main window
// (filled by Open and Save, opened with the Open flow, missing files, Clear list).
#include "app_fixture.h"
#include "common/filebytes.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/recentfiles.h"
#include "support/textfile.h"

namespace frondel::testing {
namespace {

namespace fs = std::filesystem;

// The text of the notice that Open shows before its file dialog. Opening from the list must not
// show it.
const char* kOpenNotice = "This option load the tree from a XML file...";
const char* kSaveNotice = "This option save the tree as XML file...";

using testing_util::readBytes;

class RecentTest : public AppTest {
protected:
    // A small tree file that Open reads without boxes.
    std::string treeFile(const std::string& name) {
        const std::string p = path(name);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when its path is returned.
        std::ofstream(p, std::ios::binary) << "VERSION 1.00\r\n0|0|0|Root|Root|\r\n1|0|5|child|k1|\r\n";
        return p;
    }
    std::string store() const { return path("recent"); }
    // The paths the window holds in memory, newest first. They can differ from the file when
    // writing it failed.
    std::vector<std::string> listed() const { return tree->recentFiles.paths(); }
    MenuItem& item(const std::string& name) const {
        MenuItem* m = tree->mnuRecent.find(name);
        EXPECT_NE(m, nullptr) << name;
        return *m;
    }
};

TEST_F(RecentTest, StoreKeepsTheNewestFirstWithoutRepeatsAndAtMostNine) {
    RecentFiles r;
    // There is no store file yet, and that loads as an empty list.
    r.load(store());
    EXPECT_TRUE(r.paths().empty());
    std::string error;
    // Ten files for nine places: f1, the oldest, drops out, which leaves f10 first and f2 last.
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(r.add(path("f" + std::to_string(i) + ".xml"), error)) << error;
    ASSERT_EQ(RecentFiles::kMax, 9u);  // one access key, &1 to &9, for each
    ASSERT_EQ(r.paths().size(), RecentFiles::kMax);
    EXPECT_EQ(r.paths().front(), path("f10.xml"));
    EXPECT_EQ(r.paths().back(), path("f2.xml"));
    // Adding a listed file moves it up; another spelling of the same path is the same file.
    ASSERT_TRUE(r.add(folder.string() + "/./f5.xml", error));
    EXPECT_EQ(r.paths().front(), path("f5.xml"));
    EXPECT_EQ(r.paths().size(), RecentFiles::kMax);
    EXPECT_EQ(std::count(r.paths().begin(), r.paths().end(), path("f5.xml")), 1);

    RecentFiles again;
    again.load(store());
    // A second object sees the same list without any separate save: each add writes the store.
    EXPECT_EQ(again.paths(), r.paths());
}

TEST_F(RecentTest, StoreSkipsLinesThatAreNoPathsAndPathsItCannotHold) {
    // An empty line, a CRLF ending, a relative path, a repeat of a.xml and a last line without a
    // line end. Only the two different absolute paths remain, in the order of the file.
    std::ofstream(store(), std::ios::binary) << "\n" + path("a.xml") + "\r\nrelative.xml\n" + path("a.xml") + "\n" +
                                                    path("b.xml");
    RecentFiles r;
    r.load(store());
    EXPECT_EQ(r.paths(), (std::vector<std::string>{path("a.xml"), path("b.xml")}));
    std::string error;
    // The store has one path per line, so a name with a line break would come back as two entries.
    // It is left out, as is a relative path, and neither counts as an error.
    EXPECT_TRUE(r.add(path("two\nlines.xml"), error));
    EXPECT_TRUE(r.add("relative.xml", error));
    EXPECT_EQ(r.paths().size(), 2u);
    // A folder where the store should be is an empty list.
    RecentFiles folderStore;
    folderStore.load(folder.string());
    EXPECT_TRUE(folderStore.paths().empty());
}

TEST_F(RecentTest, StoreThatCannotBeWrittenSaysWhereAndKeepsTheListInMemory) {
    // An ordinary file stands where a folder would have to be made, so the store's folder cannot
    // be created.
    std::ofstream(path("blocker"), std::ios::binary) << "";
    RecentFiles r;
    r.load(path("blocker/state/recent"));
    std::string error;
    EXPECT_FALSE(r.add(path("a.xml"), error));
    EXPECT_NE(error.find(path("blocker/state/recent")), std::string::npos) << error;
    EXPECT_NE(error.find("Cannot create the folder " + path("blocker/state")), std::string::npos) << error;
    // The failed write does not undo the addition; the list in memory goes on with the new path.
    EXPECT_EQ(r.paths(), (std::vector<std::string>{path("a.xml")}));
}

TEST_F(RecentTest, StoreIsNeverReadOrWrittenThroughALinkAndIsTheUsersAlone) {
    // A link to a file of the user's in place of the store.
    const std::string victim = path("notes.txt");
    std::ofstream(victim, std::ios::binary) << path("a.xml") + "\n";
    fs::create_symlink(victim, store());
    RecentFiles r;
    r.load(store());
    // The file behind the link holds a valid path, so an empty list shows that the link was not
    // followed.
    EXPECT_TRUE(r.paths().empty());
    std::string error;
    EXPECT_FALSE(r.add(path("b.xml"), error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(readBytes(victim), path("a.xml") + "\n");
    // The refused write leaves the link itself in place too, and does not replace it with a new
    // file.
    EXPECT_TRUE(fs::is_symlink(store()));
    // Once the link is gone the list is written as a file of the user's alone.
    fs::remove(store());
    ASSERT_TRUE(r.add(path("c.xml"), error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(store().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    RecentFiles again;
    again.load(store());
    // b.xml is here because the failed add had kept it in memory and the next write that worked
    // took the whole list. The a.xml from the linked file never got in.
    EXPECT_EQ(again.paths(), (std::vector<std::string>{path("c.xml"), path("b.xml")}));
}

TEST_F(RecentTest, OpenAndSaveListTheFileNumberedWithItsFolderAndTheWholePathAsTooltip) {
    const std::string a = treeFile("a.tre");
    open();
    // The numbered entries exist from the start and are hidden while they have no file.
    EXPECT_FALSE(item("mnuRecent1").visible());
    EXPECT_FALSE(item("mnuRecentClear").enabled());

    ASSERT_TRUE(tree->openAtStart(a));
    // One OK for the box that saving shows; the file name is chosen after it.
    answer({MsgResult::OK});
    chooseFile(path("saved & sound.xml"));
    ASSERT_TRUE(tree->saveXml());
    EXPECT_EQ(listed(), (std::vector<std::string>{path("saved & sound.xml"), a}));

    tree->mnuRecent.userOpen();
    // "&" in a name is no access key here.
    EXPECT_EQ(item("mnuRecent1").caption(), "&1 saved && sound.xml  (" + folder.string() + ")");
    EXPECT_EQ(item("mnuRecent1").toolTip(), path("saved & sound.xml"));
    EXPECT_TRUE(item("mnuRecent1").enabled());
    EXPECT_EQ(item("mnuRecent2").caption(), "&2 a.tre  (" + folder.string() + ")");
    EXPECT_FALSE(item("mnuRecent3").visible());
    EXPECT_FALSE(item("mnuRecentRemoveMissing").visible());
    EXPECT_TRUE(item("mnuRecentClear").enabled());

    // Kept in the state folder, not among the settings.
    EXPECT_EQ(readBytes(store()), path("saved & sound.xml") + "\n" + a + "\n");
    EXPECT_FALSE(fs::exists(path("FRONDEL.ini")));

    // The next start shows the same list.
    tree.reset();
    open();
    EXPECT_EQ(listed(), (std::vector<std::string>{path("saved & sound.xml"), a}));
    EXPECT_EQ(item("mnuRecent2").caption(), "&2 a.tre  (" + folder.string() + ")");
}

// The folder is shown from "~" when it lies in the home folder and is cut in the middle when it is
// too long. A home of "/" shortens nothing.
TEST(RecentCaption, NumberNameAndFolderFromHomeShortenedWhenLong) {
    const std::string longFolder = "/data/" + std::string(30, 'x') + "/" + std::string(30, 'y');
    // "/d/", 60 letters and "é" are 64 characters but 65 bytes. The cut has to count characters:
    // the first 20 are "/d/" and 17 letters, the last 39 are 38 letters and the "é". With the
    // ellipsis that makes 60.
    const std::string accented = "/d/" + std::string(60, 'a') + "\xc3\xa9";  // 64 characters, "é" last
    const struct {
        std::size_t number;
        std::string path, home, caption;
    } cases[] = {
        {1, "/home/ann/plans/plan.tre", "/home/ann", "&1 plan.tre  (~/plans)"},
        {2, "/home/ann/plan.tre", "/home/ann/", "&2 plan.tre  (~)"},
        {3, "/home/anna/plan.tre", "/home/ann", "&3 plan.tre  (/home/anna)"},  // not inside home
        {4, "/home/ann/plan.tre", "", "&4 plan.tre  (/home/ann)"},
        {5, "/srv/a & b/R&D.xml", "/home/ann", "&5 R&&D.xml  (/srv/a && b)"},
        {6, "/x.tre", "/", "&6 x.tre  (/)"},
        // 67 characters: the first 20 and the last 39 stay.
        {9, longFolder + "/t.tre", "",
         "&9 t.tre  (/data/" + std::string(14, 'x') + "\u2026" + std::string(8, 'x') + "/" + std::string(30, 'y') + ")"},
        {7, accented + "/t.tre", "", "&7 t.tre  (/d/" + std::string(17, 'a') + "\u2026" + std::string(38, 'a') + "\xc3\xa9)"},
    };
    for (const auto& c : cases) EXPECT_EQ(recentCaption(c.number, c.path, c.home), c.caption) << c.path;
}

TEST_F(RecentTest, ChoosingAnEntryRunsTheOpenFlowWithTheSavePromptFirst) {
    const std::string a = treeFile("a.tre");
    const std::string b = treeFile("b.tre");
    open();
    ASSERT_TRUE(tree->openAtStart(a));
    // b is opened last and becomes entry 1, so a, which the test chooses, is entry 2.
    ASSERT_TRUE(tree->openAtStart(b));
    add(root(), "unsaved");
    ASSERT_TRUE(tree->doc.treeModified());

    // Cancel at the prompt: the changed tree stays.
    answer({MsgResult::Cancel});
    tree->mnuRecent.userOpen();
    // The click counts as carried out even though the prompt then stops the opening.
    EXPECT_TRUE(item("mnuRecent2").userClick());
    EXPECT_EQ(tree->doc.currentFile, b);
    EXPECT_TRUE(tree->doc.treeModified());
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(hp.boxes[0].request.buttons, MsgButtons::YesNoCancel);

    // No: the listed file is read as Open reads it, without the notice and the dialog.
    answer({MsgResult::No});
    // The cancelled attempt did not reorder the list, so entry 2 is still a.
    EXPECT_TRUE(item("mnuRecent2").userClick());
    EXPECT_EQ(tree->doc.currentFile, a);
    EXPECT_FALSE(tree->doc.treeModified());
    for (int i = 0; i < root()->childCount(); ++i) EXPECT_NE(root()->child(i)->text(), "unsaved");
    EXPECT_TRUE(hp.dialogs.empty());
    for (const std::string& t : boxTexts()) EXPECT_NE(t, kOpenNotice);
    // Opening a listed file moves it to the top.
    EXPECT_EQ(listed(), (std::vector<std::string>{a, b}));
}

TEST_F(RecentTest, MissingFilesAreShownDisabledAndCanBeRemovedOrAllCleared) {
    const std::string a = treeFile("a.tre");
    const std::string b = treeFile("b.tre");
    open();
    ASSERT_TRUE(tree->openAtStart(a));
    ASSERT_TRUE(tree->openAtStart(b));
    fs::remove(a);

    // Opening the submenu looks at the files again, and the entry of the deleted one is greyed
    // out.
    tree->mnuRecent.userOpen();
    EXPECT_TRUE(item("mnuRecent1").enabled());
    EXPECT_FALSE(item("mnuRecent2").enabled());
    EXPECT_FALSE(item("mnuRecent2").userClick());
    ASSERT_TRUE(item("mnuRecentRemoveMissing").visible());
    EXPECT_TRUE(item("mnuRecentRemoveMissing").userClick());
    EXPECT_EQ(listed(), (std::vector<std::string>{b}));
    EXPECT_FALSE(item("mnuRecent2").visible());
    // With the last missing file gone from the list, the command that removes them is hidden
    // again.
    EXPECT_FALSE(item("mnuRecentRemoveMissing").visible());

    // A file that went away after the menu was shown is reported, not read.
    fs::remove(b);
    answer({MsgResult::OK});
    // Called directly, as if the file had disappeared between showing the menu and the click.
    EXPECT_FALSE(tree->openRecent(b));
    ASSERT_FALSE(boxTexts().empty());
    EXPECT_EQ(boxTexts().back(), "The file no longer exists: " + b);
    // The boxes seen so far are dropped before Clear list is tried.
    hp.boxes.clear();

    EXPECT_TRUE(item("mnuRecentClear").userClick());
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(item("mnuRecent1").visible());
    EXPECT_FALSE(item("mnuRecentClear").enabled());
    EXPECT_EQ(readBytes(store()), "");
}

TEST_F(RecentTest, AListThatCannotBeSavedIsReportedOnceAndOpenStillWorks) {
    const std::string a = treeFile("a.tre");
    const std::string b = treeFile("b.tre");
    fs::create_directories(path("recent"));  // a folder where the list file belongs
    open();
    // Only one answer is prepared, for the single message expected from the two openings.
    answer({MsgResult::OK});
    ASSERT_TRUE(tree->openAtStart(a));
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_NE(boxTexts()[0].find(store()), std::string::npos) << boxTexts()[0];
    ASSERT_TRUE(tree->openAtStart(b));
    // The second write fails for the same reason and is not reported again; the count stays at
    // one.
    EXPECT_EQ(boxTexts().size(), 1u);
    // Both files are listed, because the list in memory does not depend on the store.
    EXPECT_EQ(listed(), (std::vector<std::string>{b, a}));
}

TEST_F(RecentTest, SavingTheSettingsLeavesTheListOutOfThem) {
    std::ofstream(path("FRONDEL.ini"), std::ios::binary) << "[A]\nK=Key|5|v\n";
    const std::string a = treeFile("a.tre");
    open();
    ASSERT_TRUE(tree->openAtStart(a));
    // Changes a setting so that writing the settings has something to store.
    tree->options().chgStrVal("K", "w");
    tree->options().iniwrite();
    const std::string ini = readBytes(path("FRONDEL.ini"));
    // Neither the opened file's name nor the word "recent" may turn up in the settings file,
    // whatever else is written to it.
    EXPECT_EQ(ini.find("a.tre"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("recent"), std::string::npos) << ini;
}

}  // namespace
}  // namespace frondel::testing

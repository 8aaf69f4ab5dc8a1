// The version history in the main window: every Save keeps a version, File > History...
// lists them with their changes, shows one, compares one with the current tree, restores
// it as one undoable change, opens it as a new document, deletes one or all; and a store
// that cannot be written never stops a save and says so once in the log line.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <set>

#include "app/frmhistory.h"
#include "app/versions.h"
#include "app_fixture.h"
#include "common/filebytes.h"
#include "document/treediff.h"
#include "support/dirlist.h"
#include "support/errors.h"

namespace frondel::testing {
namespace {



class HistoryTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        open();
        tree->keepVersionsOfSaves();
    }
    void TearDown() override {
        Tree::stopKeepingVersions();
        AppTest::TearDown();
    }

    // Save (the notice, then the dialog answered with file).
    void save() {
        answer({MsgResult::OK});
        chooseFile(file);
        ASSERT_TRUE(tree->saveXml());
    }
    // Three saves: "one"; "one", "two"; "one" renamed "uno", "two", "three" under "two".
    void saveThreeTimes() {
        TreeNode* top = add(root(), "one");
        save();
        first = diffTreeOf(tree->doc);
        TreeNode* two = add(root(), "two");
        save();
        top->setText("uno");
        add(two, "three");
        save();
        third = diffTreeOf(tree->doc);
    }
    // Opens the history dialog; user runs inside it and must close it.
    void history(std::function<void(frmHistory&)> user) {
        hp.modalUser = [user](Form& f) {
            auto& d = dynamic_cast<frmHistory&>(f);
            user(d);
            if (d.loaded()) d.close();
        };
        tree->mnuHistory->userClick();
        hp.modalUser = nullptr;
    }
    TreeNode* versionRow(frmHistory& d, int number) { return d.tvVersions.find("v" + std::to_string(number)); }

    std::string file = path("tree.tre");
    DiffTree first, third;
};

TEST_F(HistoryTest, SaveThreeTimesCompareTheFirstRestoreItAndUndo) {
    saveThreeTimes();
    history([&](frmHistory& d) {
        ASSERT_EQ(d.rows().size(), 3u);
        EXPECT_EQ(d.tvVersions.topLevel().size(), 3u);
        // Against the version before: the second added "two", the third renamed "one"
        // and added "three".
        EXPECT_EQ(d.rows()[1].added, 1u);
        EXPECT_EQ(d.rows()[2].changed, 1u);
        EXPECT_EQ(d.rows()[2].added, 1u);
        EXPECT_EQ(d.rows()[0].nodes, 1);
        EXPECT_EQ(d.rows()[2].nodes, 3);
        // The newest is selected and shown; choosing the first shows its tree.
        EXPECT_EQ(d.tvVersions.selectedItem(), versionRow(d, 3));
        d.tvVersions.setSelectedItem(versionRow(d, 1));
        ASSERT_EQ(d.tvTree.count(), 2);
        EXPECT_EQ(d.tvTree.firstNode()->children()[0]->text(), "one");
        EXPECT_FALSE(d.tvTree.labelEdit);

        d.cmdCompare.userClick();
        EXPECT_TRUE(d.lblLegend.visible());
        std::vector<std::string> marked;
        for (TreeNode* n : d.changeNodes()) marked.emplace_back(n->text());
        EXPECT_EQ(marked, (std::vector<std::string>{"~ uno  (was one)", "+ two", "+ three"}));
        EXPECT_EQ(d.tvTree.selectedItem(), d.changeNodes()[0]);
        d.cmdNext.userClick();
        d.cmdNext.userClick();
        d.cmdNext.userClick();  // stays on the last
        EXPECT_EQ(d.tvTree.selectedItem(), d.changeNodes()[2]);
        d.cmdPrevious.userClick();
        EXPECT_EQ(d.tvTree.selectedItem(), d.changeNodes()[1]);

        d.cmdRestore.userClick();
    });
    EXPECT_TRUE(sameTree(diffTreeOf(tree->doc), first));
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(tree->history.undoName(), "Restore version 1");
    tree->mnuUndo.userClick();
    EXPECT_TRUE(sameTree(diffTreeOf(tree->doc), third));
    EXPECT_FALSE(tree->doc.treeModified()) << "undo goes back to the saved point";
    tree->mnuRedo.userClick();
    EXPECT_TRUE(sameTree(diffTreeOf(tree->doc), first));
}

TEST_F(HistoryTest, OpenAsNewDocumentDeleteAndClear) {
    saveThreeTimes();
    history([&](frmHistory& d) {
        d.tvVersions.setSelectedItem(versionRow(d, 2));
        answer({MsgResult::Yes});
        d.cmdDelete.userClick();
        ASSERT_EQ(d.rows().size(), 2u);
        EXPECT_EQ(versionRow(d, 2), nullptr);
        d.tvVersions.setSelectedItem(versionRow(d, 1));
        d.cmdOpen.userClick();
    });
    EXPECT_TRUE(sameTree(diffTreeOf(tree->doc), first));
    EXPECT_EQ(tree->doc.currentFile, Tree::kNewFile);
    EXPECT_TRUE(tree->doc.treeModified());

    tree->doc.currentFile = file;
    tree->doc.markSaved();
    history([&](frmHistory& d) {
        answer({MsgResult::No});
        d.cmdClear.userClick();
        EXPECT_EQ(d.rows().size(), 2u) << "No keeps them";
        answer({MsgResult::Yes});
        d.cmdClear.userClick();
        EXPECT_TRUE(d.rows().empty());
        EXPECT_FALSE(d.cmdRestore.enabled());
        EXPECT_FALSE(d.cmdClear.enabled());
    });
    VersionStore store(historyDatabasePath());
    EXPECT_TRUE(store.list(historyKey(file)).empty());
}

TEST_F(HistoryTest, EscClosesAndEveryButtonHasAnAccessKey) {
    saveThreeTimes();
    history([&](frmHistory& d) {
        EXPECT_TRUE(d.cmdClose.isCancel());
        std::set<char> keys;
        for (Control* c : {&d.lblVersions, &d.lblTree, &d.cmdCompare, &d.cmdPrevious, &d.cmdNext, &d.cmdRestore,
                           &d.cmdOpen, &d.cmdDelete, &d.cmdClear}) {
            const auto amp = c->caption().find('&');
            ASSERT_NE(amp, std::string::npos) << c->caption();
            EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(c->caption()[amp + 1]))).second) << c->caption();
        }
        // Tab goes from the list to the tree, then the buttons.
        ASSERT_TRUE(d.setFocus(&d.tvVersions));
        d.focusNext();
        EXPECT_EQ(d.focused(), &d.tvTree);
        d.focusNext();
        EXPECT_EQ(d.focused(), &d.cmdCompare);
    });
    EXPECT_TRUE(sameTree(diffTreeOf(tree->doc), third)) << "closing changed nothing";
    EXPECT_FALSE(tree->doc.treeModified());
}

// A version's node count and changes are worked out once and kept; a version that comes
// to follow another one (the one between went) is compared again.
TEST_F(HistoryTest, ChangesAreWorkedOutOnceAgainstTheSameVersion) {
    saveThreeTimes();
    VersionStore store(historyDatabasePath());
    const std::string key = historyKey(file);
    const std::vector<VersionRow> first = historyRows(store, key);
    ASSERT_EQ(first.size(), 3u);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(historyDatabasePath().c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "UPDATE content SET data = x'00'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    std::vector<VersionRow> again;
    ASSERT_NO_THROW(again = historyRows(store, key)) << "no version was read again";
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].nodes, first[i].nodes);
        EXPECT_EQ(again[i].added, first[i].added);
        EXPECT_EQ(again[i].changed, first[i].changed);
    }
    store.remove(key, 2);
    EXPECT_THROW(historyRows(store, key), AppError) << "the third is compared with the first now";
}

TEST_F(HistoryTest, AFileNeverSavedHasNoHistory) {
    answer({MsgResult::OK});
    tree->mnuHistory->userClick();
    EXPECT_EQ(boxTexts().back(), "The tree has not been saved to a file yet, so it has no history.");
}

TEST_F(HistoryTest, TheSettingTurnsTheHistoryOff) {
    globalOptions().putStrVal("HISTORY", "0");
    add(root(), "one");
    save();
    save();
    EXPECT_FALSE(isRegularFile(historyDatabasePath()));
}

// The faults of the store: the save happens all the same and the log line says which
// versions were not kept.
TEST_F(HistoryTest, ALockedStoreDoesNotStopTheSaveAndTheLogLineSaysSo) {
    add(root(), "one");
    save();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(historyDatabasePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    add(root(), "two");
    save();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NE(testing_util::readBytes(file).find("two"), std::string::npos) << "the file was saved";
    const std::string log = tree->txtLog.text();
    EXPECT_NE(log.find("Not kept in the history: the version it replaced and the one saved now of "), std::string::npos) << log;
    EXPECT_NE(log.find("locked"), std::string::npos) << log;
    EXPECT_NE(testing_util::logText(folder).find("Not kept in the history"), std::string::npos);
    EXPECT_EQ(VersionStore(historyDatabasePath()).list(historyKey(file)).size(), 1u);
}

TEST_F(HistoryTest, ADamagedStoreIsMovedAsideAndTheVersionsAreKeptInANewOne) {
    add(root(), "one");
    save();
    testing_util::writeBytes(historyDatabasePath(), std::string(8192, '\x07'));
    add(root(), "two");
    save();
    EXPECT_NE(tree->txtLog.text().find("moved aside"), std::string::npos) << tree->txtLog.text();
    EXPECT_EQ(VersionStore(historyDatabasePath()).list(historyKey(file)).size(), 2u);
    bool aside = false;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        aside = aside || e.path().filename().string().rfind("history.sqlite.damaged-", 0) == 0;
    EXPECT_TRUE(aside);
}

TEST_F(HistoryTest, AStateFolderThatCannotBeMadeDoesNotStopTheSave) {
    AppFolders f = portableFolders(folder.string());
    f.stateFolder = (folder / "blocked" / "state").string();
    testing_util::writeBytes(folder / "blocked", "a file where the folder should be");
    hp.setFolders(f);
    add(root(), "one");
    save();
    EXPECT_NE(testing_util::readBytes(file).find("one"), std::string::npos);
    EXPECT_NE(tree->txtLog.text().find("Not kept in the history: the version saved now of"), std::string::npos) << tree->txtLog.text();
}

}  // namespace
}  // namespace frondel::testing

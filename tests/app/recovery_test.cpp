// The recovery copy: written once, two seconds after a change; exact for any text; gone
// after Save, New, Open and Quit; offered at the next start when its editor stopped,
// never taken from an editor still running; set aside with a message when damaged.
#include "app_fixture.h"

#include <unistd.h>

#include "app/recoveryfile.h"
#include "support/generale.h"
#include "support/textfile.h"
#include "support/utf8.h"

namespace frondel::testing {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecoveryTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        open();
    }
    // The scratch folder is the program's portable folder, its state folder too.
    fs::path stateDir() const { return folder / "recovery"; }
    // The files in the recovery folder, by name.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (fs::directory_iterator it(stateDir(), ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    TreeNode* addUnder(TreeNode* parent) {
        select(parent);
        tree->mnuAdd_Click();
        return parent->lastChild();
    }
    // The copy of the current tree, written now.
    void writeCopy() {
        hp.advanceTimers(Recovery::kDelayMs);
        ASSERT_FALSE(tree->recovery.copyPath().empty());
    }
    // Makes this window's copy look like one left by an editor that stopped: the side
    // file names a process that is gone (this process number with another start time),
    // and the window goes without a word, as in a crash.
    FoundCopy leaveBehind() {
        writeCopy();
        FoundCopy c;
        c.copyPath = tree->recovery.copyPath();
        c.infoPath = c.copyPath.substr(0, c.copyPath.size() - 5) + ".info";
        std::string info = readAll(c.infoPath);
        const size_t at = info.find("start=");
        info = info.substr(0, at) + "start=gone\r\n";
        std::ofstream(c.infoPath, std::ios::binary | std::ios::trunc) << info;
        // Named as that other process would have named them.
        const std::string name = fs::path(c.copyPath).stem().string();
        const fs::path base = stateDir() / ("999999-gone" + name.substr(name.rfind('-')));
        fs::rename(c.copyPath, base.string() + ".copy");
        fs::rename(c.infoPath, base.string() + ".info");
        c.copyPath = base.string() + ".copy";
        c.infoPath = base.string() + ".info";
        tree.reset();
        return c;
    }
    // A new editor starting up, as main() starts it.
    void startAgain(const std::string& file = "") {
        open();
        tree->startUp(file);
    }
};

TEST_F(RecoveryTest, OneWriteTwoSecondsAfterTheFirstUnsavedChange) {
    addUnder(root());
    EXPECT_EQ(hp.pendingTimers(), 1u);
    EXPECT_EQ(hp.nextTimerIn(), 2000);
    hp.advanceTimers(1500);
    addUnder(root());  // covered by the write already due
    addUnder(root());
    EXPECT_EQ(hp.pendingTimers(), 1u);
    EXPECT_TRUE(files().empty());
    hp.advanceTimers(499);
    EXPECT_TRUE(files().empty());
    hp.advanceTimers(1);
    ASSERT_EQ(files().size(), 2u);  // the copy and its side file
    EXPECT_EQ(hp.pendingTimers(), 0u);
    Tree other;
    other.load();
    readRecoveryFile(other.doc, tree->recovery.copyPath());
    EXPECT_EQ(other.doc.nodeCount(), 3);
    // Undo back to the saved state: the copy goes at the next write.
    for (int i = 0; i < 3; ++i) tree->mnuUndo_Click();
    EXPECT_FALSE(tree->doc.treeModified());
    hp.advanceTimers(2000);
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(RecoveryTest, TheCopyHoldsAnyTextExactly) {
    const std::string texts[] = {"a|b|c", "100% %41 %", "two\r\nlines\rand\n", "\x01\x7f\t",
                                 "caf\xc3\xa9 \xe2\x82\xac", "bad \xff\xfe utf-8 \xc3", " spaced ", ""};
    TreeNode* parent = root();
    for (const auto& s : texts) {
        TreeNode* n = addUnder(parent);
        n->setText(s);
        n->setTag(s + "|tag");
        n->setImage(s.empty() ? "Open" : s);
        parent = n;
    }
    TreeNode* extra = addUnder(root());
    tree->doc.nodeData.remove(extra->key());  // a node without a record
    tree->doc.nodeData.item(parent->key()).setObjtype(-7);
    root()->setTag("root tag");
    root()->setExpanded(false);
    tree->doc.keyCounter = 123456;
    writeCopy();

    Tree other;
    other.load();
    readRecoveryFile(other.doc, tree->recovery.copyPath());
    std::vector<std::string> want, got;
    auto describe = [](const TreeDocument& d, std::vector<std::string>& out) {
        d.forEach([&](TreeNode* n) {
            const cData* rec = d.nodeData.find(n->key());
            out.push_back(std::string(n->key()) + "|" + std::string(n->text()) + "|" + std::string(n->tag()) + "|" +
                          std::string(n->image()) + "|" + (n->expanded() ? "open" : "shut") + "|" +
                          (rec ? std::to_string(rec->objtype()) : "none") + "|" + std::to_string(n->row()));
        });
    };
    describe(tree->doc, want);
    describe(other.doc, got);
    EXPECT_EQ(got, want);
    EXPECT_EQ(other.doc.nodeCount(), tree->doc.nodeCount());
    EXPECT_EQ(other.doc.nodeData.count(), tree->doc.nodeData.count());
    EXPECT_EQ(other.doc.keyCounter, 123456);
    // The file itself is valid UTF-8 whatever the texts hold.
    EXPECT_TRUE(isValidUtf8(readAll(tree->recovery.copyPath())));
}

TEST_F(RecoveryTest, SaveNewOpenAndQuitDeleteTheCopy) {
    const std::string file = path("t.tre");
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Save", [&] {
             answer({MsgResult::OK});
             chooseFile(file);
             ASSERT_TRUE(tree->saveXml());
         }},
        {"New, not saving", [&] {
             answer({MsgResult::No});
             tree->mnuNew_Click();
         }},
        {"Open", [&] {
             answer({MsgResult::No, MsgResult::OK});
             chooseFile(file);
             ASSERT_TRUE(tree->openXml());
         }},
        {"Quit, not saving", [&] {
             answer({MsgResult::No});
             int16_t cancel = 0;
             tree->Form_QueryUnload(cancel, 0);
             EXPECT_EQ(cancel, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addUnder(root());
        writeCopy();
        EXPECT_EQ(files().size(), 2u);
        c.act();
        EXPECT_TRUE(files().empty());
        EXPECT_FALSE(tree->recovery.writePending());
    }
    // Quit cancelled in the save prompt keeps the copy.
    addUnder(root());
    writeCopy();
    answer({MsgResult::Cancel});
    int16_t cancel = 0;
    tree->Form_QueryUnload(cancel, 0);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(RecoveryTest, AFailedWriteGoesToTheLogWithoutABox) {
    // A file stands where the recovery folder would be made.
    std::ofstream(folder / "recovery") << "in the way";
    addUnder(root());
    hp.advanceTimers(Recovery::kDelayMs);
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(tree->recovery.copyPath().empty());
    EXPECT_NE(readAll(logFilePath()).find("Recovery copy not written"), std::string::npos);
    // The editor carries on, and tries again after the next change.
    addUnder(root());
    EXPECT_EQ(hp.pendingTimers(), 1u);
}

TEST_F(RecoveryTest, AtStartYesTakesTheCopyUnderTheOriginalName) {
    tree->doc.currentFile = path("work.tre");
    TreeNode* a = addUnder(root());
    a->setText("kept | text");
    addUnder(a);
    const int16_t count = tree->doc.nodeCount();
    const FoundCopy old = leaveBehind();

    answer({MsgResult::Yes});
    startAgain();
    ASSERT_EQ(hp.boxes.size(), 1u);
    const auto& box = hp.boxes[0].request;
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_NE(box.text.find(path("work.tre")), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(" at 20"), std::string::npos) << box.text;  // the time of the copy
    EXPECT_EQ(tree->doc.currentFile, path("work.tre"));
    EXPECT_EQ(tree->caption(), "FRONDEL (work.tre) *");  // the changes are not in the file
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.nodeCount(), count);
    EXPECT_EQ(tree->txtNnodes.text(), std::to_string(count));
    ASSERT_EQ(root()->childCount(), 1);
    EXPECT_EQ(root()->firstChild()->text(), "kept | text");
    // The old copy is gone; this editor keeps its own.
    EXPECT_FALSE(fs::exists(old.copyPath));
    EXPECT_FALSE(fs::exists(old.infoPath));
    EXPECT_EQ(files().size(), 2u);
    // Undo has nothing to take back, and no state counts as saved.
    tree->mnuEdit.userOpen();
    EXPECT_FALSE(tree->mnuUndo.enabled());
    // Save writes the original file (Save anyway: a text tree cannot hold the "|").
    answer({MsgResult::OK, MsgResult::OK});
    chooseFile(path("work.tre"));
    ASSERT_TRUE(tree->saveXml());
    EXPECT_TRUE(fs::exists(path("work.tre")));
    EXPECT_TRUE(files().empty());
}

TEST_F(RecoveryTest, AtStartNoDeletesTheCopy) {
    addUnder(root());
    leaveBehind();
    answer({MsgResult::No});
    startAgain();
    EXPECT_EQ(hp.boxes.size(), 1u);
    EXPECT_EQ(tree->doc.nodeCount(), 0);
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_TRUE(files().empty());
}

TEST_F(RecoveryTest, AStartUpFileIsAskedAboutOnlyForItsOwnCopy) {
    // A file to open, and a copy of changes to another file.
    {
        tree->doc.currentFile = path("other.tre");
        addUnder(root());
        answer({MsgResult::OK});
        chooseFile(path("start.tre"));
        ASSERT_TRUE(tree->saveXml());
        tree->doc.currentFile = path("other.tre");
        addUnder(root());
        leaveBehind();
    }
    hp.boxes.clear();
    startAgain(path("start.tre"));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(tree->doc.currentFile, path("start.tre"));
    EXPECT_EQ(files().size(), 2u);  // left for a start without a file

    // Changes to start.tre left behind: asked about when start.tre is opened.
    tree->doc.currentFile = path("start.tre");
    addUnder(root());
    addUnder(root());
    leaveBehind();
    hp.boxes.clear();
    answer({MsgResult::Yes});
    startAgain(path("start.tre"));
    ASSERT_EQ(hp.boxes.size(), 1u);
    EXPECT_NE(hp.boxes[0].request.text.find(path("start.tre")), std::string::npos);
    EXPECT_EQ(tree->doc.nodeCount(), 3);
    EXPECT_TRUE(tree->doc.treeModified());
}

TEST_F(RecoveryTest, ACopyOfARunningEditorIsLeftAlone) {
    addUnder(root());
    writeCopy();
    // The parent process runs: its copy is not taken, not asked about, not deleted.
    std::string info = readAll(tree->recovery.copyPath().substr(0, tree->recovery.copyPath().size() - 5) + ".info");
    const ProcessIdentity parent{static_cast<int64_t>(::getppid()), ""};
    ASSERT_TRUE(processRunning(parent));
    EXPECT_TRUE(processRunning(currentProcess()));
    EXPECT_FALSE(processRunning({currentProcess().pid, "not its start"}));
    const std::string copy = tree->recovery.copyPath();
    tree.reset();
    startAgain();  // this process, as the other editor, still runs
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(fs::exists(copy));
}

TEST_F(RecoveryTest, ADamagedCopyIsReportedAndSetAside) {
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"a changed text", [](std::string& s) { s[s.rfind("newNode") + 1] = 'X'; }},
        {"cut short", [](std::string& s) { s.resize(s.size() / 2); }},
        {"a broken escape", [](std::string& s) { s.insert(s.rfind("newNode"), "%Z"); }},
        {"not a copy at all", [](std::string& s) { s = "VERSION 1.00\r\n"; }},
        {"empty", [](std::string& s) { s.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : files()) fs::remove(stateDir() / f);
        addUnder(root());
        const FoundCopy left = leaveBehind();
        std::string bytes = readAll(left.copyPath);
        c.damage(bytes);
        std::ofstream(left.copyPath, std::ios::binary | std::ios::trunc) << bytes;

        hp.boxes.clear();
        answer({MsgResult::Yes, MsgResult::OK});
        startAgain();
        ASSERT_EQ(hp.boxes.size(), 2u);
        const std::string& msg = hp.boxes[1].request.text;
        EXPECT_NE(msg.find("cannot be read"), std::string::npos) << msg;
        EXPECT_NE(msg.find("set aside as " + left.copyPath + ".damaged"), std::string::npos) << msg;
        EXPECT_EQ(readAll(left.copyPath + ".damaged"), bytes);  // kept, not deleted
        EXPECT_FALSE(fs::exists(left.copyPath));
        EXPECT_EQ(tree->doc.nodeCount(), 0);
        EXPECT_FALSE(tree->doc.treeModified());
        // Set aside, it is not offered again.
        hp.boxes.clear();
        startAgain();
        EXPECT_TRUE(boxTexts().empty());
    }
    // A side file that cannot be read: a message, and it is set aside too.
    for (const auto& f : files()) fs::remove(stateDir() / f);
    fs::create_directories(stateDir());
    std::ofstream(stateDir() / "9-9-0.info") << "garbage";
    answer({MsgResult::OK});
    startAgain();
    ASSERT_EQ(hp.boxes.size(), 1u);
    EXPECT_NE(hp.boxes[0].request.text.find("set aside"), std::string::npos);
    EXPECT_TRUE(fs::exists(stateDir() / "9-9-0.info.damaged"));
}

}  // namespace
}  // namespace frondel::testing

// The recovery copy: written once, two seconds after a change; exact for any text; gone
// after Save, New, Open and Quit; offered at the next start, and whenever its file is
// opened, when its editor stopped, newest first; never taken from an editor still
// running; set aside with a message when damaged or when its counts disagree; offered
// beside a damaged side file; a write that fails told once per cause; the folder and its
// files the user's alone and never written through a link.
#include "app_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "app/recoveryfile.h"
#include "support/errors.h"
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
    // A copy and its side file as an editor that stopped (process 999999) left them under
    // name ("999999-gone-" + hash); the side file says the changes belong to file.
    FoundCopy plant(const std::string& name, const std::string& copy, const std::string& file) {
        fs::create_directories(stateDir());
        fs::permissions(stateDir(), fs::perms::owner_all, fs::perm_options::replace);
        FoundCopy c;
        c.copyPath = (stateDir() / (name + ".copy")).string();
        c.infoPath = (stateDir() / (name + ".info")).string();
        std::ofstream(c.copyPath, std::ios::binary) << copy;
        std::ofstream(c.infoPath, std::ios::binary)
            << "file=" + file + "\r\ntime=2024-01-01 00:00:00\r\npid=999999\r\nstart=gone\r\n";
        return c;
    }
};

// The check value written into a copy of the current form: the CRC-32 of every byte
// before it, 8 hex digits.
std::string sealed(std::string upToCheck) {
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(upToCheck.data()), static_cast<uInt>(upToCheck.size()));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", crc & 0xFFFFFFFFUL);
    return upToCheck + hex + "\r\n";
}

// A copy with its check value made again after a change, so that only the other checks
// can find what was changed.
std::string resealed(const std::string& copy) {
    const size_t end = copy.rfind("\r\nend|");
    const size_t bar = copy.rfind('|');
    return end == std::string::npos || bar < end ? copy : sealed(copy.substr(0, bar + 1));
}

// A copy of a root with nodes children below it, whose header says count; the check
// value matches.
std::string copyOf(int nodes, int count) {
    std::string s = "FRONDEL RECOVERY 2\r\nkeycounter|" + std::to_string(nodes) + "\r\nnodecount|" +
                    std::to_string(count) + "\r\n0|1|0|Root|Root|Root|\r\n";
    for (int i = 1; i <= nodes; ++i) s += "1|0|0|0_" + std::to_string(i) + "|n" + std::to_string(i) + "|Close|\r\n";
    return sealed(s + "end|" + std::to_string(nodes + 1) + "|");
}

// The mode bits of a file or folder itself.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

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

TEST_F(RecoveryTest, AFailedWriteIsToldOncePerCauseAndAgainWhenItWorks) {
    // A file stands where the recovery folder would be made: a box at the first failure,
    // the mark in the log line with the problem as its tooltip, an entry in the log.
    std::ofstream(folder / "recovery") << "in the way";
    answer({MsgResult::OK});
    addUnder(root());
    hp.advanceTimers(Recovery::kDelayMs);
    ASSERT_EQ(hp.boxes.size(), 1u);
    EXPECT_EQ(hp.boxes[0].request.title, Tree::kRecoveryBoxTitle);
    EXPECT_NE(hp.boxes[0].request.text.find(stateDir().string()), std::string::npos) << hp.boxes[0].request.text;
    EXPECT_TRUE(tree->recovery.copyPath().empty());
    EXPECT_EQ(tree->txtLog.text(), Tree::kRecoveryMark);
    EXPECT_NE(tree->txtLog.toolTip().find(stateDir().string()), std::string::npos) << tree->txtLog.toolTip();
    EXPECT_NE(readAll(logFilePath()).find("Recovery copy not written"), std::string::npos);
    // The same cause again: no second box, and the mark stays when another node is shown.
    TreeNode* other = addUnder(root());
    hp.advanceTimers(Recovery::kDelayMs);
    EXPECT_EQ(hp.boxes.size(), 1u);
    select(other);
    EXPECT_EQ(tree->txtLog.text(), Tree::kRecoveryMark);

    // Writing works again: said in the log line and the log, without a box.
    fs::remove(folder / "recovery");
    addUnder(root());
    hp.advanceTimers(Recovery::kDelayMs);
    EXPECT_EQ(hp.boxes.size(), 1u);
    EXPECT_FALSE(tree->recovery.copyPath().empty());
    EXPECT_EQ(tree->txtLog.text(), Tree::kRecoveryWritten);
    EXPECT_EQ(tree->txtLog.toolTip(), "");
    EXPECT_NE(readAll(logFilePath()).find("Recovery copy written again"), std::string::npos);
    select(other);
    EXPECT_EQ(tree->txtLog.text(), Tree::kHint);

    // Another cause (a full disk) is told again, once.
    TextFileFaults::failAfterBytes(0);
    answer({MsgResult::OK});
    addUnder(root());
    hp.advanceTimers(Recovery::kDelayMs);
    addUnder(root());
    hp.advanceTimers(Recovery::kDelayMs);
    TextFileFaults::reset();
    ASSERT_EQ(hp.boxes.size(), 2u);
    EXPECT_NE(hp.boxes[1].request.text.find("Disk full"), std::string::npos) << hp.boxes[1].request.text;
    // The editor carries on, and tries again after the next change.
    addUnder(root());
    EXPECT_EQ(hp.pendingTimers(), 1u);
}

TEST_F(RecoveryTest, ALinkInPlaceOfACopyIsNeverWrittenThrough) {
    addUnder(root());
    writeCopy();
    const std::string copy = tree->recovery.copyPath();
    const std::string info = copy.substr(0, copy.size() - 5) + ".info";
    const std::string victim = path("letter.txt");
    std::ofstream(victim, std::ios::binary) << "the user's letter";
    fs::remove(copy);
    fs::create_symlink(victim, copy);
    answer({MsgResult::OK});
    addUnder(root());
    hp.advanceTimers(Recovery::kDelayMs);
    EXPECT_EQ(readAll(victim), "the user's letter");
    EXPECT_TRUE(fs::is_symlink(copy));
    ASSERT_EQ(hp.boxes.size(), 1u);
    EXPECT_NE(hp.boxes[0].request.text.find("symbolic link"), std::string::npos) << hp.boxes[0].request.text;
    // Nor is one read: a side file that is a link counts as damaged and is set aside.
    fs::remove(copy);
    tree.reset();
    const FoundCopy left = plant("999999-gone-0000000000000001", copyOf(1, 1), path("x.tre"));
    fs::remove(left.infoPath);
    fs::create_symlink(info, left.infoPath);
    fs::remove(left.copyPath);
    hp.boxes.clear();
    answer({MsgResult::OK});
    startAgain();
    ASSERT_EQ(hp.boxes.size(), 1u);
    EXPECT_NE(hp.boxes[0].request.text.find("set aside"), std::string::npos) << hp.boxes[0].request.text;
}

TEST_F(RecoveryTest, TheFolderAndItsFilesAreTheUsersAlone) {
    addUnder(root());
    writeCopy();
    const std::string copy = tree->recovery.copyPath();
    EXPECT_EQ(modeOf(stateDir().string()), 0700u);
    EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_EQ(modeOf(copy.substr(0, copy.size() - 5) + ".info"), 0600u);
}

TEST_F(RecoveryTest, AnUnsafeRecoveryFolderIsRefusedAtStartWithAMessage) {
    const fs::path elsewhere = folder / "elsewhere";
    const struct {
        const char* what;
        std::function<void()> make;  // a recovery folder that holds a copy left behind
        const char* problem;
    } cases[] = {
        {"a link to a folder", [&] {
             plant("999999-gone-0000000000000001", copyOf(1, 1), path("x.tre"));
             fs::rename(stateDir(), elsewhere);
             fs::create_directory_symlink(elsewhere, stateDir());
         }, "symbolic link"},
        {"writable by everyone", [&] {
             plant("999999-gone-0000000000000001", copyOf(1, 1), path("x.tre"));
             fs::permissions(stateDir(), fs::perms(0777));
         }, "Other users can write"},
        {"another user's", [&] {
             plant("999999-gone-0000000000000001", copyOf(1, 1), path("x.tre"));
             if (::geteuid() == 0) ASSERT_EQ(::chown(stateDir().c_str(), 65534, 65534), 0);
         }, "belongs to another user"},
    };
    for (const auto& c : cases) {
        if (std::string(c.what) == "another user's" && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.what);
        tree.reset();
        fs::remove_all(stateDir());
        fs::remove_all(elsewhere);
        c.make();
        hp.boxes.clear();
        answer({MsgResult::OK});
        startAgain();
        // One message naming the folder; the copy in it is not offered.
        ASSERT_EQ(hp.boxes.size(), 1u);
        const std::string& text = hp.boxes[0].request.text;
        EXPECT_NE(text.find(stateDir().string()), std::string::npos) << text;
        EXPECT_NE(text.find(c.problem), std::string::npos) << text;
        EXPECT_EQ(tree->doc.nodeCount(), 0);
        EXPECT_EQ(tree->txtLog.text(), Tree::kRecoveryMark);
        // Nothing is written into it, and the same problem is not told again.
        addUnder(root());
        hp.advanceTimers(Recovery::kDelayMs);
        EXPECT_EQ(hp.boxes.size(), 1u);
        EXPECT_TRUE(tree->recovery.copyPath().empty());
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(stateDir())) files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 2u);
    }
    tree.reset();
    fs::permissions(stateDir(), fs::perms(0700));
    ::chown(stateDir().c_str(), ::geteuid(), ::getegid());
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
    // Each damages a copy of a root with one child; why is found in the reason given.
    const auto replaced = [](std::string& s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
    };
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* why;
    } cases[] = {
        {"a changed text", [](std::string& s) { s[s.rfind("newNode") + 1] = 'X'; }, "check value"},
        {"cut short", [](std::string& s) { s.resize(s.size() / 2); }, ""},
        {"a broken escape", [](std::string& s) { s.insert(s.rfind("newNode"), "%Z"); }, ""},
        {"not a copy at all", [](std::string& s) { s = "VERSION 1.00\r\n"; }, "not a recovery copy"},
        {"empty", [](std::string& s) { s.clear(); }, ""},
        {"a changed header", [&](std::string& s) { replaced(s, "keycounter|", "keycounter|9"); }, "check value"},
        {"a node count that disagrees with the node lines",
         [&](std::string& s) {
             replaced(s, "nodecount|1", "nodecount|0");
             s = resealed(s);
         },
         "the node count says 0 but the copy holds 1 nodes"},
        {"an end line that disagrees with the node lines",
         [&](std::string& s) {
             replaced(s, "\r\nend|2|", "\r\nend|3|");
             s = resealed(s);
         },
         "nodes are missing"},
        {"a count of 0 beside 31,998 nodes", [](std::string& s) { s = copyOf(31998, 0); },
         "the node count says 0 but the copy holds 31998 nodes"},
        {"more nodes than a tree holds", [](std::string& s) { s = copyOf(32768, 32767); },
         "more nodes than a tree holds"},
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
        EXPECT_NE(msg.find(c.why), std::string::npos) << msg;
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

TEST_F(RecoveryTest, CopiesOfTheFirstFormAreStillRead) {
    const std::string fixture = std::string(FRONDEL_FIXTURES) + "/recovery/first_form.copy";
    Tree other;
    other.load();
    readRecoveryFile(other.doc, fixture);
    EXPECT_EQ(other.doc.nodeCount(), 3);
    EXPECT_EQ(other.doc.keyCounter, 3);
    ASSERT_EQ(other.doc.root()->childCount(), 2);
    EXPECT_EQ(other.doc.root()->firstChild()->text(), "plan | v1");
    EXPECT_EQ(other.doc.root()->firstChild()->firstChild()->text(), "caf\xc3\xa9");
    // Their check value leaves the header out; the count is checked against the lines.
    std::string bytes = readAll(fixture);
    bytes.replace(bytes.find("nodecount|3"), 11, "nodecount|0");
    const std::string changed = path("changed.copy");
    std::ofstream(changed, std::ios::binary) << bytes;
    try {
        readRecoveryFile(other.doc, changed);
        ADD_FAILURE() << "a first-form copy whose count disagrees was read";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
        EXPECT_NE(e.description().find("the node count says 0"), std::string::npos) << e.description();
    }
}

TEST_F(RecoveryTest, ACopyBesideADamagedSideFileIsOfferedByWhatCanBeRead) {
    tree.reset();
    const std::string work = path("work.tre");
    const struct {
        const char* what;
        std::string info;
        std::string named;  // what the question names the changes by
        std::string currentFile;  // the tree's file once the copy is taken
    } cases[] = {
        {"nothing readable", "\x01garbage%Z", "cannot be read from the damaged description", Tree::kNewFile},
        {"the file readable, the process not", "file=" + work + "\r\npid=x%Z\r\n", "the changes to " + work, work},
        {"a link", "", "cannot be read from the damaged description", Tree::kNewFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(stateDir());
        const FoundCopy left = plant("999999-gone-0000000000000002", copyOf(2, 2), work);
        if (c.info.empty()) {
            fs::remove(left.infoPath);
            fs::create_symlink(path("nothing"), left.infoPath);
        } else {
            std::ofstream(left.infoPath, std::ios::binary | std::ios::trunc) << c.info;
        }
        hp.boxes.clear();
        answer({MsgResult::Yes});
        startAgain();
        ASSERT_EQ(hp.boxes.size(), 1u);
        const std::string& text = hp.boxes[0].request.text;
        EXPECT_EQ(hp.boxes[0].request.buttons, MsgButtons::YesNo);
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        EXPECT_NE(text.find(" at 20"), std::string::npos) << text;
        EXPECT_EQ(tree->doc.nodeCount(), 2);
        EXPECT_EQ(tree->doc.currentFile, c.currentFile);
        EXPECT_TRUE(tree->doc.treeModified());
        // The old copy went once this editor's own held the changes.
        EXPECT_FALSE(fs::exists(fs::symlink_status(left.copyPath)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(left.infoPath)));
        EXPECT_EQ(files().size(), 2u);
        tree.reset();
    }
    // The copy's name tells the editor that writes it: while that one runs, its copy
    // stays where it is, unasked.
    fs::remove_all(stateDir());
    const ProcessIdentity me = currentProcess();
    const FoundCopy mine = plant(std::to_string(me.pid) + "-" + (me.start.empty() ? "0" : me.start) + "-0000000000000003",
                                 copyOf(2, 2), work);
    std::ofstream(mine.infoPath, std::ios::binary | std::ios::trunc) << "garbage";
    hp.boxes.clear();
    startAgain();
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(fs::exists(mine.copyPath));
}

TEST_F(RecoveryTest, CopiesAreOfferedNewestFirstAtFullResolution) {
    tree.reset();
    // Two editors stopped within one second; the newer one's copy sorts last by name.
    const FoundCopy older = plant("999998-gone-0000000000000004", copyOf(1, 1), path("older.tre"));
    const FoundCopy newer = plant("999999-gone-0000000000000005", copyOf(1, 1), path("newer.tre"));
    const auto setTime = [](const std::string& p, long ns) {
        const timespec times[2] = {{1700000000, ns}, {1700000000, ns}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    };
    setTime(older.copyPath, 100000000);
    setTime(newer.copyPath, 800000000);
    answer({MsgResult::No, MsgResult::No});
    startAgain();
    ASSERT_EQ(hp.boxes.size(), 2u);
    EXPECT_NE(hp.boxes[0].request.text.find(path("newer.tre")), std::string::npos) << hp.boxes[0].request.text;
    EXPECT_NE(hp.boxes[1].request.text.find(path("older.tre")), std::string::npos) << hp.boxes[1].request.text;
}

TEST_F(RecoveryTest, RecoveryIsOfferedWheneverItsFileIsOpened) {
    const std::string file = path("plan.tre");
    std::ofstream(file, std::ios::binary) << "VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|0|0|on disk|Close|\r\n";
    const struct {
        const char* how;
        std::function<void()> openIt;
    } ways[] = {
        {"Open", [&] {
             answer({MsgResult::OK});  // the notice before the dialog
             chooseFile(file);
             tree->mnuOpen_Click();
         }},
        {"Recent files", [&] { tree->openRecent(file); }},
        {"the command line", [&] { tree->startUp(file); }},
    };
    for (const auto& w : ways) {
        for (const MsgResult reply : {MsgResult::Yes, MsgResult::No}) {
            SCOPED_TRACE(std::string(w.how) + (reply == MsgResult::Yes ? ", Yes" : ", No"));
            tree.reset();
            fs::remove_all(stateDir());
            const FoundCopy left = plant("999999-gone-0000000000000006", copyOf(3, 3), file);
            // Changes to another file are not asked about.
            plant("999999-gone-0000000000000007", copyOf(1, 1), path("other.tre"));
            open();
            hp.boxes.clear();
            // The question names the file and the time, and the copy is there while it
            // is asked.
            bool copyThere = false;
            hp.onUnexpectedBox = [&](const MessageBoxRequest& r) {
                EXPECT_NE(r.text.find(file), std::string::npos) << r.text;
                EXPECT_NE(r.text.find(" at 20"), std::string::npos) << r.text;
                copyThere = fs::exists(left.copyPath) && fs::exists(left.infoPath);
                return reply;
            };
            w.openIt();
            hp.onUnexpectedBox = nullptr;
            EXPECT_TRUE(copyThere);
            EXPECT_EQ(tree->doc.currentFile, file);
            if (reply == MsgResult::Yes) {
                EXPECT_EQ(tree->doc.nodeCount(), 3);
                EXPECT_TRUE(tree->doc.treeModified());
            } else {
                ASSERT_EQ(tree->doc.nodeCount(), 1);
                EXPECT_EQ(root()->firstChild()->text(), "on disk");
                EXPECT_FALSE(tree->doc.treeModified());
            }
            EXPECT_FALSE(fs::exists(left.copyPath));
            EXPECT_TRUE(fs::exists(stateDir() / "999999-gone-0000000000000007.copy"));
        }
    }
}

}  // namespace
}  // namespace frondel::testing

// Saving onto a failing disk: for Save, Save as, the options dialog's OK and the text tree
// save, each of these faults must end in a clear message while the file that was there
// stays byte for byte, no temporary file is left behind, the tree in memory is unchanged
// and still counts as modified (the options keep their new values):
//   - the target's folder is a regular file (the path cannot be created);
//   - the target's folder is read-only (checked in a child process without root's rights);
//   - the disk fills up in the middle of the save;
//   - the disk fails when the finished file is synced;
//   - the folder disappears between the file dialog (or the dialog's OK) and the write.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tree.h"
#include "formats/texttree.h"
#include "robust/robust_fixture.h"
#include "settings/coption.h"
#include "settings/frmoptions.h"
#include "winsys/headless.h"
#include "support/textfile.h"

namespace frondel::robust {
namespace {

enum class Command { Save, SaveAs, Options, TextTree };
enum class Fault { FolderIsFile, ReadOnlyFolder, DiskFullMidway, SyncFails, FolderVanishes };

// The notice before the Save dialog, which names the format the dialog proposes.
bool isSaveNotice(const std::string& box) {
    return box == "This option save the tree as XML file..." ||
           box == "This option saves the tree as a text tree file (.tre)...";
}

const char* commandName(Command c) {
    switch (c) {
    case Command::Save: return "Save";
    case Command::SaveAs: return "SaveAs";
    case Command::Options: return "OptionsOK";
    case Command::TextTree: return "TextTree";
    }
    return "?";
}

const char* faultName(Fault f) {
    switch (f) {
    case Fault::FolderIsFile: return "FolderIsFile";
    case Fault::ReadOnlyFolder: return "ReadOnlyFolder";
    case Fault::DiskFullMidway: return "DiskFullMidway";
    case Fault::SyncFails: return "SyncFails";
    case Fault::FolderVanishes: return "FolderVanishes";
    }
    return "?";
}

// A headless platform that can act right after the file dialog answered.
class DialogHookPlatform : public HeadlessPlatform {
public:
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override {
        auto answer = HeadlessPlatform::fileDialog(request);
        if (afterDialog) afterDialog();
        return answer;
    }
    std::function<void()> afterDialog;
};

// What a command left behind, gathered where it ran (possibly a child process).
struct Outcome {
    std::vector<std::string> boxes;
    bool modified = false;
    bool treeSame = false;
    bool optionKept = false;
    bool reported = false;  // the outcome came back from where the command ran
};

std::string serialise(const Outcome& o) {
    std::ostringstream s;
    s << o.modified << o.treeSame << o.optionKept << "\n";
    for (const auto& b : o.boxes) s << b.size() << "\n" << b;
    return s.str();
}

Outcome deserialise(const std::string& text) {
    Outcome o;
    if (text.size() < 4) return o;
    o.modified = text[0] == '1';
    o.treeSame = text[1] == '1';
    o.optionKept = text[2] == '1';
    size_t pos = 4;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) break;
        const size_t n = std::stoul(text.substr(pos, nl - pos));
        o.boxes.push_back(text.substr(nl + 1, n));
        pos = nl + 1 + n;
    }
    o.reported = true;
    return o;
}

// Runs f in a child process that has given up root's rights (user and group 65534) and
// hands back what it returned.
std::string runUnprivileged(const std::function<std::string()>& f) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            try {
                out = f();
            } catch (...) {
                out.clear();
            }
        }
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t w = ::write(fds[1], out.data() + done, out.size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t r;
    while ((r = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(r));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got;
}

struct Tuple {
    std::string key, text, tag, image;
    bool operator==(const Tuple&) const = default;
};

std::vector<Tuple> snapshot(const TreeView& tv) {
    std::vector<Tuple> out;
    tv.forEach([&](TreeNode* n) { out.push_back({std::string(n->key()), std::string(n->text()), std::string(n->tag()), std::string(n->image())}); });
    return out;
}

struct FaultCase {
    Command command;
    Fault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << commandName(c.command) << "/" << faultName(c.fault); }

class SaveFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        target = dir / "data";
        prog = dir / "prog";
        fs::create_directories(target);
        fs::create_directories(prog);
        // Readable and searchable for everyone, writable only by its owner (root).
        for (const auto& p : {dir, target, prog})
            fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        hp.setProgramFolder(prog.string());
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
        setPlatform(&hp);
        globalOptions() = cOption{};
        writeBytes((prog / kIniFileName).string(), kIni);
        fs::permissions(prog / kIniFileName, fs::perms::all);  // the file itself may be written

        tree = std::make_unique<Tree>();
        tree->load();
        TreeNode* r = tree->doc.root();
        // A tree large enough that a save takes several buffer loads.
        for (int i = 0; i < 40; ++i) {
            TreeNode* a = tree->AddNode(r, "", "node " + std::to_string(i), "tag " + std::to_string(i), "");
            for (int j = 0; j < 50; ++j) tree->AddNode(a, "", "child " + std::to_string(j), std::string(40, 'x'), "Leaf");
        }
        ASSERT_TRUE(tree->doc.treeModified());
        ASSERT_TRUE(hp.boxes.empty());
        before = snapshot(tree->TreeView1);
    }
    void TearDown() override {
        TextFileFaults::reset();
        tree.reset();
        globalOptions() = cOption{};
        setPlatform(nullptr);
    }

    // Runs the command under the fault and gathers the outcome where it ran.
    Outcome run(const FaultCase& c, const std::string& targetFile) {
        auto body = [&]() -> std::string {
            Outcome o;
            arm(c.fault, c.command);
            switch (c.command) {
            case Command::Save:
                tree->doc.currentFile = targetFile;
                hp.dialogAnswers.push_back(targetFile);
                tree->mnuSave.userClick();
                break;
            case Command::SaveAs:
                tree->doc.currentFile = (dir / "elsewhere.xml").string();
                hp.dialogAnswers.push_back(targetFile);
                tree->mnuSaveAs.userClick();
                break;
            case Command::Options:
                hp.modalUser = [&](Form& f) {
                    auto& d = dynamic_cast<frmOptions&>(f);
                    d.control("TBNAME").userSetText("Nuovo");
                    if (c.fault == Fault::FolderVanishes || c.fault == Fault::FolderIsFile) breakFolder(c.fault, prog);
                    d.cmdOK.userClick();
                };
                tree->mnuConfigure.userClick();
                break;
            case Command::TextTree:
                tree->doc.currentFile = targetFile;
                if (c.fault == Fault::FolderVanishes) breakFolder(c.fault, target);
                saveTextTree(tree->doc);
                break;
            }
            TextFileFaults::reset();
            o.boxes = hp.boxTexts();
            o.modified = tree->doc.treeModified();
            o.treeSame = snapshot(tree->TreeView1) == before;
            o.optionKept = globalOptions().hasKey("NAME") && globalOptions().getStrVal("NAME") == "Nuovo";
            return serialise(o);
        };
        if (c.fault == Fault::ReadOnlyFolder) return deserialise(runUnprivileged(body));
        return deserialise(body());
    }

    // Sets the fault up; the folder faults of the XML saves strike right after the dialog.
    void arm(Fault f, Command c) {
        switch (f) {
        case Fault::DiskFullMidway: TextFileFaults::failAfterBytes(c == Command::Options ? 20 : 5000); break;
        case Fault::SyncFails: TextFileFaults::failOnCommit(); break;
        case Fault::FolderVanishes:
            if (c == Command::Save || c == Command::SaveAs) hp.afterDialog = [this] { breakFolder(Fault::FolderVanishes, target); };
            break;
        default: break;
        }
    }

    // The folder goes away, or (FolderIsFile) is replaced by a regular file.
    static void breakFolder(Fault f, const fs::path& folder) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (f == Fault::FolderIsFile) writeBytes(folder.string(), "a file where the folder was");
    }

    static constexpr const char* kIni = "[Main]\r\nH=Titolo\r\nNAME=Nome|10|Mario\r\nFLAG=Bandiera|-1|1\r\n";

    testing_util::TempFolder tmp{"frondel_faults_"};
    DialogHookPlatform hp;
    fs::path dir = tmp.path(), target, prog;
    std::unique_ptr<Tree> tree;
    std::vector<Tuple> before;
};

// The temporary files a writer may have left in a folder.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && name[0] == '.') out.push_back(name);
    }
    return out;
}

TEST_P(SaveFaults, MessageShownAndNothingLost) {
    const FaultCase c = GetParam();
    const bool options = c.command == Command::Options;
    const std::string oldBytes = options ? std::string(kIni) : std::string("<?xml old file?>\r\nkeep me\r\n");
    fs::path file = options ? prog / kIniFileName : target / (c.command == Command::TextTree ? "tree.tre" : "tree.xml");
    // The file that was there before the save.
    fs::path old = file;
    if (c.fault == Fault::FolderIsFile && !options) {
        // The target's folder is a regular file: that file is what must survive.
        old = dir / "plain.txt";
        writeBytes(old.string(), oldBytes);
        file = old / "tree.xml";
    } else if (!options) {
        writeBytes(old.string(), oldBytes);
        fs::permissions(old, fs::perms::all);
    }

    const Outcome o = run(c, file.string());
    ASSERT_TRUE(o.reported) << "the command's outcome did not come back";

    // A clear message: the command's own failure text with the system's reason in it.
    std::vector<std::string> errors;
    // The notice and the question about what XML cannot keep (answered Save anyway) are
    // no failures.
    for (const auto& b : o.boxes)
        if (!isSaveNotice(b) && b.rfind("An XML file cannot hold", 0) != 0)
            errors.push_back(b);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(o.boxes);
    const std::string& msg = errors.front();
    std::string prefix, reason;
    switch (c.command) {
    case Command::Save:
    case Command::SaveAs:
        // A write that fails inside the writer is reported by the writer itself.
        prefix = c.fault == Fault::DiskFullMidway ? "XML.save.error:" : "Errore.xmlsave: ";
        break;
    case Command::TextTree: prefix = "Errore.treeexpandall: "; break;
    case Command::Options: prefix = "Impossibile salvare le impostazioni nel file " + file.string(); break;
    }
    switch (c.fault) {
    case Fault::FolderIsFile: reason = "Not a directory"; break;
    case Fault::ReadOnlyFolder: reason = "Permission denied"; break;
    case Fault::DiskFullMidway: reason = "No space left on device"; break;
    case Fault::SyncFails: reason = "Input/output error"; break;
    case Fault::FolderVanishes: reason = "No such file or directory"; break;
    }
    EXPECT_EQ(msg.substr(0, prefix.size()), prefix) << msg;
    EXPECT_NE(msg.find(reason), std::string::npos) << msg;

    // Nothing lost.
    const bool vanished = c.fault == Fault::FolderVanishes || (options && c.fault == Fault::FolderIsFile);
    if (!vanished) {
        EXPECT_EQ(readBytes(old.string()), oldBytes) << "the old file changed";
        EXPECT_EQ(leftovers(old.parent_path()), std::vector<std::string>{}) << "a temporary file was left behind";
    } else {
        // Nothing may be created in the folder's place.
        const fs::path folder = options ? prog : target;
        if (c.fault == Fault::FolderVanishes) {
            EXPECT_FALSE(fs::exists(folder)) << "the vanished folder came back";
        }
    }
    EXPECT_TRUE(o.modified) << "the tree no longer counts as modified";
    EXPECT_TRUE(o.treeSame) << "the tree in memory changed";
    if (options) {
        EXPECT_TRUE(o.optionKept) << "the option lost the value that could not be saved";
    }
}

std::vector<FaultCase> allCases() {
    std::vector<FaultCase> out;
    for (Command c : {Command::Save, Command::SaveAs, Command::Options, Command::TextTree})
        for (Fault f : {Fault::FolderIsFile, Fault::ReadOnlyFolder, Fault::DiskFullMidway, Fault::SyncFails,
                        Fault::FolderVanishes})
            out.push_back({c, f});
    return out;
}

// Quitting with unsaved changes, answering Yes to the save prompt, and the save failing
// on a full disk: the window stays open with the tree, New keeps the tree too.
using QuitFaults = SaveFaults;

TEST_F(QuitFaults, FailedSaveFromThePromptKeepsTheTree) {
    const std::string file = (target / "tree.xml").string();
    writeBytes(file, "old");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "Quit" : "New");
        hp.boxes.clear();
        hp.answers.push_back(MsgResult::Yes);  // save the changes?
        hp.answers.push_back(MsgResult::OK);   // the notice before the Save dialog
        hp.answers.push_back(MsgResult::OK);   // Save anyway, without the tags
        hp.dialogAnswers.push_back(file);
        TextFileFaults::failAfterBytes(100);
        if (round == 0) {
            int16_t cancel = 0;
            tree->Form_QueryUnload(cancel, 0);
            EXPECT_EQ(cancel, 1) << "the window closed after a failed save";
        } else {
            tree->mnuNew.userClick();
        }
        TextFileFaults::reset();
        const auto texts = hp.boxTexts();
        ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
        EXPECT_NE(texts[3].find("No space left on device"), std::string::npos) << texts[3];
        EXPECT_EQ(readBytes(file), "old");
        EXPECT_TRUE(tree->doc.treeModified());
        EXPECT_TRUE(snapshot(tree->TreeView1) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, SaveFaults, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& i) {
                             return std::string(commandName(i.param.command)) + "_" + faultName(i.param.fault);
                         });

}  // namespace
}  // namespace frondel::robust

namespace frondel::robust {
namespace {

// The same promise on a real disk that fills up: tests/scripts/full_disk.sh mounts a small
// tmpfs, puts tree.xml, tree.tre and a 16 KiB FRONDEL.ini on it, fills it up to its last
// 8 KiB and runs this test with FRONDEL_FULL_DISK_DIR set to it; every save needs more
// room than that. Without that variable the test is skipped.
TEST(RealFullDisk, SavesFailAndKeepTheOldFiles) {
    const char* where = std::getenv("FRONDEL_FULL_DISK_DIR");
    if (!where || !*where) GTEST_SKIP() << "run by tests/scripts/full_disk.sh on a full tmpfs";
    const fs::path disk = where;
    const std::string xml = (disk / "tree.xml").string(), tre = (disk / "tree.tre").string(),
                      ini = (disk / kIniFileName).string();
    const std::string oldXml = readBytes(xml), oldTre = readBytes(tre), oldIni = readBytes(ini);
    ASSERT_FALSE(oldXml.empty());
    ASSERT_FALSE(oldIni.empty());

    HeadlessPlatform hp;
    hp.setProgramFolder(disk.string());
    hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
    setPlatform(&hp);
    globalOptions() = cOption{};
    {
        Tree tree;
        tree.load();
        TreeNode* top = tree.AddNode(tree.doc.root(), "", "ROOT", "", "");
        for (int i = 0; i < 2000; ++i) tree.AddNode(top, "", "node" + std::to_string(i), "", "");
        ASSERT_EQ(hp.boxTexts(), std::vector<std::string>{});
        const auto before = snapshot(tree.TreeView1);

        hp.dialogAnswers.push_back(xml);
        tree.mnuSave.userClick();
        tree.doc.currentFile = tre;
        saveTextTree(tree.doc);
        hp.modalUser = [](Form& f) {
            auto& d = dynamic_cast<frmOptions&>(f);
            d.control("TBNAME").userSetText("Nuovo");
            d.cmdOK.userClick();
        };
        tree.mnuConfigure.userClick();

        std::vector<std::string> errors;
        for (const auto& b : hp.boxTexts())
            if (!isSaveNotice(b)) errors.push_back(b);
        ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(hp.boxTexts());
        for (const auto& e : errors) EXPECT_NE(e.find("No space left on device"), std::string::npos) << e;
        EXPECT_EQ(readBytes(xml), oldXml);
        EXPECT_EQ(readBytes(tre), oldTre);
        EXPECT_EQ(readBytes(ini), oldIni);
        EXPECT_EQ(leftovers(disk), std::vector<std::string>{});
        EXPECT_TRUE(tree.doc.treeModified());
        EXPECT_TRUE(snapshot(tree.TreeView1) == before);
        EXPECT_EQ(globalOptions().getStrVal("NAME"), "Nuovo");
    }
    globalOptions() = cOption{};
    setPlatform(nullptr);
}

}  // namespace
}  // namespace frondel::robust

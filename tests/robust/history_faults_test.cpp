// A save is never stopped by the version history: with the state folder read-only (in a
// child process without root's rights) or on a disk that is really full
// (tests/scripts/full_disk.sh), the document is written all the same, and the log line
// says once which versions were not kept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/tree.h"
#include "app/versions.h"
#include "robust/robust_fixture.h"
#include "settings/coption.h"
#include "winsys/headless.h"

namespace frondel::robust {
namespace {

constexpr const char* kSaveNotice = "This option save the tree as XML file...";

// Saves a small tree twice to target (the second save replaces the first) on a main
// window whose state folder is stateFolder, and returns "saved" when the file holds the
// second tree, then the log line after the second save.
std::string saveTwice(const std::string& stateFolder, const std::string& target) {
    HeadlessPlatform hp;
    AppFolders f = portableFolders(fs::path(target).parent_path().string());
    f.stateFolder = stateFolder;
    hp.setFolders(f);
    hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
    setPlatform(&hp);
    globalOptions() = cOption{};
    std::string out;
    {
        Tree tree;
        tree.load();
        tree.keepVersionsOfSaves();
        tree.AddNode(tree.doc.root(), "", "first", "", "");
        hp.dialogAnswers.push_back(target);
        tree.mnuSave.userClick();
        tree.AddNode(tree.doc.root(), "", "second", "", "");
        hp.dialogAnswers.push_back(target);
        tree.mnuSave.userClick();
        Tree::stopKeepingVersions();
        const std::string written = readBytes(target);
        out = written.find("second") != std::string::npos ? "saved\n" : "not saved\n";
        out += tree.txtLog.text();
        // Boxes of the history (others, such as the recent-file list's, are not its own).
        for (const auto& b : hp.boxTexts())
            if (b != kSaveNotice && b.find("in the history") != std::string::npos) out += "\nbox: " + b;
    }
    setPlatform(nullptr);
    globalOptions() = cOption{};
    return out;
}

TEST(HistoryFaults, AReadOnlyStateFolderDoesNotStopTheSave) {
    testing_util::TempFolder tmp{"frondel_history_ro_"};
    const fs::path docs = tmp.path() / "docs", state = tmp.path() / "state";
    fs::create_directories(docs);
    fs::create_directories(state);
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(docs, fs::perms::all);
    fs::permissions(state, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string target = (docs / "tree.tre").string();

    // The child gives up root's rights: the state folder is then really read-only to it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = "no rights dropped";
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) out = saveTwice(state.string(), target);
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(r));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);

    EXPECT_EQ(got.rfind("saved\n", 0), 0u) << got;
    EXPECT_NE(got.find("Not kept in the history: the version it replaced and the one saved now of"),
              std::string::npos) << got;
    EXPECT_EQ(got.find("box:"), std::string::npos) << "no message box: " << got;
    EXPECT_TRUE(fs::is_empty(state));
}

// tests/scripts/full_disk.sh runs this with FRONDEL_FULL_DISK_DIR on a full tmpfs: the
// state folder is there, the document on a disk with room.
TEST(FullDiskHistory, AFullDiskUnderTheHistoryDoesNotStopTheSave) {
    const char* where = std::getenv("FRONDEL_FULL_DISK_DIR");
    if (!where || !*where) GTEST_SKIP() << "run by tests/scripts/full_disk.sh on a full tmpfs";
    testing_util::TempFolder tmp{"frondel_history_full_"};
    const fs::path state = fs::path(where) / "state";
    const std::string got = saveTwice(state.string(), (tmp.path() / "tree.tre").string());
    EXPECT_EQ(got.rfind("saved\n", 0), 0u) << got;
    EXPECT_NE(got.find("Not kept in the history"), std::string::npos) << got;
    EXPECT_NE(got.find("Disk full"), std::string::npos) << got;
    EXPECT_EQ(got.find("box:"), std::string::npos) << "no message box: " << got;
}

}  // namespace
}  // namespace frondel::robust

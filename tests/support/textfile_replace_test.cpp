// What the atomic replace does to the file system around the target: chains of symbolic
// links (dangling, relative, looping), the owner, group and mode of the file replaced,
// temporary files of killed saves, and files too large to read.
#include "support/errors.h"
#include "support/textfile.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace frondel {
namespace {

namespace fs = std::filesystem;

// Runs atomicWriteFile and the reading functions against real files in a scratch folder that is
// fresh for each test. A test prepares links, modes or leftover files, makes one save or read, and
// then inspects the folder itself as well as the content. That matters because reading goes
// through links: the right text alone would not show whether a link had been replaced by a file,
// or whether a temporary file was left behind.
class TextFileReplace : public testing_util::ScratchFolder {
protected:
    // The id of a process that has ended (and was reaped).
    static pid_t deadPid() {
        const pid_t pid = ::fork();
        // _exit skips the exit handlers and the flushing of buffers copied from the parent, so the
        // child cannot print test output a second time.
        if (pid == 0) ::_exit(0);
        // Until the parent waits for it, an ended child remains as a zombie and its id still
        // counts as in use.
        int status = 0;
        ::waitpid(pid, &status, 0);
        return pid;
    }
};

TEST_F(TextFileReplace, DanglingLinksAreWrittenThroughAndStayLinks) {
    fs::create_directory(dir_ / "sub");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link -> what it holds
        const char* written;                                     // the file that gets the text
    } cases[] = {
        {"absolute", {{"a.xml", (dir_ / "sub" / "new.xml").string()}}, "sub/new.xml"},
        {"relative to the link's folder", {{"sub/b.xml", "fresh.xml"}}, "sub/fresh.xml"},
        {"a chain of two", {{"c.xml", "sub/d.xml"}, {"sub/d.xml", "../end.xml"}}, "end.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A symbolic link may be made before its target exists, which is what leaves these
        // dangling. In the chain, "../end.xml" is read from sub, the folder of the second link, so
        // the text ends up in end.xml at the top.
        for (const auto& [link, to] : c.links) fs::create_symlink(to, dir_ / link);
        const std::string first = c.links.front().first;
        atomicWriteFile(path(first), "tree");
        // Renaming the new file onto the link's own name would turn the link into a regular file,
        // so each link is checked for both its kind and its target.
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
            EXPECT_EQ(fs::read_symlink(dir_ / link).string(), to) << link;
        }
        // symlink_status does not follow links, so the file written must itself be a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / c.written)));
        EXPECT_EQ(get(c.written), "tree");
        EXPECT_EQ(get(first), "tree");  // read back through the link
    }
}

TEST_F(TextFileReplace, LoopOfLinksIsRefusedAndNothingChanges) {
    // one.xml and two.xml point at each other, and self.xml at itself: a loop of two steps and the
    // shortest one possible.
    fs::create_symlink("two.xml", dir_ / "one.xml");
    fs::create_symlink("one.xml", dir_ / "two.xml");
    fs::create_symlink("self.xml", dir_ / "self.xml");
    for (const char* name : {"one.xml", "self.xml"}) {
        try {
            atomicWriteFile(path(name), "tree");
            ADD_FAILURE() << name << " was written";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::PathFileAccess);
            EXPECT_NE(e.description().find("a loop of symbolic links"), std::string::npos) << e.description();
            EXPECT_NE(e.description().find(path(name)), std::string::npos) << e.description();
        }
    }
    // The exact list also shows that the refused saves left no temporary file.
    EXPECT_EQ(entries(), (std::vector<std::string>{"one.xml", "self.xml", "two.xml"}));
    EXPECT_EQ(fs::read_symlink(dir_ / "one.xml"), "two.xml");
    EXPECT_EQ(fs::read_symlink(dir_ / "self.xml"), "self.xml");
}

TEST_F(TextFileReplace, SetIdBitsAreNeverCarriedOver) {
    put("tool.sh", "old");
    // 06775 is set-user-id 04000 plus set-group-id 02000 plus the permissions 0775. The mask 07777
    // below keeps all of these bits and drops the file type, so 0775 means that both set-id bits
    // are gone.
    ASSERT_EQ(::chmod(path("tool.sh").c_str(), 06775), 0);
    atomicWriteFile(path("tool.sh"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path("tool.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u);
    EXPECT_EQ(get("tool.sh"), "new");
}

TEST_F(TextFileReplace, AnotherUsersFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    put("shared.xml", "old");
    ASSERT_EQ(::chown(path("shared.xml").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path("shared.xml").c_str(), 0664), 0);
    // The save runs as root, so a new file would belong to user 0 unless it is given the old
    // owner. The group write bit in 0664 needs care too: under a umask of 022 a file created with
    // 0666 gets only 0644.
    atomicWriteFile(path("shared.xml"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path("shared.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(get("shared.xml"), "new");
}

// Replacing gives the name a new file, while the other hard link still leads to the old one.
// Writing in place would have changed both names.
TEST_F(TextFileReplace, HardLinkedNamesKeepTheOldContent) {
    put("tree.xml", "old");
    fs::create_hard_link(dir_ / "tree.xml", dir_ / "alias.xml");
    atomicWriteFile(path("tree.xml"), "new");
    EXPECT_EQ(get("tree.xml"), "new");
    EXPECT_EQ(get("alias.xml"), "old");
    EXPECT_FALSE(sameFile(path("tree.xml"), path("alias.xml")));
}

TEST_F(TextFileReplace, TemporaryFilesOfEndedSavesGoOnTheNextSave) {
    const std::string dead = std::to_string(deadPid());
    const std::string live = std::to_string(::getpid());
    // The names hold a dot, the target's name, the process id and two numbers. The second belongs
    // to another target, so a save clears leftovers in the whole folder, not only those of its own
    // file.
    const std::vector<std::string> stale = {".tree.xml." + dead + "-0-123456.tmp", ".other.ini." + dead + "-17-9.tmp"};
    // Each name fails one condition for removal: its process still runs, the numbers are missing
    // or not numeric, or the leading dot is absent.
    const std::vector<std::string> kept = {
        ".tree.xml." + live + "-3-42.tmp",  // a save of a process that still runs
        ".tree.xml.1-0-1.tmp",              // process 1 always runs
        ".x." + dead + ".tmp",              // not the temporary-name pattern
        ".x." + dead + "-1-a.tmp",
        "tree.xml." + dead + "-0-1.tmp",    // not hidden
        "notes.txt",
    };
    for (const auto& n : stale) put(n, std::string(1000, 'z'));
    for (const auto& n : kept) put(n, "keep");
    // A folder with a temporary name is never removed.
    fs::create_directory(dir_ / (".dir.xml." + dead + "-0-1.tmp"));

    atomicWriteFile(path("tree.xml"), "tree");
    std::vector<std::string> expected = kept;
    expected.push_back("tree.xml");
    expected.push_back(".dir.xml." + dead + "-0-1.tmp");
    // entries() returns its names sorted, so the expected list must be sorted as well.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
}

TEST_F(TextFileReplace, FilesAboveTheLimitAreRefusedBeforeReading) {
    {
        // Sparse: it takes no disk space, and reading it would take a second.
        const int fd = ::open(path("huge.xml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // One byte above the limit: 1073741824 + 1 = 1073741825, the size quoted in the message
        // below.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadBytes + 1)), 0);
        ::close(fd);
    }
    // Both ways of reading must refuse with the same number and text; TextReader already does so
    // in its constructor.
    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0)
                (void)readFileBytes(path("huge.xml"));
            else
                TextReader r(path("huge.xml"));
            ADD_FAILURE() << "read";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::OutOfMemory);
            EXPECT_EQ(e.description(), "Out of memory: " + path("huge.xml") + " (the file has 1073741825 bytes; files "
                                       "larger than 1 GiB (1073741824 bytes) are not read)");
        }
    }
}

}  // namespace
}  // namespace frondel

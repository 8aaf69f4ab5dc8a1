// cDir: a folder tree of the file system copied into the tree view.
#include "formats/cdir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats_fixture.h"

namespace frondel::fmttest {
namespace {

class DirTest : public FormatsTest {
protected:
    void SetUp() override {
        FormatsTest::SetUp();
        src = (dir / "src").string();
        fs::create_directories(src);
    }
    void file(const std::string& rel) { put("src/" + rel, "x"); }
    void folder(const std::string& rel) { fs::create_directories(dir / "src" / rel); }
    // The tree under the root with keys shown relative to the imported folder.
    std::string keys() const {
        std::string r;
        tv->forEach([&](TreeNode* n) {
            if (n == root()) return;
            std::string k(n->key());
            if (k.rfind(src, 0) == 0) k = "~" + k.substr(src.size());
            r += k + "\n";
        });
        return r;
    }
    std::string src;
};

TEST_F(DirTest, FoldersFirstThenFilesSortedWithoutRegardToCase) {
    folder("beta/inner");
    folder("Alpha");
    folder("empty");
    file("beta/inner/deep.txt");
    file("beta/b.TXT");
    file("beta/a.log");
    file("zeta.txt");
    file("Mid.txt");
    file("alpha.txt");
    cDir(*doc).readDir(root(), src, "*.*", "0");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(dump(), "Alpha [] <Close>\n"
                      "beta [] <Close>\n"
                      "  inner [] <Close>\n"
                      "    deep.txt [] <Leaf>\n"
                      "  a.log [] <Leaf>\n"
                      "  b.TXT [] <Leaf>\n"
                      "empty [] <Close>\n"
                      "alpha.txt [] <Leaf>\n"
                      "Mid.txt [] <Leaf>\n"
                      "zeta.txt [] <Leaf>\n");
    EXPECT_EQ(keys(), "~/Alpha/\n~/beta/\n~/beta/inner/\n~/beta/inner/deep.txt\n~/beta/a.log\n"
                      "~/beta/b.TXT\n~/empty/\n~/alpha.txt\n~/Mid.txt\n~/zeta.txt\n");
    EXPECT_EQ(doc->nodeCount(), 10);
    EXPECT_TRUE(doc->treeModified());
    expectRecordsForAllNodes();
    // One pass of the event pump for every folder read, the imported one included.
    EXPECT_EQ(hp.doEventsCalls, 5);
}

TEST_F(DirTest, PatternSelectsFilesButNeverFolders) {
    folder("docs.txt");  // a folder whose name matches
    folder("sub");
    file("sub/x.log");
    file("a.txt");
    file("b.TXT");
    file("c.log");
    cDir(*doc).readDir(root(), src + "/", "*.txt", "0");
    EXPECT_EQ(dump(), "docs.txt [] <Close>\n"
                      "sub [] <Close>\n"
                      "a.txt [] <Leaf>\n"
                      "b.TXT [] <Leaf>\n");
}

// Links are never followed, special files and hidden names are left out.
TEST_F(DirTest, OnlyRealFoldersAndOrdinaryFilesAreImported) {
    folder("real");
    folder(".git");
    file("real/r.txt");
    file(".hidden");
    file("plain.txt");
    fs::create_directory_symlink(dir / "src", dir / "src" / "loop");  // would never end
    fs::create_symlink(dir / "src" / "plain.txt", dir / "src" / "link.txt");
    ASSERT_EQ(::mkfifo((dir / "src" / "fifo").c_str(), 0600), 0);
    cDir(*doc).readDir(root(), src, "*", "0");
    EXPECT_EQ(dump(), "real [] <Close>\n"
                      "  r.txt [] <Leaf>\n"
                      "plain.txt [] <Leaf>\n");
}

TEST_F(DirTest, BackslashesInThePathAreSeparators) {
    folder("a/b");
    cDir(*doc).readDir(root(), src + "\\a\\", "*.*", "0");
    EXPECT_EQ(keys(), "~/a/b/\n");
}

TEST_F(DirTest, ImportingTheSameFolderTwiceReportsEveryNode) {
    folder("sub");
    file("sub/f.txt");
    file("g.txt");
    cDir d(*doc);
    d.readDir(root(), src, "*.*", "0");
    const std::string first = dump();
    d.readDir(root(), src, "*.*", "0");
    EXPECT_EQ(dump(), first);
    EXPECT_EQ(doc->nodeCount(), 3);
    const std::string inUse = " error:457-This key is already associated with an element of this collection";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"AddNode:sub" + inUse, "AddNode:g.txt" + inUse,
                                                 "AddNode:f.txt" + inUse}));
}

// Records are keyed without regard to case, so of two folders whose names differ only in
// case the second is refused; the scan reports it and goes on with the folders after it.
TEST_F(DirTest, NamesThatDifferOnlyInCaseAreReportedAndTheScanGoesOn) {
    folder("A");
    file("A/1.txt");
    folder("a");
    file("a/2.txt");
    folder("z");
    file("z/3.txt");
    file("F.txt");
    file("f.txt");
    EXPECT_NO_THROW(cDir(*doc).readDir(root(), src, "*", "0"));
    EXPECT_EQ(keys(), "~/A/\n~/A/1.txt\n~/z/\n~/z/3.txt\n~/F.txt\n");
    const std::string inUse = " error:457-This key is already associated with an element of this collection";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"AddNode:a" + inUse, "AddNode:f.txt" + inUse}));
    EXPECT_EQ(doc->nodeCount(), 5);
    expectRecordsForAllNodes();
}

TEST_F(DirTest, MissingFolderAddsNothing) {
    cDir(*doc).readDir(root(), (dir / "none").string(), "*.*", "0");
    EXPECT_EQ(dump(), "");
    EXPECT_TRUE(boxes().empty());
}

// A folder that cannot be read ends the scan with the failure raised to the caller; what
// was added before stays. Permission checks need a user without root's rights, so the
// import runs in a child process that gives them up.
TEST_F(DirTest, UnreadableFolderEndsTheScanWithTheFailure) {
    folder("a_open");
    folder("b_locked/inside");
    folder("c_after");
    fs::permissions(dir, fs::perms::all, fs::perm_options::add);
    fs::permissions(dir / "src", fs::perms::all, fs::perm_options::add);
    ASSERT_EQ(::chmod((dir / "src" / "b_locked").c_str(), 0), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        int code = 0;
        try {
            cDir(*doc).readDir(root(), src, "*.*", "0");
        } catch (const AppError& e) {
            // The three folders were added before the locked one was read.
            code = e.number() == err::PermissionDenied && root()->childCount() == 3 ? 1 : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod((dir / "src" / "b_locked").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: no failure, 2: wrong failure, 100: could not drop rights";
}

}  // namespace
}  // namespace frondel::fmttest

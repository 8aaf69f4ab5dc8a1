// The program's own files: never through a link, ordinary files only, owner-only; and
// the folder check for a folder of them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/apperror.h"
#include "common/tempfolder.h"
#include "support/errors.h"
#include "support/privatefile.h"
#include "support/textfile.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder of its own, with every name resolved inside it by path().
// The helpers look at the files by plain means and not through the functions under test, so a
// fault in those cannot hide itself.
class PrivateFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return tmp.file(name); }
    // A missing file reads as an empty string, because a stream that failed to open yields no
    // characters. It follows links.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // lstat looks at the name itself, so a link would show its own mode and not its target's. The
    // mask also keeps the set-id and sticky bits, so a stray one fails a comparison with 0600.
    unsigned modeOf(const std::string& name) const {
        struct stat st {};
        EXPECT_EQ(::lstat(path(name).c_str(), &st), 0) << name;
        return st.st_mode & 07777;
    }
    testing_util::TempFolder tmp{"frondel_private_"};
};

TEST_F(PrivateFileTest, ALinkInPlaceOfAPrivateFileIsRefusedAndItsTargetLeftAlone) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> use;
        bool throws;  // false: reports through its result
    } cases[] = {
        {"read", [](const std::string& p) { (void)readPrivateFile(p); }, true},
        {"write", [](const std::string& p) { writePrivateFile(p, "program data"); }, true},
        {"append", [](const std::string& p) {
             std::string reason;
             EXPECT_FALSE(appendPrivateFile(p, "program data", 1 << 20, reason));
             EXPECT_EQ(reason, "a symbolic link");
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh each round, so damage done in one case cannot carry over into the next.
        std::ofstream(path("victim"), std::ios::binary | std::ios::trunc) << "the user's text";
        fs::create_symlink(path("victim"), path("private"));
        if (c.throws) {
            EXPECT_EQ(testing_util::errorOf([&] { c.use(path("private")); }), err::PathFileAccess);
        } else {
            c.use(path("private"));
        }
        EXPECT_EQ(read("victim"), "the user's text");
        EXPECT_TRUE(fs::is_symlink(path("private")));
        // This removes the link and not its target; create_symlink fails in the next round if the
        // name is still taken.
        fs::remove(path("private"));
    }
    // A link that leads nowhere creates nothing at its end.
    fs::create_symlink(path("nowhere"), path("private"));
    // Opening a dangling link for creation would normally make the file it points to, which is
    // what the last check rules out.
    EXPECT_THROW(writePrivateFile(path("private"), "x"), AppError);
    std::string reason;
    EXPECT_FALSE(appendPrivateFile(path("private"), "x", 1 << 20, reason));
    EXPECT_FALSE(fs::exists(path("nowhere")));
}

TEST_F(PrivateFileTest, PrivateFilesAreReadableAndWritableByTheUserAlone) {
    // A new file, an old one that others could read, and a file appended to.
    writePrivateFile(path("new"), "one");
    std::ofstream(path("old"), std::ios::binary) << "old";
    // The mode is set outright so that the umask has no say. The write has to tighten 0644 to
    // 0600, not carry the old mode over.
    fs::permissions(path("old"), fs::perms(0644));
    writePrivateFile(path("old"), "two");
    std::string reason;
    // The first append creates the file and the second extends it, so the mode check below covers
    // both paths.
    ASSERT_TRUE(appendPrivateFile(path("log"), "a", 1 << 20, reason)) << reason;
    ASSERT_TRUE(appendPrivateFile(path("log"), "b", 1 << 20, reason)) << reason;
    EXPECT_EQ(read("new"), "one");
    EXPECT_EQ(read("old"), "two");
    EXPECT_EQ(read("log"), "ab");
    for (const char* name : {"new", "old", "log"}) EXPECT_EQ(modeOf(name), 0600u) << name;
    EXPECT_EQ(readPrivateFile(path("old")), "two");
    // A user's document written the ordinary way keeps following its link.
    std::ofstream(path("doc"), std::ios::binary) << "doc";
    fs::create_symlink(path("doc"), path("doclink"));
    // The result is read from "doc" itself: had the write replaced the link with a new file, "doc"
    // would still hold its old text.
    atomicWriteFile(path("doclink"), "changed");
    EXPECT_EQ(read("doc"), "changed");
}

TEST_F(PrivateFileTest, AFolderOfPrivateFilesMustBeTheUsersOwnAndClosedToOthers) {
    fs::create_directory(path("good"));
    // Modes are set in a second step because create_directory is subject to the umask: with 022, a
    // requested 0777 would end as 0755.
    fs::permissions(path("good"), fs::perms(0700));
    fs::create_directory(path("open"));
    fs::permissions(path("open"), fs::perms(0777));
    fs::create_directory(path("group"));
    fs::permissions(path("group"), fs::perms(0770));
    // The target is the folder that passes, so the link itself is all there is to object to.
    fs::create_directory_symlink(path("good"), path("link"));
    std::ofstream(path("file")) << "x";
    const struct {
        const char* name;
        const char* problem;  // found in the message, "" for none
    } cases[] = {
        {"good", ""},
        {"missing", ""},
        {"open", "Other users can write to the folder"},
        {"group", "Other users can write to the folder"},
        {"link", "is a symbolic link"},
        {"file", "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = privateFolderProblem(path(c.name));
        // The empty case needs its own comparison, since find("") succeeds in any string and would
        // accept every message.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            EXPECT_NE(problem.find(path(c.name)), std::string::npos) << problem;
        }
    }
    // Only root can give a folder away to another user, so this case is passed over in an ordinary
    // run. Mode 0700 leaves the owner as the one thing wrong.
    if (::geteuid() == 0) {
        fs::create_directory(path("theirs"));
        fs::permissions(path("theirs"), fs::perms(0700));
        ASSERT_EQ(::chown(path("theirs").c_str(), 65534, 65534), 0);
        EXPECT_NE(privateFolderProblem(path("theirs")).find("belongs to another user"), std::string::npos);
    }
}

TEST_F(PrivateFileTest, EnsurePrivateFolderMakesAClosedFolderAndRefusesABadOne) {
    std::string message;
    // None of the three levels exists yet, so the call has to make the parents too. The second
    // call finds the folder in place and must accept it.
    ASSERT_TRUE(ensurePrivateFolder(path("state/frondel/recovery"), message)) << message;
    EXPECT_EQ(modeOf("state/frondel/recovery"), 0700u);
    EXPECT_TRUE(ensurePrivateFolder(path("state/frondel/recovery"), message)) << message;
    fs::create_directory_symlink(path("state"), path("link"));
    EXPECT_FALSE(ensurePrivateFolder(path("link"), message));
    EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
    std::ofstream(path("file")) << "x";
    EXPECT_FALSE(ensurePrivateFolder(path("file"), message));
    // Nothing can be created below an ordinary file, so this fails while making the folder.
    EXPECT_FALSE(ensurePrivateFolder(path("file/below"), message));
    EXPECT_FALSE(message.empty());
}

}  // namespace
}  // namespace frondel

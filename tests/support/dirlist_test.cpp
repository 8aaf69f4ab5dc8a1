#include "support/dirlist.h"
#include "support/errors.h"

#include <gtest/gtest.h>

#include "common/unprivileged.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace frondel {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class DirListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("frondel-dirlist-" + std::to_string(rd()) + "-" +
                                            std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void file(const std::string& name) const { std::ofstream(dir_ / name) << "x"; }
    void folder(const std::string& name) const { fs::create_directories(dir_ / name); }
    std::string root() const { return dir_.string(); }
    fs::path dir_;
};

TEST(DirListPattern, ClassicWildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const std::vector<Case> cases = {
        {"book.ico", "*.ico", true},     {"BOOK.ICO", "*.ico", true},
        {"book.ico.bak", "*.ico", false}, {"book.icon", "*.ico", false},
        {".ico", "*.ico", true},         {"a.b.ico", "*.ico", true},
        {"readme", "*.*", true},         {"readme", "*", true},
        {"readme", "", true},            {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},      {"\xC3\xA8.txt", "?.txt", true},  // one character
        {"\xC3\x88TE", "\xC3\xA8te", true},                               // È vs è
        {"abcabd", "*abd", true},        {"aaa", "a*a*a", true},
        {"aa", "a*a*a", false},          {"x", "", true},
        {"data.ini", "d*.i?i", true},    {"", "*", true},
        {"", "?", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    }
}

TEST(DirListPattern, ManyStarsDoNotBlowUp) {
    const std::string name(5000, 'a');
    EXPECT_FALSE(matchesPattern(name, "*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST_F(DirListTest, ListsFoldersAndFilesSortedWithoutRegardToCase) {
    for (const char* f : {"b.ico", "A.ico", "c.txt", "a.ico", "B.ICO"}) file(f);
    for (const char* d : {"misc", "Arrows", "zeta", "Misc"}) folder(d);
    EXPECT_EQ(listFiles(root(), "*.ico"), (Names{"A.ico", "a.ico", "B.ICO", "b.ico"}));
    EXPECT_EQ(listFiles(root()), (Names{"A.ico", "a.ico", "B.ICO", "b.ico", "c.txt"}));
    EXPECT_EQ(listDirectories(root()), (Names{"Arrows", "Misc", "misc", "zeta"}));
    EXPECT_EQ(listDirectories(root(), "m*"), (Names{"Misc", "misc"}));

    const auto all = listEntries(root(), "a*");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "A.ico");
    EXPECT_EQ(all[0].kind, EntryKind::RegularFile);
    EXPECT_EQ(all[2].name, "Arrows");
    EXPECT_EQ(all[2].kind, EntryKind::Directory);
}

TEST_F(DirListTest, HiddenNamesSkippedUnlessAsked) {
    file(".hidden.ico");
    file("shown.ico");
    folder(".git");
    EXPECT_EQ(listFiles(root(), "*.ico"), Names{"shown.ico"});
    EXPECT_EQ(listFiles(root(), "*.ico", true), (Names{".hidden.ico", "shown.ico"}));
    EXPECT_EQ(listDirectories(root()), Names{});
    EXPECT_EQ(listDirectories(root(), "*", true), Names{".git"});
}

TEST_F(DirListTest, SymbolicLinksAndSpecialFilesAreNotListed) {
    folder("real");
    file("real/a.ico");
    file("plain.ico");
    fs::create_directory_symlink(dir_ / "real", dir_ / "linkdir");
    fs::create_symlink(dir_ / "plain.ico", dir_ / "link.ico");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling.ico");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.ico").c_str(), 0600), 0);
    EXPECT_EQ(listDirectories(root()), Names{"real"});
    EXPECT_EQ(listFiles(root(), "*.ico"), Names{"plain.ico"});
    // A link given as the folder itself is followed: the caller chose it.
    EXPECT_EQ(listFiles((dir_ / "linkdir").string()), Names{"a.ico"});
}

TEST_F(DirListTest, MissingOrNonFolderGivesEmptyListAndBackslashesWork) {
    file("plain.txt");
    folder("icons/misc");
    file("icons/misc/book.ico");
    EXPECT_EQ(listEntries((dir_ / "missing").string()).size(), 0u);
    EXPECT_EQ(listFiles((dir_ / "plain.txt").string()), Names{});
    EXPECT_EQ(listFiles(root() + "\\icons\\misc\\", "*.ico"), Names{"book.ico"});
}

using testing_util::asUnprivileged;

TEST_F(DirListTest, UnreadableFolderThrows) {
    folder("locked");
    file("locked/a.ico");
    fs::permissions(dir_ / "locked", fs::perms::none);
    EXPECT_EQ(asUnprivileged([&] { listFiles((dir_ / "locked").string()); }), err::PermissionDenied);
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

TEST_F(DirListTest, FileAttributes) {
    file("f.txt");
    file(".dot");
    folder("d");
    file("ro.txt");
    fs::permissions(dir_ / "ro.txt", fs::perms::owner_read);
    fs::create_symlink(dir_ / "d", dir_ / "ld");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling");

    EXPECT_EQ(getFileAttributes((dir_ / "missing").string()), fileattr::Invalid);
    EXPECT_EQ(getFileAttributes((dir_ / "dangling").string()), fileattr::Invalid);
    EXPECT_EQ(getFileAttributes((dir_ / "f.txt").string()), fileattr::Archive);
    EXPECT_EQ(getFileAttributes((dir_ / "ro.txt").string()), fileattr::Archive | fileattr::ReadOnly);
    EXPECT_EQ(getFileAttributes((dir_ / ".dot").string()), fileattr::Archive | fileattr::Hidden);
    EXPECT_EQ(getFileAttributes((dir_ / "d").string() + "/"), fileattr::Directory);
    EXPECT_EQ(getFileAttributes((dir_ / "ld").string()), fileattr::Directory | fileattr::ReparsePoint);

    EXPECT_TRUE(pathExists((dir_ / "d").string()));
    EXPECT_TRUE(isDirectory(root() + "\\d"));
    EXPECT_FALSE(isDirectory((dir_ / "f.txt").string()));
    EXPECT_TRUE(isRegularFile((dir_ / "f.txt").string()));
    EXPECT_FALSE(isRegularFile((dir_ / "d").string()));
    EXPECT_FALSE(pathExists(""));
}

TEST(DirListCase, FoldingCoversAsciiAndLatin1Letters) {
    EXPECT_TRUE(equalsNoCase("DRAGDROP", "dragdrop"));
    EXPECT_TRUE(equalsNoCase("CITT\xC3\x80", "citt\xC3\xA0"));
    EXPECT_FALSE(equalsNoCase("\xC3\x97", "\xC3\xB7"));  // multiplication vs division sign
    EXPECT_LT(compareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(compareNoCase("Key", "kEY"), 0);
}

}  // namespace
}  // namespace frondel

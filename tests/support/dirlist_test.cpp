/*
 * Checks wildcard matching, folder listing, path queries and caseless comparison against real
 * entries on disk. The listing tests share a fixture that builds files, folders, links and a pipe
 * in a temporary folder, then compare complete result lists, so an extra name or a changed order
 * fails as surely as a missing one. Listings skip symbolic links found inside a folder, while the
 * path queries follow them. A missing folder gives an empty list, but one that may not be read
 * raises an error.
 */
#include "support/dirlist.h"
#include "support/errors.h"

#include <gtest/gtest.h>

#include "common/tempfolder.h"
#include "common/unprivileged.h"

#include <filesystem>
#include <functional>
#include <fstream>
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
    // The parent folder must already exist, because a stream that fails to open reports nothing
    // here and the file would just be absent. The temporary stream closes at the end of the
    // statement, so the file is complete on return.
    void file(const std::string& name) const { std::ofstream(dir_ / name) << "x"; }
    void folder(const std::string& name) const { fs::create_directories(dir_ / name); }
    std::string root() const { return dir_.string(); }
    // Must stay declared before dir_, since members are initialised in declaration order and dir_
    // takes its value from tmp_.path().
    testing_util::TempFolder tmp_{"frondel-dirlist-"};
    fs::path dir_ = tmp_.path();
};

TEST(DirListPattern, ClassicWildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // An empty pattern accepts any name, and "*.*" accepts names without a dot. "abcabd" against
    // "*abd" needs a retry: the first "ab" is followed by "c", so the star has to grow to cover
    // "abc". "a*a*a" needs three letters, as its stars may be empty but its letters may not.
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
    // The name holds no "b", so the match can only fail at the very end. A matcher that retried
    // every star in turn would go through a huge number of placements before giving up.
    const std::string name(5000, 'a');
    EXPECT_FALSE(matchesPattern(name, "*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST_F(DirListTest, ListsFoldersAndFilesSortedWithoutRegardToCase) {
    for (const char* f : {"b.ico", "A.ico", "c.txt", "a.ico", "B.ICO"}) file(f);
    for (const char* d : {"misc", "Arrows", "zeta", "Misc"}) folder(d);
    // Names equal but for case still need a fixed order: the capital comes first, as 'A' (0x41) is
    // below 'a' (0x61). The setup needs a file system that keeps A.ico and a.ico apart.
    EXPECT_EQ(listFiles(root(), "*.ico"), (Names{"A.ico", "a.ico", "B.ICO", "b.ico"}));
    EXPECT_EQ(listFiles(root()), (Names{"A.ico", "a.ico", "B.ICO", "b.ico", "c.txt"}));
    EXPECT_EQ(listDirectories(root()), (Names{"Arrows", "Misc", "misc", "zeta"}));
    EXPECT_EQ(listDirectories(root(), "m*"), (Names{"Misc", "misc"}));

    const auto all = listEntries(root(), "a*");
    // Stops the test here on a wrong count, as the indexing below would otherwise read past the
    // end.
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
    // ".hidden.ico" does match "*.ico", so only the rule for leading dots keeps it out.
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
    // The pipe and the links end in ".ico" so that the pattern lets them through and only their
    // kind can exclude them.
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
    // Covers backslashes as separators together with a trailing one.
    EXPECT_EQ(listFiles(root() + "\\icons\\misc\\", "*.ico"), Names{"book.ico"});
}

using testing_util::asUnprivileged;

TEST_F(DirListTest, UnreadableFolderThrows) {
    folder("locked");
    file("locked/a.ico");
    fs::permissions(dir_ / "locked", fs::perms::none);
    // Permission bits do not hold back root, so the listing runs through asUnprivileged to make
    // the refusal real even when the tests run as root.
    EXPECT_EQ(asUnprivileged([&] { listFiles((dir_ / "locked").string()); }), err::PermissionDenied);
    // Gives the owner access again, without which the folder's contents could not be listed or
    // deleted.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

TEST_F(DirListTest, WhatIsAtAPath) {
    file("f.txt");
    file(".dot");
    folder("d");
    fs::create_symlink(dir_ / "d", dir_ / "ld");
    fs::create_symlink(dir_ / "f.txt", dir_ / "lf");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling");
    struct Case {
        std::string path;
        bool exists, directory, regularFile;
    };
    // Links count as what they point to, so "lf" is a regular file, "ld" is a directory and
    // "dangling" does not exist.
    const Case cases[] = {
        {"", false, false, false},
        {root() + "/missing", false, false, false},
        {root() + "/dangling", false, false, false},
        {root() + "/f.txt", true, false, true},
        {root() + "/.dot", true, false, true},
        {root() + "/lf", true, false, true},
        {root() + "/d", true, true, false},
        {root() + "/d/", true, true, false},
        {root() + "\\d", true, true, false},
        {root() + "/ld", true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(isDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(isRegularFile(c.path), c.regularFile) << c.path;
    }
}

TEST(DirListCase, FoldingCoversAsciiAndLatin1Letters) {
    EXPECT_TRUE(equalsNoCase("DRAGDROP", "dragdrop"));
    EXPECT_TRUE(equalsNoCase("CITT\xC3\x80", "citt\xC3\xA0"));
    // These two differ by 0x20 in the last byte, just like the letter pair above, so folding the
    // whole range by that offset would wrongly make them equal.
    EXPECT_FALSE(equalsNoCase("\xC3\x97", "\xC3\xB7"));  // multiplication vs division sign
    // Plain byte order would give the opposite result, as 'B' (0x42) is below 'a' (0x61).
    EXPECT_LT(compareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(compareNoCase("Key", "kEY"), 0);
}

}  // namespace
}  // namespace frondel

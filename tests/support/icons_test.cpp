// resolveIconPath: which stored images may be opened as icon files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/tempfolder.h"
#include "support/icons.h"

namespace fs = std::filesystem;

namespace frondel {
namespace {

// Builds a small program folder and checks which image texts resolveIconPath turns into a path and
// which it refuses. SetUp lays out real icons, a folder named like an icon, files beside the icons
// folder, and links that point inside, outside and nowhere. The tests pass a program folder and an
// image text, and compare the answer with canon(), so a path that is found must come back with its
// links followed and its on-disk spelling. Some tests add further program folders under the same
// top.
class IconPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        prog = top / "prog";
        fs::create_directories(prog / "icons" / "misc" / "sub.ico");
        fs::create_directories(prog / "icons" / "Office");
        touch(prog / "icons" / "misc" / "book.ico");
        touch(prog / "icons" / "Office" / "Folder.ico");
        touch(prog / "secret.ico");
        touch(top / "outside.ico");
        // The target exists and is a regular .ico file, so only its place after following the link
        // can rule it out.
        fs::create_symlink(prog / "secret.ico", prog / "icons" / "misc" / "out.ico");
        // A relative target is looked up from the link's own folder, so this ends at
        // misc/book.ico; the expected result is that path, not in.ico.
        fs::create_symlink("book.ico", prog / "icons" / "misc" / "in.ico");
        fs::create_symlink(prog / "icons" / "misc" / "nothing.ico", prog / "icons" / "misc" / "dangling.ico");
        // Makes icons/up/outside.ico name an existing file although its text stays below icons; a
        // check on the text alone would accept it.
        fs::create_directory_symlink(top, prog / "icons" / "up");
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "ico"; }
    // fs::canonical throws when the path does not exist, so call this only for files already made.
    std::string canon(const fs::path& p) const { return fs::canonical(p).string(); }

    testing_util::TempFolder tmp{"frondel_icons_"};
    // Must stay below tmp: members are initialised in the order of declaration, and top reads
    // tmp.path(). prog stays empty until SetUp.
    fs::path top = tmp.path(), prog;
};

TEST_F(IconPathTest, OnlyRegularFilesInsideTheIconsFolderResolve) {
    const std::string book = canon(prog / "icons" / "misc" / "book.ico");
    const std::string folder = canon(prog / "icons" / "Office" / "Folder.ico");
    struct Case {
        std::string image;
        std::string expected;  // "" = nullopt
    } cases[] = {
        {"icons\\misc\\book.ico", book},
        {"icons/misc/book.ico", book},
        {"icons\\misc/book.ico", book},
        {"icons\\misc\\..\\misc\\.\\book.ico", book},
        {(prog / "icons" / "misc" / "book.ico").string(), book},  // absolute, inside
        {"icons\\misc\\in.ico", book},                              // link that stays inside
        // Stored images are lower case; the file on disk is not.
        {"icons\\office\\folder.ico", folder},
        {"ICONS\\OFFICE\\FOLDER.ICO", folder},
        {"icons\\..\\secret.ico", ""},
        {"secret.ico", ""},
        {"icons\\misc\\..\\..\\secret.ico", ""},
        {"icons\\misc\\out.ico", ""},       // link leading out of the folder
        {"icons\\up\\outside.ico", ""},     // folder link leading out
        {"icons\\misc\\dangling.ico", ""},
        {"icons\\misc\\sub.ico", ""},       // a folder
        {"icons\\misc\\missing.ico", ""},
        {"icons", ""},
        {"icons\\", ""},
        {(top / "outside.ico").string(), ""},
        {"/etc/passwd", ""},
        {"C:\\Windows\\icons\\misc\\book.ico", ""},
        {"Close", ""},
        {"Leaf", ""},
        {"Root", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto got = resolveIconPath(prog.string(), c.image);
        // An empty expected text means no result at all, so an optional holding an empty string
        // would fail here too.
        if (c.expected.empty())
            EXPECT_FALSE(got.has_value()) << c.image << " -> " << got.value_or("");
        else
            EXPECT_EQ(got.value_or("(none)"), c.expected) << c.image;
    }
}

TEST_F(IconPathTest, AnIconsFolderThatIsALinkCountsAsTheFolder) {
    const fs::path prog2 = top / "prog2";
    fs::create_directories(prog2);
    // The containment check has to compare against the link's target: the path found lies under
    // prog, outside prog2.
    fs::create_directory_symlink(prog / "icons", prog2 / "icons");
    EXPECT_EQ(resolveIconPath(prog2.string(), "icons\\misc\\book.ico").value_or(""),
              canon(prog / "icons" / "misc" / "book.ico"));
    EXPECT_FALSE(resolveIconPath(prog2.string(), "icons\\..\\prog\\secret.ico"));
}

TEST_F(IconPathTest, NoIconsFolderOrNoProgramFolderResolvesNothing) {
    const fs::path bare = top / "bare";
    fs::create_directories(bare);
    // The file exists beside the absent icons folder, so the first refusal below cannot come from
    // a missing file.
    touch(bare / "book.ico");
    EXPECT_FALSE(resolveIconPath(bare.string(), "book.ico"));
    EXPECT_FALSE(resolveIconPath(bare.string(), "icons\\book.ico"));
    EXPECT_FALSE(resolveIconPath("", "icons\\misc\\book.ico"));
    EXPECT_FALSE(resolveIconPath((top / "nope").string(), "icons\\misc\\book.ico"));
}

}  // namespace
}  // namespace frondel

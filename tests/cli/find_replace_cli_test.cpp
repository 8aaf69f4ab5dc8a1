// frondel-cli find and replace: the paths printed, the options, the exit statuses, the
// file written through the atomic writer and the rules of a name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/tree.h"
#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "formats/texttree.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

// What one command leaves behind: the exit status and the text of each stream, kept apart so that
// a test can require one to be empty while the other holds a message.
struct CliResult {
    int status;
    std::string out, err;
};

// Runs the command line inside the test process by calling runCli with string streams in place of
// the console. The arguments start at the subcommand, without a program name.
CliResult cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = runCli(std::move(args), out, err);
    return {status, out.str(), err.str()};
}

// Root > [Fruits > [apple pie, Apple/cake (tag "sweet apple")], tools > [saw]]
class FindCliTest : public ::testing::Test {
protected:
    // Builds the sample tree afresh for each test, so a replace that rewrites the file cannot
    // affect another test. The platform is set before the Tree is used. In the AddNode calls the
    // third argument is the name and the fourth the tag. If the write fails, the fatal assertion
    // keeps the test body from running.
    void SetUp() override {
        host.setProgramFolder(tmp.path().string());
        setPlatform(&host);
        Tree t;
        t.SBinit();
        t.newTree();
        TreeNode* fruits = t.AddNode(t.doc.root(), "", "Fruits", "", "");
        t.AddNode(fruits, "", "apple pie", "", "");
        t.AddNode(fruits, "", "Apple/cake", "sweet apple", "");
        t.AddNode(t.AddNode(t.doc.root(), "", "tools", "", ""), "", "saw", "", "");
        file = tmp.file("t.tre");
        ASSERT_TRUE(writeTextTree(t.doc, file, kTextTreeVersion));
    }
    // host is a member of the fixture and dies with it, so the global pointer must be cleared
    // first or it would dangle.
    void TearDown() override { setPlatform(nullptr); }
    // The names of the tree in file, in tree order, below the root.
    std::vector<std::string> names(const std::string& path) {
        // Reads the tree back through the tree command, so what is compared is what the program
        // itself loads from the file.
        const CliResult r = cli({"tree", path});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
            // Field 0 is "0" on the root's row, which is left out, and field 4 is the name. Empty
            // fields in the middle of a row still count, so the index holds; rows with fewer than
            // five fields are dropped.
            if (f.size() >= 5 && f[0] != "0") out.push_back(f[4]);
        }
        return out;
    }

    testing_util::TempFolder tmp{"frondel-find-"};
    HeadlessPlatform host;
    std::string file;
};

// Case is ignored by default, which is why ^[a-z]+$ finds Fruits. Only names are searched by
// default: "apple" with --case misses Apple/cake although its tag holds "apple". A slash inside a
// name is printed as \/ to tell it from the path separator. No match gives status 1 and no output.
TEST_F(FindCliTest, FindPrintsThePathOfEveryMatchingNode) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"apple"}, 0, "Root/Fruits/apple pie\nRoot/Fruits/Apple\\/cake\n"},
        {{"apple", "--case"}, 0, "Root/Fruits/apple pie\n"},
        {{"apple", "--in", "tags"}, 0, "Root/Fruits/Apple\\/cake\n"},
        {{"sweet", "--in=both"}, 0, "Root/Fruits/Apple\\/cake\n"},
        {{"^[a-z]+$", "--regex"}, 0, "Root/Fruits\nRoot/tools\nRoot/tools/saw\n"},
        {{"app", "--words"}, 1, ""},
        {{"kiwi"}, 1, ""},
        {{"Root"}, 1, ""},  // the root is not searched
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"find", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

// Status 2 means the command line itself is wrong. The counts in the messages leave out the
// subcommand, so find with just a file has 1 argument. The replacement \2 is refused because (a)
// has a single group.
TEST_F(FindCliTest, BadArgumentsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"find", file, "a(", "--regex"}, "bad regular expression 'a(': missing )"},
        {{"find", file, "a", "--in", "keys"}, "unknown value 'keys' for --in"},
        {{"find", file}, "find takes FILE PATTERN, 1 arguments given"},
        {{"find", file, "a", "--to", "x.tre"}, "unknown option --to for find"},
        {{"find", file, ""}, "the pattern is empty"},
        {{"replace", file, "(a)", "\\2", "--regex"}, "bad replacement '\\2'"},
        {{"replace", file, "a"}, "replace takes FILE PATTERN WITH, 2 arguments given"},
    };
    for (const Case& c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A missing file is not a usage error: the arguments are well formed, so the status is 1.
    EXPECT_EQ(cli({"find", tmp.file("missing.tre"), "a"}).status, 1);
}

TEST_F(FindCliTest, ReplaceWritesTheResultWithGroupsAndSaysHowManyNodesChanged) {
    const std::string before = testing_util::readBytes(file);
    const std::string out = tmp.file("out.tre");
    // The pattern needs exactly two words with one space between them, so only "apple pie" matches
    // and becomes "pie apple". Apple/cake fails on its slash.
    CliResult r = cli({"replace", file, "^(\\w+) (\\w+)$", "\\2 \\1", "--regex", "--to", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 node changed\n");
    EXPECT_EQ(names(out), (std::vector<std::string>{"Fruits", "pie apple", "Apple/cake", "tools", "saw"}));
    EXPECT_EQ(testing_util::readBytes(file), before) << "with --to the input stays as it was";

    // Without --to the input file itself is rewritten. Apple/cake changes in both name and tag but
    // counts once, so with "apple pie" and "saw" the total is 3.
    r = cli({"replace", file, "a", "A", "--case", "--in", "both"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 nodes changed\n");
    EXPECT_EQ(names(file), (std::vector<std::string>{"Fruits", "Apple pie", "Apple/cAke", "tools", "sAw"}));
    // names() returns names only, so the tag has to be looked for in the raw tree output.
    const CliResult tree = cli({"tree", file});
    EXPECT_NE(tree.out.find("\tsweet Apple"), std::string::npos) << "the tag changed too";
}

TEST_F(FindCliTest, ReplaceWritesNothingWhenNothingMatchesOrANameIsRefused) {
    const std::string before = testing_util::readBytes(file);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"kiwi", "x"}, "no node matches kiwi; nothing was written"},
        {{"saw", ""}, "Root/tools/saw: A node's name cannot be empty. Nothing was written."},
        {{".*", std::string(40000, 'x'), "--regex"}, "A node's name can be at most 32767 characters long."},
    };
    // Each refused run must leave the file byte for byte the same, so one copy taken at the start
    // serves all the cases. An empty name and one of 40000 characters are both refused, the limit
    // being 32767.
    for (const Case& c : cases) {
        std::vector<std::string> args{"replace", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(testing_util::readBytes(file), before) << c.says;
    }
}

// A new name that the file's form cannot hold (a space in an XML element's name, a "|" in
// a text tree's) would come back as something else: nothing is written without --lossy.
TEST_F(FindCliTest, ReplaceRefusesAFormThatCannotHoldTheChangedTree) {
    const std::string xml = tmp.file("t.xml");
    testing_util::writeBytes(xml, "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<ROOT>\r\n<task>\r\n</task>\r\n</ROOT>\r\n");
    const struct {
        std::string file, pattern, with;
        std::string says;
    } cases[] = {
        {xml, "task", "task one",
         "frondel-cli: An XML file cannot hold this tree exactly:\n"
         "  1 name with spaces is split (what follows the first space becomes an attribute)\n"
         "frondel-cli: " + xml + " was not written (--lossy writes it anyway)\n"},
        {file, "saw", "s|aw",
         "frondel-cli: A text tree file cannot hold this tree exactly:\n"
         "  1 node has names holding \"|\" that the text tree cannot keep\n"
         "frondel-cli: " + file + " was not written (--lossy writes it anyway)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Read inside the loop because the cases use different files.
        const std::string before = testing_util::readBytes(c.file);
        CliResult r = cli({"replace", c.file, c.pattern, c.with});
        EXPECT_EQ(r.status, 1);
        // The whole error text is compared, so the reason, the count of affected names and the
        // path must all match.
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testing_util::readBytes(c.file), before);
        // The refused run left the file alone, so the same pattern still matches here. With
        // --lossy the change is written and counted as usual.
        r = cli({"replace", c.file, c.pattern, c.with, "--lossy"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1 node changed\n");
        EXPECT_NE(testing_util::readBytes(c.file), before);
    }
    // find takes no --lossy.
    EXPECT_EQ(cli({"find", file, "saw", "--lossy"}).status, 2);
}

}  // namespace
}  // namespace frondel

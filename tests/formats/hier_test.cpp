// cHier: a tree built from a separated text file, one node per line.
#include "formats/chier.h"

#include "formats_fixture.h"

namespace frondel::fmttest {
namespace {

using HierTest = FormatsTest;

// Each line is cut into parent, name and tag. "Root" and "0" in the first field both mean the
// root; another name there has to belong to a node read earlier, so A must stand before B. The
// line starting with # makes no node, and the blank in front of "detail of A" does not reach the
// tag.
TEST_F(HierTest, BuildsTheTreeFromParentAndNameFields) {
    put("h.txt", crlf({"# project tree", "Root;A;first part", "A;B; detail of A", "0;C;second part"}));
    ASSERT_TRUE(cHier(*doc).InSeparatedFile(path("h.txt"), ";"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(dump(), "A [first part] <Close>\n"
                      "  B [detail of A] <Close>\n"
                      "C [second part] <Close>\n");
    // A key is the node's name with an underscore after it, so a name can be used once in the
    // whole tree, whatever its parent.
    EXPECT_EQ(root()->child(0)->key(), "A_");
    EXPECT_EQ(root()->child(0)->child(0)->key(), "B_");
    EXPECT_EQ(root()->child(1)->key(), "C_");
    EXPECT_EQ(doc->nodeCount(), 3);
    EXPECT_TRUE(doc->treeModified());
    expectRecordsForAllNodes();
}

TEST_F(HierTest, FieldsTagsAndSeparators) {
    struct Case {
        const char* name;
        std::string line;
        std::string sep;
        std::string tree;
    };
    // In the third case the empty pieces before Root and before A are passed over. After the name
    // a single separator is consumed and the rest is the tag as it stands, so ";;  t;u" leaves ";
    // t;u"; its blanks stay because they are not at the front.
    const std::vector<Case> cases = {
        {"two fields give an empty tag", "Root;A", ";", "A [] <Close>\n"},
        {"a separator after the name gives an empty tag", "Root;A;", ";", "A [] <Close>\n"},
        {"empty fields are skipped", ";;Root;;A;;  t;u", ";", "A [;  t;u] <Close>\n"},
        {"the tag keeps further separators", "0|A|x|y", "|", "A [x|y] <Close>\n"},
        {"a separator of two characters", "Root::A:: t", "::", "A [t] <Close>\n"},
        {"a tab separator", "Root\tA\ttab tag", "\t", "A [tab tag] <Close>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case adds a node A, so without a fresh root the key A_ would still be in use and
        // the line would be refused.
        doc->resetToRoot();
        hp.boxes.clear();
        put("h.txt", c.line + "\r\n");
        EXPECT_TRUE(cHier(*doc).InSeparatedFile(path("h.txt"), c.sep));
        EXPECT_EQ(dump(), c.tree);
        EXPECT_TRUE(boxes().empty());
    }
}

TEST_F(HierTest, UnknownParentEndsTheImportWithErrread) {
    // The parent is looked up exactly as written: " #" with a leading blank is neither a comment
    // nor a known name, and an empty line has no parent at all. In all three files the second line
    // stops the import, so A stays and C is not reached.
    const std::vector<std::string> files = {
        crlf({"Root;A;a", "X;B;parent not read yet", "Root;C;never read"}),
        crlf({"Root;A;a", " #;B;not a comment", "Root;C;never read"}),
        crlf({"Root;A;a", "", "Root;C;never read"}),
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        doc->resetToRoot();
        hp.boxes.clear();
        put("h.txt", f);
        EXPECT_FALSE(cHier(*doc).InSeparatedFile(path("h.txt"), ";"));
        EXPECT_EQ(boxes(), std::vector<std::string>{"errread"});
        EXPECT_EQ(dump(), "A [a] <Close>\n");
    }
}

TEST_F(HierTest, DuplicateNameIsReportedAndTheImportGoesOn) {
    // The second A is refused because its key is taken, so the first keeps its tag 1. The line
    // after it still finds A as a parent, and the import as a whole counts as a success.
    put("h.txt", crlf({"Root;A;1", "Root;A;2", "A;B;3"}));
    EXPECT_TRUE(cHier(*doc).InSeparatedFile(path("h.txt"), ";"));
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "AddNode:A error:457-This key is already associated with an element of this collection"});
    EXPECT_EQ(dump(), "A [1] <Close>\n  B [3] <Close>\n");
    EXPECT_EQ(doc->nodeCount(), 2);
    expectRecordsForAllNodes();
}

TEST_F(HierTest, CountStartsAgainAndMissingFileReachesTheCaller) {
    node(root(), "x");
    node(root(), "y");
    put("h.txt", crlf({"Root;A;1"}));
    cHier h(*doc);
    EXPECT_TRUE(h.InSeparatedFile(path("h.txt"), ";"));
    // The two nodes made by hand had raised the count to 2; the import sets it back to 0 and
    // counts its own single node.
    EXPECT_EQ(doc->nodeCount(), 1);
    try {
        h.InSeparatedFile(path("none.txt"), ";");
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(HierTest, LongLinesKeepTheirWholeTag) {
    const std::string tag(40000, 't');
    put("h.txt", "Root;A;" + tag + "\r\n");
    EXPECT_TRUE(cHier(*doc).InSeparatedFile(path("h.txt"), ";"));
    ASSERT_EQ(root()->childCount(), 1);
    EXPECT_EQ(root()->child(0)->tag(), tag);
}

}  // namespace
}  // namespace frondel::fmttest

// The XML writer: the node rule, the NODE form, file handling and failed saves.
#include "xml_fixture.h"

#include "support/errors.h"

namespace frondel::xmltest {
namespace {

using XmlWriter = XmlTest;

TEST_F(XmlWriter, WritesTheTenLineExampleByteForByte) {
    TreeNode* top = node(root(), "ROOT");
    TreeNode* book = node(top, "book");
    node(book, "id=\"1\"", "Attrib");
    TreeNode* title = node(book, "title");
    node(title, "Hello", "Leaf");
    node(book, " remark ", "Comment");
    node(top, "x < y", "Cdata");

    EXPECT_EQ(save(), crlf({kDecl, "<ROOT>", "<book id=\"1\">", "<title>", "Hello", "</title>",
                            "<!-- remark -->", "</book>", "<![CDATA[x < y]]>", "</ROOT>"}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(XmlWriter, EmptyTreeGivesDeclarationAndRootFrame) {
    EXPECT_EQ(save(), crlf({kDecl, "<ROOT>", "</ROOT>"}));
}

// Every rule of the node rule that is easy to get wrong, in one tree.
TEST_F(XmlWriter, NodeRuleEdgeCases) {
    TreeNode* a = node(root(), "first");
    node(a, "k=\"top\"", "Attrib");        // a top-level node's own attribute: bare line
    TreeNode* e = node(a, "e");             // element without children
    (void)e;
    TreeNode* f = node(a, "f");
    node(f, "x=\"1\" y='2' ", "Attrib");   // whole attribute list into the start tag
    node(f, "late=\"no\"", "Attrib");      // not the first child: bare line
    node(f, "a<b & \"c\"", "Leaf");        // nothing escaped
    TreeNode* leaf = node(a, "text", "Leaf");
    node(leaf, "under", "Leaf");            // a leaf with children: no end tag
    node(leaf, "inner");
    node(root(), "empty top");              // top-level without children: skipped
    TreeNode* b = node(root(), "second");
    node(b, "odd image", "Open");           // unknown image: an element
    TreeNode* g = node(b, "g");
    node(g, "only=\"attribute\"", "Attrib");  // the start tag's list is g's only child
    TreeNode* note = node(b, "a note", "Comment");
    node(note, "under a note with a text of some thirty bytes", "Leaf");  // no end tag
    node(b, std::string(17, 'n'));          // names of 17 and 32 bytes
    node(b, std::string(32, 'm'));

    EXPECT_EQ(save(), crlf({kDecl, "<ROOT>", "k=\"top\"", "<e>", "</e>",
                            "<f x=\"1\" y='2' >", "late=\"no\"", "a<b & \"c\"", "</f>",
                            "text", "under", "<inner>", "</inner>",
                            "<odd image>", "</odd image>", "<g only=\"attribute\">", "</g>",
                            "<!--a note-->", "under a note with a text of some thirty bytes",
                            "<" + std::string(17, 'n') + ">", "</" + std::string(17, 'n') + ">",
                            "<" + std::string(32, 'm') + ">", "</" + std::string(32, 'm') + ">", "</ROOT>"}));
}

TEST_F(XmlWriter, NodeFormExampleAndDepths) {
    TreeNode* top = node(root(), "top");
    TreeNode* book = node(top, "book", "Leaf");  // the image plays no part here
    node(book, "title", "Attrib");
    {
        cXml x;
        x.Newfile(path("node.xml"));
        x.Save(root());
        x.closefile();
    }
    EXPECT_EQ(get("node.xml"), crlf({kDecl, "<ROOT>", "<NODE1 field=\"book\">", "<NODE2 field=\"title\">",
                                     "</NODE2>", "</NODE1>", "</ROOT>"}));

    TreeNode* t = node(root(), "t");
    TreeNode* d1 = node(t, "d1");
    TreeNode* d2 = node(d1, "d2");
    node(d2, "a \"b\" c");
    node(t, "d1b");
    cXml x;
    x.Newfile(path("node3.xml"));
    x.SaveNode(t, 1);
    x.closefile();
    EXPECT_EQ(get("node3.xml"),
              crlf({kDecl, "<NODE1 field=\"d1\">", "<NODE2 field=\"d2\">", "<NODE3 field=\"a \"b\" c\">",
                    "</NODE3>", "</NODE2>", "</NODE1>", "<NODE1 field=\"d1b\">", "</NODE1>"}));
}

TEST_F(XmlWriter, GetSpaces) {
    EXPECT_EQ(cXml::getSpaces(-3), "");
    EXPECT_EQ(cXml::getSpaces(0), "");
    EXPECT_EQ(cXml::getSpaces(1), "  ");
    EXPECT_EQ(cXml::getSpaces(4), "        ");
}

// A tree with every node kind survives save, load and save again; keys, tags, types and
// images other than the four kinds do not travel.
TEST_F(XmlWriter, RoundTripOfEveryNodeKind) {
    TreeNode* top = node(root(), "ROOT");
    TreeNode* cat = node(top, "catalog");
    node(cat, "lang=\"it\" v='2'", "Attrib");
    TreeNode* item = node(cat, "item", "Open");
    item->setTag("a tag");
    doc->nodeData.item(item->key()).setObjtype(1);
    node(item, "caffè & latte", "Leaf");
    node(cat, " note ", "Comment");
    node(cat, "raw <b>", "Cdata");
    node(cat, "empty");
    node(top, "tail text", "Leaf");

    const std::string first = save("a.xml");
    ASSERT_FALSE(load(first));
    EXPECT_EQ(dump(),
              "Close[ROOT]\n"
              "  Close[catalog]\n"
              "    Attrib[lang=\"it\" v='2']\n"
              "    Close[item]\n"
              "      Leaf[caffè & latte]\n"
              "    Comment[ note ]\n"
              "    Cdata[raw <b>]\n"
              "    Close[empty]\n"
              "  Leaf[tail text]\n");
    const TreeNode* readItem = root()->firstChild()->firstChild()->child(1);
    EXPECT_EQ(readItem->tag(), "");
    EXPECT_EQ(doc->nodeData.item(readItem->key()).objtype(), 0);
    EXPECT_EQ(save("b.xml"), first);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(XmlWriter, OutAndOpenFileAppend) {
    put("frag.xml", "old line\r\n");
    cXml x;
    x.OpenFile(path("frag.xml"));
    EXPECT_EQ(x.out("<frame name=\"Tab_1\">"), "");
    x.out("");
    x.closefile();
    EXPECT_EQ(get("frag.xml"), "old line\r\n" + crlf({kDecl, "<frame name=\"Tab_1\">", ""}));
    EXPECT_EQ(x.filePath, path("frag.xml"));
    EXPECT_FALSE(x.failed());

    cXml none;
    EXPECT_THROW(none.out("x"), AppError);
    EXPECT_TRUE(none.failed());
    EXPECT_NO_THROW(none.closefile());  // nothing open: nothing to do
}

TEST_F(XmlWriter, FileNumbersAreTheLowestFree) {
    cXml a, b;
    a.Newfile(path("a.xml"));
    b.Newfile(path("b.xml"));
    EXPECT_GT(a.fileNo, 0);
    EXPECT_NE(a.fileNo, b.fileNo);
    const int16_t first = a.fileNo;
    a.closefile();
    EXPECT_EQ(a.fileNo, 0);
    cXml c;
    c.ReadFile(path("a.xml"));
    EXPECT_EQ(c.fileNo, first);
    b.closefile();
    c.closefile();
}

TEST_F(XmlWriter, OpeningFailuresAreRaised) {
    cXml x;
    try {
        x.Newfile(path("no/such/folder/t.xml"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
    EXPECT_TRUE(x.failed());
    EXPECT_EQ(x.filePath, path("no/such/folder/t.xml"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_NO_THROW(x.closefile());
}

// A full disk part-way through a deep save: one message where it happened, closefile
// raises the failure, and the old file is untouched.
TEST_F(XmlWriter, DiskFullLeavesTheOldFileAndRaisesFromClosefile) {
    put("tree.xml", "the old tree\r\n");
    TreeNode* top = node(root(), "ROOT");
    TreeNode* p = top;
    for (int i = 0; i < 200; ++i) p = node(p, "level" + std::to_string(i) + std::string(400, 'x'));
    TextFileFaults::failAfterBytes(100000);

    cXml x;
    x.Newfile(path("tree.xml"));
    x.Save1(root());
    try {
        x.closefile();
        FAIL() << "closefile reported success after a failed write";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::DiskFull);
    }
    EXPECT_TRUE(x.failed());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("xml.savenode.error:" + errorDescription(err::DiskFull), 0), 0u) << boxes()[0];
    EXPECT_EQ(get("tree.xml"), "the old tree\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temp left
}

TEST_F(XmlWriter, FailuresOfTheFrameAndTheCommit) {
    put("tree.xml", "old");
    node(node(root(), "ROOT"), "a");

    // Disk full at the very first line after the declaration: Save1's own message.
    TextFileFaults::failAfterBytes(kDecl.size() + 2);
    {
        cXml x;
        x.Newfile(path("tree.xml"));
        x.Save1(root());
        EXPECT_THROW(x.closefile(), AppError);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].rfind("XML.save.error:" + errorDescription(err::DiskFull), 0), 0u);
    }
    TextFileFaults::reset();

    // The sync of the commit fails: no message of the writer, closefile raises.
    TextFileFaults::failOnCommit();
    {
        cXml x;
        x.Newfile(path("tree.xml"));
        x.Save1(root());
        EXPECT_FALSE(x.failed());
        try {
            x.closefile();
            FAIL();
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::DeviceIOError);
        }
        EXPECT_TRUE(x.failed());
    }
    TextFileFaults::reset();
    EXPECT_EQ(boxes().size(), 1u);

    // A writer that reported something other than an output failure: the save is not
    // committed either.
    {
        cXml x;
        x.Newfile(path("tree.xml"));
        x.Save1(nullptr);
        ASSERT_EQ(boxes().size(), 2u);
        EXPECT_EQ(boxes()[1], "XML.save.error:" + errorDescription(err::ObjectNotSet));
        EXPECT_THROW(x.closefile(), AppError);
    }
    EXPECT_EQ(get("tree.xml"), "old");

    // Save1 without an open file: one message.
    {
        cXml x;
        x.Save1(root());
        x.SaveNode1(root()->firstChild());
        ASSERT_EQ(boxes().size(), 4u);
        EXPECT_EQ(boxes()[2], "XML.save.error:" + errorDescription(err::BadFileNameOrNumber));
        EXPECT_EQ(boxes()[3], "xml.savenode.error:" + errorDescription(err::BadFileNameOrNumber));
        EXPECT_TRUE(x.failed());
    }
}

// A tree far deeper than any call stack could walk recursively.
TEST_F(XmlWriter, DeepTreeIsWrittenWithoutRecursion) {
    TreeNode* p = tv->add(root(), "", "top", "Close");
    constexpr int kDepth = 100000;
    for (int i = 0; i < kDepth; ++i) p = tv->add(p, "", "e", "Close");
    const std::string bytes = save();
    EXPECT_EQ(bytes.size(), kDecl.size() + 2 + 8 + 9 + static_cast<size_t>(kDepth) * (5 + 6));
    EXPECT_EQ(bytes.substr(kDecl.size() + 2, 18), "<ROOT>\r\n<e>\r\n<e>\r\n");
}

}  // namespace
}  // namespace frondel::xmltest

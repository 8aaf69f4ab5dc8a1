// The XML reader: what trees input texts give, keys and counts, failure messages, the
// 16-bit position limit, the node limit, deep nesting and hostile input.
#include "xml_fixture.h"

#include "support/errors.h"

namespace frondel::xmltest {
namespace {

using XmlReader = XmlTest;

const std::string D = "<?xml version=\"1.0\"?>";
const std::string kInvalidCall = errorDescription(err::InvalidCall);
const std::string kOverflow = errorDescription(err::Overflow);

// The mark, then each byte of latin1 (one character each) as a code unit of the given size.
std::string wide(const std::string& mark, const std::string& latin1, int unit, bool bigEndian) {
    std::string out = mark;
    for (char c : latin1) {
        std::string u(static_cast<size_t>(unit), '\0');
        u[bigEndian ? u.size() - 1 : 0] = c;
        out += u;
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::string input;
    std::string tree;                 // dump() after the read
    std::vector<std::string> boxes;   // messages shown
};

TEST_F(XmlReader, InputTextsAndTheTreesTheyGive) {
    const std::vector<ReadCase> cases = {
        {"written format", D + "\r\n<ROOT>\r\n<book id=\"1\">\r\n<title>\r\nHello\r\n</title>\r\n"
                               "<!-- remark -->\r\n</book>\r\n<![CDATA[x < y]]>\r\n</ROOT>\r\n",
         "Close[ROOT]\n  Close[book]\n    Attrib[id=\"1\"]\n    Close[title]\n      Leaf[Hello]\n"
         "    Comment[ remark ]\n  Cdata[x < y]\n", {}},
        {"consecutive text lines join", D + "<r>\r\none\r\ntwo\r\n</r>", "Close[r]\n  Leaf[onetwo]\n", {}},
        {"blank runs dropped, spaces kept", D + "<r>\r\n \t \r\n<a/>\r\n  a b \t\r\n</r>",
         "Close[r]\n  Close[a]\n  Leaf[  a b \t]\n", {}},
        // Text the reader does not take is reported, so that the tree never passes for
        // the whole file.
        {"no declaration", "<r><a/></r>", "", {"XML.read.error:The file does not open with an XML declaration (<?xml ...?>)"}},
        {"no declaration, only blanks", " \t ", "", {"XML.read.error:" + kInvalidCall}},
        {"text before a declaration is allowed", "  <?XML?><r/>", "Close[r]\n", {}},
        {"text before the document element", D + "lead<r/>", "Leaf[lead]\nClose[r]\n", {}},
        {"empty-element tags", D + "<r><a/><b x=\"1\" /><c/></r>",
         "Close[r]\n  Close[a]\n  Close[b]\n    Attrib[x=\"1\" ]\n  Close[c]\n", {}},
        {"start tag then end tag", D + "<r><a></a></r>", "Close[r]\n  Close[a]\n", {}},
        {"empty name, comment and CDATA", D + "<r><></><!----><![CDATA[]]></r>",
         "Close[r]\n  Close[newNode]\n  Comment[newNode]\n  Cdata[newNode]\n", {}},
        {"processing instruction inside", D + "<r>a<?pi x ?>b</r>", "Close[r]\n  Leaf[a]\n  Leaf[b]\n", {}},
        {"document type declaration", D + "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>",
         "Close[!DOCTYPE]\n  Attrib[r SYSTEM \"r.dtd\"]\n  Close[r]\n", {}},
        {"end tag that only begins with the name", D + "<r><a>x</ab>y</r>",
         "Close[r]\n  Close[a]\n    Leaf[x]\n  Leaf[>y]\n", {}},
        {"mismatched end tag nests", D + "<a><b></a>x", "Close[a]\n  Close[b]\n    Close[/a]\n      Leaf[x]\n", {}},
        {"outermost end tag stops the read", D + "<r/></x><s/>tail", "Close[r]\n",
         {"XML.read.error:The read stopped at an end tag that closes no element; the text after it was not read."}},
        {"outermost end tag at the end", D + "<r/></x> \t", "Close[r]\n", {}},
        {"LF line ends", D + "\n<r>\n  <a>\n  text\n  </a>\n</r>\n", "Close[r]\n  Close[a]\n    Leaf[  text  ]\n", {}},
        {"CR line ends", D + "\r<r>\r<a/>\r</r>\r", "Close[r]\n  Close[a]\n", {}},
        {"text after the last tag", D + "<r/>tail", "Close[r]\nLeaf[tail]\n", {}},
        {"blank text after the last tag", D + "<r/> \t ", "Close[r]\n", {}},
        {"entities stay", D + "<r a=\"&quot;\">&lt;&amp;&#65;</r>", "Close[r]\n  Attrib[a=\"&quot;\"]\n  Leaf[&lt;&amp;&#65;]\n", {}},
        {"nothing unescaped in attributes", D + "<r  two  spaces >", "Close[r]\n  Attrib[ two  spaces ]\n", {}},
        // Names and attribute lists past sixteen bytes, with the first space and the ">"
        // in the same block or in later ones.
        {"long names and attribute lists", D + "<r><an_element_name_of_length_31 k=\"v\"><b a=\"0123456789abcdef0123\"/>"
                                             "<c_twenty_bytes_nam x/></an_element_name_of_length_31></r>",
         "Close[r]\n  Close[an_element_name_of_length_31]\n    Attrib[k=\"v\"]\n    Close[b]\n"
         "      Attrib[a=\"0123456789abcdef0123\"]\n    Close[c_twenty_bytes_nam]\n      Attrib[x]\n", {}},
        {"NUL bytes", D + std::string("<r>a\0b</r>", 10), "Close[r]\n  Leaf[" + std::string("a\0b", 3) + "]\n", {}},
        {"Windows-1252 file", D + "<r>caff\xE8</r>", "Close[r]\n  Leaf[caffè]\n", {}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + D + "<r>è</r>", "Close[r]\n  Leaf[è]\n", {}},
        // UTF-16 and UTF-32 with a mark: "<r>è</r>" after the declaration.
        {"UTF-16 LE", wide("\xFF\xFE", D + "<r>\xE8</r>", 2, false), "Close[r]\n  Leaf[è]\n", {}},
        {"UTF-16 BE", wide("\xFE\xFF", D + "<r>\xE8</r>", 2, true), "Close[r]\n  Leaf[è]\n", {}},
        {"UTF-32 LE", wide(std::string("\xFF\xFE\0\0", 4), D + "<r>\xE8</r>", 4, false), "Close[r]\n  Leaf[è]\n", {}},
        {"UTF-32 BE", wide(std::string("\0\0\xFE\xFF", 4), D + "<r>\xE8</r>", 4, true), "Close[r]\n  Leaf[è]\n", {}},
        // Malformed input: the message of the routine that met it, and the read stops.
        {"unterminated tag", D + "<r><a", "Close[r]\n", {"XML.tag_element.error:" + kInvalidCall}},
        {"stray < at the end", D + "<r>a <", "Close[r]\n  Leaf[a ]\n", {"XML.tag_element.error:" + kInvalidCall}},
        {"unterminated comment", D + "<r><!-- x</r><s/>", "Close[r]\n", {"XML.tag_element.error:" + kInvalidCall}},
        {"comment closed inside its opening", D + "<r><!-->x", "Close[r]\n", {"XML.tag_element.error:" + kInvalidCall}},
        {"unterminated CDATA", D + "<r><![CDATA[x", "Close[r]\n", {"XML.tag_element.error:" + kInvalidCall}},
        {"unterminated processing instruction", D + "<r><?pi", "Close[r]\n", {"XML.tag_element.error:" + kInvalidCall}},
        {"unterminated element content", D + "<r><a>text", "Close[r]\n  Close[a]\n    Leaf[text]\n", {}},
        {"empty file", "", "", {"XML.read.error:" + kInvalidCall}},
        {"no < at all", "just text", "", {"XML.read.error:" + kInvalidCall}},
        {"declaration not closed", "<?xml version=\"1.0\"<r/>", "", {"XML.read.error:" + kInvalidCall}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hp.boxes.clear();
        const bool failed = load(c.input);
        EXPECT_EQ(dump(), c.tree);
        EXPECT_EQ(readerBoxes(), c.boxes);
        EXPECT_EQ(failed, !c.boxes.empty());
    }
}

TEST_F(XmlReader, FirstMessageOfAStoppedReadSaysHowFarItGot) {
    // 200 characters in all, the broken tag starting at the 150th.
    const std::string head = D + "<r>" + std::string(150 - D.size() - 3 - 4, 'a') + "<b/>";
    const std::string text = head + "<c" + std::string(200 - head.size() - 2, ' ');
    ASSERT_EQ(text.size(), 200u);
    EXPECT_TRUE(load(text));
    EXPECT_EQ(boxes(), std::vector<std::string>{"XML.tag_element.error:" + kInvalidCall + "\r\n\r\nOnly part of " +
                                                path("in.xml") + " was read: the read stopped about 75% of the way "
                                                "through the file, and the tree holds the 3 nodes read before that "
                                                "point. Saving over this file asks first, because it would lose what "
                                                "the tree does not hold."});
    // Only the first message of a read says it, and a read that failed before any node says
    // that nothing was read.
    hp.boxes.clear();
    EXPECT_TRUE(load(D + "<"));
    EXPECT_EQ(boxes(), std::vector<std::string>{"XML.tag_element.error:" + kInvalidCall + "\r\n\r\nNothing of " +
                                                path("in.xml") + " was read into the tree (the read stopped about " +
                                                std::to_string(D.size() * 100 / (D.size() + 1)) +
                                                "% of the way through the file). Saving over this file asks first, "
                                                "because it would lose what the tree does not hold."});
}

TEST_F(XmlReader, KeysRecordsCountAndBatch) {
    struct BatchCounter : TreeObserver {
        int begins = 0, ends = 0, inserts = 0;
        void beginBatch() override { ++begins; }
        void endBatch() override { ++ends; }
        void endInsert(TreeNode*) override { ++inserts; }
    } observer;
    tv->addObserver(&observer);
    doc->keyCounter = 41;
    std::vector<int16_t> told;  // what the main window's node count box would be given
    doc->onNodeCountChanged = [&](int16_t n) { told.push_back(n); };
    ASSERT_FALSE(load(D + "<r a=\"1\"><b>t</b><!--c--></r>lead"));
    tv->removeObserver(&observer);
    EXPECT_EQ(told, (std::vector<int16_t>{0, 6}));  // the new tree, then once for the whole read
    ASSERT_TRUE(doc->onNodeCountChanged);           // and the listener is back in place

    std::vector<std::string> keys;
    tv->forEach([&](TreeNode* n) { keys.emplace_back(n->key()); });
    EXPECT_EQ(keys, (std::vector<std::string>{"Root", "0_000001", "1_000002", "1_000003", "1_000004",
                                               "1_000005", "0_000006"}));
    for (const auto& k : keys) EXPECT_NE(doc->nodeData.find(k), nullptr) << k;
    EXPECT_EQ(doc->nodeData.count(), 7u);
    EXPECT_EQ(doc->nodeCount(), 6);
    EXPECT_TRUE(doc->treeModified());   // the Open command clears it afterwards
    EXPECT_EQ(doc->keyCounter, 41);   // the editor's counter is not touched
    // The new tree and the read are told as one batch each, not node by node.
    EXPECT_EQ(observer.begins, 2);
    EXPECT_EQ(observer.ends, 2);
    EXPECT_EQ(observer.inserts, 0);
    EXPECT_EQ(tv->find("1_000004")->tag(), "");
}

TEST_F(XmlReader, MissingFileIsRaisedAndAnUnopenedReadReports) {
    cXml x;
    try {
        x.ReadFile(path("absent.xml"));
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
    EXPECT_TRUE(x.failed());
    EXPECT_EQ(x.filePath, path("absent.xml"));
    // read without an open file: readAllFile's message, then read's for the empty text.
    x.read(root());
    EXPECT_EQ(readerBoxes(), (std::vector<std::string>{"XML.readAllFile.error:" + errorDescription(err::BadFileNameOrNumber),
                                                  "XML.read.error:" + kInvalidCall}));
    EXPECT_EQ(root()->childCount(), 0);
}

TEST_F(XmlReader, ReadAllFileDropsEveryLineEnd) {
    put("f.xml", "a\r\nb\rc\nd\r\n\r\ne");
    cXml x;
    x.ReadFile(path("f.xml"));
    EXPECT_EQ(x.readAllFile(), "abcde");
    EXPECT_EQ(x.readAllFile(), "");  // the input is used up
    x.closefile();
    // Line ends anywhere in the eight-byte words the stripping works on.
    std::mt19937 rng(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', ' ', '<'};
    for (int round = 0; round < 200; ++round) {
        std::string text, expected;
        const int n = static_cast<int>(rng() % 70);
        for (int i = 0; i < n; ++i) {
            const char c = alphabet[rng() % sizeof alphabet];
            text += c;
            if (c != '\r' && c != '\n') expected += c;
        }
        put("r.txt", text);
        cXml y;
        y.ReadFile(path("r.txt"));
        ASSERT_EQ(y.readAllFile(), expected) << round;
    }
    EXPECT_EQ(x.readProlog("x<?xml a?>rest?>"), "rest?>");
    EXPECT_EQ(x.readProlog("<r/>"), "");
    EXPECT_THROW(x.readProlog("none"), AppError);
}

// The operations work on views into the caller's text and return what follows.
TEST_F(XmlReader, ConstructRoutinesReturnTheRest) {
    cXml x;
    EXPECT_EQ(x.tag_pi("<?a b?>rest"), "rest");
    EXPECT_EQ(x.tag_comment(root(), "<!-- c -->rest"), "rest");
    EXPECT_EQ(x.tag_cdata(root(), "<![CDATA[d]]>rest"), "rest");
    EXPECT_EQ(x.tag_element(root(), "<e a=\"1\"><f/>t</e>rest"), "rest");
    EXPECT_EQ(x.XmlDecode(root()->lastChild(), "u</e>more", "e"), "more");
    EXPECT_EQ(dump(), "Comment[ c ]\nCdata[d]\nClose[e]\n  Attrib[a=\"1\"]\n  Close[f]\n  Leaf[t]\n  Leaf[u]\n");
    EXPECT_EQ(x.nextKey(7), "7_000008");
    TreeNode* n = x.insertNode(root(), "", "", "my tag", "");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->text(), "newNode");
    EXPECT_EQ(n->image(), "Close");
    EXPECT_EQ(n->tag(), "my tag");
    EXPECT_EQ(n->key(), "0_000009");
    EXPECT_TRUE(readerBoxes().empty());
    EXPECT_FALSE(x.failed());
}

TEST_F(XmlReader, AddNodeFailuresStopTheReadWithOneMessage) {
    // No parent.
    cXml x;
    EXPECT_EQ(x.insertNode(nullptr, "", "p", "", ""), nullptr);
    EXPECT_EQ(readerBoxes().back(), "AddNode:p error:91-" + errorDescription(err::ObjectNotSet));
    EXPECT_TRUE(x.failed());
    EXPECT_EQ(x.XmlDecode(nullptr, "<a><b/><c/></a>", ""), "");
    EXPECT_EQ(readerBoxes().size(), 2u);
    EXPECT_EQ(readerBoxes().back(), "AddNode:a error:91-" + errorDescription(err::ObjectNotSet));

    // A second read into a tree that already holds the first one's keys.
    hp.boxes.clear();
    ASSERT_FALSE(load(D + "<r><a/></r>"));
    cXml again;
    put("in.xml", D + "<s><b/></s>");
    again.ReadFile(path("in.xml"));
    again.read(root());
    again.closefile();
    EXPECT_TRUE(again.failed());
    EXPECT_EQ(readerBoxes(), (std::vector<std::string>{"AddNode:s error:457-" + errorDescription(err::KeyInUse)}));
    EXPECT_EQ(dump(), "Close[r]\n  Close[a]\n");
}

TEST_F(XmlReader, NodeLimitStopsTheRead) {
    std::string text = D + "<r>";
    for (int i = 0; i < 33000; ++i) text += "<e/>";
    text += "</r>";
    std::vector<int16_t> told;
    doc->onNodeCountChanged = [&](int16_t n) { told.push_back(n); };
    EXPECT_TRUE(load(text));
    EXPECT_EQ(told, (std::vector<int16_t>{0, kMaxNodeCount}));  // told once, also after a failure
    EXPECT_EQ(readerBoxes(), (std::vector<std::string>{"AddNode:e error:6-" + kOverflow}));
    EXPECT_EQ(doc->nodeCount(), kMaxNodeCount);
    // The node that could not be counted is taken back with its record: the count matches
    // the tree, and nothing after it was read.
    EXPECT_EQ(root()->firstChild()->childCount(), 32766);
    EXPECT_EQ(tv->count(), kMaxNodeCount + 1);
    EXPECT_EQ(doc->nodeData.count(), static_cast<size_t>(kMaxNodeCount) + 1);
}

TEST_F(XmlReader, PositionsAreLimitedToSixteenBits) {
    const std::string run32766(32766, 'a');
    ASSERT_FALSE(load(D + run32766 + "<r/>"));
    EXPECT_EQ(dump(), "Leaf[" + run32766 + "]\nClose[r]\n");

    EXPECT_TRUE(load(D + run32766 + "a<r/>"));
    EXPECT_EQ(readerBoxes().back(), "XML.readAllFile.error:" + kOverflow);
    EXPECT_EQ(dump(), "");

    // Characters count, not bytes: 20,000 two-byte letters fit.
    std::string wide;
    for (int i = 0; i < 20000; ++i) wide += "è";
    ASSERT_FALSE(load(D + "<r>" + wide + "</r>"));
    EXPECT_EQ(root()->firstChild()->firstChild()->text(), wide);

    hp.boxes.clear();
    const std::vector<std::pair<std::string, std::string>> longOnes = {
        {"<r><a " + std::string(33000, 'x') + "></a></r>", "XML.tag_element.error:" + kOverflow},
        {"<r><!--" + std::string(33000, 'x') + "--></r>", "XML.tag_element.error:" + kOverflow},
        {"<r><![CDATA[" + std::string(33000, 'x') + "]]></r>", "XML.tag_element.error:" + kOverflow},
        {"<r><?" + std::string(33000, 'x') + "?></r>", "XML.tag_element.error:" + kOverflow},
        {"<r>" + std::string(33000, 'x'), "XML.readAllFile.error:" + kOverflow},
    };
    for (const auto& [text, box] : longOnes) {
        hp.boxes.clear();
        EXPECT_TRUE(load(D + text));
        EXPECT_EQ(readerBoxes(), std::vector<std::string>{box});
    }
    {
        hp.boxes.clear();
        EXPECT_TRUE(load(std::string(33000, ' ') + D + "<r/>"));
        EXPECT_EQ(readerBoxes(), std::vector<std::string>{"XML.read.error:" + kOverflow});
    }
    // The limit applies to the text still to be read: a long file of short items is fine.
    std::string many = D + "<r>";
    for (int i = 0; i < 3000; ++i) many += "<item>" + std::string(40, 'v') + "</item>";
    many += "</r>";
    hp.boxes.clear();
    EXPECT_FALSE(load(many));
    EXPECT_EQ(root()->firstChild()->childCount(), 3000);
}

TEST_F(XmlReader, DeepNestingNeitherCrashesNorRecurses) {
    constexpr int kDepth = 100000;
    std::string text = D;
    for (int i = 0; i < kDepth; ++i) text += "<e>";
    text += "x";
    for (int i = 0; i < kDepth; ++i) text += "</e>";

    // Into the document: the node limit ends it with one message.
    EXPECT_TRUE(load(text));
    EXPECT_EQ(readerBoxes(), (std::vector<std::string>{"AddNode:e error:6-" + kOverflow}));

    // The levels read before the limit stand each under the one before.
    const TreeNode* n = root();
    int depth = 0;
    while (n->childCount() == 1 && n->firstChild()->image() == "Close") {
        n = n->firstChild();
        ++depth;
    }
    EXPECT_EQ(depth, kMaxNodeCount);
    EXPECT_EQ(n->childCount(), 0);
}

// Random soups of the scanner's delimiters: every read ends, with at most one message.
TEST_F(XmlReader, HostileInputEndsCleanly) {
    const std::vector<std::string> tokens = {"<", ">", "/", "/>", "</", "!--", "-->", "<!--", "<![CDATA[", "]]>",
                                             "<?", "?>", "a", "bc", " ", "\t", "\r\n", "\n", "\r",
                                             std::string(1, '\0'), "\xE9", "\xC3", "è", "=\"", "\""};
    std::mt19937 rng(12345);
    for (int round = 0; round < 1500; ++round) {
        std::string text = round % 3 ? D : "";
        const int n = 1 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) text += tokens[rng() % tokens.size()];
        hp.boxes.clear();
        load(text);
        ASSERT_LE(hp.boxes.size(), 1u) << "input: " << text;
        ASSERT_EQ(static_cast<int64_t>(doc->nodeCount()) + 1, tv->count()) << "input: " << text;
    }
}

TEST_F(XmlReader, HugeFileWithoutTagsStopsQuickly) {
    std::string text = D + "<r>";
    text += std::string(20 * 1024 * 1024, 'z');
    EXPECT_TRUE(load(text));
    EXPECT_EQ(readerBoxes(), std::vector<std::string>{"XML.readAllFile.error:" + kOverflow});
    EXPECT_EQ(dump(), "Close[r]\n");
}

}  // namespace
}  // namespace frondel::xmltest

// The reader's input step on larger and unevenly broken text: line ends far apart and
// close together in one file, and a tree that goes through a save and a read unchanged.
#include "xml_fixture.h"

#include "support/errors.h"

namespace frondel::xmltest {
namespace {

class XmlInput : public XmlTest {};

// Line ends removed in place: long stretches without one (the words move whole), then
// runs of them, in every mix of CR, LF and CR LF.
TEST_F(XmlInput, LineEndsFarApartAndCloseTogetherAreAllRemoved) {
    std::mt19937 rng(3);
    const char* ends[] = {"\r\n", "\r", "\n", "\r\n\r\n", "\n\r"};
    for (int round = 0; round < 50; ++round) {
        std::string text, expected;
        for (int piece = 0; piece < 40; ++piece) {
            const std::string run(rng() % 30, static_cast<char>('a' + piece % 26));
            text += run;
            expected += run;
            text += ends[rng() % 5];
        }
        put("r.txt", text);
        cXml x;
        x.ReadFile(path("r.txt"));
        ASSERT_EQ(x.readAllFile(), expected) << round;
    }
}

// A tree of a few thousand nodes of every kind, saved and read back, gives the same file
// again and the same shape.
TEST_F(XmlInput, ALargeTreeSurvivesSaveAndReadUnchanged) {
    std::string body;
    for (int i = 0; i < 800; ++i) {
        body += "<item n=\"" + std::to_string(i) + "\">\r\n<title>\r\nTitle " + std::to_string(i) +
                " caff\xC3\xA8\r\n</title>\r\n";
        if (i % 3 == 0) body += "<!-- c" + std::to_string(i) + " -->\r\n";
        if (i % 4 == 0) body += "<![CDATA[a < b " + std::to_string(i) + "]]>\r\n";
        body += "</item>\r\n";
    }
    const std::string file = kDecl + "\r\n<ROOT>\r\n" + body + "</ROOT>\r\n";
    ASSERT_FALSE(load(file));
    const std::string shape = dump();
    const auto count = doc->nodeCount();
    EXPECT_EQ(save(), file);
    ASSERT_FALSE(load(get("out.xml")));
    EXPECT_EQ(dump(), shape);
    EXPECT_EQ(doc->nodeCount(), count);
    EXPECT_EQ(static_cast<int64_t>(doc->nodeData.count()), tv->count());
}

// Reader keys: level, "_", the counter with at least six digits, for the usual keys and
// at every edge of them.
TEST_F(XmlInput, GeneratedKeysAtTheEdgesOfTheirUsualForm) {
    struct Case {
        int32_t counter;  // before the call
        int32_t level;
        const char* key;
    };
    const Case cases[] = {
        {0, 0, "0_000001"},        {122, 1, "1_000123"},      {999998, 9, "9_999999"},
        {999999, 1, "1_1000000"},  {41, 10, "10_000042"},     {41, -1, "-1_000042"},
        {-6, 1, "1_0000-5"},       {-1, 0, "0_000000"},       {2147483646, 2, "2_2147483647"},
    };
    for (const Case& c : cases) {
        cXml x;
        x.xmlKeyCounter = c.counter;
        EXPECT_EQ(x.nextKey(c.level), c.key) << c.counter << " " << c.level;
        EXPECT_EQ(x.xmlKeyCounter, c.counter + 1);
    }
    cXml x;
    x.xmlKeyCounter = INT32_MAX;
    EXPECT_THROW(x.nextKey(0), AppError);
}

// End tags of the awaited name, and texts that only look like one: a longer name, spaces,
// characters of more than one byte, stray continuation bytes, the text ending inside.
// Each gives the text after what was read and the nodes it made.
TEST_F(XmlInput, EndTagsAndNearMisses) {
    struct Case {
        const char* awaited;
        const char* text;
        const char* rest;
        const char* nodes;
    };
    const Case cases[] = {
        {"a", "x</a>rest", "rest", "Leaf[x]\x0A"""},
        {"a", "</ab>rest", ">rest", ""},
        {"a ", "</a >r", "", "Close[/a]\x0A""  Leaf[r]\x0A"""},
        {"a ", "</a  >r", "", "Close[/a]\x0A""  Attrib[ ]\x0A""  Leaf[r]\x0A"""},
        {"\xC3""\xA8""", "</\xC3""\xA8"">r", "r", ""},
        {"a", "</a\x80"">r", ">r", ""},  // a stray byte is a character of its own
        {"", "</>r", "r", ""},
        {"\x80""", "</\x80"">r", "r", ""},
        {"a", "</a", "", ""},
        {"a", "</a\xC3""\xA9"">r", ">r", ""},
        {"a", "< /a>r", "", "Close[newNode]\x0A""  Attrib[/a]\x0A""  Leaf[r]\x0A"""},
        {"a", "</ a>r", "", "Close[/]\x0A""  Attrib[a]\x0A""  Leaf[r]\x0A"""},
        {"ab", "</a>r", "", "Close[/a]\x0A""  Leaf[r]\x0A"""},
        {"a", "</a\x80""\x80""x>r", "\x80""x>r", ""},
        {"\x80""a", "</\x80""a>r", "r", ""},
        {"a", "</a>", "", ""},
        {"a", "</a>\xC3""\xA9""r", "\xC3""\xA9""r", ""},
        {"a", "</a\xE2""\x82""\xAC""", "", ""},
    };
    for (const Case& c : cases) {
        doc->resetToRoot();
        cXml x;
        const std::string text = c.text;
        EXPECT_EQ(std::string(x.XmlDecode(root(), text, c.awaited)), c.rest) << c.text;
        EXPECT_EQ(dump(), c.nodes) << c.text;
    }
}

}  // namespace
}  // namespace frondel::xmltest

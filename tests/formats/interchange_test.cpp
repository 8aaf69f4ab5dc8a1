// OPML, Markdown and JSON: what each writes and reads, its errors, and random trees
// through each format and back, compared on what the format holds, with the loss check
// warning exactly when they come back different.
#include <fstream>
#include <random>

#include "formats/json.h"
#include "formats/markdown.h"
#include "formats/opml.h"
#include "formats_fixture.h"

namespace frondel::fmttest {
namespace {

// Adds a second document with its own tree view on the same form, so that a file written from doc
// can be read into other and the two compared. The base SetUp has to run first, because it
// installs the platform and sets up the first view.
class InterchangeTest : public FormatsTest {
protected:
    void SetUp() override {
        FormatsTest::SetUp();
        otherTv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView2");
        other = std::make_unique<TreeDocument>();
        otherTv->setDocument(other.get());
        other->resetToRoot();
    }
    TreeView* otherTv = nullptr;
    std::unique_ptr<TreeDocument> other;
};

// One row of the table that drives the random test: the file extension, the writer, the reader and
// the loss check of a format. The reader and writer return whether they succeeded.
struct Format {
    const char* name;
    const char* ext;
    bool (*write)(TreeDocument&, const std::string&);
    bool (*open)(TreeDocument&, const std::string&);
    FormatLoss (*loss)(const TreeDocument&);
};

// The table holds plain function pointers, so these two wrappers give the Markdown functions
// exactly the signatures its fields ask for.
bool writeMd(TreeDocument& d, const std::string& p) { return writeMarkdownTree(d, p); }
FormatLoss mdLoss(const TreeDocument& d) { return markdownLoss(d); }

const Format kFormats[] = {
    {"opml", ".opml", writeOpmlTree, openOpmlTree, opmlLoss},
    {"markdown", ".md", writeMd, openMarkdownTree, mdLoss},
    {"json", ".json", writeJsonTree, openJsonTree, jsonLoss},
};

// A random tree; plain trees keep to what every format holds (no types, images or root
// fields), the others use everything a tree can hold.
TreeContent randomTree(std::mt19937& rng, bool plain, bool tame) {
    // Even these pieces can join into markup: "1", "." and " b" in a row give "1. b", which
    // Markdown would take for a numbered item unless the writer escapes it.
    static const std::vector<std::string> tamePieces = {"a", "Zed", " b", "è", "日本", "1", "x y", ", ", "."};
    // Besides markup of the three formats this holds control characters, a lone carriage return
    // and "\xC3", the first byte of a UTF-8 pair without its second. The NUL is built with a
    // length because a plain literal would end at it and give an empty string.
    static const std::vector<std::string> allPieces = {
        "a", "Zed", " ", "  ", "\t", "\n", "\n\n", "*", "_", "`", "#", "-", "+", "=", "1.", "2)", ">", "<b>",
        "&amp;", "&", "\\", "[x]", "](", "|", "~", "!", "\"", "'", "è", "日本", "\r", "\x01", std::string(1, '\0'), "---", "    ", "ü", "\xC3"};
    const std::vector<std::string>& pieces = tame ? tamePieces : allPieces;
    // Gives 0 to n - 1, so n must not be 0. Every call advances the shared generator, so adding or
    // removing one changes all trees that follow.
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const auto text = [&](size_t maxPieces) {
        std::string s;
        const size_t n = pick(maxPieces + 1);
        for (size_t i = 0; i < n; ++i) s += pieces[pick(pieces.size())];
        return s;
    };
    TreeContent c;
    // About half of the trees that are not plain get root fields of their own; the others keep the
    // defaults of TreeContent.
    if (!plain && pick(2) == 0) c.root = {0, text(3), text(3), pick(2) ? "Root" : "Leaf", static_cast<int16_t>(pick(3))};
    const size_t count = pick(25);
    int32_t depth = 0;
    for (size_t i = 0; i < count; ++i) {
        // The next depth lies between 0 and one more than the last: after a node at depth 2 it is
        // 0 to 3. A node can thus be a child, a sibling or return to any level above, but no level
        // is skipped, which heldBy relies on.
        if (i > 0) depth = static_cast<int32_t>(pick(static_cast<size_t>(depth) + 2));
        const bool rich = !plain && pick(3) == 0;
        // The expanded flag is drawn for plain trees and for nodes without children too, so heldBy
        // has to clear it where a file cannot hold it.
        c.add(depth, text(4), pick(3) == 0 ? text(4) : "", rich ? "Leaf" : "Close",
              rich ? static_cast<int16_t>(pick(9)) : 0, pick(2) == 0);
    }
    return c;
}

// What a file of each format gives back of a tree: everything but the keys (and whether
// a branch without children is expanded, or one inside a closed branch in OPML); a
// Markdown file no types, images, root name or expanded branches.
TreeContent heldBy(const std::string& format, TreeContent c, bool withExpansion) {
    std::vector<bool> openAt;  // openAt[d]: the last node at depth d is shown and expanded
    for (size_t i = 0; i < c.nodes.size(); ++i) {
        const auto d = static_cast<size_t>(c.nodes[i].depth);
        // Reading openAt[d - 1] is in range because depths rise by one step at most, so the
        // parent's entry was set before its child is reached.
        const bool shown = d == 0 || openAt[d - 1];
        // Nodes are listed parent first, so a node has children exactly when the next one lies
        // deeper.
        const bool hasChildren = i + 1 < c.nodes.size() && c.nodes[i + 1].depth > c.nodes[i].depth;
        // Take an expanded b with a child, inside a closed a: JSON keeps the flag of b, but OPML
        // records expansion by the lines on show, and b is not among them, so the flag is cleared
        // here for OPML.
        c.expanded[i] = withExpansion && format != "markdown" && hasChildren && c.expanded[i] &&
                        (shown || format != "opml");
        // Shrinking the list on the way back up drops what was noted for deeper levels of the
        // branch before.
        openAt.resize(d + 1);
        openAt[d] = shown && c.expanded[i];
        // "Open" is the picture of a branch in its expanded state and comes back as "Close", so
        // both sides are compared on "Close".
        if (c.nodes[i].image == "Open") c.nodes[i].image = "Close";
        if (format == "markdown") {
            c.nodes[i].type = 0;
            c.nodes[i].image = "Close";
        }
    }
    // Of the root's fields Markdown holds just the tag, written as the text ahead of the first
    // node; name, image and type go back to their defaults.
    if (format == "markdown") c.root = {0, "Root", c.root.tag, "Root", 0};
    c.root.depth = 0;
    return c;
}

std::string show(const TreeContent& c) {
    std::string s = "root [" + c.root.text + "|" + c.root.tag + "|" + c.root.image + "|" +
                    std::to_string(c.root.type) + "]\n";
    for (size_t i = 0; i < c.nodes.size(); ++i) {
        const OutlineNode& n = c.nodes[i];
        s += std::string(static_cast<size_t>(n.depth) * 2, ' ') + "[" + n.text + "|" + n.tag + "|" + n.image + "|" +
             std::to_string(n.type) + (c.expanded[i] ? "|+" : "") + "]\n";
    }
    return s;
}

// Keys are not part of the comparison, and neither are the reader's notes.
bool same(const TreeContent& a, const TreeContent& b) {
    return a.root == b.root && a.nodes == b.nodes && a.expanded == b.expanded;
}

TEST_F(InterchangeTest, RandomTreesComeBackAsTheFormatHoldsThemAndTheLossCheckSaysWhenNot) {
    for (const Format& f : kFormats) {
        // Each format starts from the same seed, so all three are tried on the same trees and a
        // failing round can be run again.
        std::mt19937 rng(26);
        // A failure in one round is noticed in the next, which then ends the rounds of this format
        // so that the output is not flooded. If an earlier format has failed already, failedBefore
        // starts at 1 and the rounds go on to the end.
        int lossless = 0, lossy = 0, failedBefore = ::testing::Test::HasFailure() ? 1 : 0;
        for (int round = 0; round < 200; ++round) {
            // The two remainders mix the kinds of tree: within six rounds 0 is plain and tame, 2
            // and 4 are plain, 3 is tame, and 1 and 5 are neither.
            const TreeContent tree = randomTree(rng, round % 2 == 0, round % 3 == 0);
            replaceContent(*doc, tree);
            // The comparison starts from what the document gives back, not from the generated
            // tree, so changes made on the way into the document are not blamed on the format.
            const TreeContent before = contentOf(*doc);
            const std::string file = path(std::string("t") + f.ext);
            ASSERT_TRUE(f.write(*doc, file)) << f.name;
            // Cleared so that the first box shown in the message below belongs to this read.
            hp.boxes.clear();
            other->resetToRoot();
            const bool read = f.open(*other, file);
            ASSERT_TRUE(read) << f.name << ": " << (hp.boxes.empty() ? "" : hp.boxes.front().request.text) << "\n"
                              << testing_util::readBytes(file);
            const TreeContent after = contentOf(*other);
            const TreeContent held = heldBy(f.name, before, true);
            // What the format holds always comes back.
            if (::testing::Test::HasFailure() && failedBefore == 0) {
                failedBefore = 1;
                break;
            }
            // Without a warning the tree must match what the format is said to hold, expanded
            // branches included.
            if (f.loss(*doc).lossless()) {
                ++lossless;
                EXPECT_TRUE(same(held, after)) << f.name << " round " << round << "\n"
                                               << show(held) << "read back as\n"
                                               << show(after);
            } else {
                // Both sides go through the JSON rules here, even for Markdown, because these keep
                // types, images and the root's name; the Markdown rules would blank the very
                // differences the warning is about. Expansion is left out, so a branch that comes
                // back closed does not count as a reason to warn.
                ++lossy;
                // The check warns only when the tree does not come back whole.
                EXPECT_FALSE(same(heldBy("json", before, false), heldBy("json", after, false)))
                    << f.name << " round " << round << " warned: " << f.loss(*doc).lines().front() << "\n"
                    << show(before);
            }
        }
        // Guards the test itself: if the check warned about everything or about nothing, one of
        // the two branches above would hardly run and its expectation would prove little.
        EXPECT_GT(lossless, 20) << f.name;
        EXPECT_GT(lossy, 10) << f.name;
    }
}

// The tree of a file as the reader gives it: one line per node, two spaces a level,
// name [tag] <image> type, "+" when expanded; then the notes.
std::string read(ContentParser parse, std::string_view bytes) {
    const TreeContent c = parse(bytes);
    std::string s = c.root.text + " [" + c.root.tag + "]\n";
    for (size_t i = 0; i < c.nodes.size(); ++i) {
        const OutlineNode& n = c.nodes[i];
        // The two extra blanks set top level nodes one step in from the root's line, which has no
        // indent.
        s += std::string(static_cast<size_t>(n.depth) * 2 + 2, ' ') + n.text + " [" + n.tag + "] <" + n.image + "> " +
             std::to_string(n.type) + (c.expanded[i] ? " +" : "") + "\n";
    }
    for (const std::string& n : c.notes) s += "note: " + n + "\n";
    return s;
}

std::string fixtureBytes(const std::string& name) {
    return testing_util::readBytes(std::string(FRONDEL_FIXTURES) + "/interchange/" + name);
}

// The parsers turn bytes into a TreeContent without touching a document, so these tests need
// neither platform nor tree view. What a tree cannot hold is gathered into one note with a count,
// not one note for each place: the two feeds with htmlUrl, type and xmlUrl share a single line.
TEST(InterchangeFixtures, FilesOfOutlinersFeedReadersAndNotesProgramsRead) {
    const struct {
        const char* file;
        ContentParser parse;
        const char* tree;
    } cases[] = {
        {"outliner.opml", parseOpmlTree,
         "Garden plan []\n"
         "  Spring [] <Close> 0 +\n"
         "    Sow \"early\" peas [Rows 40 cm apart.\nNet against birds.] <Close> 0\n"
         "    Beds [] <Close> 0 +\n"
         "      Tomatoes & basil [] <Close> 0\n"
         "      Leeks [] <Close> 0\n"
         "  Autumn [] <Close> 0\n"
         "    Compost <everything> [] <Close> 0\n"},
        // OPML 1.0 of a feed reader: names in title or twice, a CDATA title, ISO-8859-1.
        {"feeds.opml", parseOpmlTree,
         "My feeds & news []\n"
         "  Tech [] <Close> 0\n"
         "    Example Org [] <Close> 0\n"
         "    Caf\u00e9 d\u00e9veloppeurs [] <Close> 0\n"
         "  Na\u00efve news, stra\u00dfe [] <Close> 0\n"
         "note: 2 outlines have attributes that a tree node cannot hold, which were left out: htmlUrl, type, "
         "xmlUrl\n"},
        {"legacy.opml", parseOpmlTree,
         "Caf\u00e9 list []\n"
         "  Cr\u00e8me \u20ac 10 [] <Close> 0\n"
         "    plain [] <Close> 0\n"},
        // Lazy lines, code spans, escapes, mixed markers, numbered lists, both heading kinds.
        {"notes.md", parseMarkdownTree,
         "Root [Weekly notes, exported.]\n"
         "  Work [] <Close> 0\n"
         "    Write the report due Friday, a lazy continuation line [] <Close> 0\n"
         "    Review parse() and *escapes* [] <Close> 0\n"
         "      nested with a plus [] <Close> 0\n"
         "      second [A paragraph under the second item.] <Close> 0\n"
         "    First numbered [] <Close> 0\n"
         "    Second numbered [] <Close> 0\n"
         "      mixed bullet under it [] <Close> 0\n"
         "    Setext heading [] <Close> 0\n"
         "      item under the setext heading [] <Close> 0\n"
         "    Done [] <Close> 0\n"
         "      a link and an image [] <Close> 0\n"
         "note: 1 rule, table or HTML block has no place in the tree and was left out\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.parse, fixtureBytes(c.file)), c.tree) << c.file;
}

TEST(InterchangeReaders, OpmlTakesAttributesInAnyOrderAndTheProgramsOwnNamespaceUnderAnyPrefix) {
    // The prefix f gets its meaning from the xmlns declaration, so image and type are found by the
    // namespace and not by the prefix. The last outline has no text attribute and still becomes a
    // node, with an empty name.
    EXPECT_EQ(read(parseOpmlTree,
                   "<opml version=\"2.0\" xmlns:f=\"urn:frondel:tree\"><head><expansionState>2</expansionState>"
                   "<f:root image=\"Leaf\" type=\"4\" _note=\"r\"/></head><body>"
                   "<outline _note=\"n\" f:image=\"Attrib\" text=\"a\" f:type=\"3\"><outline text=\"b\">"
                   "<outline text=\"c\"/></outline></outline><outline/></body></opml>"),
              "Root [r]\n"
              "  a [n] <Attrib> 3\n"
              "    b [] <Close> 0\n"
              "      c [] <Close> 0\n"
              "   [] <Close> 0 +\n");  // line 2 as shown: the outline after the closed "a"
    // No title: the root keeps its name. An unknown encoding is refused.
    EXPECT_EQ(read(parseOpmlTree, "<opml><body/></opml>"), "Root []\n");
    EXPECT_THROW(parseOpmlTree("<?xml version=\"1.0\" encoding=\"koi8-r\"?><opml><body/></opml>"), ContentError);
}

TEST(InterchangeReaders, OpmlLoadsNoExternalEntity) {
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<opml><body><outline text=\"&x;\"/></body></opml>";
    const TreeContent c = parseOpmlTree(text);
    ASSERT_EQ(c.nodes.size(), 1u);
    // A Unix password file normally has a line starting with "root:", so that text in the name
    // would mean the entity had been replaced by the file's content. What the name holds instead
    // is left open; the outline itself must still be read.
    EXPECT_EQ(c.nodes[0].text.find("root:"), std::string::npos);
}

TEST(InterchangeReaders, MarkdownInlineMarkupIsPlainTextAndHeadingsNest) {
    // Nesting follows the headings that came before, not the number of # signs: the level 3
    // heading has nothing above it and lands at the top, next to "One". List items go under the
    // nearest heading, and the wrapped lines of the first item are joined with single blanks.
    EXPECT_EQ(read(parseMarkdownTree,
                   "### deep first\n# One\n## Two *em* `code` \\# closed ##\n- **bold** item\n  soft\n"
                   "  break\n- a&amp;b &copy; &#x41;\n# Three\n"),
              "Root []\n"
              "  deep first [] <Close> 0\n"
              "  One [] <Close> 0\n"
              "    Two em code # closed [] <Close> 0\n"
              "      bold item soft break [] <Close> 0\n"
              "      a&b \u00a9 A [] <Close> 0\n"
              "  Three [] <Close> 0\n");
}

TEST(InterchangeWriters, MarkdownWritesBulletsOrHeadingsAndEscapesWhatWouldBeMarkup) {
    TreeContent c;
    c.root.tag = "intro";
    c.add(0, "Plan *now*", "line one\nline two\n\nsecond paragraph");
    c.add(1, "1. not a number");
    c.add(2, "# not a heading");
    c.add(0, "  spaced ");
    // Only what would be read as markup is escaped, such as the dot of "1." and the leading #.
    // Blanks at the ends of a name are written as &#32; because Markdown would strip them. In the
    // tag a backslash at the line end keeps the line break, and an empty line parts the
    // paragraphs.
    EXPECT_EQ(markdownText(c),
              "intro\n\n"
              "- Plan \\*now\\*\n\n"
              "  line one\\\n  line two\n\n  second paragraph\n\n"
              "  - 1\\. not a number\n"
              "    - \\# not a heading\n"
              "- &#32;&#32;spaced&#32;\n");
    // The second argument is the number of levels written as headings. With 1, the two nodes at
    // depth 0 become # lines with their tags as plain paragraphs, and the bullets below start at
    // the left margin again.
    EXPECT_EQ(markdownText(c, 1),
              "intro\n\n"
              "# Plan \\*now\\*\n\n"
              "line one\\\nline two\n\nsecond paragraph\n\n"
              "- 1\\. not a number\n"
              "  - \\# not a heading\n"
              "\n# &#32;&#32;spaced&#32;\n\n");
    // Reads the mixed form of headings and bullets back, to show that the change from one to the
    // other loses no level, name or tag.
    const TreeContent back = parseMarkdownTree(markdownText(c, 1));
    EXPECT_EQ(back.nodes, c.nodes);
    EXPECT_EQ(back.root.tag, c.root.tag);
}

TEST(InterchangeReaders, JsonErrorsSayWhere) {
    const struct {
        std::string text;
        std::string where;
    } cases[] = {
        {"{\"root\": {\"name\": 3}}", "at /root/name"},
        {"{\"root\": {\"children\": [{\"type\": 1.5}]}}", "at /root/children/0/type"},
        {"{\"root\": {\"children\": [{}, {\"children\": {}}]}}", "at /root/children/1/children"},
        {"{\"root\": {\"expanded\": \"yes\"}}", "at /root/expanded"},
        {"{\"root\": {\"children\": [{}, {\"children\": [{\"name\": 1}]}]}}", "at /root/children/1/children/0/name"},
        {"[1, 2]", "at the top"},
        {"{\"format\": \"other\", \"root\": {}}", "at /format"},
        {"{\n  \"root\": {\n    \"name\": \"a\"\n    \"tag\": 1}}", "line 4, column 9"},
        {"\x89PNG\r\n", "line 1, column 1"},
        {"{\"root\": {\"type\": 1e999}}", "line 1, column 19"},
    };
    for (const auto& c : cases) {
        try {
            // Reaching the line after this call means the text was accepted, which is a failure
            // for each of these cases.
            parseJsonTree(c.text);
            ADD_FAILURE() << c.text << " was read";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.where, c.where) << c.text << ": " << e.what;
        }
    }
    // Fields without a place are named once; a missing field takes its default.
    EXPECT_EQ(read(parseJsonTree, "{\"root\": {\"children\": [{\"name\": \"a\", \"color\": 1}, {\"id\": 2}]}}"),
              "Root []\n"
              "  a [] <Close> 0\n"
              "   [] <Close> 0\n"
              "note: 2 nodes have fields that a tree node cannot hold, which were left out: color, id\n");
}

TEST(InterchangeWriters, AFileOfADeepTreeGrowsWithItsNodesNotWithTheSquareOfItsDepth) {
    TreeContent chain;
    for (int32_t d = 0; d < 2000; ++d) chain.add(d, "n");
    // The limit is 400,000 bytes. Indenting by two blanks a level would cost 2 * (0 + 1 + ... +
    // 1999), almost 4 million blanks, for the opening lines alone, so a writer that indents the
    // whole chain cannot stay below it.
    const size_t linear = 2000 * 200;  // far above the bytes a node takes, far below depth * nodes
    for (const std::string& text : {opmlText(chain), jsonText(chain)}) {
        EXPECT_LT(text.size(), linear) << text.substr(0, 200);
    }
    // A shallow tree stays indented for people to read.
    TreeContent shallow;
    shallow.add(0, "a");
    shallow.add(1, "b");
    EXPECT_NE(opmlText(shallow).find("\n    <outline text=\"a\">\n      <outline text=\"b\" />"), std::string::npos)
        << opmlText(shallow);
    // The short form must still be complete, so both texts are read back and their nodes counted.
    EXPECT_EQ(parseJsonTree(jsonText(chain)).nodes.size(), 2000u);
    EXPECT_EQ(parseOpmlTree(opmlText(chain)).nodes.size(), 2000u);
}

// The deepest tree a document holds, a chain of 32,767 nodes, is written and read back
// without running out of stack (a writer that recursed once per level crashed on it).
TEST(InterchangeWriters, TheDeepestChainADocumentHoldsGoesThroughAndBack) {
    TreeContent chain;
    for (int32_t d = 0; d < kMaxNodeCount; ++d) chain.add(d, "n" + std::to_string(d));
    const TreeContent json = parseJsonTree(jsonText(chain));
    ASSERT_EQ(json.nodes.size(), static_cast<size_t>(kMaxNodeCount));
    // Depth starts at 0, so the last of 32,767 nodes lies at 32,766. The number in its name shows
    // that it is the node written last and not just one at the right depth.
    EXPECT_EQ(json.nodes.back().depth, kMaxNodeCount - 1);
    EXPECT_EQ(json.nodes.back().text, "n32766");
    const TreeContent opml = parseOpmlTree(opmlText(chain));
    ASSERT_EQ(opml.nodes.size(), static_cast<size_t>(kMaxNodeCount));
    EXPECT_EQ(opml.nodes.back().depth, kMaxNodeCount - 1);
}

TEST(InterchangeReaders, MoreNodesThanATreeHoldsAreRefusedWithTheirNumber) {
    std::string md;
    for (int i = 0; i < kMaxNodeCount + 5; ++i) md += "- n\n";
    try {
        parseMarkdownTree(md);
        ADD_FAILURE() << "read";
    } catch (const TooManyNodes& e) {
        // The number is that of the whole file, 32,772, so the reader has to go on counting beyond
        // the limit instead of stopping at the first node too many.
        EXPECT_EQ(e.nodes(), kMaxNodeCount + 5);
    }
}

TEST_F(InterchangeTest, AMisspelledDeclarationAndATitleThatIsNotUtf8AreReadAsTheyAre) {
    const std::string bytes =
        "<?xmyyyyyyyyyyy\"?>\r\n<opml veriion=\"1.0\"><head><title>Caf\xe9 list</title></head><body>e></body></opml>\r\n";
    const TreeContent c = parseOpmlTree(bytes);
    replaceContent(*doc, c);
    // The loose "e>" in the body makes no node, so the view holds the root alone. Its name keeps
    // the single byte E9 as it stood in the file, although that is not valid UTF-8.
    EXPECT_EQ(tv->topLevel().size(), 1u);
    EXPECT_EQ(tv->count(), 1);
    EXPECT_EQ(root()->text(), "Caf\xe9 list");
}

TEST_F(InterchangeTest, AFileThatCannotBeReadLeavesTheDocumentAndSaysWhy) {
    node(root(), "kept");
    const std::string big = path("big.json");
    {
        std::ofstream(big).put('{');
        // Stretching the file sets its size to one byte above the limit without writing a
        // gigabyte. The stream on the line before is a temporary and is closed by then, so its one
        // character is already in the file.
        std::filesystem::resize_file(big, kMaxReadBytes + 1);
    }
    // The text is 30 characters long and ends with the outline still open, so the error is placed
    // at column 30, its last character.
    put("bad.opml", "<opml><body><outline text='a'>");
    const struct {
        std::string file;
        bool (*open)(TreeDocument&, const std::string&);
        std::string message;
    } cases[] = {
        {big, openJsonTree, "Errore.jsonRead: "},
        {path("bad.opml"), openOpmlTree, "Errore.opmlRead: " + path("bad.opml") + ": line 1, column 30: not OPML"},
        {path("missing.md"), openMarkdownTree, "Errore.markdownRead: "},
    };
    for (const auto& c : cases) {
        hp.boxes.clear();
        // Each file fails in a different way, by size, by syntax or by not being there, and each
        // time the open returns false, shows a single box and leaves the node "kept" in place. The
        // checks compare just the start of the message, since the rest may come from the system.
        EXPECT_FALSE(c.open(*doc, c.file)) << c.file;
        EXPECT_EQ(dump(), "kept [] <Close>\n") << c.file;
        ASSERT_EQ(boxes().size(), 1u) << c.file;
        EXPECT_EQ(boxes()[0].rfind(c.message, 0), 0u) << boxes()[0];
    }
    hp.boxes.clear();
    // The loop tested only the start of this message; here the part that tells the user the size
    // limit is checked.
    openJsonTree(*doc, big);
    EXPECT_NE(boxes().at(0).find("files larger than 1 GiB"), std::string::npos) << boxes().at(0);
}

}  // namespace
}  // namespace frondel::fmttest

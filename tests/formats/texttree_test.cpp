// The text tree file: writer, reader, their messages and the reader's bounds.
#include "formats/texttree.h"

#include <sstream>

#include "formats_fixture.h"
#include "support/generale.h"

namespace frondel::fmttest {
namespace {

// The log of these tests is kept in the scratch folder, where it can be read back.
class TextTreeTest : public FormatsTest {
protected:
    void SetUp() override {
        FormatsTest::SetUp();
        fs::create_directories(dir / "prog");
        hp.setProgramFolder((dir / "prog").string());
    }
    // The texts of the log's entries, in order (each entry without its time and code).
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        std::string line;
        std::istringstream in(testing_util::readBytes(logFilePath()));
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            constexpr size_t kTextAt = 24;  // "dd/mm/yyyy hh:mm:ss 000 "
            if (line.size() <= kTextAt || line[0] == ' ') continue;
            std::string text = line.substr(kTextAt);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            texts.push_back(text);
        }
        return texts;
    }
    void clearLog() const { fs::remove(logFilePath()); }
};

// The first line carries the version passed in. Each node line then holds depth, number of
// children, type, text, image and tag, parted by "|". Here the root has depth 0, no children and
// type 0.
TEST_F(TextTreeTest, RootOnlyTreeIsTwoLines) {
    root()->setTag("top");
    ASSERT_TRUE(writeTextTree(*doc, path("t.tre"), "1.00"));
    EXPECT_EQ(get("t.tre"), crlf({"VERSION 1.00", "0|0|0|Root|Root|top"}));
    EXPECT_TRUE(readerBoxes().empty());
}

TEST_F(TextTreeTest, WritesDepthChildrenTypeTextImageAndTag) {
    TreeNode* a = node(root(), "A", "tag|with|bars", "Open");
    // The type is kept in the node's record, not in the tree view, and is looked up by key. It
    // comes out as the third field of A's line.
    doc->nodeData.item(a->key()).setObjtype(3);
    TreeNode* b = node(a, "B", "", "Leaf");
    node(b, "C", "c");
    node(a, "D", "", "icons\\misc\\book.ico");
    node(root(), "E");
    ASSERT_TRUE(writeTextTree(*doc, path("t.tre"), "1.00"));
    // Parents come before their children and a whole branch before the next one, so C at depth 3
    // stands ahead of D at depth 2. The tag is the last field, which is why its own "|" can be
    // written unchanged.
    EXPECT_EQ(get("t.tre"), crlf({
                                "VERSION 1.00",
                                "0|2|0|Root|Root|",
                                "1|2|3|A|Close|tag|with|bars",
                                "2|1|0|B|Leaf|",
                                "3|0|0|C|Close|c",
                                "2|0|0|D|icons\\misc\\book.ico|",
                                "1|0|0|E|Close|",
                            }));
}

TEST_F(TextTreeTest, SaveWritesCurrentFileAndClearsModifiedOnlyOnSuccess) {
    node(root(), "A");
    doc->currentFile = path("cur.tre");
    EXPECT_TRUE(saveTextTree(*doc));
    EXPECT_FALSE(doc->treeModified());
    EXPECT_EQ(get("cur.tre"), crlf({"VERSION 1.00", "0|1|0|Root|Root|", "1|0|0|A|Close|"}));

    // A failed save reports, keeps the file that was there and the tree marked changed.
    node(root(), "B");
    TextFileFaults::failAfterBytes(20);
    EXPECT_FALSE(saveTextTree(*doc));
    EXPECT_TRUE(doc->treeModified());
    ASSERT_EQ(readerBoxes().size(), 1u);
    EXPECT_EQ(readerBoxes()[0].rfind("Errore.treeexpandall: ", 0), 0u) << readerBoxes()[0];
    EXPECT_EQ(get("cur.tre"), crlf({"VERSION 1.00", "0|1|0|Root|Root|", "1|0|0|A|Close|"}));
}

// The writer does not create missing folders. The failure comes back as false and one box and is
// not raised to the caller.
TEST_F(TextTreeTest, WriteIntoMissingFolderIsReported) {
    EXPECT_FALSE(writeTextTree(*doc, path("no/such/t.tre"), "1.00"));
    ASSERT_EQ(readerBoxes().size(), 1u);
    EXPECT_EQ(readerBoxes()[0].rfind("Errore.treeexpandall: Path not found", 0), 0u) << readerBoxes()[0];
}

// What is written is read back: names, tags (with "|"), images, types, shape. Keys are
// new, with the depth as their level.
TEST_F(TextTreeTest, RoundTripKeepsEverythingButTheKeys) {
    TreeNode* a = node(root(), "A", "x | y", "Leaf");
    doc->nodeData.item(a->key()).setObjtype(8);
    TreeNode* b = node(a, "", "nameless", "icons\\a.ico");  // a node without a name
    node(b, "C", "");
    node(root(), "D", "d");
    ASSERT_TRUE(writeTextTree(*doc, path("t.tre"), "1.00"));
    const std::string before = dump();

    doc->resetToRoot();
    doc->markSaved();
    ASSERT_TRUE(readTextTree(*doc, path("t.tre")));
    EXPECT_TRUE(readerBoxes().empty());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(doc->nodeCount(), 4);
    EXPECT_FALSE(doc->treeModified());
    expectRecordsForAllNodes();
    const TreeNode* ra = root()->child(0);
    EXPECT_EQ(doc->nodeData.item(ra->key()).objtype(), 8);
    EXPECT_EQ(ra->key().substr(0, 2), "1_");
    EXPECT_EQ(ra->child(0)->key().substr(0, 2), "2_");
    EXPECT_EQ(ra->child(0)->child(0)->key().substr(0, 2), "3_");
}

// A file of the Windows version: 8-bit text, comments and blank lines between node lines,
// an image "_", spaces around a name, a tag holding "|". The root keeps its own data.
TEST_F(TextTreeTest, ReadsLegacyFileUnderTheExistingTree) {
    // The nodes read are added after "Old" and the count goes on from it: 1 and 3 make 4. The
    // file's root line changes neither the text nor the tag of the root in the tree.
    node(root(), "Old");
    root()->setTag("mine");
    ASSERT_TRUE(readTextTree(*doc, fixture("texttree/cp1252_comments.tre")));
    EXPECT_TRUE(readerBoxes().empty());
    EXPECT_EQ(dump(), "Old [] <Close>\n"
                      "Città [caffè | bar] <Close>\n"
                      "  Via Roma [] <Close>\n"
                      "Nota [] <Leaf>\n");
    EXPECT_EQ(root()->text(), "Root");
    EXPECT_EQ(root()->tag(), "mine");
    EXPECT_EQ(doc->nodeCount(), 4);
    EXPECT_EQ(doc->nodeData.item(root()->child(1)->key()).objtype(), 3);
    EXPECT_EQ(doc->nodeData.item(root()->child(2)->key()).objtype(), 1);
}

// Open reads a file as a new tree: the root takes its fields from the root line, so that
// a written tree comes back with its root; reading under an existing root (above) keeps it.
TEST_F(TextTreeTest, OpenTakesTheRootsFieldsFromTheRootLine) {
    const struct {
        const char* rootLine;
        const char* text;
        const char* image;
        const char* tag;
        int16_t type;
    } cases[] = {
        {"0|1|0|My plan|icons\\misc\\book.ico|due | May", "My plan", "icons\\misc\\book.ico", "due | May", 0},
        {"0|1|4|  padded  |Root|", "padded", "Root", "", 4},
        {"0|1|0|Root|_|", "Root", "Root", "", 0},
        {"0|1|0||||", "", "Root", "|", 0},
        {"0|1|0|Plan", "Plan", "Root", "", 0},  // fields the line lacks keep the new tree's
        {"0|1", "Root", "Root", "", 0},
        {"0|1||Root|Open|", "Root", "Open", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rootLine);
        doc->resetToRoot();
        hp.boxes.clear();
        put("t.tre", crlf({"VERSION 1.00", c.rootLine, "1|0|0|A|Leaf|"}));
        ASSERT_TRUE(openTextTree(*doc, path("t.tre")));
        EXPECT_TRUE(readerBoxes().empty());
        EXPECT_EQ(root()->text(), c.text);
        EXPECT_EQ(root()->image(), c.image);
        EXPECT_EQ(root()->tag(), c.tag);
        EXPECT_EQ(doc->nodeData.item("Root").objtype(), c.type);
        EXPECT_EQ(root()->key(), "Root");
        EXPECT_EQ(dump(), "A [] <Leaf>\n");
        EXPECT_FALSE(doc->treeModified());
    }

    // The root written is the root read back, type included.
    doc->resetToRoot();
    root()->setText("Reading list");
    root()->setTag("home");
    doc->nodeData.item("Root").setObjtype(2);
    node(root(), "A");
    ASSERT_TRUE(writeTextTree(*doc, path("t.tre"), "1.00"));
    EXPECT_EQ(get("t.tre"), crlf({"VERSION 1.00", "0|1|2|Reading list|Root|home", "1|0|0|A|Close|"}));
    doc->resetToRoot();
    ASSERT_TRUE(openTextTree(*doc, path("t.tre")));
    EXPECT_EQ(root()->text(), "Reading list");
    EXPECT_EQ(root()->tag(), "home");
    EXPECT_EQ(doc->nodeData.item("Root").objtype(), 2);

    // A root type that is no number stops the read as a bad count does.
    doc->resetToRoot();
    hp.boxes.clear();
    put("bad.tre", crlf({"VERSION 1.00", "0|1|x|Plan|Root|", "1|0|0|A|Leaf|"}));
    ASSERT_FALSE(openTextTree(*doc, path("bad.tre")));
    ASSERT_FALSE(readerBoxes().empty());
    EXPECT_EQ(readerBoxes().back(), "Errore.TreeRead.errRead:Type mismatch");
    EXPECT_EQ(dump(), "");
}

struct ReadFailure {
    const char* name;
    std::string content;
    // What the read reports, in order: the first in a box, the others in the log.
    std::vector<std::string> messages;
    std::string treeAfter;
};

TEST_F(TextTreeTest, ReadFailuresShowTheirMessagesAndKeepWhatWasRead) {
    const std::string eof = "Input past end of file";
    const std::vector<ReadFailure> cases = {
        {"fewer top-level nodes than announced",
         crlf({"VERSION 1.00", "0|2|0|Root|Root|", "1|0|0|A|Close|"}),
         {"Errore.TreeReadNodes: " + eof, "Errore.TreeRead.errRead:" + eof},
         "A [] <Close>\n"},
        {"a child missing two levels down",
         crlf({"VERSION 1.00", "0|1|0|Root|Root|", "1|1|0|A|Close|", "# note", "2|1|0|B|Close|"}),
         {"Errore.TreeReadNodes: " + eof, "Errore.TreeAddClass: " + eof,
          "Errore.TreeAddClass: " + eof, "Errore.TreeRead.errRead:" + eof},
         "A [] <Close>\n  B [] <Close>\n"},
        {"a level that is not a number",
         crlf({"VERSION 1.00", "0|2|0|Root|Root|", "1|0|0|A|Close|", "x|0|0|B|Close|"}),
         {"Errore.TreeReadNodes: Type mismatch", "Errore.TreeRead.errRead:Type mismatch"},
         "A [] <Close>\n"},
        {"a root line without a count",
         crlf({"VERSION 1.00", "0"}),
         {"Errore.TreeRead.errRead:Type mismatch"},
         ""},
        {"an empty file", "", {"Errore.TreeRead.errRead:" + eof}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->resetToRoot();
        hp.boxes.clear();
        clearLog();
        put("bad.tre", c.content);
        EXPECT_FALSE(readTextTree(*doc, path("bad.tre")));
        EXPECT_EQ(readerBoxes(), std::vector<std::string>{c.messages.front()});
        EXPECT_EQ(logTexts(), std::vector<std::string>(c.messages.begin() + 1, c.messages.end()));
        EXPECT_EQ(dump(), c.treeAfter);
        expectRecordsForAllNodes();
    }
}

TEST_F(TextTreeTest, FirstMessageOfAStoppedReadSaysHowFarItGot) {
    const struct {
        const char* name;
        std::string content;
        std::string note;  // after the first message's own text and an empty line
    } cases[] = {
        {"stopped after some nodes",
         crlf({"VERSION 1.00", "0|2|0|Root|Root|", "1|1|0|A|Close|", "2|0|0|B|Close|", "x|0|0|C|Close|"}),
         "Only part of " + path("bad.tre") + " was read: the read stopped at line 5 of 5, and the tree holds the 2 "
         "nodes read before that point. Saving over this file asks first, because it would lose what the tree does "
         "not hold."},
        {"stopped before any node",
         crlf({"VERSION 1.00", "0|1|0|Root|Root|", "x|0|0|A|Close|", "1|0|0|B|Close|"}),
         "Nothing of " + path("bad.tre") + " was read into the tree (the read stopped at line 3 of 4). Saving over "
         "this file asks first, because it would lose what the tree does not hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->resetToRoot();
        hp.boxes.clear();
        put("bad.tre", c.content);
        EXPECT_FALSE(readTextTree(*doc, path("bad.tre")));
        EXPECT_EQ(boxes(), std::vector<std::string>{"Errore.TreeReadNodes: Type mismatch\r\n\r\n" + c.note});
    }
}

TEST_F(TextTreeTest, Utf16FileWithAMarkReadsLikeUtf8) {
    const std::string text = crlf({"VERSION 1.00", "0|1|0|Root|Root|", "1|0|2|caff\xC3\xA8|Leaf|t"});
    // The byte order mark FF FE says that the low byte of each unit comes first, so every unit
    // below is a character byte followed by a zero.
    std::string wide = "\xFF\xFE";
    // The UTF-8 text is ASCII but for one "è" (U+00E8), which is one unit in UTF-16.
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast is needed because char may be signed, and 0xC3 would then compare as a negative
        // number. The two UTF-8 bytes C3 A8 become the single unit E8 00, and the extra step of i
        // passes over A8.
        if (static_cast<unsigned char>(text[i]) == 0xC3) {
            wide += '\xE8';
            ++i;
        } else {
            wide += text[i];
        }
        wide += '\0';
    }
    put("wide.tre", wide);
    EXPECT_TRUE(readTextTree(*doc, path("wide.tre")));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(dump(), "caff\xC3\xA8 [t] <Leaf>\n");
}

// A folder at the path is answered like a missing file, with one box and false, whereas cIni
// raises a failure for it.
TEST_F(TextTreeTest, MissingFileOrFolderIsFileInesistente) {
    fs::create_directories(dir / "folder.tre");
    for (const std::string& p : {path("none.tre"), path("folder.tre")}) {
        hp.boxes.clear();
        EXPECT_FALSE(readTextTree(*doc, p));
        EXPECT_EQ(readerBoxes(), std::vector<std::string>{"Errore.TreeRead.err1:File inesistente"});
    }
}

// The count cannot go past 32767: the node is not added, and no record is left without
// its node.
TEST_F(TextTreeTest, FullCountStopsTheReadWithoutHalfAddedNodes) {
    doc->setNodeCount(32767);
    put("t.tre", crlf({"VERSION 1.00", "0|1|0|Root|Root|", "1|0|0|A|Close|"}));
    EXPECT_FALSE(readTextTree(*doc, path("t.tre")));
    EXPECT_EQ(readerBoxes(), std::vector<std::string>{"Errore.TreeAddNodes: Overflow"});
    EXPECT_EQ(logTexts(), std::vector<std::string>{"Errore.TreeRead.errRead:Overflow"});
    EXPECT_EQ(dump(), "");
    EXPECT_EQ(doc->nodeData.count(), 1u);
    EXPECT_EQ(doc->nodeCount(), 32767);
}

// Builds a file in which each node is the only child of the one before. For depth 2 the last line
// is "2|0|0|n2|Close|" when complete. Otherwise it is "2|1|0|n2|Close|", which announces a child
// the file does not have.
std::string chain(int depth, bool complete) {
    std::string s = crlf({"VERSION 1.00", "0|1|0|Root|Root|"});
    for (int d = 1; d <= depth; ++d) {
        const bool last = d == depth;
        s += std::to_string(d) + "|" + (last && complete ? "0" : "1") + "|0|n" + std::to_string(d) + "|Close|\r\n";
    }
    return s;
}

// Reading and writing are iterative: a deep chain neither overflows a small stack when it
// is complete, nor when it ends before its last announced child. That failure shows one
// box; the at most kMaxEnclosingReports enclosing levels after it go to the log, of which
// the first LogSummary::kFirstFew are written and the rest counted.
TEST_F(TextTreeTest, DeepChainsReadAndWriteOnASmallStack) {
    constexpr int kDepth = 20000;
    put("deep.tre", chain(kDepth, true));
    bool ok = false;
    onSmallStack([&] { ok = readTextTree(*doc, path("deep.tre")); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc->nodeCount(), kDepth);
    onSmallStack([&] { ok = writeTextTree(*doc, path("again.tre"), "1.00"); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(get("again.tre"), get("deep.tre"));

    doc->resetToRoot();
    put("cut.tre", chain(kDepth, false));
    onSmallStack([&] { ok = readTextTree(*doc, path("cut.tre")); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(doc->nodeCount(), kDepth);
    EXPECT_EQ(readerBoxes(), std::vector<std::string>{"Errore.TreeReadNodes: Input past end of file"});
    std::vector<std::string> logged(LogSummary::kFirstFew, "Errore.TreeAddClass: Input past end of file");
    logged.push_back("Errore.TreeRead.errRead:Input past end of file");
    logged.push_back("readTextTree: " + std::to_string(kMaxEnclosingReports - LogSummary::kFirstFew) +
                     " more \"Errore.TreeAddClass:\" left out of the log");
    EXPECT_EQ(logTexts(), logged);
}

}  // namespace
}  // namespace frondel::fmttest

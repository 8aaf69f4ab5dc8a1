// cIni: INI files into the tree, the tree back into an INI file, and its printout.
#include "formats/cini.h"

#include "formats_fixture.h"

namespace frondel::fmttest {
namespace {

using IniTest = FormatsTest;

// This text is already in the form Save writes, without comments or blank lines and with no blanks
// around the equals sign, so a read followed by a save can be compared byte for byte.
const std::string kExample = crlf({"[General]", "Path=C:\\data", "Size=10", "[Empty]"});

TEST_F(IniTest, ReadsSectionsAndEntriesWithKeysOfItsOwnCounter) {
    put("a.ini", crlf({"; settings", "[General]", "Path=C:\\data", "", "Size = 10", "[Empty]"}));
    cIni ini(*doc);
    ini.read(path("a.ini"));
    EXPECT_TRUE(boxes().empty());
    // Blanks around the equals sign are kept: "Size = 10" gives the name "Size " and the tag "
    // 10". The comment and the empty line make no node.
    EXPECT_EQ(dump(), "General [] <Close>\n"
                      "  Path [C:\\data] <Leaf>\n"
                      "  Size  [ 10] <Leaf>\n"
                      "Empty [] <Close>\n");
    const TreeNode* general = root()->child(0);
    // The digit before the underscore is the level and the number after it runs on over all
    // levels: General takes 1, Path 2, Size 3 and Empty 4.
    EXPECT_EQ(general->key(), "0_000001");
    EXPECT_EQ(general->child(0)->key(), "1_000002");
    EXPECT_EQ(root()->child(1)->key(), "0_000004");
    EXPECT_EQ(doc->nodeCount(), 4);
    EXPECT_TRUE(doc->treeModified());
    expectRecordsForAllNodes();
}

TEST_F(IniTest, EntriesAreCutAtEqualsWithEmptyPiecesSkipped) {
    // The first non-empty piece is the name and the second the tag. "=onlyvalue" therefore becomes
    // a name without a tag, and of "k=a=b" the last piece b is lost.
    put("e.ini", crlf({"[S]", "=onlyvalue", "key=", "k=a=b", "bare"}));
    cIni(*doc).read(path("e.ini"));
    EXPECT_EQ(dump(), "S [] <Close>\n"
                      "  onlyvalue [] <Leaf>\n"
                      "  key [] <Leaf>\n"
                      "  k [a] <Leaf>\n"
                      "  bare [] <Leaf>\n");
}

// Nothing is dropped for its length: long values, many entries, many sections.
TEST_F(IniTest, ReadsFilesWhole) {
    std::string text;
    for (int s = 0; s < 60; ++s) {
        text += "[Section number " + std::to_string(s) + " with a long name]\r\n";
        for (int e = 0; e < 40; ++e) text += "key" + std::to_string(e) + "=" + std::string(30, 'v') + "\r\n";
    }
    const std::string longValue(5000, 'x');
    text += "[Last]\r\nbig=" + longValue + "\r\n";
    put("big.ini", text);
    cIni(*doc).read(path("big.ini"));
    // The 60 numbered sections and [Last] make 61. This must hold before the children are fetched
    // by index below, so it ends the test when it fails.
    ASSERT_EQ(root()->childCount(), 61);
    for (int s = 0; s < 60; ++s) EXPECT_EQ(root()->child(s)->childCount(), 40);
    EXPECT_EQ(root()->child(60)->child(0)->tag(), longValue);
    // 61 sections, 2,400 short entries and the long one add up to 2,462 nodes.
    EXPECT_EQ(doc->nodeCount(), 61 + 60 * 40 + 1);
}

TEST_F(IniTest, ReadResetsTheCountAndPassesOverKeysInUse) {
    node(root(), "existing");  // key 0_000001, taken before the import
    node(root(), "other");     // 0_000002
    put("a.ini", crlf({"[A]", "x=1"}));
    cIni ini(*doc);
    ini.read(path("a.ini"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(doc->nodeCount(), 2);  // counted from 0 again, as the importer does
    ASSERT_EQ(root()->childCount(), 3);
    // The counter starts at 0, finds 1 and 2 taken by the nodes made above and settles on 3; the
    // entry x then goes on with 4. Passing over used keys is what keeps the import free of
    // "already associated" messages.
    EXPECT_EQ(root()->child(2)->key(), "0_000003");
    EXPECT_EQ(root()->child(2)->child(0)->key(), "1_000004");
}

TEST_F(IniTest, MissingOrEmptyFileAddsNothing) {
    put("empty.ini", "");
    cIni ini(*doc);
    // A missing file is passed over in silence, with neither a box nor an exception, and the key
    // counter does not move.
    ini.read(path("none.ini"));
    ini.read(path("empty.ini"));
    EXPECT_EQ(dump(), "");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(ini.keyCounter, 0);
}

TEST_F(IniTest, ReadFailureReachesTheCaller) {
    // A folder under the file's name exists but cannot be read as a file, so this case raises
    // AppError where a missing file does not.
    fs::create_directories(dir / "folder.ini");
    cIni ini(*doc);
    EXPECT_THROW(ini.read(path("folder.ini")), AppError);
}

TEST_F(IniTest, SaveWritesSectionsAndEveryDescendantAsAnEntry) {
    TreeNode* general = node(root(), "General");
    node(general, "Path", "C:\\data");
    TreeNode* size = node(general, "Size", "10");
    node(size, "Unit", "MB");  // deeper nodes are further entries of the section
    node(root(), "Empty");
    node(node(root(), "Last"), "k", "");
    cIni ini(*doc);
    ASSERT_TRUE(ini.Save(root(), path("out.ini")));
    // Only nodes directly under the root become sections. Unit lies below Size in the tree but is
    // written as a plain entry of [General], so its depth is lost in the file. An empty tag still
    // writes the equals sign, as in "k=".
    EXPECT_EQ(get("out.ini"), crlf({"[General]", "Path=C:\\data", "Size=10", "Unit=MB", "[Empty]", "[Last]", "k="}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(IniTest, ReadThenSaveGivesTheSameFile) {
    put("in.ini", kExample);
    cIni ini(*doc);
    ini.read(path("in.ini"));
    ASSERT_TRUE(ini.Save(root(), path("out.ini")));
    EXPECT_EQ(get("out.ini"), kExample);
}

// A failed save is reported and the file that was there stays as it was: a failure inside
// a section's entries shows "error write" once, then the save's own message.
TEST_F(IniTest, SaveFailuresAreReportedAndLeaveTheOldFile) {
    TreeNode* a = node(root(), "A");
    // Each of the 50 entries has a child of its own, so a write can fail at either depth inside
    // the section.
    for (int i = 0; i < 50; ++i) node(node(a, "k" + std::to_string(i), "v"), "deeper", "x");
    node(root(), "B");
    put("out.ini", "old");
    struct Case {
        std::uint64_t okBytes;
        std::vector<std::string> boxesBefore;  // boxes ahead of the final one
    };
    // The header "[A]" with its line end takes 5 bytes, so a limit of 2 fails on the header and
    // brings just the final message. Each pair of entries takes 16 bytes, so two pairs end at byte
    // 37 and a limit of 40 is hit among the entries, which adds "error write" first.
    for (const Case& c : {Case{2, {}}, Case{40, {"error write"}}}) {
        SCOPED_TRACE(c.okBytes);
        hp.boxes.clear();
        TextFileFaults::failAfterBytes(c.okBytes);
        EXPECT_FALSE(cIni(*doc).Save(root(), path("out.ini")));
        // The fault setting is shared by all text files, so it is lifted as soon as the save
        // returns and not left to TearDown.
        TextFileFaults::reset();
        const auto b = boxes();
        // The lines below take the last box and the range before it, which needs at least one box
        // to be there.
        ASSERT_EQ(b.size(), c.boxesBefore.size() + 1);
        EXPECT_EQ(std::vector<std::string>(b.begin(), b.end() - 1), c.boxesBefore);
        EXPECT_EQ(b.back().rfind("Errore.treeexpandall: ", 0), 0u) << b.back();
        EXPECT_EQ(get("out.ini"), "old");
    }
}

// Every printed piece with the font it was printed in; "**" marks the bold pieces.
class FontPrinter : public Printer {
public:
    void setFontBold(bool bold) override { bold_ = bold; }
    bool fontBold() const override { return bold_; }
    // Pieces are joined into one line until a call with endLine set; open_ remembers whether the
    // last line still waits for more. The bold marks go around each piece by itself, so a regular
    // indent and a bold header stay apart within one line.
    void print(const std::string& text, bool endLine) override {
        if (!open_) lines.emplace_back();
        lines.back() += bold_ ? "**" + text + "**" : text;
        open_ = !endLine;
    }
    void endDoc() override { ++ended; }
    void killDoc() override {}
    std::vector<std::string> lines;
    int ended = 0;

private:
    bool bold_ = false;
    bool open_ = false;
};

TEST_F(IniTest, PrintShowsSectionsInBoldAndEntriesIndented) {
    TreeNode* general = node(root(), "General");
    node(node(general, "Path", "C:\\data"), "Sub", "s");
    node(root(), "Empty");
    FontPrinter fp;
    // The printer handed in here receives the output; the tests that leave it out find theirs in
    // the platform's headless printer.
    ASSERT_TRUE(cIni(*doc, &fp).printIni(root()));
    EXPECT_EQ(fp.ended, 1);
    // The indent comes first in the regular font; only the header text is bold.
    EXPECT_EQ(fp.lines, (std::vector<std::string>{"    **[General]**", "      Path=C:\\data",
                                                  "        Sub=s", "    **[Empty]**"}));
    EXPECT_FALSE(fp.fontBold());
}

TEST_F(IniTest, PrintFailureIsReportedAndNothingPrinted) {
    node(node(root(), "General"), "k", "v");
    printer().failWith = "Printer error: no default printer is installed";
    // Some pieces get through before the failure, so the checks below show that a half printed
    // page is dropped: no finished job, no waiting line, and the bold font switched off again.
    printer().failAfterPrints = 2;
    EXPECT_FALSE(cIni(*doc).printIni(root()));
    EXPECT_EQ(boxes(), std::vector<std::string>{"Errore.treeexpandall: Printer error: no default printer is installed"});
    EXPECT_TRUE(printer().jobs.empty());
    EXPECT_TRUE(printer().current.lines.empty());
    EXPECT_FALSE(printer().fontBold());
}

TEST_F(IniTest, DeepTreeSavesAndPrintsOnASmallStack) {
    TreeNode* n = node(root(), "S");
    // A chain of 3,000 levels would need as many nested calls if the walk recursed, more than the
    // small stack is meant to bear.
    for (int i = 0; i < 3000; ++i) n = tv->add(n, "d" + std::to_string(i), "e" + std::to_string(i));
    bool saved = false, printed = false;
    onSmallStack([&] {
        cIni ini(*doc);
        saved = ini.Save(root(), path("deep.ini"));
        printed = ini.printIni(root());
    });
    // The results are carried out of the small stack and checked here, on the test's normal one.
    EXPECT_TRUE(saved);
    EXPECT_TRUE(printed);
    const std::string written = get("deep.ini");
    // One line for the section S and one for each of the 3,000 entries below it.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3001);
    EXPECT_EQ(printer().jobs.at(0).lines.size(), 3001u);
}

}  // namespace
}  // namespace frondel::fmttest

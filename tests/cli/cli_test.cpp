// The command-line tool's logic (runCli) on the headless platform: output formats, the
// boxes written to the error stream and the exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "winsys/headless.h"
#include "support/platform.h"
#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

// Runs the command-line tool in process and pins its exit status, its two streams and the bytes of
// the files it writes. The text helpers and the form dump are tested directly, without a platform.
// The other cases use a fixture that installs a headless platform with a scratch folder as program
// folder. Inputs are fixture files or bytes written by the test itself, and a fixture file is
// copied first where the command may write to it. Cases that need a desktop, or a stream that
// fails, call runCli themselves instead of going through cli.
const std::string kFixtures = std::string(FRONDEL_FIXTURES) + "/cli/";

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Passes no hooks, so commands run without a desktop. Status and both streams come back together,
// which lets a case check that a failing run also kept quiet on the output stream.
CliRun cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = runCli(std::move(args), out, err);
    return {status, out.str(), err.str()};
}

using testing_util::readBytes;
using testing_util::writeBytes;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tool's log goes to the program folder: the scratch folder here.
        host.setProgramFolder(dir.string());
        setPlatform(&host);
    }
    // The platform points at the host member, so it is cleared before the fixture and its host are
    // destroyed.
    void TearDown() override { setPlatform(nullptr); }
    // Gives the name as a string for use in arguments; dir / name gives the same place as a path
    // for file system calls.
    std::string path(const std::string& name) const { return tmp.file(name); }
    // Declared before dir, which is initialised from it; the scratch folder has to exist by then.
    testing_util::TempFolder tmp{"frondel-cli-"};
    fs::path dir = tmp.path();
    HeadlessPlatform host;
};

// Tab, carriage return and line feed get a letter, other bytes below 0x20 get \x and two
// upper-case hex digits, and 0x7f and non-ASCII bytes pass unchanged. The backslash is doubled, so
// that an escape can be told from the same characters in the text. The inputs with a length given
// let a NUL byte sit inside the string.
TEST(CliText, EscapesBackslashAndControlCharacters) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text è", "plain text è"},
        {"C:\\data\\x", "C:\\\\data\\\\x"},
        {"a\tb\rc\nd", "a\\tb\\rc\\nd"},
        {std::string("\x01\x1f\x7f", 3), "\\x01\\x1F\x7f"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cliEscape(c.in), c.out) << c.in;
}

// Two values guard against the usual shortcuts: 0.1f widened to double and printed in full would
// show a tail of extra digits, and 1234567 with the six significant digits of a default stream
// would become 1.23457e+06.
TEST(CliText, NumbersAreTheShortestTextOfTheFloat) {
    const struct {
        float v;
        const char* text;
    } cases[] = {{0.0f, "0"}, {1440.0f, "1440"}, {8895.0f, "8895"}, {12.5f, "12.5"},
                 {-300.0f, "-300"}, {0.1f, "0.1"}, {1234567.0f, "1234567"}};
    for (const auto& c : cases) EXPECT_EQ(dumpNumber(c.v), c.text);
}

TEST(CliText, FormDumpListsControlsInControlOrderThenTabs) {
    Form f("frmTest");
    // The dump has nine columns: name, kind, container or "-", left, top, width, height, visible
    // as 1 or 0, and a text that depends on the kind.
    Control& fra = f.add(ControlKind::Frame, "fraRight");
    fra.move(0, 0, 8895, 4695);
    auto& ts = f.addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", &fra);
    ts.move(0, 0, 8895, 4695);
    ts.addTab("TAB1", "Generale");
    // The caption holds a real tab character. Printed raw it would add a column to the line, so
    // the dump has to show it as \t.
    ts.addTab("TAB2", "Tab\there");
    Control& lbl = f.add(ControlKind::Label, "lbl", &fra);
    lbl.move(100.5f, 380, 1800, 285);
    lbl.setCaption("Nome:");
    lbl.setVisible(false);
    Control& tb = f.add(ControlKind::TextBox, "tb", &fra);
    tb.move(0, 0, 1215, 285);
    tb.setText("C:\\x");
    // The last column shows a text box's text, a check box's value and a label's caption. The
    // captions set on tb and ck must therefore not appear in the output.
    tb.setCaption("not shown");
    Control& ck = f.add(ControlKind::CheckBox, "ck");
    ck.move(0, 0, 2895.5f, 225);
    ck.setCaption("not shown");
    ck.setValue(1);
    std::ostringstream out;
    cliDumpForm(f, out);
    // Both tabs were added before lbl, tb and ck, yet their lines come after every control.
    EXPECT_EQ(out.str(),
              "fraRight\tframe\t-\t0\t0\t8895\t4695\t1\t\n"
              "TabStrip1\ttabstrip\tfraRight\t0\t0\t8895\t4695\t1\t\n"
              "lbl\tlabel\tfraRight\t100.5\t380\t1800\t285\t0\tNome:\n"
              "tb\ttextbox\tfraRight\t0\t0\t1215\t285\t1\tC:\\\\x\n"
              "ck\tcheckbox\t-\t0\t0\t2895.5\t225\t1\t1\n"
              "tab\tTAB1\tGenerale\n"
              "tab\tTAB2\tTab\\there\n");
}

TEST_F(CliTest, TreeOfAnXmlFileListsEveryNodeWithItsRecordType) {
    // The columns are level, key, image, record type, text and tag; without a tag the line ends in
    // a tab. An attribute is a node of its own, on the level of the element's children and before
    // them.
    const CliRun r = cli({"tree", kFixtures + "sample.xml"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "0\tRoot\tRoot\t0\tRoot\t\n"
              "1\t0_000001\tClose\t0\tROOT\t\n"
              "2\t1_000002\tClose\t0\tbook\t\n"
              "3\t1_000003\tAttrib\t0\tid=\"1\"\t\n"
              "3\t1_000004\tClose\t0\ttitle\t\n"
              "4\t1_000005\tLeaf\t0\tHello\t\n"
              "3\t1_000006\tComment\t0\t remark \t\n"
              "2\t1_000007\tCdata\t0\tx < y\t\n");
}

TEST_F(CliTest, TreeOfATextTreeKeepsTypesImagesAndEscapesTags) {
    // Keys are made on reading: the number after the underscore runs on through the whole tree,
    // and the part before it is here the node's level, as in 1, 2, 1. Fruit and Nuts carry the
    // record types 1 and 3 of their lines.
    const std::string expected =
        "0\tRoot\tRoot\t0\tRoot\t\n"
        "1\t1_000001\tClose\t1\tFruit\tC:\\\\data\n"
        "2\t2_000002\tLeaf\t0\tApple\t\n"
        "1\t1_000003\tClose\t3\tNuts\ta\\tb\n";
    CliRun r = cli({"tree", kFixtures + "sample.tre"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
    // --as wins over the extension, in both spellings of an option with a value.
    fs::copy_file(kFixtures + "sample.tre", dir / "sample.txt");
    r = cli({"tree", path("sample.txt"), "--as", "tre"});
    EXPECT_EQ(r.out, expected);
    r = cli({"tree", "--as=tre", path("sample.txt")});
    EXPECT_EQ(r.out, expected);
}

TEST_F(CliTest, TreeOfTheImportedFormsIniSeparatedFileAndFolder) {
    // Sections stand on level 1 and their entries on level 2, with the value in the tag column. A
    // section without entries still gives a node.
    CliRun r = cli({"tree", kFixtures + "sample.ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\tRoot\tRoot\t0\tRoot\t\n"
              "1\t0_000001\tClose\t0\tGeneral\t\n"
              "2\t1_000002\tLeaf\t0\tPath\tC:\\\\data\n"
              "2\t1_000003\tLeaf\t0\tSize\t10\n"
              "1\t0_000004\tClose\t0\tEmpty\t\n");

    // Expected from two files, one read with the default separator and one with --sep, so it also
    // shows that the separator leaves no trace in the tree.
    const std::string sepTree =
        "0\tRoot\tRoot\t0\tRoot\t\n"
        "1\tA_\tClose\t0\tA\tfirst part\n"
        "2\tB_\tClose\t0\tB\tdetail of A\n"
        "1\tC_\tClose\t0\tC\tsecond part\n";
    r = cli({"tree", kFixtures + "sample.sep", "--as", "sep"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, sepTree);
    // Each line is parent, name and detail. Root and 0 as parent both place the node at the top,
    // and the blank before "detail of A" is dropped on reading.
    writeBytes(dir / "pipes.txt", "Root|A|first part\r\nA|B| detail of A\r\n0|C|second part\r\n");
    r = cli({"tree", path("pipes.txt"), "--as", "sep", "--sep", "|"});
    EXPECT_EQ(r.out, sepTree);

    // A folder is read as one without --as; subfolders before files, the pattern picks
    // the files only.
    fs::create_directories(dir / "top" / "sub" / "empty");
    writeBytes(dir / "top" / "a.txt", "");
    writeBytes(dir / "top" / "b.log", "");
    writeBytes(dir / "top" / "sub" / "c.txt", "");
    // Folder keys are full paths that end in a slash, file keys are paths without one; the
    // expected lines are built from this prefix because the scratch folder has another name on
    // each run.
    const std::string t = path("top") + "/";
    r = cli({"tree", path("top"), "--pattern", "*.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\tRoot\tRoot\t0\tRoot\t\n"
              "1\t" + t + "sub/\tClose\t0\tsub\t\n"
              "2\t" + t + "sub/empty/\tClose\t0\tempty\t\n"
              "2\t" + t + "sub/c.txt\tLeaf\t0\tc.txt\t\n"
              "1\t" + t + "a.txt\tLeaf\t0\ta.txt\t\n");
    // Without a pattern b.log is listed, so its absence above was the work of --pattern.
    r = cli({"tree", path("top"), "--as", "dir"});
    EXPECT_NE(r.out.find("\tb.log\t"), std::string::npos) << r.out;
}

// A read that reported a failure: the boxes on the error stream, the output of what was
// read, and a failed run, for every command that reads a file (--partial accepts it).
TEST_F(CliTest, ReaderFailuresAreBoxesOnTheErrorStreamAndTheCommandFails) {
    // A text tree that announces more children than it holds.
    writeBytes(dir / "short.tre", "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|0|0|A|Leaf|\r\n");
    const CliRun r = cli({"tree", path("short.tre")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("box: Errore.TreeReadNodes: "), std::string::npos) << r.err;
    // Searching backwards from position 0 can only match at the start, so this tests a prefix: the
    // root and the one child read before the failure are still printed.
    EXPECT_EQ(r.out.rfind("0\tRoot\tRoot\t0\tRoot\t\n1\t1_000001\tLeaf\t0\tA\t\n", 0), 0u) << r.out;
    // Every line of the error stream is one box, but the last, which says what that means.
    std::istringstream lines(r.err);
    std::vector<std::string> err;
    for (std::string l; std::getline(lines, l);) err.push_back(l);
    // Stops the case here if there are fewer than two lines; the loop and err.back() below rely on
    // both a box and a closing line.
    ASSERT_GE(err.size(), 2u);
    for (size_t i = 0; i + 1 < err.size(); ++i) EXPECT_EQ(err[i].rfind("box: ", 0), 0u) << err[i];
    EXPECT_EQ(err.back(), "frondel-cli: reading " + path("short.tre") +
                              " reported a failure, so the tree printed may hold only part of it (--partial accepts "
                              "that)");
    // The box says how far the read got, in one line, without the editor's advice about
    // saving over the file.
    EXPECT_NE(r.err.find("box: Errore.TreeReadNodes: Input past end of file Only part of " + path("short.tre") +
                         " was read: the read stopped at line 3 of 3, and the tree holds the 1 node read before "
                         "that point.\n"),
              std::string::npos)
        << r.err;
    // A backslash and an r in the text would mean that a line break of the message was escaped; it
    // has to be replaced, so that the box reads as one sentence.
    EXPECT_EQ(r.err.find("\\r"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Saving over"), std::string::npos) << r.err;

    // The second line has x where the position needs a number, so the form fails after its first
    // line has built the tab.
    writeBytes(dir / "bad.frm", "TYPE{TAB|T|Page}\r\nPOS{x|1|2|3}\r\n");
    const struct {
        std::vector<std::string> args;
        const char* what;
    } cases[] = {
        {{"tree", path("short.tre")}, "the tree printed"},
        {{"print", path("short.tre")}, "the printout"},
        {{"tree", kFixtures + "sample.ini", "--as", "xml"}, "the tree printed"},
        {{"form", path("bad.frm")}, "the form printed"},
    };
    // Each command runs twice. --partial may change the status from 1 to 0 and drop the closing
    // frondel-cli line, but what is printed has to be identical, since the option accepts the
    // result and does not read differently.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        CliRun failed = cli(c.args);
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.out, "");
        EXPECT_NE(failed.err.find(std::string("reported a failure, so ") + c.what), std::string::npos) << failed.err;
        std::vector<std::string> partial = c.args;
        partial.push_back("--partial");
        const CliRun accepted = cli(partial);
        EXPECT_EQ(accepted.status, 0) << accepted.err;
        EXPECT_EQ(accepted.out, failed.out);
        EXPECT_EQ(accepted.err.find("frondel-cli: "), std::string::npos) << accepted.err;
    }
}

TEST_F(CliTest, ExitStatusesForUnreadableInputAndUsageErrors) {
    // A small file that reads without error, as the last case shows with status 0. The usage
    // errors that name it therefore come from the arguments alone.
    writeBytes(dir / "a.xml", "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<ROOT>\r\n</ROOT>\r\n");
    fs::create_directories(dir / "sub");
    // Status 1 is for input that can't be read, 2 for a wrong command line. Arguments are judged
    // before files are opened: a.frm is never created, yet its cases expect 2, while the equally
    // absent missing.frm with correct arguments gives 1.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"tree", path("missing.xml")}, 1},
        {{"tree", path("sub"), "--as", "xml"}, 1},
        {{"tree", path("missing"), "--as", "dir"}, 1},
        {{"tree", path("a.xml"), "--as", "dir"}, 1},
        {{"convert", path("missing.xml"), path("out.xml")}, 1},
        {{"print", path("missing.xml")}, 1},
        {{"form", path("missing.frm")}, 1},
        {{"options", path("missing.ini")}, 1},
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"tree"}, 2},
        {{"tree", path("a.xml"), path("a.xml")}, 2},
        {{"tree", path("a.xml"), "--as", "csv"}, 2},
        {{"tree", path("a.xml"), "--as"}, 2},
        {{"tree", path("a.xml"), "--to", "xml"}, 2},
        {{"tree", path("a.xml"), "--sep", ""}, 2},
        {{"convert", path("a.xml"), path("b.xml"), "--to", "csv"}, 2},
        {{"print", path("a.xml"), "--ini=yes"}, 2},
        {{"form"}, 2},
        {{"form", path("a.frm"), "--save"}, 2},
        {{"form", path("a.frm"), "--xml="}, 2},
        {{"form", path("a.frm"), "--show", "--save", path("o.frm")}, 2},
        {{"tree", path("a.xml"), "--save", path("o.frm")}, 2},
        {{"tree", path("a.xml")}, 0},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        // The prefix, the ending and the count of one line feed together pin the message to
        // exactly one line.
        if (c.status == 2) {
            // One line, and where the help is.
            EXPECT_EQ(r.err.rfind("frondel-cli: ", 0), 0u) << line << "\n" << r.err;
            EXPECT_TRUE(r.err.ends_with(" (try frondel-cli --help)\n")) << line << "\n" << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line << "\n" << r.err;
            EXPECT_EQ(r.out, "") << line;
        }
        // Nothing at all could be read here, so the output stays empty, unlike a read that fails
        // halfway and still prints its part.
        if (c.status == 1) {
            EXPECT_EQ(r.err.rfind("frondel-cli: ", 0), 0u) << line << "\n" << r.err;
            EXPECT_EQ(r.out, "") << line;
        }
    }
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure) {
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);  // as a stream on a full disk ends up
    // The input reads without trouble and writing to a bad stream does nothing and throws nothing,
    // so the failure is seen only if the tool looks at the state of the stream.
    EXPECT_EQ(runCli({"tree", kFixtures + "sample.xml"}, out, err), 1);
    EXPECT_EQ(err.str(), "frondel-cli: could not write the output\n");
}

TEST_F(CliTest, HelpListsEveryCommand) {
    const CliRun r = cli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* word : {"tree PATH", "convert IN OUT", "print PATH", "form MODEL", "options INI",
                             "--as", "--to", "--sep", "--pattern", "--ini", "--pdf", "--show", "--partial",
                             "box: TEXT", "Exit status", "--save OUT", "--xml OUT", "--version"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(CliTest, ConvertWritesEachTargetFormAndReadsBackTheSameTree) {
    // The dump of the source is the reference for the copy: equal dumps mean that levels, images,
    // types, texts and tags all survived the trip through the file.
    const CliRun src = cli({"tree", kFixtures + "sample.tre"});
    ASSERT_EQ(src.status, 0);
    // Through the text tree form nothing is lost but the keys, which are made afresh.
    CliRun r = cli({"convert", kFixtures + "sample.tre", path("copy.tre")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The second field of a line is the number of children: 2 for Root, 1 for Fruit, 0 for the
    // others. The backslash and the tab stand raw in the file; the doubling seen in the tree
    // listing belongs to the printout only.
    EXPECT_EQ(readBytes(dir / "copy.tre"),
              "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|1|1|Fruit|Close|C:\\data\r\n"
              "2|0|0|Apple|Leaf|\r\n1|0|3|Nuts|Close|a\tb\r\n");
    EXPECT_EQ(cli({"tree", path("copy.tre")}).out, src.out);

    // The XML form keeps the shape and the texts.
    r = cli({"convert", kFixtures + "sample.xml", path("copy.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "copy.xml"), readBytes(kFixtures + "sample.xml"));

    // --to wins over the extension; the NODE form is something else again.
    r = cli({"convert", kFixtures + "sample.xml", path("nodes.tre"), "--to", "nodexml", "--lossy"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string nodes = readBytes(dir / "nodes.tre");
    EXPECT_EQ(nodes.rfind("<?xml", 0), 0u) << nodes;
    EXPECT_NE(nodes.find("NODE"), std::string::npos) << nodes;
}

TEST_F(CliTest, ConvertToIniWritesSectionsAndEntries) {
    const CliRun r = cli({"convert", kFixtures + "sample.ini", path("copy.ini")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Byte for byte, so the empty section, the order of the entries and the line ends have to come
    // back as well.
    EXPECT_EQ(readBytes(dir / "copy.ini"), readBytes(kFixtures + "sample.ini"));
    // A separated file becomes sections of its top-level nodes.
    ASSERT_EQ(cli({"convert", kFixtures + "sample.sep", path("sep.txt"), "--as", "sep", "--to", "ini", "--lossy"}).status,
              0);
    // The source has details on A and C ("first part" and "second part"), which a section header
    // has no place for. They are lost, which is why the command needs --lossy.
    EXPECT_EQ(readBytes(dir / "sep.txt"), "[A]\r\nB=detail of A\r\n[C]\r\n");
}

TEST_F(CliTest, ConvertThatCannotWriteFailsAndLeavesWhatWasThere) {
    // A folder that does not exist, and a target that is a folder, fail for any user.
    fs::create_directories(dir / "taken.xml");
    // sample.xml does not fit a text tree exactly, so without --lossy the .tre target would be
    // refused for that reason and the write would never be tried.
    for (const char* target : {"nodir/out.xml", "nodir/out.tre", "taken.xml"}) {
        const CliRun r = cli({"convert", kFixtures + "sample.xml", path(target), "--lossy"});
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_NE(r.err.find("box: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("frondel-cli: could not write"), std::string::npos) << r.err;
    }
    // The missing folder isn't created on the way, and the folder that holds the target's name is
    // still a folder.
    EXPECT_FALSE(fs::exists(dir / "nodir"));
    EXPECT_TRUE(fs::is_directory(dir / "taken.xml"));
}

TEST_F(CliTest, ConvertAfterAReportedReadFailureWritesNothingUnlessPartial) {
    // 20,000 items of two nodes each: more than a tree holds.
    std::string c40 = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<ROOT>\r\n";
    // One item makes an element node and a text node, so 20,000 items need 40,000 nodes, beyond
    // the 32,767 that a tree can take.
    for (int i = 0; i < 20000; ++i) c40 += "<item>\r\nx\r\n</item>\r\n";
    c40 += "</ROOT>\r\n";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
    } inputs[] = {
        {"c40.xml", c40, {}},
        {"plain.xml", "<ROOT><a></a></ROOT>", {}},
        {"short.tre", "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|0|0|A|Leaf|\r\n", {}},
        {"bad.ini", "[s]\r\nk=v\r\n", {"--as", "sep", "--sep", ";"}},
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.name);
        writeBytes(dir / in.name, in.bytes);
        // Over itself and to another file: exit 1, and neither file is touched.
        for (const std::string target : {path(in.name), path("other.out")}) {
            std::vector<std::string> args = {"convert", path(in.name), target};
            args.insert(args.end(), in.options.begin(), in.options.end());
            const CliRun r = cli(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("box: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("frondel-cli: reading " + path(in.name) + " reported a failure"), std::string::npos)
                << r.err;
            // Compared inside EXPECT_TRUE, so a failure does not print both strings; c40 alone is
            // 20,000 times 20 bytes, about 400,000.
            EXPECT_TRUE(readBytes(dir / in.name) == in.bytes);
            EXPECT_FALSE(fs::exists(dir / "other.out"));
        }
    }
    // --partial writes what was read: for the full file the first 32,767 nodes.
    const CliRun r = cli({"convert", path("c40.xml"), path("c40.xml"), "--partial"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string written = readBytes(dir / "c40.xml");
    EXPECT_TRUE(written != c40);
    // The tree was cut off in the middle of the list, but the file written from it still has its
    // closing root tag.
    EXPECT_NE(written.find("</ROOT>"), std::string::npos);
    // The loop goes over the whole scratch folder, so it also finds temporary files left by the
    // refused runs above.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

TEST_F(CliTest, PrintShowsThePrintedLinesWithBoldMarked) {
    CliRun r = cli({"print", kFixtures + "sample.tre"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Level 1 is indented by 8 blanks and each further level by 4 more. A line is the name, a
    // blank and the tag, so Apple, which has no tag, ends in a blank. Unlike the tree listing, the
    // printout leaves backslashes and tabs as they are.
    EXPECT_EQ(r.out,
              "**Root**\n"
              "        Fruit C:\\data\n"
              "            Apple \n"
              "        Nuts a\tb\n");
    // --pdf needs the Qt printer, which only the real program installs.
    r = cli({"print", kFixtures + "sample.tre", "--pdf", path("x.pdf")});
    EXPECT_EQ(r.status, 2);
}

// The text printout is a 132-column page: deeper indents are cut there.
TEST_F(CliTest, PrintCutsIndentsAtTheTextPageWidth) {
    std::ofstream f(dir / "deep.tre", std::ios::binary);
    f << "VERSION 1.00\r\n0|1|0|Root|Root|\r\n";
    constexpr int kDepth = 40;
    // Builds a chain: each node announces one child, the last one none, because the reader takes
    // the number of children from this field and reports a failure if nodes are missing.
    for (int d = 1; d <= kDepth; ++d) f << d << "|" << (d < kDepth ? 1 : 0) << "|0|n" << d << "|Close|\r\n";
    // Closes the stream so that its buffered lines are in the file before the tool opens it.
    f.close();
    const CliRun r = cli({"print", path("deep.tre")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kDepth) + 1);
    // The indent is 4 * (depth + 1): 128 for n31 and 132 for n32, which just reaches the page
    // width. For n40 it would be 164 and is cut to 132, while the name is still printed whole
    // after it.
    EXPECT_EQ(lines[32], std::string(132, ' ') + "n32 ");
    EXPECT_EQ(lines[31], std::string(128, ' ') + "n31 ");
    EXPECT_EQ(lines[kDepth], std::string(132, ' ') + "n40 ");
}

TEST_F(CliTest, PrintIniUsesTheIniPrintout) {
    // Entries are printed as name=value and stand two blanks deeper than their section. An empty
    // section keeps its header.
    const CliRun r = cli({"print", kFixtures + "sample.ini", "--ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Section headers are bold after their regular indent, entry lines regular.
    EXPECT_EQ(r.out,
              "    **[General]**\n"
              "      Path=C:\\data\n"
              "      Size=10\n"
              "    **[Empty]**\n");
}

TEST_F(CliTest, OptionsBuildsTheDialogFromTheFileAndLeavesItAlone) {
    // Works on a copy, because the dialog belongs to a file it can write back; the bytes are
    // compared after the run to show that building it alone changes nothing.
    fs::copy_file(kFixtures + "options.ini", dir / "o.ini");
    const std::string before = readBytes(dir / "o.ini");
    const CliRun r = cli({"options", path("o.ini")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "o.ini"), before);
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);) got.push_back(l);
    // Matches whole lines, so name, kind, container, position, size, visibility and text all have
    // to agree, while the place of the line among the others is left open.
    auto has = [&](const std::string& line) {
        for (const auto& g : got)
            if (g == line) return true;
        return false;
    };
    EXPECT_TRUE(has("fraRight\tframe\t-\t0\t0\t8895\t4695\t1\t")) << r.out;
    EXPECT_TRUE(has("TabStrip1\ttabstrip\tfraRight\t0\t0\t8895\t4695\t1\t")) << r.out;
    EXPECT_TRUE(has("cmdCancel\tcommandbutton\t-\t1320\t4920\t1095\t375\t1\tAnnulla")) << r.out;
    EXPECT_EQ(got.back(), "tab\tTAB1\tGenerale");
    // The text box holds the value, the check box its state; the option of length 0 has
    // no row.
    bool text = false, check = false;
    for (const auto& g : got) {
        // The prefix fixes name, kind, container and left; top, width and height stay open. The
        // last 6 characters are the tab and "Mario", and for the check box below the last 2 are
        // the tab and its value. The tab makes sure that the whole last column is compared.
        if (g.rfind("TBNAME\ttextbox\tFRA1\t4000\t", 0) == 0) text = g.substr(g.size() - 6) == "\tMario";
        if (g.rfind("CKSHOW\tcheckbox\tFRA1\t4000\t", 0) == 0) check = g.substr(g.size() - 2) == "\t1";
        EXPECT_EQ(g.find("HIDDEN"), std::string::npos) << g;
    }
    EXPECT_TRUE(text) << r.out;
    EXPECT_TRUE(check) << r.out;
}

TEST_F(CliTest, OptionsShowRunsTheDialogOnTheDesktopAndOkWritesTheFile) {
    fs::copy_file(kFixtures + "options.ini", dir / "o.ini");
    // A stand-in desktop whose user edits the name and presses OK.
    CliHooks hooks;
    std::vector<std::string> shown;
    hooks.withDesktop = [&](const std::function<int()>& body, std::ostream&) {
        HeadlessPlatform desktop;
        // Plays the user when the form is shown modally. The edit must come before the click on
        // OK, which writes the values to the file.
        desktop.modalUser = [&](Form& f) {
            shown.push_back(f.name());
            f.control("TBNAME").userSetText("Luigi");
            f.control("cmdOK").userClick();
        };
        Platform* before = &platform();
        setPlatform(&desktop);
        const int status = body();
        // The desktop lives only inside this function, so the earlier platform has to be put back
        // before the return; otherwise the platform would point at a destroyed object.
        setPlatform(before);
        return status;
    };
    std::ostringstream out, err;
    EXPECT_EQ(runCli({"options", path("o.ini"), "--show"}, out, err, hooks), 0) << err.str();
    // With --show the dialog takes the place of the printed form, so the output stream stays
    // empty.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(shown, std::vector<std::string>{"frmOptions"});
    EXPECT_NE(readBytes(dir / "o.ini").find("NAME=Nome|10|Luigi\r\n"), std::string::npos) << readBytes(dir / "o.ini");

    // OK that cannot write the file: the dialog's message, in one line.
    hooks.withDesktop = [&](const std::function<int()>& body, std::ostream&) {
        HeadlessPlatform desktop;
        // The failed save brings up a message box that the test has not announced; this gives it
        // the default answer.
        desktop.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r); };
        desktop.modalUser = [&](Form& f) {
            // Done while the dialog is open: the file has been read by now, and a folder takes its
            // name before OK tries to write it.
            fs::remove(dir / "o.ini");
            fs::create_directory(dir / "o.ini");  // the file cannot be replaced
            f.control("cmdOK").userClick();
            // The user of the first run left the dialog by OK alone; after a failed save this one
            // closes it explicitly, so that the modal run can end.
            f.close();
        };
        Platform* before = &platform();
        setPlatform(&desktop);
        const int status = body();
        setPlatform(before);
        return status;
    };
    std::ostringstream out2, err2;
    EXPECT_EQ(runCli({"options", path("o.ini"), "--show"}, out2, err2, hooks), 1);
    const std::string e = err2.str();
    // The dialog's own message follows the tool's prefix in the same line, and the count of line
    // feeds below shows that nothing else is printed.
    EXPECT_EQ(e.rfind("frondel-cli: could not write " + path("o.ini") + ": Impossibile salvare", 0), 0u) << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_EQ(e.find("\\r"), std::string::npos) << e;
}

// Lines of the output, and the fields of the line that starts with a name.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

// Takes the first line that begins with the name. The tab added to it keeps lbl1 from matching a
// longer name such as lbl10. The loop cuts at each tab and the last push adds the rest even if it
// is empty, so a control line with 8 tabs always gives 9 fields. An unknown name gives an empty
// vector, which has to be ruled out before a field is taken by index.
std::vector<std::string> fieldsOf(const std::vector<std::string>& lines, const std::string& name) {
    for (const auto& l : lines) {
        if (l.rfind(name + "\t", 0) != 0) continue;
        std::vector<std::string> f;
        size_t b = 0;
        for (size_t e; (e = l.find('\t', b)) != std::string::npos; b = e + 1) f.push_back(l.substr(b, e - b));
        f.push_back(l.substr(b));
        return f;
    }
    return {};
}

TEST_F(CliTest, FormBuildsTheModelOnTheOptionsDialogFrameAndTabStrip) {
    const CliRun r = cli({"form", kFixtures + "sample.frm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0], "fraRight\tframe\t-\t0\t0\t8895\t4695\t1\t");
    EXPECT_EQ(lines[1], "TabStrip1\ttabstrip\tfraRight\t0\t0\t8895\t4695\t1\t");
    // The grid of the model: two columns, a row pitch of 380.
    const struct {
        const char* name;
        std::vector<std::string> fields;  // kind, container, left, top, width
    } cases[] = {
        {"lbl1", {"label", "FRA1", "100", "380", "1800"}},
        {"txtName", {"textbox", "FRA1", "1950", "380", "3000"}},
        {"chkSave", {"checkbox", "FRA1", "100", "1200", "3000"}},
        {"lbl2", {"label", "FRA2", "100", "380", "1800"}},
    };
    // Compares fields 1 to 5, since the end of the range, 6, is not included. The height in field
    // 6 is left open, and the assertion on the size comes first because the range would be invalid
    // on an empty result.
    for (const auto& c : cases) {
        const auto f = fieldsOf(lines, c.name);
        ASSERT_EQ(f.size(), 9u) << c.name << "\n" << r.out;
        EXPECT_EQ(std::vector<std::string>(f.begin() + 1, f.begin() + 6), c.fields) << c.name;
    }
    // Field 8 is the text, with its backslash doubled by the dump. In the next lines, field 7 is
    // the visible flag.
    EXPECT_EQ(fieldsOf(lines, "lbl2")[8], "Path C:\\\\x");
    EXPECT_EQ(fieldsOf(lines, "TAB1")[7], "1");  // the first page is shown
    EXPECT_EQ(fieldsOf(lines, "TAB2")[7], "0");
    EXPECT_EQ(lines[lines.size() - 2], "tab\tTAB1\tGeneral");
    EXPECT_EQ(lines[lines.size() - 1], "tab\tTAB2\tMore");
}

TEST_F(CliTest, VersionIsPrintedAlone) {
    const CliRun r = cli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("frondel-cli ") + FRONDEL_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

// A model of every kind of control that writes model lines, on two pages.
const char* kSavableModel =
    "PROJECT{saved form}\r\n"
    "TYPE{TAB|TAB1|Generale}\r\n"
    "  ATTR{NEWPAGE}\r\n"
    "  OPT{LAYOUTNCOL|2|100|1800|.|3000}\r\n"
    "  OPT{LAYOUTROW|380}\r\n"
    "TYPE{LABEL|lbl1|Nome:}\r\n"
    "  FONT{Courier New|10}\r\n"
    "TYPE{LABELCR|lbl2|Città}\r\n"
    "  ATTR{RIGHT}\r\n"
    "TYPE{LTEXT|txt1|8|N|_|_|_}\r\n"
    "TYPE{LTEXTCR|txt2|20|_|_|_|Aiuto}\r\n"
    "  POS{2000|900|2500|285}\r\n"
    "TYPE{CHECK|chk1|_}\r\n"
    "  OPT{OUT|A|B|0|0}\r\n"
    "TYPE{CHECKCR|chk2|_}\r\n"
    "  POS{6000|1234|200|285}\r\n"
    "TYPE{COMBOCR|cmb1|12}\r\n"
    "TYPE{TAB|TAB2|Altro foglio}\r\n"
    "TYPE{COMMANDCR|cmd1|8|Vai}\r\n"
    "  XYPOS{300|2500}\r\n"
    "TYPE{LABELCR|lbl3|Ultima}\r\n";

TEST_F(CliTest, FormSaveWritesModelLinesThatBuildTheSameControls) {
    // The model mixes controls placed by the column layout with others that carry their own POS or
    // XYPOS line, so both ways of getting a position go through the saved file.
    writeBytes(dir / "m.frm", kSavableModel);
    const CliRun first = cli({"form", path("m.frm"), "--save", path("saved.frm")});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const std::string saved = readBytes(dir / "saved.frm");
    // In the saved text the first label follows directly on the tab's ATTR line, without the OPT
    // layout lines of the model. The equal dumps further down show that the positions come back
    // all the same.
    EXPECT_EQ(saved.rfind("VERSION{1}\r\nPROJECT{saved form}\r\n#\r\n#-----\r\nTYPE{TAB|TAB1|Generale}\r\n  ATTR{NEWPAGE}\r\n"
                          "TYPE{LABEL|lbl1|Nome:}\r\n",
                          0),
              0u)
        << saved;
    EXPECT_NE(saved.find("TYPE{TAB|TAB2|Altro foglio}\r\n"), std::string::npos) << saved;

    // The saved model builds the same controls, and saving it again gives the same file.
    const CliRun second = cli({"form", path("saved.frm"), "--save", path("again.frm")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(readBytes(dir / "again.frm"), saved);
    // Text boxes write no lines of their own; the form's writer writes theirs.
    EXPECT_NE(saved.find("TYPE{LTEXT|txt1|8|N|_|_|_}\r\n"), std::string::npos) << saved;
    // Equal dumps would also result if both runs dropped the same control, so each name is looked
    // up in the second dump as well.
    for (const char* name : {"lbl1", "lbl2", "txt1", "txt2", "chk1", "chk2", "cmb1", "cmd1", "lbl3"})
        EXPECT_FALSE(fieldsOf(linesOf(second.out), name).empty()) << name;
}

TEST_F(CliTest, FormXmlWritesTheControlsElementsPageByPage) {
    writeBytes(dir / "m.frm",
         "TYPE{TAB|TAB1|Città e paese}\r\nTYPE{LABELCR|l1|Qualità}\r\nTYPE{CHECKCR|c1|_}\r\n  OPT{OUT|A|B|0|0}\r\n"
         "TYPE{TAB|TAB2|Due}\r\nTYPE{TITLE|t1|Fine}\r\n");
    const CliRun r = cli({"form", path("m.frm"), "--xml", path("m.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string xml = readBytes(dir / "m.xml");
    // Skips the first line, so the comparison does not depend on how the declaration is written.
    const std::string body = xml.substr(xml.find('\n') + 1);  // after the declaration
    // Each tab becomes a frame holding the controls that follow it up to the next tab. Accents are
    // handled in two ways: in the frame name à becomes a plain a and blanks become underscores,
    // while in the text of a label it becomes a followed by an apostrophe.
    EXPECT_EQ(body,
              "<form>\r\n"
              "<frame name=\"Citta_e_paese\">\r\n"
              "  <LABELCR>Qualita'</LABELCR>\r\n"
              "  <CHECKCR field=\"c1\" gerico=\"A,B\" telem=\",\">NO</CHECKCR>\r\n"
              "</frame>\r\n"
              "<frame name=\"Due\">\r\n"
              "  <TITLE>Fine</TITLE>\r\n"
              "</frame>\r\n"
              "</form>\r\n");
}

TEST_F(CliTest, FormOutputThatCannotBeWrittenFailsAndLeavesNoFile) {
    writeBytes(dir / "m.frm", kSavableModel);
    for (const char* option : {"--save", "--xml"}) {
        // The model reads without error, so the failure comes from the output alone, whose folder
        // does not exist and must not be created.
        const std::string out = path("missing/out.txt");
        const CliRun r = cli({"form", path("m.frm"), option, out});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.err.rfind("frondel-cli: could not write " + out, 0), 0u) << option << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "missing")) << option;
    }
}

TEST_F(CliTest, FormWithAFailingLineReportsItsBoxAndKeepsWhatWasBuilt) {
    // The bad line stands between two good ones: what was built before it has to be kept, and the
    // label after it must not appear, since reading stops at the failure.
    writeBytes(dir / "bad.frm", "TYPE{TAB|T|Page}\r\nPOS{x|1|2|3}\r\nTYPE{LABEL|a|b}\r\n");
    const CliRun r = cli({"form", path("bad.frm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("box: [0] Errore leggendo file(2) " + path("bad.frm") + " alla linea 2-"),
              std::string::npos) << r.err;
    const auto lines = linesOf(r.out);
    // The model calls the tab T, but the control built for it is found under TAB1, the same name
    // as in the tab line at the end.
    EXPECT_FALSE(fieldsOf(lines, "TAB1").empty()) << r.out;
    EXPECT_TRUE(fieldsOf(lines, "a").empty()) << r.out;
    EXPECT_EQ(lines.back(), "tab\tTAB1\tPage");

    // The model read in part is written nowhere, unless --partial.
    for (const char* option : {"--save", "--xml"}) {
        SCOPED_TRACE(option);
        // The refused run has to come first: it must leave no file, which could not be seen once
        // the accepted run had written one.
        const CliRun refused = cli({"form", path("bad.frm"), option, path("copy.out")});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("and nothing was written (--partial writes it)"), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(dir / "copy.out"));
        const CliRun written = cli({"form", path("bad.frm"), option, path("copy.out"), "--partial"});
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_TRUE(fs::exists(dir / "copy.out"));
        // Removed so that the next option also starts without the file; otherwise its refused run
        // would seem to have written it.
        fs::remove(dir / "copy.out");
    }
}

// A text tree's root line names the root, as Open in the editor takes it.
TEST_F(CliTest, TreeOfATextTreeTakesTheRootFromItsRootLine) {
    writeBytes(dir / "plan.tre", "VERSION 1.00\r\n0|1|0|My plan|Root|due May\r\n1|0|0|A|Leaf|\r\n");
    const CliRun r = cli({"tree", path("plan.tre")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the text and the tag of the root come from the file; its key stays Root.
    EXPECT_EQ(r.out, "0\tRoot\tRoot\t0\tMy plan\tdue May\n1\t1_000001\tLeaf\t0\tA\t\n");
    ASSERT_EQ(cli({"convert", path("plan.tre"), path("copy.tre")}).status, 0);
    // Equal bytes mean that the root's name and tag are written back too, and not replaced by the
    // default Root.
    EXPECT_EQ(readBytes(dir / "copy.tre"), readBytes(dir / "plan.tre"));
}

// A target form that cannot hold the tree: what would be lost is said on the error stream
// in the words of the editor's question, nothing is written, and the run fails; --lossy
// writes the file anyway.
TEST_F(CliTest, ConvertToAFormThatLosesPartOfTheTreeSaysWhatAndWritesNothingUnlessLossy) {
    // A plan built by hand: three top-level nodes, four names with spaces.
    std::string plan = "VERSION 1.00\r\n0|3|0|Root|Root|\r\n";
    int made = 0;
    for (const char* top : {"Design", "Build", "Ship"}) {
        plan += std::string("1|4|0|") + top + "|Close|\r\n";
        // The counter made runs on across the three parents, from 0 to 11. The name gets a blank
        // when it is divisible by 3, at 0, 3, 6 and 9: these are the 4 names with spaces and 12
        // children of the expected message.
        for (int i = 0; i < 4; ++i, ++made)
            plan += "2|0|0|" + std::string(made % 3 == 0 ? "task " : "task") + std::to_string(made) + "|Close|\r\n";
    }
    writeBytes(dir / "plan.tre", plan);
    // The messages count what is lost and follow the number in their wording: "their 12 children
    // move" in the plan, "their 1 child moves" in the sample.
    const struct {
        std::string in;
        std::string out;
        std::vector<std::string> options;
        std::string err;  // the whole error stream
    } cases[] = {
        {path("plan.tre"), path("plan.xml"), {},
         "frondel-cli: An XML file cannot hold this tree exactly:\n"
         "  3 top-level nodes are dropped and their 12 children move up into one ROOT element\n"
         "  4 names with spaces are split (what follows the first space becomes an attribute)\n"
         "frondel-cli: " + path("plan.xml") + " was not written (--lossy writes it anyway)\n"},
        {kFixtures + "sample.tre", path("s.xml"), {},
         "frondel-cli: An XML file cannot hold this tree exactly:\n"
         "  2 top-level nodes are dropped and their 1 child moves up into one ROOT element\n"
         "  2 nodes have tags or types that XML cannot keep\n"
         "frondel-cli: " + path("s.xml") + " was not written (--lossy writes it anyway)\n"},
        {kFixtures + "sample.xml", path("s.tre"), {},
         "frondel-cli: A text tree file cannot hold this tree exactly:\n"
         "  1 node has names with spaces at either end that the text tree cannot keep\n"
         "frondel-cli: " + path("s.tre") + " was not written (--lossy writes it anyway)\n"},
        {kFixtures + "sample.tre", path("s.ini"), {}, ""},
        {kFixtures + "sample.tre", path("s.out"), {"--to", "nodexml"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + " -> " + c.out);
        std::vector<std::string> args = {"convert", c.in, c.out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun refused = cli(args);
        EXPECT_EQ(refused.status, 1);
        // The last two cases leave the expected text empty, so for them only the heading, checked
        // in the next line, is required.
        if (!c.err.empty()) EXPECT_EQ(refused.err, c.err);
        EXPECT_NE(refused.err.find(" cannot hold this tree exactly:\n"), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(c.out));
        // The same command with just this option added, so that the different outcome is due to it
        // alone. The error stream must then be empty: an accepted loss isn't reported again.
        args.push_back("--lossy");
        const CliRun written = cli(args);
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.err, "");
        EXPECT_TRUE(fs::exists(c.out));
    }
}

TEST_F(CliTest, ChoosingATabOfAModelFormShowsOnlyThatPage) {
    CliModelForm f("sample");
    // Reads the model straight into the form's own fields, tab strip and frame, as the test needs
    // the live form and not its dump.
    ASSERT_TRUE(f.model.readModel(kFixtures + "sample.frm", 0, &f.fields, &f.TabStrip1, &f.fraRight));
    auto shown = [&](const char* name) { return f.control(name).visible(); };
    EXPECT_TRUE(shown("TAB1") && shown("FRA1"));
    EXPECT_FALSE(shown("TAB2") || shown("FRA2"));
    // Tabs are counted from 1. A page is the pair of TABn and FRAn, and both have to change their
    // visibility together.
    f.TabStrip1.userSelect(2);
    EXPECT_FALSE(shown("TAB1") || shown("FRA1"));
    EXPECT_TRUE(shown("TAB2") && shown("FRA2"));
    // Going back shows that a hidden page can be shown again, and that the page just left is
    // hidden in its turn.
    f.TabStrip1.userSelect(1);
    EXPECT_TRUE(shown("TAB1") && shown("FRA1"));
    EXPECT_FALSE(shown("TAB2"));
}

}  // namespace
}  // namespace frondel

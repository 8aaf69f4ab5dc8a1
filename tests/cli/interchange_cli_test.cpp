// frondel-cli with OPML, Markdown and JSON: the formats list, convert through each format
// and back, --as and --to by name, --headings, and the loss and read messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

// Runs the command line tool in-process through cli() and checks its exit status, its two captured
// streams and the files it leaves on disk. Input comes from the fixtures folder or from files the
// tests write into a temporary folder, which also serves as the headless platform's program
// folder. The tests tell three statuses apart: 0 for success, 1 for a conversion or read that
// would lose or cannot parse something, 2 for arguments that are not accepted.
const std::string kFixtures = std::string(FRONDEL_FIXTURES) + "/";

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// The streams are new for each call, so the text of one run never shows up in the result of the
// next.
CliResult cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = runCli(std::move(args), out, err);
    return {status, out.str(), err.str()};
}

class InterchangeCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.setProgramFolder(tmp.path().string());
        setPlatform(&host);
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the platform pointer is
    // cleared while host still exists.
    void TearDown() override { setPlatform(nullptr); }
    std::string path(const std::string& name) const { return tmp.file(name); }
    testing_util::TempFolder tmp{"frondel-cli-"};
    HeadlessPlatform host;
};

TEST_F(InterchangeCliTest, FormatsListsEveryFormatWithItsExtensionsAndWhatIsDone) {
    const CliResult r = cli({"formats"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "xml\t.xml\tread write\n"
              "nodexml\t-\twrite\n"
              "tre\t.tre\tread write\n"
              "ini\t.ini\tread write\n"
              "opml\t.opml\tread write\n"
              "md\t.md .markdown\tread write\n"
              "json\t.json\tread write\n");
    EXPECT_EQ(cli({"formats", "extra"}).status, 2);
}

// The tree dump without the keys, which every reader makes anew.
std::string withoutKeys(const std::string& dump) {
    std::istringstream in(dump);
    std::string out, line;
    while (std::getline(in, line)) {
        // Cuts the second of the tab-separated fields: "x\tk1\trest" becomes "x\trest". A line
        // with fewer than two tabs leaves b at npos, and substr(b) then throws.
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        out += line.substr(0, a) + line.substr(b) + "\n";
    }
    return out;
}

TEST_F(InterchangeCliTest, ATextTreeGoesThroughOpmlAndJsonAndComesBackWhole) {
    const std::string tree = withoutKeys(cli({"tree", kFixtures + "cli/sample.tre"}).out);
    // The reference file is written by the tool too, so the byte comparison below sets two outputs
    // of the same writer side by side, whatever the layout of the fixture.
    ASSERT_EQ(cli({"convert", kFixtures + "cli/sample.tre", path("sample.tre")}).status, 0);
    // The dot belongs to the file name only; ext + 1 skips it, so ".opml" gives the format name
    // "opml".
    for (const char* ext : {".opml", ".json"}) {
        const std::string out = path(std::string("sample") + ext);
        const CliResult w = cli({"convert", kFixtures + "cli/sample.tre", out});
        ASSERT_EQ(w.status, 0) << ext << ": " << w.err;
        const CliResult back = cli({"tree", out});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(withoutKeys(back.out), tree) << ext;
        // The name of the format works as well as the extension, either way.
        ASSERT_EQ(cli({"convert", out, path("plain.txt"), "--as", std::string(ext + 1), "--to", "tre"}).status, 0);
        EXPECT_EQ(testing_util::readBytes(path("plain.txt")), testing_util::readBytes(path("sample.tre")));
    }
}

TEST_F(InterchangeCliTest, MarkdownSaysWhatItLosesAndWritesHeadingsOnRequest) {
    const CliResult refused = cli({"convert", kFixtures + "cli/sample.tre", path("s.md")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("A Markdown file cannot hold this tree exactly:\n"
                               "  Markdown keeps no node types: 2 nodes have one\n"),
              std::string::npos)
        << refused.err;
    // A refused conversion must not leave an empty or half-written file behind.
    EXPECT_FALSE(std::filesystem::exists(path("s.md")));

    // With --lossy the same kind of loss no longer stops the write. Level 1 makes headings of the
    // top nodes only, so Beds stays a list item with its children nested under it.
    ASSERT_EQ(cli({"convert", kFixtures + "interchange/outliner.opml", path("g.md"), "--headings", "1", "--lossy"}).status, 0);
    EXPECT_EQ(testing_util::readBytes(path("g.md")),
              "# Spring\n\n"
              "- Sow \"early\" peas\n\n"
              "  Rows 40 cm apart.\\\n"
              "  Net against birds.\n\n"
              "- Beds\n"
              "  - Tomatoes \\& basil\n"
              "  - Leeks\n"
              "\n# Autumn\n\n"
              "- Compost \\<everything\\>\n");
    EXPECT_EQ(cli({"convert", path("g.md"), path("g.md"), "--headings", "7"}).status, 2);
}

TEST_F(InterchangeCliTest, AReadThatLeavesSomethingOutIsAReportedFailure) {
    const CliResult r = cli({"tree", kFixtures + "interchange/feeds.opml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("2 outlines have attributes that a tree node cannot hold, which were left out: htmlUrl, "
                         "type, xmlUrl"),
              std::string::npos)
        << r.err;
    // The same incomplete read counts as a success once --partial accepts it.
    EXPECT_EQ(cli({"tree", kFixtures + "interchange/feeds.opml", "--partial"}).status, 0);
    // The text is 10 characters long, so the input ends at column 11, which the message must name.
    testing_util::writeBytes(path("bad.json"), "{\"root\": [");
    const CliResult bad = cli({"convert", path("bad.json"), path("out.tre")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.json: line 1, column 11: not JSON: unexpected end of input"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.tre")));
}

}  // namespace
}  // namespace frondel

// A file the reader took only in part (or not at all): its one message says so, and a
// Save that would replace that file asks first, Cancel by default; another name asks
// nothing.
#include "app_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/textfile.h"

namespace frondel::testing {
namespace {

const char* kSaveNotice = "This option save the tree as XML file...";
const char* kSaveTextTreeNotice = "This option saves the tree as a text tree file (.tre)...";
const std::string kD = "<?xml version=\"1.0\" standalone=\"yes\"?>";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An XML tree with more nodes than a tree may hold: 20,000 items of two nodes each.
std::string overfullXml() {
    std::string text = kD + "\r\n<ROOT>\r\n";
    for (int i = 0; i < 20000; ++i) text += "<item>\r\nx\r\n</item>\r\n";
    return text + "</ROOT>\r\n";
}

// A text tree whose last announced child is missing.
std::string cutTextTree() {
    return "VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|2|0|a|Close|\r\n2|0|0|b|Close|\r\n";
}

// A chain of 40,000 nodes, each the only child of the one before: more than a tree holds,
// and the read stops deep inside the chain.
std::string deepTextTree() {
    std::string text = "VERSION 1.00\r\n0|1|0|Root|Root|\r\n";
    for (int d = 1; d <= 40000; ++d) text += std::to_string(d) + "|1|0|n|Close|\r\n";
    return text;
}

// The same words as UTF-16 without a byte order mark: read as Windows-1252, no tree.
std::string utf16WithoutMark(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class PartialReadTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The reader's messages and the prompt take their default answers.
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r); };
        open();
    }
    // The boxes shown since the last call.
    std::vector<RecordedBox> takeBoxes() {
        std::vector<RecordedBox> b = std::move(hp.boxes);
        hp.boxes.clear();
        return b;
    }
    bool save(const std::string& to) {
        chooseFile(to);
        return tree->saveXml();
    }
    // No temporary file of a save is left in the folder.
    bool noTemporaries() const {
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().ends_with(".tmp")) return false;
        return true;
    }
};

struct PartialCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* firstBoxStart;  // the reader's own message
    const char* note;           // the start of the sentence it ends with
};

TEST_F(PartialReadTest, SaveOverAPartlyReadFileAsksAndCancelKeepsTheFile) {
    const std::vector<PartialCase> cases = {
        {"node limit", "c40.xml", overfullXml(), "AddNode:item error:6-Overflow", "Only part of "},
        {"no declaration", "plain.xml", "<ROOT><a></a></ROOT>", "XML.read.error:", "Nothing of "},
        {"UTF-16 without a mark", "wide.xml", utf16WithoutMark(kD + "<ROOT><a></a></ROOT>"), "XML.read.error:",
         "Nothing of "},
        {"text after an end tag that closes nothing", "stray.xml", kD + "<a></a></x><b></b>", "XML.read.error:",
         "Only part of "},
        {"cut text tree", "cut.tre", cutTextTree(), "Errore.TreeReadNodes: ", "Only part of "},
        {"text tree deeper than the node limit", "deep.tre", deepTextTree(), "Errore.TreeAddNodes: Overflow",
         "Only part of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.file);
        std::ofstream(file, std::ios::binary) << c.bytes;
        takeBoxes();
        EXPECT_FALSE(tree->openAtStart(file));
        // One box with the sentence; whatever else the read says goes to the log.
        const auto read = takeBoxes();
        ASSERT_EQ(read.size(), 1u);
        const std::string& first = read.front().request.text;
        EXPECT_EQ(first.rfind(c.firstBoxStart, 0), 0u) << first;
        EXPECT_NE(first.find(std::string("\r\n\r\n") + c.note + file), std::string::npos) << first;
        EXPECT_FALSE(tree->doc.treeModified());
        EXPECT_EQ(tree->doc.partialSource, file);

        // Save over it: the prompt, answered by its default (Cancel), writes nothing.
        EXPECT_FALSE(save(file));
        const auto prompt = takeBoxes();
        ASSERT_EQ(prompt.size(), 2u);
        EXPECT_EQ(prompt[0].request.text, file.ends_with(".tre") ? kSaveTextTreeNotice : kSaveNotice);
        EXPECT_EQ(prompt[1].request.text,
                  "Only part of " + file +
                      " was read into the tree. Saving over it replaces the whole file with what the tree holds, "
                      "and the rest of the file is lost.\r\n\r\nReplace the file anyway?");
        EXPECT_EQ(prompt[1].request.buttons, MsgButtons::OKCancel);
        EXPECT_EQ(prompt[1].answer, MsgResult::Cancel);
        EXPECT_TRUE(slurp(file) == c.bytes);
        EXPECT_TRUE(noTemporaries());
    }
}

TEST_F(PartialReadTest, AnotherNameAsksNothingAndOkReplacesTheFileOnce) {
    const std::string file = path("c40.xml");
    const std::string bytes = overfullXml();
    std::ofstream(file, std::ios::binary) << bytes;
    tree->openAtStart(file);
    takeBoxes();

    // Under another name: no question, the file is written and the original stays.
    const std::string copy = path("copy.xml");
    EXPECT_TRUE(save(copy));
    EXPECT_EQ(takeBoxes().size(), 1u);  // the save notice only
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(tree->doc.partialSource, file);

    // Through a symbolic link to the partly read file: the same file, so it asks.
    const std::string link = path("link.xml");
    std::filesystem::create_symlink(file, link);
    EXPECT_FALSE(save(link));
    EXPECT_EQ(takeBoxes().size(), 2u);
    EXPECT_TRUE(slurp(file) == bytes);

    // OK replaces it; from then on the file holds the tree and a save asks nothing.
    answer({MsgResult::OK, MsgResult::OK});
    EXPECT_TRUE(save(file));
    EXPECT_TRUE(slurp(file) != bytes);
    EXPECT_TRUE(tree->doc.partialSource.empty());
    answer({MsgResult::OK});
    EXPECT_TRUE(save(file));
    EXPECT_EQ(takeBoxes().size(), 3u);  // notice and prompt, then the notice only
}

TEST_F(PartialReadTest, WholeAndEmptyFilesAreNotPartial) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"whole.xml", kD + "\r\n<ROOT>\r\n<a>\r\n</a>\r\n</ROOT>\r\n"},
        {"whole.tre", "VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|0|0|a|Close|\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::ofstream(path(name), std::ios::binary) << bytes;
        EXPECT_TRUE(tree->openAtStart(path(name)));
        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_TRUE(tree->doc.partialSource.empty());
    }
    // An empty file is reported, but replacing it loses nothing: no sentence, no question.
    std::ofstream(path("empty.xml"), std::ios::binary) << "";
    EXPECT_FALSE(tree->openAtStart(path("empty.xml")));
    const auto read = takeBoxes();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].request.text.find("\r\n\r\n"), std::string::npos) << read[0].request.text;
    EXPECT_TRUE(tree->doc.partialSource.empty());
    EXPECT_TRUE(save(path("empty.xml")));
    EXPECT_EQ(takeBoxes().size(), 1u);
}

TEST_F(PartialReadTest, FileAboveTheSizeLimitIsRefusedAndGuarded) {
    const std::string file = path("huge.xml");
    {
        // Sparse: no disk space is used, and the reader refuses it before reading.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadBytes + 1)), 0);
        ::close(fd);
    }
    EXPECT_FALSE(tree->openAtStart(file));
    const auto read = takeBoxes();
    ASSERT_EQ(read.size(), 1u);
    const std::string& text = read[0].request.text;
    EXPECT_NE(text.find(file), std::string::npos) << text;
    EXPECT_NE(text.find("1 GiB"), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing of " + file), std::string::npos) << text;
    EXPECT_EQ(tree->doc.partialSource, file);
    EXPECT_FALSE(save(file));
    EXPECT_EQ(std::filesystem::file_size(file), kMaxReadBytes + 1);
}

}  // namespace
}  // namespace frondel::testing

// The start-up file: the window left as Open leaves it after the file was chosen, with no
// notice and no dialog; text tree files read as text trees; failures reported as Open
// reports them.
#include <tuple>

#include "app_fixture.h"

namespace frondel::testing {
namespace {

// <ROOT> with an element holding an attribute list, text, a comment and CDATA.
const char* kXml =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
    "<ROOT>\r\n"
    "<item n=\"1\">\r\n"
    "<title>\r\n"
    "First\r\n"
    "</title>\r\n"
    "<!-- note -->\r\n"
    "<![CDATA[a < b]]>\r\n"
    "</item>\r\n"
    "</ROOT>\r\n";

// Two top-level nodes, a comment line between node lines, types, images and a tag with "|".
const char* kTre =
    "VERSION 1.00\r\n"
    "0|2|0|Root|Root|\r\n"
    "1|1|1|alpha|Close|C:\\docs\\a.txt\r\n"
    "# a comment\r\n"
    "2|0|3|inner|Leaf|x|y\r\n"
    "1|0|0|beta|_|\r\n";

class OpenAtStartTest : public AppTest {
protected:
    std::string write(const std::string& name, const std::string& text) {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Every node below the root: key, text, image, tag, type, depth order.
    using Row = std::tuple<std::string, std::string, std::string, std::string, int16_t>;
    std::vector<Row> rows() const {
        std::vector<Row> out;
        tree->TreeView1.forEach([&](TreeNode* n) {
            if (n == tree->doc.root()) return;
            const cData* d = tree->doc.nodeData.find(n->key());
            out.emplace_back(n->key(), n->text(), n->image(), n->tag(), d ? d->objtype() : int16_t(-1));
        });
        return out;
    }
};

TEST_F(OpenAtStartTest, XmlFileLeavesTheWindowAsOpenDoes) {
    const std::string file = write("start.tree.xml", kXml);

    // The reference: Open with the same file chosen in its dialog.
    open();
    answer({MsgResult::OK});
    chooseFile(file);
    ASSERT_TRUE(tree->openXml());
    const auto openRows = rows();
    const std::string openCaption = tree->caption();
    const int16_t openCount = tree->doc.nodeCount();
    ASSERT_EQ(openRows.size(), 7u);  // ROOT, item, attributes, title, text, comment, CDATA

    hp.boxes.clear();
    hp.dialogs.clear();
    open();
    // Even a changed tree is replaced without a prompt, as Open after its dialog does.
    add(root(), "scratch");
    EXPECT_TRUE(tree->openAtStart(file));
    EXPECT_TRUE(hp.boxes.empty());
    EXPECT_TRUE(hp.dialogs.empty());
    EXPECT_EQ(rows(), openRows);
    EXPECT_EQ(tree->caption(), openCaption);
    EXPECT_EQ(tree->caption(), "FRONDEL (start.tree.xml)");
    EXPECT_EQ(tree->doc.currentFile, file);
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.nodeCount(), openCount);
    EXPECT_EQ(tree->txtNnodes.text(), std::to_string(openCount));

    // The tree then behaves as after Open: New asks nothing, an added node gets a free key.
    EXPECT_NE(add(root(), "added"), nullptr);
    tree->doc.markSaved();
    tree->mnuNew.userClick();
    EXPECT_TRUE(hp.boxes.empty());
    EXPECT_EQ(tree->TreeView1.count(), 1);
}

TEST_F(OpenAtStartTest, TextTreeFileIsReadAsATextTreeInAnyCase) {
    for (const std::string name : {"start.tre", "UPPER.TRE"}) {
        SCOPED_TRACE(name);
        const std::string file = write(name, kTre);
        open();
        EXPECT_TRUE(tree->openAtStart(file));
        EXPECT_TRUE(hp.boxes.empty());
        const auto r = rows();
        ASSERT_EQ(r.size(), 3u);
        const std::tuple<std::string, std::string, std::string, int16_t> want[] = {
            {"alpha", "Close", "C:\\docs\\a.txt", 1}, {"inner", "Leaf", "x|y", 3}, {"beta", "Close", "", 0}};
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(std::get<1>(r[i]), std::get<0>(want[i]));
            EXPECT_EQ(std::get<2>(r[i]), std::get<1>(want[i]));
            EXPECT_EQ(std::get<3>(r[i]), std::get<2>(want[i]));
            EXPECT_EQ(std::get<4>(r[i]), std::get<3>(want[i]));
        }
        // Keys come from the window's own generator, with the depth as the level.
        EXPECT_EQ(std::get<0>(r[0]).rfind("1_", 0), 0u);
        EXPECT_EQ(std::get<0>(r[1]).rfind("2_", 0), 0u);
        EXPECT_EQ(tree->doc.currentFile, file);
        EXPECT_EQ(tree->caption(), "FRONDEL (" + name + ")");
        EXPECT_FALSE(tree->doc.treeModified());
        EXPECT_EQ(tree->doc.nodeCount(), 3);
    }
}

TEST_F(OpenAtStartTest, RelativePathIsTakenFromTheCurrentFolder) {
    write("here.xml", kXml);
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    open();
    const bool ok = tree->openAtStart("./here.xml");
    std::filesystem::current_path(before);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::filesystem::path(tree->doc.currentFile), (folder / "here.xml").lexically_normal());
    EXPECT_EQ(tree->caption(), "FRONDEL (here.xml)");
    EXPECT_EQ(rows().size(), 7u);
}

// A file that cannot be read: the failure is shown as Open shows it, and the window keeps
// the new tree under the new caption with currentFile set to the path.
TEST_F(OpenAtStartTest, UnreadableFileIsReportedAndLeavesTheNewTree) {
    std::filesystem::create_directories(folder / "folder.xml");
    std::filesystem::create_directories(folder / "folder.tre");
    const struct {
        std::string name;
        std::string prefix;  // the box text starts with this
        std::string reason;  // and goes on with a description holding this
    } cases[] = {
        {"missing.xml", "Errore.xmlsave: ", "File not found"},
        {"missing", "Errore.xmlsave: ", "File not found"},
        {"folder.xml", "Errore.xmlsave: ", ""},
        {"missing.tre", "Errore.TreeRead.err1:", "File inesistente"},
        {"folder.tre", "Errore.TreeRead.err1:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hp.boxes.clear();
        open();
        add(root(), "old");
        answer({MsgResult::OK});
        EXPECT_FALSE(tree->openAtStart(path(c.name)));
        const auto texts = boxTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind(c.prefix, 0), 0u) << texts[0];
        EXPECT_GT(texts[0].size(), c.prefix.size()) << "no description";
        EXPECT_NE(texts[0].find(c.reason, c.prefix.size()), std::string::npos) << texts[0];
        EXPECT_TRUE(hp.dialogs.empty());
        EXPECT_EQ(tree->TreeView1.count(), 1);
        EXPECT_EQ(tree->doc.nodeCount(), 0);
        EXPECT_EQ(tree->doc.currentFile, path(c.name));
        EXPECT_EQ(tree->caption(), "FRONDEL (" + c.name + ")");
        EXPECT_FALSE(tree->doc.treeModified());
    }
}

// A file that breaks off inside a tag: the reader reports it, the nodes read so far stay and the tree
// counts as unchanged, as after Open.
TEST_F(OpenAtStartTest, TruncatedFileKeepsWhatWasReadAsOpenDoes) {
    const std::string file = write("cut.xml", "<?xml version=\"1.0\"?>\r\n<ROOT>\r\n<a>\r\ntext\r\n<b");
    open();
    answer({MsgResult::OK, MsgResult::OK});
    chooseFile(file);
    tree->openXml();
    const auto openBoxes = boxTexts();
    const auto openRows = rows();
    ASSERT_EQ(openBoxes.size(), 2u);  // the notice and the reader's report
    ASSERT_EQ(openRows.size(), 3u);   // ROOT, a and its text

    hp.boxes.clear();
    open();
    answer({MsgResult::OK});
    EXPECT_FALSE(tree->openAtStart(file));
    auto startBoxes = boxTexts();
    startBoxes.insert(startBoxes.begin(), openBoxes.front());  // Open's notice
    EXPECT_EQ(startBoxes, openBoxes);
    EXPECT_EQ(rows(), openRows);
    EXPECT_FALSE(tree->doc.treeModified());
}

}  // namespace
}  // namespace frondel::testing

// Saving a tree without losing it: the Open and Save dialogs offer both formats and follow
// the current file, the extension decides how a file is written and read, and a save that
// would lose part of the tree asks first. The loss check is held to what actually happens:
// random trees are written in each format and read back, and the check must warn exactly
// when the tree read back differs.
#include <set>
#include <sstream>

#include "app_fixture.h"
#include "common/filebytes.h"
#include "formats/cini.h"
#include "formats/cxml.h"
#include "formats/formatloss.h"
#include "formats/texttree.h"

namespace frondel::testing {
namespace {

// These strings are compared with whole box texts, so a change of wording in the application makes
// the tests below fail. The notice of Open is expected for each current file in the dialog test,
// whatever its extension.
const char* kSaveNotice = "This option save the tree as XML file...";
const char* kSaveTextTreeNotice = "This option saves the tree as a text tree file (.tre)...";
const char* kOpenNotice = "This option load the tree from a XML file...";
// The filter is a run of description|pattern pairs, and the filterIndex values in the cases below
// count these pairs from 1: XML is 1, the text tree 2, OPML 5, Markdown 6 and JSON 7. A pair added
// in the middle would shift the numbers after it.
const char* kFilter =
    "XML Files (*.xml)|*.xml|Text tree (*.tre)|*.tre|All Files (*.*)|*.*|Text Files (*.txt)|*.txt"
    "|OPML (*.opml)|*.opml|Markdown (*.md;*.markdown)|*.md;*.markdown|JSON (*.json)|*.json";

// A node without a data record gives -1, a type that no test here sets, so in a dump a missing
// record can be told from a record with type 0.
int16_t typeOf(const Tree& t, const TreeNode* n) {
    const cData* d = t.doc.nodeData.find(n->key());
    return d ? d->objtype() : -1;
}

// One line per node, depth first: depth, text, tag, type and image ("Open" is an expanded
// "Close": the expansion is not part of either file).
std::vector<std::string> dump(const Tree& t) {
    std::vector<std::string> out;
    // Depth first order together with the depth fixes the shape of the tree, so two equal dumps
    // mean equal trees. The root is included at depth 0, which makes a change of its name, tag or
    // image count as a difference. Keys are left out because reading a file gives new ones.
    std::vector<std::pair<const TreeNode*, int>> stack{{t.doc.root(), 0}};
    while (!stack.empty()) {
        // The pair is copied, not bound by reference, because pop_back destroys the element and
        // the loop still needs the node and its depth.
        const auto [n, depth] = stack.back();
        stack.pop_back();
        std::string image(n->image());
        if (image == "Open") image = "Close";
        std::ostringstream line;
        line << depth << " [" << n->text() << "] tag=[" << n->tag() << "] type=" << typeOf(t, n) << " image=["
             << image << "]";
        out.push_back(line.str());
        // Children are pushed last to first, so the first child is popped next and the lines come
        // out in the order of the tree. With children a, b, c the stack receives c, b, a and gives
        // back a with its whole branch before b.
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

class SaveFormatsTest : public AppTest {
protected:
    // The last box's text, which must be the loss warning.
    const MessageBoxRequest& lastBox() const { return hp.boxes.back().request; }
};

TEST_F(SaveFormatsTest, DialogsOfferBothFormatsAndFollowTheCurrentFile) {
    // Save and Open both run up to the file dialog, which gets no file, so each must return false
    // and leave the current file as it was. What the test looks at is the dialog request recorded
    // on the way.
    open();
    struct Case {
        std::string current;
        std::string proposed;
        std::string ext;
        int filterIndex;
    };
    // The proposed name is the part of the file name before its first dot plus the usual extension
    // of the format: deep.name.tre gives deep.tre and my.tree.xml gives my.xml. The extension is
    // matched without regard to case, while the name keeps its own, as DATA.TRE gives DATA.tre. An
    // extension without a format of its own here, such as .txt, falls back to XML, and .markdown
    // becomes .md.
    const Case cases[] = {
        {"newtree.tre", "newtree.tre", ".tre", 2},
        {(folder / "deep.name.tre").string(), "deep.tre", ".tre", 2},
        {(folder / "DATA.TRE").string(), "DATA.tre", ".tre", 2},
        {"C:\\data\\my.tree.xml", "my.xml", ".xml", 1},
        {(folder / "notes.txt").string(), "notes.xml", ".xml", 1},
        {(folder / "plan.opml").string(), "plan.opml", ".opml", 5},
        {(folder / "Plan.MD").string(), "Plan.md", ".md", 6},
        {(folder / "plan.markdown").string(), "plan.md", ".md", 6},
        {(folder / "plan.json").string(), "plan.json", ".json", 7},
    };
    for (const Case& c : cases) {
        for (bool save : {true, false}) {
            // Each pass must see its own dialog only, as the size check below expects exactly one
            // request and reads the first.
            hp.dialogs.clear();
            tree->doc.currentFile = c.current;
            answer({MsgResult::OK});
            chooseFile(std::nullopt);
            EXPECT_FALSE(save ? tree->saveXml() : tree->openXml());
            ASSERT_EQ(hp.dialogs.size(), 1u);
            const FileDialogRequest& rq = hp.dialogs[0];
            EXPECT_EQ(rq.fileName, c.proposed) << c.current;
            EXPECT_EQ(rq.defaultExt, c.ext) << c.current;
            EXPECT_EQ(rq.filter, kFilter);
            EXPECT_EQ(rq.filterIndex, c.filterIndex) << c.current;
            // The notice names the format the dialog proposes.
            const std::string saveText = c.ext == ".tre"    ? kSaveTextTreeNotice
                                         : c.ext == ".xml"  ? kSaveNotice
                                         : c.ext == ".opml" ? "This option saves the tree in OPML form (.opml)..."
                                         : c.ext == ".md"   ? "This option saves the tree in Markdown form (.md)..."
                                                            : "This option saves the tree in JSON form (.json)...";
            // The last branch of the choice above stands for JSON, so a case with a further
            // extension needs a branch of its own before it, or it would be held to the JSON
            // wording.
            EXPECT_EQ(boxTexts().back(), save ? saveText : kOpenNotice);
            EXPECT_EQ(tree->doc.currentFile, c.current);
        }
    }
}

// A tree with every field set, as a user builds it in the editor, the root renamed.
void buildRichTree(Tree& t) {
    // Several tests count what is set here. All five nodes, the root included, have a tag or a
    // type, two of them have a type, and one has an icon path. A change to any field changes the
    // numbers in the expected warnings for XML and Markdown.
    t.doc.root()->setText("Reading list");
    t.doc.root()->setTag("home");
    TreeNode* books = t.AddNode(t.doc.root(), "", "books", "shelf 3", "icons\\misc\\book.ico");
    // The tag holds a bar on purpose: the text tree save is expected to ask nothing, so a bar must
    // survive in a tag although it does not in a name. As a Leaf, this node is written to XML as
    // text, so the space in its name does not count as a split name.
    TreeNode* a = t.AddNode(books, "", "Moby Dick", "whale | sea", "Leaf");
    t.doc.nodeData.item(a->key()).setObjtype(1);
    // This is the one name with a space that the XML warning counts as split, and its apostrophe
    // has to survive the formats that keep every field.
    TreeNode* b = t.AddNode(books, "", "Jane D'Angelo", "", "");
    t.doc.nodeData.item(b->key()).setObjtype(4);
    t.AddNode(b, "", "child", "x", "Open");
}

TEST_F(SaveFormatsTest, TextTreeSaveKeepsEveryFieldAndReopensAsATextTree) {
    // The tree goes through the editor's own Save and Open, not through the writer and reader
    // directly, so the notice, the caption, the recent files and the modified flag are covered
    // along with the file.
    open();
    buildRichTree(*tree);
    const auto before = dump(*tree);
    const std::string target = path("rich.tre");
    answer({MsgResult::OK});
    chooseFile(target);
    ASSERT_TRUE(tree->saveXml());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kSaveTextTreeNotice});  // nothing lost: no question
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->caption(), "FRONDEL (rich.tre)");
    ASSERT_FALSE(tree->recentFiles.paths().empty());
    EXPECT_EQ(tree->recentFiles.paths().front(), target);
    std::ifstream in(target, std::ios::binary);
    std::string first;
    std::getline(in, first);
    // The stream is binary and getline removes just the line feed, so the carriage return stays in
    // the string. This holds the file to CRLF line ends.
    EXPECT_EQ(first, "VERSION 1.00\r");

    // One answer is enough here: the save has cleared the modified flag, so Open has no reason to
    // ask about saving first and shows its notice alone.
    answer({MsgResult::OK});
    chooseFile(target);
    ASSERT_TRUE(tree->openXml());
    EXPECT_EQ(dump(*tree), before);
    EXPECT_FALSE(tree->doc.treeModified());
    // The root, selected, shows the name it took from the file.
    EXPECT_EQ(tree->sb.panel(3).text, "Reading list");

    // The next dialog proposes the text tree again.
    hp.dialogs.clear();
    answer({MsgResult::OK});
    chooseFile(std::nullopt);
    // The result is not checked because the dialog gets no file. The call is made for the request
    // it records.
    tree->saveXml();
    EXPECT_EQ(hp.dialogs.at(0).fileName, "rich.tre");
}

TEST_F(SaveFormatsTest, LossyXmlSaveNamesTheLossAndCancelWritesNothing) {
    open();
    buildRichTree(*tree);
    const std::string target = path("rich.xml");
    // Answers are used up in the order of the boxes: OK closes the notice, then Cancel goes to the
    // loss question, which comes after the file dialog because the chosen name decides the format
    // to check.
    answer({MsgResult::OK, MsgResult::Cancel});
    chooseFile(target);
    EXPECT_FALSE(tree->saveXml());
    ASSERT_EQ(hp.boxes.size(), 2u);
    const MessageBoxRequest& box = lastBox();
    EXPECT_EQ(box.buttons, MsgButtons::YesNoCancel);
    // The texts follow the order of the buttons, so Yes saves anyway, No saves as a text tree and
    // Cancel gives up. The tests below answer with these values, not with the texts.
    EXPECT_EQ(box.buttonTexts, (std::vector<std::string>{"Save &anyway", "Save as .&tre instead", "Cancel"}));
    // books, Moby Dick, child and the root have tags; Moby Dick and Jane D'Angelo have types.
    EXPECT_EQ(box.text, "An XML file cannot hold this tree exactly:\r\n"
                        "\r\n1 top-level node is renamed ROOT (XML keeps one ROOT element)"
                        "\r\n1 name with spaces is split (what follows the first space becomes an attribute)"
                        "\r\n5 nodes have tags or types that XML cannot keep"
                        "\r\n1 node has icons that XML cannot keep"
                        "\r\nthe root's name or image is lost (it reads back as Root)"
                        "\r\n\r\nThis is lost when the file is read again. A text tree keeps all of it: \"Save as "
                        ".tre instead\" writes " + path("rich.tre") + ".");
    // After Cancel everything must be as before the save: no file, the tree still modified and the
    // current file still the name of a new tree.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.currentFile, "newtree.tre");

    // Save anyway writes the XML file.
    answer({MsgResult::OK, MsgResult::Yes});
    // The same tree is saved again without being rebuilt, which also shows that the cancelled save
    // did not alter it. The check for rich.tre below makes sure that this answer writes the XML
    // file and no text tree beside it.
    chooseFile(target);
    EXPECT_TRUE(tree->saveXml());
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(path("rich.tre")));
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.currentFile, target);
}

// Enter and Esc on the loss question are Cancel, in both formats.
TEST_F(SaveFormatsTest, TheLossQuestionDefaultsToCancel) {
    open();
    // One node is enough to lose something in both formats: the bar cannot stay in a text tree
    // name, and XML renames a single top-level node that is not called ROOT.
    tree->AddNode(root(), "", "a|b", "", "");
    for (const char* name : {"t.xml", "t.tre"}) {
        hp.boxes.clear();
        // Just the notice gets a prepared answer, so the loss question reaches this handler, which
        // replies with the default of the request itself. If the default button were Save anyway,
        // the file would exist and the checks below would fail.
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r); };
        answer({MsgResult::OK});
        chooseFile(path(name));
        EXPECT_FALSE(tree->saveXml()) << name;
        ASSERT_EQ(hp.boxes.size(), 2u) << name;
        EXPECT_EQ(lastBox().defaultButton, MsgResult::Cancel) << name;
        EXPECT_EQ(hp.boxes.back().answer, MsgResult::Cancel) << name;
        EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
    }
}

// A tree built by hand: several top-level nodes and names with spaces. The question says
// what XML does to it in plain words, and one answer saves the text tree instead.
TEST_F(SaveFormatsTest, SaveAsTextTreeInsteadWritesTheSameNameAsATextTree) {
    open();
    int made = 0;
    for (const char* top : {"Design", "Build", "Ship"}) {
        TreeNode* t = tree->AddNode(root(), "", top, "", "");
        // The counter made runs on over all three top-level nodes, from 0 to 11, and a name gets a
        // space when it divides by 3: tasks 0, 3, 6 and 9. That gives the 12 children and the 4
        // split names expected in the warning.
        for (int i = 0; i < 4; ++i, ++made)
            tree->AddNode(t, "", made % 3 == 0 ? "task " + std::to_string(made) : "task" + std::to_string(made), "",
                          "");
    }
    const auto before = dump(*tree);
    const std::string target = path("plan.xml");
    answer({MsgResult::OK, MsgResult::No});
    chooseFile(target);
    ASSERT_TRUE(tree->saveXml());
    ASSERT_EQ(hp.boxes.size(), 2u);
    const std::string& text = hp.boxes[1].request.text;
    // The line breaks in the search text pin the start and the end of the warning line, so a wrong
    // count such as 13 top-level nodes could not pass as 3.
    EXPECT_NE(text.find("\r\n3 top-level nodes are dropped and their 12 children move up into one ROOT element\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n4 names with spaces are split "), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(target));
    const std::string written = path("plan.tre");
    // From here on the editor must treat the text tree as the file that was saved: current file,
    // caption and recent files all carry plan.tre and not the name picked in the dialog.
    EXPECT_EQ(tree->doc.currentFile, written);
    EXPECT_EQ(tree->caption(), "FRONDEL (plan.tre)");
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->recentFiles.paths().front(), written);

    answer({MsgResult::OK});
    chooseFile(written);
    ASSERT_TRUE(tree->openXml());
    EXPECT_EQ(dump(*tree), before);
}

// The file dialog asked about replacing the XML name only: an existing text tree of the
// same name is replaced only on Yes (No is the default), and a partly read one asks as
// any save over it does.
TEST_F(SaveFormatsTest, SaveAsTextTreeInsteadAsksBeforeReplacingAFile) {
    open();
    tree->AddNode(root(), "", "two words", "", "");
    const std::string tre = path("plan.tre");
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before the save looks for it.
    std::ofstream(tre, std::ios::binary) << "VERSION 1.00\r\n0|0|0|Root|Root|\r\n";
    const std::string old = "VERSION 1.00\r\n0|0|0|Root|Root|\r\n";
    hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r); };
    // Two answers cover the notice and the loss question. The third box, about replacing the file,
    // goes to the handler above and so gets its default answer, No.
    answer({MsgResult::OK, MsgResult::No});
    chooseFile(path("plan.xml"));
    EXPECT_FALSE(tree->saveXml());
    ASSERT_EQ(hp.boxes.size(), 3u);
    EXPECT_EQ(hp.boxes[2].request.text, tre + " already exists.\r\n\r\nReplace it?");
    EXPECT_EQ(hp.boxes[2].request.defaultButton, MsgResult::No);
    EXPECT_EQ(hp.boxes[2].answer, MsgResult::No);
    std::ifstream in(tre, std::ios::binary);
    // Comparing all bytes shows that the refused save did not even truncate the file, which a mere
    // check that it exists would miss.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_FALSE(std::filesystem::exists(path("plan.xml")));

    // This time the third answer is Yes, so the existing file is replaced and becomes the tree's
    // own file. The last part of the test depends on that.
    answer({MsgResult::OK, MsgResult::No, MsgResult::Yes});
    chooseFile(path("plan.xml"));
    EXPECT_TRUE(tree->saveXml());
    EXPECT_EQ(tree->doc.currentFile, tre);
    EXPECT_FALSE(tree->doc.treeModified());

    // The tree's own file is saved over as a Save does, without that question.
    tree->AddNode(root(), "", "more words", "", "");
    // With the list cleared, a count of 2 means the notice and the loss question and no third box.
    // The node added above marks the tree as modified again, so the cleared flag at the end proves
    // that this save took place.
    hp.boxes.clear();
    answer({MsgResult::OK, MsgResult::No});
    chooseFile(path("plan.xml"));
    EXPECT_TRUE(tree->saveXml());
    EXPECT_EQ(hp.boxes.size(), 2u);
    EXPECT_FALSE(tree->doc.treeModified());
}

TEST_F(SaveFormatsTest, LossyTextTreeSaveAsksAndSaveAnywayWrites) {
    open();
    // The name c|d|e holds two bars but is one node, so the warning must say 2 nodes for this
    // tree, not 3 bars.
    tree->AddNode(root(), "", "a|b", "", "");
    tree->AddNode(root(), "", "plain", "", "");
    tree->AddNode(root(), "", "c|d|e", "", "");
    const std::string target = path("bars.tre");
    answer({MsgResult::OK, MsgResult::OK});
    chooseFile(target);
    EXPECT_TRUE(tree->saveXml());
    ASSERT_EQ(hp.boxes.size(), 2u);
    // A text tree is already the target, so there is no other format to offer: the question has
    // two buttons, and OK, the second prepared answer, means Save anyway.
    EXPECT_EQ(lastBox().buttons, MsgButtons::OKCancel);
    EXPECT_EQ(lastBox().buttonTexts, (std::vector<std::string>{"Save &anyway", "Cancel"}));
    EXPECT_NE(lastBox().text.find("2 nodes have names holding \"|\" that the text tree cannot keep"),
              std::string::npos)
        << lastBox().text;
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(SaveFormatsTest, TreeReadFromXmlSavesAsXmlWithoutAQuestion) {
    open();
    const std::string source = path("in.xml");
    // The source has the layout that the writer produces, with CRLF line ends and each tag and
    // text on its own line, because the test ends by comparing the two files byte for byte. Other
    // valid XML could hold the same tree and still fail that comparison.
    std::ofstream(source, std::ios::binary)
        << "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<ROOT>\r\n<book id=\"1\">\r\n<title>\r\nHello "
           "world\r\n</title>\r\n<!-- remark -->\r\n</book>\r\n<![CDATA[x < y]]>\r\n</ROOT>\r\n";
    answer({MsgResult::OK});
    chooseFile(source);
    ASSERT_TRUE(tree->openXml());
    // The dialog proposes XML for a tree read from XML; saving it asks nothing.
    hp.dialogs.clear();
    const std::string target = path("out.xml");
    answer({MsgResult::OK});
    chooseFile(target);
    ASSERT_TRUE(tree->saveXml());
    EXPECT_EQ(hp.dialogs.at(0).fileName, "in.xml");
    EXPECT_EQ(boxTexts().back(), kSaveNotice);
    std::ifstream a(source, std::ios::binary), b(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(SaveFormatsTest, SavePromptOfNewCanBeAbandonedAtTheLossWarning) {
    open();
    tree->AddNode(root(), "", "two words", "", "");
    // The three answers follow the chain that New starts: Yes to saving the changes, OK to the
    // notice and Cancel to the loss question. The last one has to stop New as well, or the unsaved
    // tree would be gone.
    answer({MsgResult::Yes, MsgResult::OK, MsgResult::Cancel});
    chooseFile(path("t.xml"));
    tree->mnuNew.userClick();
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(root()->childCount(), 1);
}

// ---------------------------------------------------------------- the property

// Random trees built with the editor's own operations: add with a generated key, rename,
// retag, retype, change the image, move a branch, remove a branch. Most choices come from
// values that the favoured format keeps, so that many trees are kept exactly; a few come
// from values that break it, so that many trees differ in one place only.
enum class Favour { TextTree, Xml };

// Builds one tree from one seed by editing t_ in place. Texts, images, tags and types are drawn
// through helpers that know the favoured format and sometimes pick a defect instead. The random
// distributions and the order in which call arguments are evaluated are left to the compiler and
// its library, so a seed number repeats a tree with the same toolchain but not surely with
// another.
class RandomTreeBuilder {
public:
    RandomTreeBuilder(Tree& t, uint32_t seed, Favour favour) : t_(t), rng_(seed), xml_(favour == Favour::Xml) {}

    void build() {
        // XML keeps a tree that has a single top-level element named ROOT, so under XML that node
        // comes first and the later steps build below it. For the text tree the condition stops at
        // xml_ and draws no random number.
        if (xml_ && !defect()) t_.AddNode(t_.doc.root(), "", "ROOT", "", "");
        const int ops = pick(1, 16);
        for (int i = 0; i < ops; ++i) step();
    }

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // The chance is small because a tree draws it many times: over 25 draws, 0.97 to the power 25
    // is about 0.47, so roughly half of such trees would have no defect. A much higher value would
    // leave few trees that are kept exactly and bring the counts in the property test down.
    bool defect() { return chance(0.03); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    template <size_t N>
    std::string from(const char* const (&pool)[N]) {
        // Both ends of pick are included, so the last index is N - 1. A value listed twice in a
        // pool is drawn twice as often, which the image pool uses.
        return pool[pick(0, static_cast<int>(N) - 1)];
    }

    // Collects the candidates first and then draws one, so each node is equally likely. Without
    // the root the list can be empty, and the result is then null, which callers have to check.
    TreeNode* anyNode(bool withRoot) {
        std::vector<TreeNode*> all;
        t_.TreeView1.forEach([&](TreeNode* n) {
            if (withRoot || n->key() != "Root") all.push_back(n);
        });
        if (all.empty()) return nullptr;
        return all[static_cast<size_t>(pick(0, static_cast<int>(all.size()) - 1))];
    }
    // A parent for a new or moved node; under the favoured XML, the root only by mistake.
    TreeNode* anyParent() {
        // Under XML the root takes part in the draw only when a defect is drawn. If no other node
        // exists, because ROOT was left out or removed, anyNode returns null and the root is used
        // after all, so a parent is always found.
        TreeNode* p = anyNode(!xml_ || defect());
        return p ? p : t_.doc.root();
    }

    // Values that break one format or the other.
    std::string badText() {
        // A bad value need not cause a loss. For example, "two words" is split as an element name
        // but kept as a Leaf, and "a|b" hurts a name in the text tree but not a text in XML. The
        // builder therefore makes no claim about the result; the file that is read back decides.
        static const char* const kBad[] = {"a|b", " lead", "trail ", "", "<b>", "a<b", "x-->y", "->x", ">x", "]]>",
                                           "a>b", "line\nbreak", "cr\rx", "1abc", "a/", "   ", "\t", "-x",
                                           "Root", "|", "two words", "D'Angelo"};
        return from(kBad);
    }
    // A text for a node with this image that the favoured format keeps.
    std::string text(std::string_view image) {
        if (defect()) return badText();
        static const char* const kNames[] = {"alpha", "b2", "ns:item", "città", "x.y-z", "newNode", "ROOT", "_u"};
        static const char* const kTexts[] = {"Hello world", "x]", "a-", "tab\there", "q=\"1\" r='2'", "città",
                                             "a > b", "ROOT"};
        if (!xml_) return chance(0.5) ? from(kNames) : from(kTexts);
        // Under XML, Close and Open nodes are elements, whose names must not hold spaces, while
        // the other images carry free text. The image therefore has to be set before the text is
        // drawn. The texts include near misses such as "x]" and "a > b", which a check that is too
        // eager would report.
        return image == "Close" || image == "Open" ? from(kNames) : from(kTexts);
    }
    std::string image() {
        // Five of the nine entries are Close or Open, so that more than half of the nodes are
        // elements, which in XML are the ones that can hold children.
        static const char* const kXml[] = {"Close", "Close", "Open", "Close", "Close", "Leaf", "Attrib", "Comment", "Cdata"};
        static const char* const kAny[] = {"icons\\misc\\book.ico", "Leaf", "Root", "Attrib", "Cdata", "Close"};
        static const char* const kBad[] = {"_", "", "a|b", "icons\\misc\\book.ico", "Root"};
        if (defect()) return from(kBad);
        return xml_ ? from(kXml) : from(kAny);
    }
    std::string tag() {
        static const char* const kTags[] = {"note", "a|b", " spaced ", "x=1"};
        // XML keeps no tags, so any tag is a defect there. The text tree keeps bars and outer
        // spaces in a tag, which makes those values normal ones for it, while a line feed breaks
        // its line.
        if (xml_) return defect() ? from(kTags) : "";
        if (defect()) return "x\ny";
        return chance(0.3) ? from(kTags) : "";
    }
    // The condition groups as (xml_ && !defect()): XML gets type 0 unless a defect is drawn. The
    // text tree takes a type from 0 to 8, and so does an XML defect, which can again be 0 and then
    // loses nothing.
    int16_t type() { return static_cast<int16_t>(xml_ && !defect() ? 0 : pick(0, 8)); }

    void step() {
        // Six of the ten numbers add a node, so trees grow on the whole. A 7 touches the root in
        // 15 percent of the cases and otherwise falls through to the next branch, which retags
        // another node; a 9 removes a branch half of the time and else does nothing.
        const int op = pick(0, 9);
        if (op <= 5) {
            TreeNode* n = t_.AddNode(anyParent(), "", "x", tag(), "");
            if (!n) return;
            // The order matters: text() looks at the node's image to choose between element names
            // and free text.
            n->setImage(image());
            n->setText(text(n->image()));  // AddNode turns "" into "newNode"; a rename can give ""
            t_.doc.nodeData.item(n->key()).setObjtype(type());
        } else if (op == 6) {
            if (TreeNode* n = anyNode(false)) n->setText(text(n->image()));
        } else if (op == 7 && chance(0.15)) {
            // The root's own fields: Open takes them from a text tree's root line.
            TreeNode* r = t_.doc.root();
            if (chance(0.5)) r->setText(text(r->image()));
            else r->setTag(tag());
        } else if (op == 7) {
            if (TreeNode* n = anyNode(false)) {
                n->setTag(tag());
                t_.doc.nodeData.item(n->key()).setObjtype(type());
            }
        } else if (op == 8) {
            TreeNode* n = anyNode(false);
            TreeNode* target = anyParent();
            // A node moved below itself or one of its descendants would cut its branch off from
            // the root and form a cycle, so such a draw is skipped.
            if (n && !n->isSelfOrAncestorOf(target)) n->setParent(target);
        } else if (chance(0.5)) {
            if (TreeNode* n = anyNode(false)) t_.doc.removeNode(n);
        }
    }

    Tree& t_;
    std::mt19937 rng_;
    bool xml_;
};

class RoundTripTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A file that a lossy tree makes may be refused by the reader: its messages are
        // part of what reading back gives, not a failure of the test.
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
    }

    // Writes tree in the format and reads the file into a new window's tree.
    std::vector<std::string> readBack(Tree& original, bool textTree, const std::string& file) {
        // The writers are called directly, so no dialog, notice or loss question stands between
        // the tree and the file, and a lossy tree is written as it is.
        if (textTree) {
            // EXPECT_TRUE is used because the ASSERT macros return without a value, which a
            // function that returns a vector cannot do.
            EXPECT_TRUE(writeTextTree(original.doc, file, kTextTreeVersion));
        } else {
            cXml x;
            x.Newfile(file);
            x.Save1(original.doc.root());
            // The file has to be closed before it is opened again below, so that all of the output
            // is on disk.
            x.closefile();
        }
        // Reading into a separate Tree leaves the original untouched, so the same tree can be
        // tried in the next format, and nothing of it can show up in the result except through the
        // file.
        Tree again;
        again.load();
        if (textTree) {
            openTextTree(again.doc, file);
        } else {
            cXml x;
            x.ReadFile(file);
            x.read(again.doc.root());
            x.closefile();
        }
        checkKeys(again);
        return dump(again);
    }

    // Keys are not stored by either format: every node read gets a new, unique key.
    static void checkKeys(const Tree& t) {
        // The dump leaves keys out, so this is the one place where a reader that repeats a key
        // would be noticed. insert reports false for a key already in the set.
        std::set<std::string> keys;
        t.TreeView1.forEach([&](TreeNode* n) {
            EXPECT_TRUE(keys.insert(std::string(n->key())).second) << "key used twice: " << n->key();
            EXPECT_NE(t.doc.nodeData.find(n->key()), nullptr) << "no record for " << n->key();
        });
    }
};

// Small trees at the edges of what each format keeps: the check and the file agree.
TEST_F(RoundTripTest, EdgeCasesAgreeWithTheFile) {
    // The nodes of a case are listed parents first: parent is an index into the nodes made so far,
    // so {1, "id=\"1\"", "Attrib"} hangs below the second node of the list. An index that is not
    // made yet throws in made.at.
    struct Node {
        int parent;  // index of an earlier node, -1 for the root
        const char* text;
        const char* image;
        const char* tag = "";
    };
    // The two flags are the expected answer for each format and are held against both the check
    // and the file. rootFields reuses Node for its text, image and tag, its parent is ignored, and
    // the default values are those of a new root.
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        bool xmlKeeps, textTreeKeeps;
        Node rootFields = {-1, "Root", "Root"};
    };
    // Many cases come in pairs that differ in one detail. Two neighbouring leaves run together in
    // XML, but an element between them keeps them apart. A comment beginning with ">x" gives
    // "<!-->x", where "-->" already stands at the start, while one ending in "-" is kept. An
    // element "a/" looks like an empty element unless attributes follow its name. The case with
    // content is lost in the text tree just because of the blanks around " remark ".
    const Case cases[] = {
        {"empty tree", {}, true, true},
        {"one ROOT element with content",
         {{-1, "ROOT", "Close"}, {0, "a", "Close"}, {1, "id=\"1\"", "Attrib"}, {1, "Hello world", "Leaf"},
          {1, " remark ", "Comment"}, {0, "x < y", "Cdata"}},
         true, false},
        {"two leaves side by side", {{-1, "ROOT", "Close"}, {0, "one", "Leaf"}, {0, "two", "Leaf"}}, false, true},
        {"leaves apart", {{-1, "ROOT", "Close"}, {0, "one", "Leaf"}, {0, "e", "Close"}, {0, "two", "Leaf"}}, true, true},
        {"comment starting ->", {{-1, "ROOT", "Close"}, {0, "->x", "Comment"}}, false, true},
        {"comment starting >", {{-1, "ROOT", "Close"}, {0, ">x", "Comment"}}, false, true},
        {"comment ending -", {{-1, "ROOT", "Close"}, {0, "x-", "Comment"}}, true, true},
        {"empty element name", {{-1, "ROOT", "Close"}, {0, "", "Close"}}, false, true},
        {"element ending /", {{-1, "ROOT", "Close"}, {0, "a/", "Close"}}, false, true},
        {"element ending / with attributes", {{-1, "ROOT", "Close"}, {0, "a/", "Close"}, {1, "k=1", "Attrib"}}, true, true},
        {"element starting /", {{-1, "ROOT", "Close"}, {0, "/ROOTx", "Close"}}, false, true},
        {"attributes ending /", {{-1, "ROOT", "Close"}, {0, "a", "Close"}, {1, "k/", "Attrib"}}, false, true},
        {"attributes second", {{-1, "ROOT", "Close"}, {0, "a", "Close"}, {1, "b", "Close"}, {1, "k=1", "Attrib"}}, false, true},
        {"attributes of the document element", {{-1, "ROOT", "Close"}, {0, "k=1", "Attrib"}}, false, true},
        {"blank leaf", {{-1, "ROOT", "Close"}, {0, " \t ", "Leaf"}}, false, false},
        {"leaf with a line feed", {{-1, "ROOT", "Close"}, {0, "a\nb", "Leaf"}}, false, false},
        {"element with a line feed", {{-1, "ROOT", "Close"}, {0, "a\nb", "Close"}}, false, false},
        {"two top-level nodes", {{-1, "ROOT", "Close"}, {-1, "ROOT", "Close"}}, false, true},
        {"top-level leaf", {{-1, "ROOT", "Leaf"}}, false, true},
        {"icon", {{-1, "ROOT", "Close"}, {0, "a", "icons\\misc\\book.ico"}}, false, true},
        {"tag", {{-1, "ROOT", "Close"}, {0, "a", "Close", "t"}}, false, true},
        {"tag with a bar", {{-1, "ROOT", "Close"}, {0, "a", "Close", "x|y"}}, false, true},
        {"bar in a text", {{-1, "ROOT", "Close"}, {0, "a|b", "Leaf"}}, true, false},
        {"spaces around a text", {{-1, "ROOT", "Close"}, {0, " a ", "Leaf"}}, true, false},
        {"image _", {{-1, "ROOT", "Close"}, {0, "a", "_"}}, false, false},
        {"renamed root", {{-1, "ROOT", "Close"}}, false, true, {-1, "My plan", "Root", "due | May"}},
        {"root image", {}, false, true, {-1, "Root", "icons\\misc\\book.ico"}},
        {"root tag", {{-1, "ROOT", "Close"}}, false, true, {-1, "Root", "Root", "t"}},
        {"bar in the root's name", {}, false, false, {-1, "a|b", "Root"}},
        {"spaces around the root's name", {}, false, false, {-1, " plan ", "Root"}},
        {"root image _", {}, false, false, {-1, "Root", "_"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tree in the fixture's own member, so root() refers to it from
        // here on and pointers to nodes of the case before are no longer valid.
        tree = std::make_unique<Tree>();
        tree->load();
        root()->setText(c.rootFields.text);
        root()->setImage(c.rootFields.image);
        root()->setTag(c.rootFields.tag);
        std::vector<TreeNode*> made;
        for (const Node& n : c.nodes) {
            TreeNode* parent = n.parent < 0 ? root() : made.at(static_cast<size_t>(n.parent));
            TreeNode* node = tree->AddNode(parent, "", "x", n.tag, "");
            ASSERT_NE(node, nullptr) << c.what;
            // Text and image are set after the node is made, as AddNode would replace an empty
            // name with "newNode" and the case with an empty element name would test something
            // else.
            node->setText(n.text);
            node->setImage(n.image);
            made.push_back(node);
        }
        const auto before = dump(*tree);
        for (bool textTree : {true, false}) {
            const bool keeps = textTree ? c.textTreeKeeps : c.xmlKeeps;
            const FormatLoss loss = textTree ? textTreeLoss(tree->doc) : xmlLoss(tree->doc);
            // The check and the file are each compared with the table and not just with each
            // other, so an error that both share is still found.
            EXPECT_EQ(loss.lossless(), keeps) << c.what << (textTree ? ", text tree" : ", XML");
            auto after = readBack(*tree, textTree, path(textTree ? "e.tre" : "e.xml"));
            // Without nodes the file still holds its ROOT element, which reads back as one more
            // line. Dropping it leaves the root's line, so the cases that change only the root's
            // fields are decided by that line alone.
            if (!textTree && c.nodes.empty()) after.pop_back();  // the empty document element
            EXPECT_EQ(after == before, keeps) << c.what << (textTree ? ", text tree" : ", XML") << "\n"
                                              << joined(after);
        }
    }
}

TEST_F(RoundTripTest, TheLossCheckWarnsExactlyWhenReadingBackDiffers) {
    int exact[2] = {0, 0}, lossy[2] = {0, 0};
    // 400 seeds with two favours give 800 trees, and each is tried in both formats, whichever one
    // it favours. A tree made for one format is often lossy in the other, which supplies many of
    // the lossy results.
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        for (Favour favour : {Favour::TextTree, Favour::Xml}) {
            tree = std::make_unique<Tree>();
            tree->load();
            RandomTreeBuilder(*tree, seed, favour).build();
            const auto before = dump(*tree);
            for (bool textTree : {true, false}) {
                const FormatLoss loss = textTree ? textTreeLoss(tree->doc) : xmlLoss(tree->doc);
                // The tree can be empty even though steps were made, for example after its one
                // top-level node was removed. The exception below therefore tests the exact line
                // read back, so that an extra node of any other kind still counts as a difference.
                auto after = readBack(*tree, textTree, path(textTree ? "p.tre" : "p.xml"));
                // An empty tree's XML file holds the empty document element, which reads
                // back as a node "ROOT" without children: nothing of the tree is lost.
                if (!textTree && tree->doc.root()->childCount() == 0 && after.size() == 2 &&
                    after[1] == "1 [ROOT] tag=[] type=0 image=[Close]")
                    after.pop_back();
                const bool same = after == before;
                EXPECT_EQ(loss.lossless(), same)
                    << (textTree ? "text tree" : "XML") << ", seed " << seed << "\nwarning:\n"
                    << joined(loss.lines()) << "tree:\n" << joined(before) << "read back:\n" << joined(after);
                (same ? exact : lossy)[textTree ? 1 : 0]++;
                // Stopping at the first failure keeps the output to one seed with its warning and
                // both trees.
                if (HasFailure()) return;
            }
        }
    }
    // Both outcomes were met often in both formats, or the property says little.
    for (int f = 0; f < 2; ++f) {
        // Index 0 is XML and 1 is the text tree, as in the counting above. Each outcome must come
        // up more than 100 times in the 800 trees of a format. If a change to the pools or the
        // defect rate breaks this, the random trees have become one-sided.
        EXPECT_GT(exact[f], 100) << f;
        EXPECT_GT(lossy[f], 100) << f;
    }
}

// ---------------------------------------------------------------- INI files

class IniRoundTripTest : public RoundTripTest {
protected:
    std::vector<std::string> readBackIni(Tree& original) {
        const std::string file = path("r.ini");
        // Each cIni is built on the document it works for, the original for writing and the new
        // tree for reading. As with the other formats, the result comes through the file alone.
        EXPECT_TRUE(cIni(original.doc).Save(original.doc.root(), file));
        Tree again;
        again.load();
        cIni(again.doc).read(file);
        checkKeys(again);
        return dump(again);
    }
    // A node under parent (nullptr: the root) with every field given.
    TreeNode* add(TreeNode* parent, const std::string& text, const std::string& tag, const std::string& image,
                  int16_t type = 0) {
        // The node is made with a harmless name and then gets its fields one by one, so that empty
        // or odd values arrive exactly as given.
        TreeNode* n = tree->AddNode(parent ? parent : root(), "", "x", "", "");
        n->setText(text);
        n->setTag(tag);
        n->setImage(image);
        tree->doc.nodeData.item(n->key()).setObjtype(type);
        return n;
    }
};

// Sections are the top-level nodes, entries their children: the check and the file agree.
TEST_F(IniRoundTripTest, EdgeCasesAgreeWithTheFile) {
    // In an INI file the text is the entry's name and the tag its value, so {"Size", "10"} stands
    // for Size=10. The defaults, Leaf and type 0, are what an entry reads back as; another image
    // or type is a loss.
    struct Entry {
        const char* text;
        const char* tag;
        const char* image = "Leaf";
        int16_t type = 0;
    };
    struct Section {
        const char* name;
        std::vector<Entry> entries;
        const char* tag = "";
        const char* image = "Close";
        int16_t type = 0;
    };
    // A lossy case must differ in one way only, as the test expects a single warning line. Blanks
    // are kept on the inner sides of the equals sign, as in "x " with " v", but not before a name
    // or after a value. Section names are compared without case, so PATHS repeats Paths and is
    // dropped. A second equals sign changes the entry, whether it stands in the name or in the
    // value.
    const struct Case {
        const char* what;
        std::vector<Section> sections;
        bool keeps;
        const char* lossStart = "";  // the start of the one line of the warning
    } cases[] = {
        {"empty tree", {}, true},
        {"settings", {{"General", {{"Path", "C:\\data"}, {"Size", "10"}, {"x ", " v"}}}, {"Empty", {}}}, true},
        {"an expanded section", {{"General", {{"k", "v"}}, "", "Open"}}, true},
        {"a section's tag", {{"General", {}, "note"}}, false, "1 node has tags or types"},
        {"a section's tag and type", {{"General", {}, "note", "Close", 2}}, false, "1 node has tags or types"},
        {"a section's icon", {{"General", {}, "", "icons\\misc\\book.ico"}}, false, "1 node has images"},
        {"an entry that is no leaf", {{"General", {{"k", "v", "Close"}}}}, false, "1 node has images"},
        {"an entry's type", {{"General", {{"k", "v", "Leaf", 3}}}}, false, "1 node has tags or types"},
        {"an empty section name", {{"", {{"k", "v"}}}}, false, "1 section is dropped"},
        {"a repeated section name", {{"Paths", {}}, {"PATHS", {{"k", "v"}}}}, false, "1 section is dropped"},
        {"blanks around a section name", {{" a", {}}}, false, "1 section name changes"},
        {"a bracket in a section name", {{"a]b", {}}}, false, "1 section name changes"},
        {"a line break in a section name", {{"a\nb", {}}}, false, "1 section name changes"},
        {"an entry holding =", {{"s", {{"a=b", "v"}}}}, false, "1 entry reads back"},
        {"an empty entry name", {{"s", {{"", "v"}}}}, false, "1 entry reads back"},
        {"an entry read as a comment", {{"s", {{";x", "v"}}}}, false, "1 entry reads back"},
        {"an entry read as a section", {{"s", {{"[x", "v"}}}}, false, "1 entry reads back"},
        {"blanks before an entry name", {{"s", {{" x", "v"}}}}, false, "1 entry reads back"},
        {"blanks after a value", {{"s", {{"x", "v "}}}}, false, "1 entry reads back"},
        {"a value holding =", {{"s", {{"x", "a=b"}}}}, false, "1 entry reads back"},
        {"a line break in a value", {{"s", {{"x", "a\rb"}}}}, false, "1 entry reads back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree = std::make_unique<Tree>();
        tree->load();
        for (const Section& sec : c.sections) {
            TreeNode* s = add(nullptr, sec.name, sec.tag, sec.image, sec.type);
            for (const Entry& e : sec.entries) add(s, e.text, e.tag, e.image, e.type);
        }
        const auto before = dump(*tree);
        const FormatLoss loss = iniLoss(tree->doc);
        EXPECT_EQ(loss.lossless(), c.keeps) << joined(loss.lines());
        if (!c.keeps) {
            // This has to be an ASSERT, since the next line reads the first element and would go
            // wrong on an empty list.
            ASSERT_EQ(loss.lines().size(), 1u) << joined(loss.lines());
            // rfind with position 0 can match at the start only, so a result of 0 means that the
            // line begins with lossStart.
            EXPECT_EQ(loss.lines()[0].rfind(c.lossStart, 0), 0u) << joined(loss.lines());
        }
        const auto after = readBackIni(*tree);
        EXPECT_EQ(after == before, c.keeps) << joined(after);
    }
    // Deeper nodes become entries of their section; a renamed root is lost.
    tree = std::make_unique<Tree>();
    tree->load();
    TreeNode* s = add(nullptr, "s", "", "Close");
    TreeNode* e = add(s, "e", "1", "Leaf");
    add(e, "deep", "2", "Leaf");
    root()->setText("Plan");
    // Only the warning is compared here; no file is written. The node deep is on the third level,
    // below the entry e, so it is the one node that moves up, and the renamed root adds the second
    // line.
    EXPECT_EQ(iniLoss(tree->doc).lines(),
              (std::vector<std::string>{"1 node below the second level moves up into their section",
                                        "the root's name, image, tag or type is lost"}));
}

// Random INI-like trees, most of them kept, many differing in one place: the check warns
// exactly when the file reads back differently.
TEST_F(IniRoundTripTest, TheLossCheckWarnsExactlyWhenReadingBackDiffers) {
    // These names hold characters that matter elsewhere in a line, such as ";" in "k;v", but are
    // kept where they stand. GENERAL is among the bad names although it is harmless alone: it
    // loses a section only when General is there as well.
    static const char* const kNames[] = {"General", "paths", "città", "a b", "x.y", "Size", "k;v", "q\"1\""};
    static const char* const kBadNames[] = {"", " lead", "trail ", "a=b", ";c", "[s", "a]b", "l\nb", "\t", "GENERAL",
                                             "=v"};
    static const char* const kTags[] = {"", "10", "C:\\data", " lead", "a b", "x;y", "città"};
    static const char* const kBadTags[] = {"a=b", "trail ", "l\rb", "=", "\t"};
    static const char* const kImages[] = {"Close", "Leaf", "Open", "icons\\misc\\book.ico"};
    int exact = 0, lossy = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const auto defect = [&] { return std::bernoulli_distribution(0.04)(rng); };
        // The pool is taken by reference so that it stays an array and std::size can give its
        // length, which lets one lambda serve pools of different sizes.
        const auto from = [&](const auto& pool) { return std::string(pool[pick(0, static_cast<int>(std::size(pool)) - 1)]); };
        tree = std::make_unique<Tree>();
        tree->load();
        std::vector<TreeNode*> entries;
        const int sections = pick(0, 4);
        for (int i = 0; i < sections; ++i) {
            // Names mostly told apart by a number; now and then one that repeats another.
            const std::string name = from(kNames) + (pick(0, 5) == 0 ? "" : std::to_string(i));
            // Five names in six carry the section's number, as in General0 or paths1, so that most
            // trees have no repeated section. Without the number two sections can share a name,
            // which the check has to notice.
            TreeNode* sec = add(nullptr, defect() ? from(kBadNames) : name,
                                defect() ? "note" : "", defect() ? from(kImages) : "Close");
            const int n = pick(0, 4);
            for (int j = 0; j < n; ++j) {
                // With a defect the new entry hangs below the latest entry instead of the section,
                // which puts it on the third level or deeper. That latest entry may belong to an
                // earlier section, since the list runs over the whole tree.
                TreeNode* parent = !entries.empty() && defect() ? entries.back() : sec;
                entries.push_back(add(parent, defect() ? from(kBadNames) : from(kNames), defect() ? from(kBadTags) : from(kTags),
                                      defect() ? from(kImages) : "Leaf", static_cast<int16_t>(defect() ? 2 : 0)));
            }
        }
        if (defect()) root()->setTag("t");
        const auto before = dump(*tree);
        const FormatLoss loss = iniLoss(tree->doc);
        const auto after = readBackIni(*tree);
        const bool same = after == before;
        EXPECT_EQ(loss.lossless(), same) << "seed " << seed << "\nwarning:\n" << joined(loss.lines()) << "tree:\n"
                                         << joined(before) << "read back:\n" << joined(after);
        (same ? exact : lossy)++;
        if (HasFailure()) return;
    }
    // More than 60 of the 300 trees have to be kept and more than 60 lost, so that neither a check
    // that always warns nor one that never does could pass.
    EXPECT_GT(exact, 60);
    EXPECT_GT(lossy, 60);
}

}  // namespace
}  // namespace frondel::testing

namespace frondel::testing {
namespace {

// OPML, Markdown and JSON through the editor's Save and Open: the extension chooses the
// format, a loss is asked about, and a file that cannot be read leaves the open tree.
TEST_F(SaveFormatsTest, OpmlAndJsonSavesKeepEveryFieldAndReopen) {
    // Both formats keep every field of the rich tree, the root's name and tag included, so the
    // notice must be the only box. The list is cleared in each pass because that count would
    // otherwise include the boxes of the first file.
    for (const char* name : {"rich.opml", "rich.json"}) {
        open();
        hp.boxes.clear();
        buildRichTree(*tree);
        const auto before = dump(*tree);
        const std::string target = path(name);
        answer({MsgResult::OK});
        chooseFile(target);
        ASSERT_TRUE(tree->saveXml()) << name;
        EXPECT_EQ(boxTexts().size(), 1u) << name << ": " << joined(boxTexts());  // the notice, no question
        EXPECT_FALSE(tree->doc.treeModified());
        answer({MsgResult::OK});
        chooseFile(target);
        ASSERT_TRUE(tree->openXml()) << name;
        EXPECT_EQ(dump(*tree), before) << name;
        EXPECT_EQ(tree->doc.currentFile, target);
        EXPECT_EQ(tree->sb.panel(3).text, "Reading list");
    }
}

TEST_F(SaveFormatsTest, LossyMarkdownSaveAsksAndCancelWritesNothing) {
    open();
    buildRichTree(*tree);
    const std::string target = path("rich.md");
    answer({MsgResult::OK, MsgResult::Cancel});
    chooseFile(target);
    EXPECT_FALSE(tree->saveXml());
    EXPECT_FALSE(std::filesystem::exists(target));
    const std::string& q = lastBox().text;
    EXPECT_NE(q.find("A Markdown file cannot hold this tree exactly:"), std::string::npos) << q;
    // The two nodes are Moby Dick with type 1 and Jane D'Angelo with type 4; the others have no
    // type that Markdown would lose.
    EXPECT_NE(q.find("Markdown keeps no node types: 2 nodes have one"), std::string::npos) << q;
    EXPECT_EQ(lastBox().defaultButton, MsgResult::Cancel);

    answer({MsgResult::OK, MsgResult::OK});
    chooseFile(target);
    ASSERT_TRUE(tree->saveXml());
    // These 8 bytes show that the root's tag, home, is written as a paragraph before the list,
    // with a blank line between them and plain line feeds as line ends.
    EXPECT_EQ(testing_util::readBytes(target).substr(0, 8), "home\n\n- ");
}

TEST_F(SaveFormatsTest, AFileThatCannotBeReadLeavesTheOpenTreeAsItWas) {
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"broken.json", "{\"root\": {\"name\": \"a\",\n  \"children\": [1, }", "broken.json: line 2, column 19: not JSON: unexpected '}'"},
        {"notopml.opml", "<?xml version=\"1.0\"?>\n<html><body/></html>", "not OPML: the document element is <html>"},
        {"broken.opml", "<opml><body><outline text=\"a\"></body></opml>", "broken.opml: line 1, column 33: not OPML: the XML is broken"},
        {"binary.md", std::string("- a\n\0\x01\x02", 7), "binary.md: line 2, column 1: not Markdown"},
    };
    for (const auto& c : cases) {
        open();
        buildRichTree(*tree);
        // The current file gets a name of its own, so the check below would notice an Open that
        // took over the new name before the file was read.
        tree->doc.currentFile = path("mine.tre");
        const auto before = dump(*tree);
        testing_util::writeBytes(path(c.name), c.bytes);
        hp.boxes.clear();
        answer({MsgResult::No, MsgResult::OK, MsgResult::OK});  // the save question, the notice, the error
        chooseFile(path(c.name));
        EXPECT_FALSE(tree->openXml()) << c.name;
        // The dump covers every field of every node, so a reader that empties the tree or fills
        // part of it before it meets the error would fail here.
        EXPECT_EQ(dump(*tree), before) << c.name;
        EXPECT_EQ(tree->doc.currentFile, path("mine.tre")) << c.name;
        const std::string last = boxTexts().back();
        EXPECT_NE(last.find(c.message), std::string::npos) << c.name << ": " << last;
    }
}

}  // namespace
}  // namespace frondel::testing

// Saving a tree without losing it: the Open and Save dialogs offer both formats and follow
// the current file, the extension decides how a file is written and read, and a save that
// would lose part of the tree asks first. The loss check is held to what actually happens:
// random trees are written in each format and read back, and the check must warn exactly
// when the tree read back differs.
#include <set>
#include <sstream>

#include "app_fixture.h"
#include "formats/cxml.h"
#include "formats/formatloss.h"
#include "formats/texttree.h"

namespace frondel::testing {
namespace {

const char* kSaveNotice = "This option save the tree as XML file...";
const char* kOpenNotice = "This option load the tree from a XML file...";
const char* kFilter = "XML Files (*.xml)|*.xml|Text tree (*.tre)|*.tre|All Files (*.*)|*.*|Text Files (*.txt)|*.txt";

int16_t typeOf(const Tree& t, const TreeNode* n) {
    const cData* d = t.doc.nodeData.find(n->key());
    return d ? d->objtype() : -1;
}

// One line per node, depth first: depth, text, tag, type and image ("Open" is an expanded
// "Close": the expansion is not part of either file).
std::vector<std::string> dump(const Tree& t) {
    std::vector<std::string> out;
    std::vector<std::pair<const TreeNode*, int>> stack{{t.doc.root(), 0}};
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        std::string image(n->image());
        if (image == "Open") image = "Close";
        std::ostringstream line;
        line << depth << " [" << n->text() << "] tag=[" << n->tag() << "] type=" << typeOf(t, n) << " image=["
             << image << "]";
        out.push_back(line.str());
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
    open();
    struct Case {
        std::string current;
        std::string proposed;
        std::string ext;
        int filterIndex;
    };
    const Case cases[] = {
        {"newtree.tre", "newtree.tre", ".tre", 2},
        {(folder / "deep.name.tre").string(), "deep.tre", ".tre", 2},
        {(folder / "DATA.TRE").string(), "DATA.tre", ".tre", 2},
        {"C:\\data\\my.tree.xml", "my.xml", ".xml", 1},
        {(folder / "notes.txt").string(), "notes.xml", ".xml", 1},
    };
    for (const Case& c : cases) {
        for (bool save : {true, false}) {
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
            EXPECT_EQ(boxTexts().back(), save ? kSaveNotice : kOpenNotice);
            EXPECT_EQ(tree->doc.currentFile, c.current);
        }
    }
}

// A tree with every field set, as a user builds it in the editor.
void buildRichTree(Tree& t) {
    TreeNode* books = t.AddNode(t.doc.root(), "", "books", "shelf 3", "icons\\misc\\book.ico");
    TreeNode* a = t.AddNode(books, "", "Moby Dick", "whale | sea", "Leaf");
    t.doc.nodeData.item(a->key()).setObjtype(1);
    TreeNode* b = t.AddNode(books, "", "Jane D'Angelo", "", "");
    t.doc.nodeData.item(b->key()).setObjtype(4);
    t.AddNode(b, "", "child", "x", "Open");
}

TEST_F(SaveFormatsTest, TextTreeSaveKeepsEveryFieldAndReopensAsATextTree) {
    open();
    buildRichTree(*tree);
    const auto before = dump(*tree);
    const std::string target = path("rich.tre");
    answer({MsgResult::OK});
    chooseFile(target);
    ASSERT_TRUE(tree->saveXml());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kSaveNotice});  // nothing lost: no question
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->caption(), "FRONDEL (rich.tre)");
    ASSERT_FALSE(tree->recentFiles.paths().empty());
    EXPECT_EQ(tree->recentFiles.paths().front(), target);
    std::ifstream in(target, std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "VERSION 1.00\r");

    answer({MsgResult::OK});
    chooseFile(target);
    ASSERT_TRUE(tree->openXml());
    EXPECT_EQ(dump(*tree), before);
    EXPECT_FALSE(tree->doc.treeModified());

    // The next dialog proposes the text tree again.
    hp.dialogs.clear();
    answer({MsgResult::OK});
    chooseFile(std::nullopt);
    tree->saveXml();
    EXPECT_EQ(hp.dialogs.at(0).fileName, "rich.tre");
}

TEST_F(SaveFormatsTest, LossyXmlSaveNamesTheLossAndCancelWritesNothing) {
    open();
    buildRichTree(*tree);
    const std::string target = path("rich.xml");
    answer({MsgResult::OK, MsgResult::Cancel});
    chooseFile(target);
    EXPECT_FALSE(tree->saveXml());
    ASSERT_EQ(hp.boxes.size(), 2u);
    const MessageBoxRequest& box = lastBox();
    EXPECT_EQ(box.buttons, MsgButtons::OKCancel);
    EXPECT_EQ(box.buttonTexts, (std::vector<std::string>{"Save anyway", "Cancel"}));
    // books, Moby Dick and child have tags; Moby Dick and Jane D'Angelo have types.
    EXPECT_NE(box.text.find("4 nodes have tags or types that XML cannot keep"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("1 node has icons that XML cannot keep"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("1 node has names that XML would split or rename"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("1 node has top-level names"), std::string::npos) << box.text;
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.currentFile, "newtree.tre");

    // Save anyway writes the XML file.
    answer({MsgResult::OK, MsgResult::OK});
    chooseFile(target);
    EXPECT_TRUE(tree->saveXml());
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.currentFile, target);
}

TEST_F(SaveFormatsTest, LossyTextTreeSaveAsksAndSaveAnywayWrites) {
    open();
    tree->AddNode(root(), "", "a|b", "", "");
    tree->AddNode(root(), "", "plain", "", "");
    tree->AddNode(root(), "", "c|d|e", "", "");
    const std::string target = path("bars.tre");
    answer({MsgResult::OK, MsgResult::OK});
    chooseFile(target);
    EXPECT_TRUE(tree->saveXml());
    ASSERT_EQ(hp.boxes.size(), 2u);
    EXPECT_NE(lastBox().text.find("2 nodes have names holding \"|\" that the text tree cannot keep"),
              std::string::npos)
        << lastBox().text;
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(SaveFormatsTest, TreeReadFromXmlSavesAsXmlWithoutAQuestion) {
    open();
    const std::string source = path("in.xml");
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

class RandomTreeBuilder {
public:
    RandomTreeBuilder(Tree& t, uint32_t seed, Favour favour) : t_(t), rng_(seed), xml_(favour == Favour::Xml) {}

    void build() {
        if (xml_ && !defect()) t_.AddNode(t_.doc.root(), "", "ROOT", "", "");
        const int ops = pick(1, 16);
        for (int i = 0; i < ops; ++i) step();
    }

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    bool defect() { return chance(0.03); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    template <size_t N>
    std::string from(const char* const (&pool)[N]) {
        return pool[pick(0, static_cast<int>(N) - 1)];
    }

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
        TreeNode* p = anyNode(!xml_ || defect());
        return p ? p : t_.doc.root();
    }

    // Values that break one format or the other.
    std::string badText() {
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
        return image == "Close" || image == "Open" ? from(kNames) : from(kTexts);
    }
    std::string image() {
        static const char* const kXml[] = {"Close", "Close", "Open", "Close", "Close", "Leaf", "Attrib", "Comment", "Cdata"};
        static const char* const kAny[] = {"icons\\misc\\book.ico", "Leaf", "Root", "Attrib", "Cdata", "Close"};
        static const char* const kBad[] = {"_", "", "a|b", "icons\\misc\\book.ico", "Root"};
        if (defect()) return from(kBad);
        return xml_ ? from(kXml) : from(kAny);
    }
    std::string tag() {
        static const char* const kTags[] = {"note", "a|b", " spaced ", "x=1"};
        if (xml_) return defect() ? from(kTags) : "";
        if (defect()) return "x\ny";
        return chance(0.3) ? from(kTags) : "";
    }
    int16_t type() { return static_cast<int16_t>(xml_ && !defect() ? 0 : pick(0, 8)); }

    void step() {
        const int op = pick(0, 9);
        if (op <= 5) {
            TreeNode* n = t_.AddNode(anyParent(), "", "x", tag(), "");
            if (!n) return;
            n->setImage(image());
            n->setText(text(n->image()));  // AddNode turns "" into "newNode"; a rename can give ""
            t_.doc.nodeData.item(n->key()).setObjtype(type());
        } else if (op == 6) {
            if (TreeNode* n = anyNode(false)) n->setText(text(n->image()));
        } else if (op == 7) {
            if (TreeNode* n = anyNode(false)) {
                n->setTag(tag());
                t_.doc.nodeData.item(n->key()).setObjtype(type());
            }
        } else if (op == 8) {
            TreeNode* n = anyNode(false);
            TreeNode* target = anyParent();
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
        if (textTree) {
            EXPECT_TRUE(writeTextTree(original.doc, file, kTextTreeVersion));
        } else {
            cXml x;
            x.Newfile(file);
            x.Save1(original.doc.root());
            x.closefile();
        }
        Tree again;
        again.load();
        if (textTree) {
            readTextTree(again.doc, file);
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
        std::set<std::string> keys;
        t.TreeView1.forEach([&](TreeNode* n) {
            EXPECT_TRUE(keys.insert(std::string(n->key())).second) << "key used twice: " << n->key();
            EXPECT_NE(t.doc.nodeData.find(n->key()), nullptr) << "no record for " << n->key();
        });
    }
};

// Small trees at the edges of what each format keeps: the check and the file agree.
TEST_F(RoundTripTest, EdgeCasesAgreeWithTheFile) {
    struct Node {
        int parent;  // index of an earlier node, -1 for the root
        const char* text;
        const char* image;
        const char* tag = "";
    };
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        bool xmlKeeps, textTreeKeeps;
    };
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
    };
    for (const Case& c : cases) {
        tree = std::make_unique<Tree>();
        tree->load();
        std::vector<TreeNode*> made;
        for (const Node& n : c.nodes) {
            TreeNode* parent = n.parent < 0 ? root() : made.at(static_cast<size_t>(n.parent));
            TreeNode* node = tree->AddNode(parent, "", "x", n.tag, "");
            ASSERT_NE(node, nullptr) << c.what;
            node->setText(n.text);
            node->setImage(n.image);
            made.push_back(node);
        }
        const auto before = dump(*tree);
        for (bool textTree : {true, false}) {
            const bool keeps = textTree ? c.textTreeKeeps : c.xmlKeeps;
            const FormatLoss loss = textTree ? textTreeLoss(tree->doc) : xmlLoss(tree->doc);
            EXPECT_EQ(loss.lossless(), keeps) << c.what << (textTree ? ", text tree" : ", XML");
            auto after = readBack(*tree, textTree, path(textTree ? "e.tre" : "e.xml"));
            if (!textTree && c.nodes.empty()) after.pop_back();  // the empty document element
            EXPECT_EQ(after == before, keeps) << c.what << (textTree ? ", text tree" : ", XML") << "\n"
                                              << joined(after);
        }
    }
}

TEST_F(RoundTripTest, TheLossCheckWarnsExactlyWhenReadingBackDiffers) {
    int exact[2] = {0, 0}, lossy[2] = {0, 0};
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        for (Favour favour : {Favour::TextTree, Favour::Xml}) {
            tree = std::make_unique<Tree>();
            tree->load();
            RandomTreeBuilder(*tree, seed, favour).build();
            const auto before = dump(*tree);
            for (bool textTree : {true, false}) {
                const FormatLoss loss = textTree ? textTreeLoss(tree->doc) : xmlLoss(tree->doc);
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
                if (HasFailure()) return;
            }
        }
    }
    // Both outcomes were met often in both formats, or the property says little.
    for (int f = 0; f < 2; ++f) {
        EXPECT_GT(exact[f], 100) << f;
        EXPECT_GT(lossy[f], 100) << f;
    }
}

}  // namespace
}  // namespace frondel::testing

// The largest document: 32,767 nodes built with AddNode in the main window, one more
// refused, saved as XML and as a text tree, read back through Open and the text tree
// reader, expanded and collapsed as a whole, and searched through match by match with
// Search next; after every round trip the tree must come back node for node.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/frmsearch.h"
#include "app/tree.h"
#include "formats/texttree.h"
#include "robust/robust_fixture.h"

namespace frondel::robust {
namespace {

// The full limit, also under the sanitizers (about a second there).
constexpr int32_t kNodes = kMaxNodeCount;  // 32,767

struct Flat {
    int32_t depth;
    std::string text, image, tag;
    int16_t type;
};

// The nodes below the root in depth-first order.
std::vector<Flat> flatten(const TreeDocument& doc) {
    std::vector<Flat> out;
    std::vector<std::pair<const TreeNode*, int32_t>> stack;
    const auto& top = doc.root()->children();
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, 1);
    while (!stack.empty()) {
        auto [n, d] = stack.back();
        stack.pop_back();
        const cData* rec = doc.nodeData.find(n->key());
        out.push_back({d, std::string(n->text()), std::string(n->image()), std::string(n->tag()), rec ? rec->objtype() : int16_t(-1)});
        const auto& ch = n->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.emplace_back(*it, d + 1);
    }
    return out;
}

class Stress : public RobustTest {
protected:
    void SetUp() override {
        RobustTest::SetUp();
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.text;
            return defaultAnswer(r.buttons);
        };
        tree = std::make_unique<Tree>();
        tree->load();
    }
    void TearDown() override {
        tree.reset();
        RobustTest::TearDown();
    }

    // One top-level node "ROOT" (the shape a file has) and kNodes - 1 nodes below it: a
    // chain 2,000 deep, the rest hung on pseudo-random earlier nodes. Every third name
    // holds "hit"; tags hold a "|"; types cycle through 0..8.
    void build() {
        TreeNode* top = tree->AddNode(tree->doc.root(), "", "ROOT", "", "");
        ASSERT_NE(top, nullptr);
        std::vector<TreeNode*> made{top};
        made.reserve(static_cast<size_t>(kNodes));
        uint32_t lcg = 12345;
        for (int32_t i = 1; i < kNodes; ++i) {
            lcg = lcg * 1103515245u + 12345u;
            TreeNode* parent = i < 2000 ? made.back() : made[(lcg >> 8) % made.size()];
            std::string name = "n";
            name += std::to_string(i);
            if (i % 3 == 0) name += "hit";
            TreeNode* n = tree->AddNode(parent, "", name, "tag|" + std::to_string(i), "");
            ASSERT_NE(n, nullptr) << i;
            tree->doc.nodeData.item(n->key()).setObjtype(static_cast<int16_t>(i % 9));
            made.push_back(n);
        }
        ASSERT_EQ(tree->doc.nodeCount(), kNodes);
    }

    std::unique_ptr<Tree> tree;
};

TEST_F(Stress, LargestDocumentSurvivesSaveLoadExpandAndSearch) {
    build();
    expectConsistent(tree->doc);
    const std::vector<Flat> built = flatten(tree->doc);

    {
        // One node more is refused with a message; the tree stays as it was.
        hp.answers.push_back(MsgResult::OK);
        EXPECT_EQ(tree->AddNode(tree->doc.root(), "", "one too many", "", ""), nullptr);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].rfind("AddNode:one too many error:6-", 0), 0u) << boxes()[0];
        EXPECT_EQ(tree->doc.nodeCount(), kMaxNodeCount);
        EXPECT_EQ(tree->TreeView1.count(), kMaxNodeCount + 1);
        hp.boxes.clear();
    }

    // ---- save both forms ----
    const std::string xml = path("big.xml"), tre = path("big.tre");
    hp.answers.push_back(MsgResult::OK);  // "This option save the tree as XML file..."
    hp.answers.push_back(MsgResult::OK);  // Save anyway: XML keeps neither tags nor types
    hp.dialogAnswers.push_back(xml);
    tree->mnuSave.userClick();
    EXPECT_FALSE(tree->doc.treeModified());
    tree->doc.currentFile = tre;
    ASSERT_TRUE(saveTextTree(tree->doc));

    // ---- XML back through Open: same shape and texts, every element "Close" ----
    hp.answers.push_back(MsgResult::OK);  // "This option load the tree from a XML file..."
    hp.dialogAnswers.push_back(xml);
    tree->mnuOpen.userClick();
    expectConsistent(tree->doc);
    {
        const std::vector<Flat> back = flatten(tree->doc);
        ASSERT_EQ(back.size(), built.size());
        size_t diff = 0;
        for (size_t i = 0; i < back.size(); ++i)
            if (back[i].depth != built[i].depth || back[i].text != built[i].text || back[i].image != "Close") ++diff;
        EXPECT_EQ(diff, 0u) << "nodes that differ after the XML round trip";
    }

    // ---- text tree back: texts, images, tags and types too ----
    tree->newTree();
    ASSERT_TRUE(readTextTree(tree->doc, tre));
    expectConsistent(tree->doc);
    const std::vector<Flat> back = flatten(tree->doc);
    ASSERT_EQ(back.size(), built.size());
    size_t diff = 0;
    for (size_t i = 0; i < back.size(); ++i) {
        const Flat& a = built[i];
        const Flat& b = back[i];
        if (a.depth != b.depth || a.text != b.text || a.image != b.image || a.tag != b.tag || a.type != b.type) {
            if (diff++ < 5) ADD_FAILURE() << "node " << i << ": " << a.text << " -> " << b.text;
        }
    }
    EXPECT_EQ(diff, 0u);

    // ---- expand and collapse everything ----
    tree->cmdExpand.userClick();
    size_t branches = 0, wrong = 0;
    tree->TreeView1.forEach([&](TreeNode* n) {
        if (n->childCount() == 0) return;
        ++branches;
        if (!n->expanded() || (n != tree->doc.root() && n->image() != "Open")) ++wrong;
    });
    EXPECT_GT(branches, 2000u);
    EXPECT_EQ(wrong, 0u) << "branches not expanded";
    tree->cmdCollapse.userClick();
    tree->TreeView1.forEach([&](TreeNode* n) {
        if (n == tree->doc.root()) return;  // the root stays open, its children visible
        if (n->childCount() > 0 && (n->expanded() || n->image() != "Close")) ++wrong;
    });
    EXPECT_TRUE(tree->doc.root()->expanded());
    EXPECT_EQ(wrong, 0u) << "branches not collapsed";

    // ---- Search, then Search next through every match in search order ----
    std::vector<std::string> expected;
    for (const Flat& f : back)
        if (f.text.find("hit") != std::string::npos) expected.push_back(f.text);
    ASSERT_GT(expected.size(), 2000u);
    hp.modalUser = [](Form& f) {
        auto& d = dynamic_cast<frmSearch&>(f);
        d.txtSearch.userSetText("hit");
        d.cmdSearch.userClick();
    };
    tree->mnuSearch.userClick();
    std::vector<std::string> found;
    if (TreeNode* s = tree->TreeView1.selectedItem()) found.emplace_back(s->text());
    for (size_t i = 1; i < expected.size(); ++i) {
        tree->mnuSearchNext.userClick();
        TreeNode* s = tree->TreeView1.selectedItem();
        found.push_back(s ? std::string(s->text()) : std::string());
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(tree->lastMatch, static_cast<int16_t>(expected.size()));
    // Past the last match the search reports its failure and stays on the last match.
    tree->mnuSearchNext.userClick();
    EXPECT_EQ(tree->txtLog.text(), "search for hit failed.");
    EXPECT_EQ(tree->lastMatch, static_cast<int16_t>(expected.size()));
    EXPECT_EQ(tree->TreeView1.selectedItem()->text(), expected.back());
    expectConsistent(tree->doc);
}

}  // namespace
}  // namespace frondel::robust

// OPML, Markdown and JSON: what each writes and reads, its errors, and random trees
// through each format and back, compared on what the format holds, with the loss check
// warning exactly when they come back different.
#include <random>

#include "formats/json.h"
#include "formats/markdown.h"
#include "formats/opml.h"
#include "formats_fixture.h"

namespace frondel::fmttest {
namespace {

class InterchangeTest : public FormatsTest {
protected:
    void SetUp() override {
        FormatsTest::SetUp();
        otherTv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView2");
        other = std::make_unique<TreeDocument>(*otherTv);
        other->resetToRoot();
    }
    TreeView* otherTv = nullptr;
    std::unique_ptr<TreeDocument> other;
};

struct Format {
    const char* name;
    const char* ext;
    bool (*write)(TreeDocument&, const std::string&);
    bool (*open)(TreeDocument&, const std::string&);
    FormatLoss (*loss)(const TreeDocument&);
};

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
    static const std::vector<std::string> tamePieces = {"a", "Zed", " b", "è", "日本", "1", "x y", ", ", "."};
    static const std::vector<std::string> allPieces = {
        "a", "Zed", " ", "  ", "\t", "\n", "\n\n", "*", "_", "`", "#", "-", "+", "=", "1.", "2)", ">", "<b>",
        "&amp;", "&", "\\", "[x]", "](", "|", "~", "!", "\"", "'", "è", "日本", "\r", "\x01", std::string(1, '\0'), "---", "    ", "ü", "\xC3"};
    const std::vector<std::string>& pieces = tame ? tamePieces : allPieces;
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const auto text = [&](size_t maxPieces) {
        std::string s;
        const size_t n = pick(maxPieces + 1);
        for (size_t i = 0; i < n; ++i) s += pieces[pick(pieces.size())];
        return s;
    };
    TreeContent c;
    if (!plain && pick(2) == 0) c.root = {0, text(3), text(3), pick(2) ? "Root" : "Leaf", static_cast<int16_t>(pick(3))};
    const size_t count = pick(25);
    int32_t depth = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) depth = static_cast<int32_t>(pick(static_cast<size_t>(depth) + 2));
        const bool rich = !plain && pick(3) == 0;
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
        const bool shown = d == 0 || openAt[d - 1];
        const bool hasChildren = i + 1 < c.nodes.size() && c.nodes[i + 1].depth > c.nodes[i].depth;
        c.expanded[i] = withExpansion && format != "markdown" && hasChildren && c.expanded[i] &&
                        (shown || format != "opml");
        openAt.resize(d + 1);
        openAt[d] = shown && c.expanded[i];
        if (c.nodes[i].image == "Open") c.nodes[i].image = "Close";
        if (format == "markdown") {
            c.nodes[i].type = 0;
            c.nodes[i].image = "Close";
        }
    }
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

bool same(const TreeContent& a, const TreeContent& b) {
    return a.root == b.root && a.nodes == b.nodes && a.expanded == b.expanded;
}

TEST_F(InterchangeTest, RandomTreesComeBackAsTheFormatHoldsThemAndTheLossCheckSaysWhenNot) {
    for (const Format& f : kFormats) {
        std::mt19937 rng(26);
        int lossless = 0, lossy = 0, failedBefore = ::testing::Test::HasFailure() ? 1 : 0;
        for (int round = 0; round < 200; ++round) {
            const TreeContent tree = randomTree(rng, round % 2 == 0, round % 3 == 0);
            replaceContent(*doc, tree);
            const TreeContent before = contentOf(*doc);
            const std::string file = path(std::string("t") + f.ext);
            ASSERT_TRUE(f.write(*doc, file)) << f.name;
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
            if (f.loss(*doc).lossless()) {
                ++lossless;
                EXPECT_TRUE(same(held, after)) << f.name << " round " << round << "\n"
                                               << show(held) << "read back as\n"
                                               << show(after);
            } else {
                ++lossy;
                // The check warns only when the tree does not come back whole.
                EXPECT_FALSE(same(heldBy("json", before, false), heldBy("json", after, false)))
                    << f.name << " round " << round << " warned: " << f.loss(*doc).lines().front() << "\n"
                    << show(before);
            }
        }
        EXPECT_GT(lossless, 20) << f.name;
        EXPECT_GT(lossy, 10) << f.name;
    }
}

}  // namespace
}  // namespace frondel::fmttest

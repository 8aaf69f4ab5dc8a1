// Search next continues from the last match while the tree is unchanged and counts
// matches from the start after a change: both ways must select the same node with the
// same count. Twin trees are driven through the same steps, one searcher continuing, one
// always counting, and both are checked against a plain list of the matches.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/search.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel {
namespace {

// Texts and tags both come from this small pool, so matches are frequent and a node may match by
// text, by tag or by both. The case variants and the non-ASCII name give ignoreCase something to
// decide.
const std::vector<std::string> kNames = {"alpha", "Alpha", "beta", "alphabet", "gamma", "ALPHA beta", "città"};

// Builds a tree shape into a tree view; called with the same seed for both twins.
using Builder = void (*)(TreeView& tv, TreeNode* root, std::mt19937& rng);

struct Shape {
    const char* name;
    Builder build;
};

std::string pick(std::mt19937& rng, const std::vector<std::string>& v) {
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
}

// Numbers the builder's keys. build() sets it back to 0 for each twin, so the nth node made has
// the same key in both trees, and nodes can be compared across them by key.
int serial = 0;
TreeNode* addNode(TreeView& tv, TreeNode* parent, std::mt19937& rng) {
    TreeNode* n = tv.add(parent, "k" + std::to_string(++serial), pick(rng, kNames), "Close");
    n->setTag(pick(rng, kNames));
    return n;
}

const Shape kShapes[] = {
    {"empty", [](TreeView&, TreeNode*, std::mt19937&) {}},
    {"flat", [](TreeView& tv, TreeNode* root, std::mt19937& rng) {
         for (int i = 0; i < 40; ++i) addNode(tv, root, rng);
     }},
    {"chain", [](TreeView& tv, TreeNode* root, std::mt19937& rng) {
         TreeNode* p = root;
         for (int i = 0; i < 120; ++i) p = addNode(tv, p, rng);
     }},
    {"comb", [](TreeView& tv, TreeNode* root, std::mt19937& rng) {
         for (int b = 0; b < 12; ++b) {
             TreeNode* p = addNode(tv, root, rng);
             for (int i = 0; i < 8; ++i) p = addNode(tv, p, rng);
         }
     }},
    {"random", [](TreeView& tv, TreeNode* root, std::mt19937& rng) {
         std::vector<TreeNode*> all{root};
         for (int i = 0; i < 250; ++i)
             all.push_back(addNode(tv, all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)], rng));
     }},
};

struct Query {
    const char* text;
    bool ignoreCase, allFields;
};
// Every name in kNames holds an a in some letter case, so the query for a matches each node below
// the root, while zzz matches none and exercises the failing search.
const Query kQueries[] = {
    {"alpha", false, false}, {"ALPHA", true, false}, {"beta", false, true},
    {"a", true, true},       {"CITTÀ", true, false}, {"zzz", false, false},
};

// The matches below root in search order: the definition, written as plainly as possible.
std::vector<const TreeNode*> matchList(const TreeView& tv, const SearchQuery& q) {
    std::vector<const TreeNode*> out;
    tv.forEach([&](const TreeNode* n) {
        if (n != tv.firstNode() && q.matches(*n)) out.push_back(n);
    });
    return out;
}

std::string keyOf(const TreeNode* n) { return n ? std::string(n->key()) : "(none)"; }

// Two trees with equal keys, texts and tags on one form, each with its own searcher and match
// count. Edits go to both trees, and step() compares both answers with each other and with
// matchList().
class Twins {
public:
    explicit Twins(const Shape& shape, unsigned seed)
        : a_(form_.addAs<TreeView>(ControlKind::TreeView, "a")),
          b_(form_.addAs<TreeView>(ControlKind::TreeView, "b")),
          sa_(a_),
          sb_(b_),
          shape_(shape),
          seed_(seed) {
        sb_.useCursor = false;
        build();
    }

    void build() {
        for (TreeView* tv : {&a_, &b_}) {
            tv->clear();
            serial = 0;
            // A new generator per twin, from the stored seed: sharing one would give the second
            // tree other names and, for the random shape, other parents.
            std::mt19937 rng(seed_);
            TreeNode* root = tv->add(nullptr, "Root", "Root", "Root");
            shape_.build(*tv, root, rng);
        }
    }

    TreeView& a() { return a_; }
    TreeView& b() { return b_; }
    TreeSearcher& cursorSearcher() { return sa_; }
    int16_t lastMatch() const { return lmA_; }
    void setLastMatch(int16_t v) { lmA_ = lmB_ = v; }

    // One Search or Search next on both twins, checked against the list of matches.
    void step(bool first, const SearchQuery& q, const std::string& where) {
        const auto matches = matchList(a_, q);
        const int16_t before = lmA_;
        const TreeNode* expected = nullptr;
        // The count is the number of matches already passed, so it is also the index of the next
        // one: after two matches, before is 2 and matches[2] is the third. A first search ignores
        // the count.
        const size_t wanted = first ? 0 : static_cast<size_t>(std::max<int16_t>(before, 0));
        if (wanted < matches.size()) expected = matches[wanted];

        TreeNode* ra = first ? sa_.search(a_.firstNode(), q, lmA_) : sa_.searchNext(a_.firstNode(), q, lmA_);
        TreeNode* rb = first ? sb_.search(b_.firstNode(), q, lmB_) : sb_.searchNext(b_.firstNode(), q, lmB_);
        // A failed ASSERT leaves only this function, so callers must ask HasFatalFailure() before
        // they go on.
        ASSERT_EQ(keyOf(ra), keyOf(rb)) << where;
        ASSERT_EQ(lmA_, lmB_) << where;
        ASSERT_EQ(keyOf(ra), keyOf(expected)) << where;
        if (ra) {
            ASSERT_EQ(lmA_, static_cast<int16_t>(wanted + 1)) << where;
            ASSERT_EQ(a_.selectedItem(), ra) << where;
            ASSERT_EQ(keyOf(b_.selectedItem()), keyOf(rb)) << where;
            // The loop starts at the found node, so that node must be expanded as well as its
            // ancestors.
            for (const TreeNode* p = ra; p; p = p->parent()) ASSERT_TRUE(p->expanded()) << where;
        } else {
            // A failed Search sets the count to 0. A failed Search next keeps it, so the same step
            // can be tried again after an edit.
            ASSERT_EQ(lmA_, first ? 0 : before) << where;
        }
    }

    // The same random edit on both twins. Returns whether the searcher took it for a
    // change (expanding and collapsing must not count).
    bool mutate(std::mt19937& rng) {
        const uint64_t generation = sa_.generation();
        mutateOnce(rng);
        return sa_.generation() != generation;
    }

    void mutateOnce(std::mt19937& rng) {
        std::vector<std::string> keys;
        a_.forEach([&](const TreeNode* n) {
            if (n != a_.firstNode()) keys.emplace_back(n->key());
        });
        // The random choices are made before the loop over the twins; a draw inside it would give
        // them different edits.
        const int kind = std::uniform_int_distribution<int>(0, 6)(rng);
        const std::string key = keys.empty() ? "" : pick(rng, keys);
        const std::string text = pick(rng, kNames);
        const std::string other = keys.empty() ? "" : pick(rng, keys);
        if (kind == 6) {  // expand or collapse: only display state changes
            const uint64_t before = sa_.generation();
            TreeNode* n = key.empty() ? a_.firstNode() : a_.find(key);
            const bool v = !n->expanded();
            n->setExpanded(v);
            n->setImage(v ? "Open" : "Close");
            (key.empty() ? b_.firstNode() : b_.find(key))->setExpanded(v);
            EXPECT_EQ(sa_.generation(), before) << "expanding is not a change";
            return;
        }
        if (kind == 5) {
            build();
            return;
        }
        for (TreeView* tv : {&a_, &b_}) {
            TreeNode* n = key.empty() ? nullptr : tv->find(key);
            switch (kind) {
            case 0:  // add below a node (or the root)
                // The m prefix keeps these keys apart from the k keys of the builders. The counter
                // rises after both twins are done, so they share the key and a later edit gets a
                // new one.
                tv->add(n ? n : tv->firstNode(), "m" + std::to_string(mutations_), text, "Close")->setTag(text);
                break;
            case 1:
                if (n) tv->remove(n);
                break;
            case 2:
                if (n) n->setText(text);
                break;
            case 3:
                if (n) n->setTag(text);
                break;
            case 4: {  // move below another node that is not inside the moved one
                TreeNode* to = other.empty() ? nullptr : tv->find(other);
                // Moving a node under itself or its own descendant would make a cycle; in that
                // case it goes below the root instead.
                if (n && to && !n->isSelfOrAncestorOf(to)) n->setParent(to);
                else if (n) n->setParent(tv->firstNode());
                break;
            }
            }
        }
        ++mutations_;
    }

private:
    Form form_{"twins"};
    TreeView& a_;
    TreeView& b_;
    TreeSearcher sa_, sb_;
    int16_t lmA_ = 0, lmB_ = 0;
    const Shape& shape_;
    unsigned seed_;
    int mutations_ = 0;
};

TEST(SearchNextTest, ContinuingAndCountingAgreeOnEveryTreeAndQuery) {
    for (const Shape& shape : kShapes) {
        for (const Query& query : kQueries) {
            for (unsigned seed : {1u, 2u, 3u}) {
                Twins t(shape, seed);
                // The steps have a generator of their own, seeded apart from the trees, so the
                // edits do not replay the draws that built them.
                std::mt19937 rng(seed * 7919u);
                const SearchQuery q(query.text, query.ignoreCase, query.allFields);
                const std::string where = std::string(shape.name) + " / " + query.text + " / seed " + std::to_string(seed);
                t.step(true, q, where + " / search");
                if (::testing::Test::HasFatalFailure()) return;
                // Whether the searcher holds a cursor that fits the tree and the count.
                bool fits = t.a().selectedItem() != nullptr;
                for (int s = 0; s < 150; ++s) {
                    // Of the ten values, six step to the next match, three edit the trees, and the
                    // last starts a new Search on even steps or lowers a positive count on odd
                    // ones.
                    const int what = std::uniform_int_distribution<int>(0, 9)(rng);
                    const std::string at = where + " / step " + std::to_string(s);
                    if (what < 6) {
                        const int16_t before = t.lastMatch();
                        t.step(false, q, at + " next");
                        if (::testing::Test::HasFatalFailure()) return;
                        EXPECT_EQ(t.cursorSearcher().lastStepUsedCursor(), fits) << at;
                        // A counting step that moves the count leaves a cursor behind; one that
                        // fails does not. A step that used the cursor leaves fits true, even if it
                        // found nothing.
                        if (!fits) fits = t.lastMatch() != before;
                    } else if (what < 9) {
                        // Expanding or collapsing, or an edit that had no node to act on, gives
                        // false, and the cursor must still serve afterwards.
                        if (t.mutate(rng)) fits = false;
                    } else if (s % 2 == 0) {
                        t.step(true, q, at + " search");  // a new Search
                        if (::testing::Test::HasFatalFailure()) return;
                        fits = t.lastMatch() == 1;
                    } else if (t.lastMatch() > 0) {
                        // The count moved by someone else: the cursor no longer fits it.
                        t.setLastMatch(static_cast<int16_t>(t.lastMatch() - 1));
                        fits = false;
                    }
                }
            }
        }
    }
}

TEST(SearchNextTest, AnotherQueryDoesNotContinueFromTheCursor) {
    Twins t(kShapes[1], 5);
    const SearchQuery alpha("alpha", false, false), beta("beta", false, true);
    t.step(true, alpha, "search alpha");
    t.step(false, alpha, "next alpha");
    // The count carries over to the new query: if it stands at 2, the third beta match is wanted,
    // although the cursor belongs to the alpha search. step() checks the node, and the line below
    // checks that it was reached by counting.
    t.step(false, beta, "next beta");
    EXPECT_FALSE(t.cursorSearcher().lastStepUsedCursor());
}

TEST(SearchNextTest, TheWholeWalkOfADeepChainNeedsNoCallStack) {
    Form form("deep");
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "tv");
    TreeNode* p = tv.add(nullptr, "Root", "Root", "Root");
    TreeNode* root = p;
    // The needles are made at i = 49999 and i = 99999, so the second is the last node and p ends
    // on it. One stack frame per level would mean 100000 nested calls here.
    for (int i = 0; i < 100000; ++i) p = tv.add(p, "", i % 50000 == 49999 ? "needle" : "hay", "Close");
    TreeSearcher s(tv);
    const SearchQuery q("needle", false, false);
    int16_t lm = 0;
    ASSERT_NE(s.search(root, q, lm), nullptr);
    EXPECT_EQ(lm, 1);
    EXPECT_EQ(s.searchNext(root, q, lm), p);
    EXPECT_EQ(lm, 2);
    EXPECT_EQ(s.searchNext(root, q, lm), nullptr);
    int16_t found = 0;
    // The free function has to manage the same depth: with 1 as the last match it passes the first
    // needle, stops at the second and leaves found at 2.
    EXPECT_TRUE(TVExpandSearchNode(tv, root, found, 1, q));
    EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace frondel

// The matcher of the find bar and frondel-cli find / replace: the options, bad patterns,
// the replacement with groups, and the walk over a scope with its time budget.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/finder.h"
#include "app/tree.h"
#include "app_fixture.h"

namespace frondel::testing {
namespace {

// Checks the matcher first on bare strings, then on a real tree. Tables of patterns and texts go
// through NodeMatcher for matching, refusal and replacing; the fixture further down then builds a
// small tree, on which findNodes walks a scope and replacedFields works out new field values. opts
// makes the options for both halves and leaves the in field at its default, so a test that wants
// tags searched has to set it before building the matcher, which takes its options when
// constructed.
FindOptions opts(std::string pattern, bool matchCase = false, bool words = false, bool regex = false) {
    FindOptions o;
    o.pattern = std::move(pattern);
    o.matchCase = matchCase;
    o.wholeWords = words;
    o.regex = regex;
    return o;
}

TEST(NodeMatcher, MatchesTextByTheOptions) {
    // The (a+)+$ row ends in a "b" so that it cannot match: a backtracking engine would try
    // exponentially many ways to split the run of "a", so the row also guards the running time.
    struct Case {
        const char* pattern;
        bool matchCase, words, regex;
        const char* text;
        bool match;
    } cases[] = {
        {"cat", false, false, false, "Concatenate", true},
        {"CAT", false, false, false, "concatenate", true},
        {"CAT", true, false, false, "concatenate", false},
        {"cat", true, false, false, "concatenate", true},
        {"città", false, false, false, "CITTÀ vecchia", true},  // case folds beyond ASCII
        {"kelvin", false, false, false, "\u212Aelvin", true},  // the Kelvin sign folds to k
        {"ApPlE", false, false, false, "big APPLE", true},
        {"apple", false, false, false, "appl", false},
        {"ap", false, true, false, "map ap", true},
        {"cat", false, true, false, "concatenate", false},
        {"cat", false, true, false, "the cat sat", true},
        {"cat", false, true, false, "cat_food", false},         // "_" is part of a word
        {"cat", false, true, false, "gatto,cat.", true},
        {"citt", false, true, false, "città", false},            // an accented letter is a letter
        {"cat", true, true, false, "concat cat", true},          // a later whole word counts
        {"a.c", false, false, false, "abc", false},              // plain text: "." is a dot
        {"a.c", false, false, false, "xa.cy", true},
        {"a.c", false, false, true, "abc", true},
        {"^n\\d+$", false, false, true, "n42", true},
        {"^n\\d+$", false, false, true, "xn42", false},
        {"(a+)+$", false, false, true, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false},
        {"[[:alpha:]]+ \\d", false, true, true, "abc 1", true},
        {"x*", false, false, true, "", true},                    // an empty match is a match
    };
    for (const Case& c : cases) {
        const NodeMatcher m(opts(c.pattern, c.matchCase, c.words, c.regex));
        // An unusable matcher answers false to any text here, so without this check a row
        // expecting false could pass for the wrong reason.
        ASSERT_TRUE(m.usable()) << c.pattern << ": " << m.error();
        EXPECT_EQ(m.matchesText(c.text), c.match) << c.pattern << " in " << c.text;
    }
}

TEST(NodeMatcher, ABadOrEmptyPatternMatchesNothingAndSaysWhy) {
    const NodeMatcher bad(opts("a(b", false, false, true));
    EXPECT_FALSE(bad.usable());
    EXPECT_NE(bad.error().find("missing )"), std::string::npos) << bad.error();
    // The text equals the pattern character for character, so falling back to a plain search after
    // a failed compile would show up here.
    EXPECT_FALSE(bad.matchesText("a(b"));
    // The same text as plain text is fine.
    const NodeMatcher plain(opts("a(b"));
    EXPECT_TRUE(plain.usable());
    EXPECT_TRUE(plain.matchesText("xa(bx"));
    const NodeMatcher empty(opts(""));
    EXPECT_FALSE(empty.usable());
    // The empty error text is what tells a pattern not yet typed from a wrong one; both are
    // unusable.
    EXPECT_EQ(empty.error(), "");
    EXPECT_FALSE(empty.matchesText("anything"));
    // A pattern past RE2's memory limit is refused, not run.
    const NodeMatcher huge(opts("((((a{100}){100}){100}){100})", false, false, true));
    // The nested counts multiply: 100 * 100 * 100 * 100 is 100 million copies of "a".
    EXPECT_FALSE(huge.usable());
    EXPECT_FALSE(huge.error().empty());
}

TEST(NodeMatcher, ReplacesEveryMatchWithGroupsOrPlainText) {
    // Backslashes are halved twice, by C++ and then by the replacement syntax: the last row's
    // eight in the source are four in the string and put two in the result. In the "x*" row the
    // empty matches lie before "a", between the letters and after "b", hence the count of 3.
    struct Case {
        const char* pattern;
        bool matchCase, words, regex;
        const char* text;
        const char* with;
        const char* result;
        int count;
    } cases[] = {
        {"cat", false, false, false, "Cat catalog", "dog", "dog dogalog", 2},
        {"cat", false, true, false, "Cat catalog cat", "dog", "dog catalog dog", 2},
        {"a.c", true, false, false, "a.c abc", "\\1", "\\1 abc", 1},  // plain: taken as it is
        {"(\\w+)-(\\d+)", false, false, true, "item-12 and box-3", "\\2:\\1", "12:item and 3:box", 2},
        {"o", false, false, true, "foo", "\\0\\0", "foooo", 2},
        {"x*", false, false, true, "ab", "-", "-a-b-", 3},             // empty matches, each place once
        {"é", false, false, true, "éÉe", "e", "eee", 2},
        {"z", false, false, false, "abc", "y", "abc", 0},
        {"\\\\", false, false, true, "a\\b", "\\\\\\\\", "a\\\\b", 1},  // "\\" in the replacement is one backslash
    };
    for (const Case& c : cases) {
        const NodeMatcher m(opts(c.pattern, c.matchCase, c.words, c.regex));
        ASSERT_TRUE(m.usable()) << c.pattern;
        // replaceAll hands back the text unchanged when it refuses a replacement, which would look
        // like a pattern that found nothing.
        ASSERT_EQ(m.replacementError(c.with), "") << c.with;
        // Starting from -1 shows that the count is written even when nothing matches, as in the
        // row expecting 0.
        int n = -1;
        EXPECT_EQ(m.replaceAll(c.text, c.with, &n), c.result) << c.pattern << " in " << c.text;
        EXPECT_EQ(n, c.count) << c.pattern << " in " << c.text;
    }
}

TEST(NodeMatcher, AReplacementNamingAMissingGroupIsRefused) {
    const NodeMatcher m(opts("(a)", false, false, true));
    EXPECT_FALSE(m.replacementError("\\2").empty());
    EXPECT_EQ(m.replaceAll("a", "\\2"), "a") << "a refused replacement changes nothing";
    // The pattern has one group, so \1 is the highest number allowed; \0 stands for the whole
    // match and needs no group.
    EXPECT_EQ(m.replacementError("\\1\\0"), "");
    // Plain text has no groups: a backslash is just a character.
    EXPECT_EQ(NodeMatcher(opts("a")).replacementError("\\2"), "");
}

// Root > [alpha (tag "x"), beta > [alpha2, gamma (tag "alpha")], delta]
class FinderTreeTest : public AppTest {
protected:
    // The nodes are added in the order the walk visits them, parents before children, and the
    // expected lists below depend on it. "alpha" is in the names of two nodes but only in the tag
    // of gamma, which lets a result show which fields were searched.
    void SetUp() override {
        AppTest::SetUp();
        open();
        alpha = add(root(), "alpha");
        alpha->setTag("x");
        beta = add(root(), "beta");
        alpha2 = add(beta, "alpha2");
        gamma = add(beta, "gamma");
        gamma->setTag("alpha");
        delta = add(root(), "delta");
    }
    // Keeps the order of the result, so comparing with a list checks the order of the walk too.
    std::vector<std::string> names(const FindResult& r) const {
        std::vector<std::string> out;
        for (const TreeNode* n : r.nodes) out.emplace_back(n->text());
        return out;
    }
    TreeNode *alpha = nullptr, *beta = nullptr, *alpha2 = nullptr, *gamma = nullptr, *delta = nullptr;
};

TEST_F(FinderTreeTest, ScopeAndFieldsDecideWhichNodesAreFound) {
    using V = std::vector<std::string>;
    // self says whether the scope node itself is tested or only what lies below it.
    auto find = [&](TreeNode* scope, bool self, const char* pattern, FindIn in) {
        FindOptions o = opts(pattern);
        o.in = in;
        return names(findNodes(scope, self, NodeMatcher(o)));
    };
    EXPECT_EQ(find(root(), false, "alpha", FindIn::Names), (V{"alpha", "alpha2"}));
    EXPECT_EQ(find(root(), false, "alpha", FindIn::Tags), (V{"gamma"}));
    EXPECT_EQ(find(root(), false, "alpha", FindIn::Both), (V{"alpha", "alpha2", "gamma"}));
    EXPECT_EQ(find(beta, true, "alpha", FindIn::Both), (V{"alpha2", "gamma"}));
    EXPECT_EQ(find(beta, true, "a", FindIn::Names), (V{"beta", "alpha2", "gamma"}));
    // Same search as the one before without the scope node: beta contains an "a" but drops out.
    EXPECT_EQ(find(beta, false, "a", FindIn::Names), (V{"alpha2", "gamma"}));
    // The root is outside the whole-tree scope, as in Search.
    EXPECT_EQ(find(root(), false, "Root", FindIn::Names), V{});
    EXPECT_EQ(find(alpha, true, "zzz", FindIn::Names), V{});
}

TEST_F(FinderTreeTest, ASearchStopsWhenItsBudgetIsSpent) {
    // All five names contain an "a", so a walk that reaches the end finds 5 nodes and a shorter
    // result can only come from the budget.
    const NodeMatcher m(opts("a"));
    const FindResult all = findNodes(root(), false, m, std::chrono::seconds(60));
    EXPECT_FALSE(all.stopped);
    EXPECT_EQ(all.nodes.size(), 5u);
    const FindResult cut = findNodes(root(), false, m, std::chrono::steady_clock::duration::zero());
    EXPECT_TRUE(cut.stopped);
    EXPECT_EQ(names(cut), std::vector<std::string>{"alpha"}) << "one node is looked at before the budget counts";
}

TEST_F(FinderTreeTest, ReplacedFieldsChangeOnlyTheSearchedFields) {
    FindOptions o = opts("alpha");
    o.in = FindIn::Both;
    const NodeMatcher both(o);
    const auto g = replacedFields(*gamma, both, "omega");
    ASSERT_TRUE(g);
    // The result carries the fields that did not match as well, with their present values.
    EXPECT_EQ(g->text, "gamma");
    EXPECT_EQ(g->tag, "omega");
    EXPECT_EQ(g->image, std::string(gamma->image()));
    const NodeMatcher names(opts("alpha"));
    EXPECT_FALSE(replacedFields(*gamma, names, "omega")) << "the tag is not searched";
    // The name does match here, but the new value equals the old one, so there is nothing to
    // apply.
    EXPECT_FALSE(replacedFields(*alpha, names, "alpha")) << "a replacement that changes nothing";
    const auto a = replacedFields(*alpha2, names, "omega");
    ASSERT_TRUE(a);
    // Only the matched part is replaced: "alpha2" keeps its "2".
    EXPECT_EQ(a->text, "omega2");
    EXPECT_EQ(gamma->tag(), "alpha") << "working out the fields changes no node";
}

}  // namespace
}  // namespace frondel::testing

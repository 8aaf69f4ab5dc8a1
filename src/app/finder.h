// Finding and replacing in node names and tags: a matcher made once from what the user
// typed and the options (match case, whole words, regular expression, where to look),
// the walk that collects the matching nodes of a scope within a time budget, and the
// replacement of every match of a node's fields.
//
// Regular expressions are RE2's: matching takes time linear in the text, so no pattern
// can make a search run away; the budget still bounds the work of one search over a
// large tree (one keystroke of the find bar).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/subtree.h"

namespace re2 {
class RE2;
}

namespace frondel {

class TreeNode;

// Which fields of a node a search looks at.
enum class FindIn { Names, Tags, Both };

struct FindOptions {
    std::string pattern;
    bool matchCase = false;
    // A match must not have a letter, digit or "_" right before or after it.
    bool wholeWords = false;
    // pattern is a regular expression (RE2 syntax); otherwise plain text.
    bool regex = false;
    FindIn in = FindIn::Names;
};

class NodeMatcher {
public:
    explicit NodeMatcher(FindOptions options);
    ~NodeMatcher();
    NodeMatcher(NodeMatcher&&) noexcept;
    NodeMatcher& operator=(NodeMatcher&&) noexcept;

    const FindOptions& options() const { return options_; }
    // False for an empty pattern and for one that does not compile.
    bool usable() const { return !options_.pattern.empty() && error_.empty(); }
    // Why the pattern does not compile ("" when it does).
    const std::string& error() const { return error_; }

    // Whether the text holds a match.
    bool matchesText(std::string_view text) const;
    // Whether the fields the options name hold a match.
    bool matches(const TreeNode& node) const;

    // Why with cannot be used as the replacement ("" when it can): a regular expression's
    // replacement may name groups \0 to \9 that the pattern has, and "\\" is a backslash.
    std::string replacementError(const std::string& with) const;
    // text with every match replaced by with (for a regular expression \1 and so on are
    // the groups, \0 the whole match; plain text is put in as it is). count, when given,
    // gets the number of matches replaced.
    std::string replaceAll(std::string_view text, const std::string& with, int* count = nullptr) const;

private:
    // The most groups a replacement can name: \0 to \9.
    static constexpr size_t kMaxGroups = 10;
    // Finds the first match that starts at or after pos; false when there is none.
    // groups[0] gets the whole match, groups[1] on the groups (count in all, at most
    // kMaxGroups; only the whole match for plain text).
    bool next(std::string_view text, size_t pos, std::string_view* groups, size_t count) const;
    // Plain text without RE2: where the pattern first occurs at or after pos (npos for
    // nowhere), in ASCII case folding unless matchCase.
    size_t findPlain(std::string_view text, size_t pos) const;

    FindOptions options_;
    std::unique_ptr<re2::RE2> re_;  // owned; null for plain text compared byte by byte (findPlain)
    std::string error_;
};

// The nodes of a scope whose fields match, in search order (depth-first, parents first).
struct FindResult {
    std::vector<TreeNode*> nodes;  // not owned
    // The budget ran out before the walk reached the end of the scope: nodes holds the
    // matches found until then.
    bool stopped = false;
};

// Looks at scopeRoot's descendants, and at scopeRoot itself when includeRoot is set, and
// stops once budget has passed (checked after each node, so at least one node is looked
// at). Walks without recursion.
FindResult findNodes(TreeNode* scopeRoot, bool includeRoot, const NodeMatcher& matcher,
                     std::chrono::steady_clock::duration budget = std::chrono::steady_clock::duration::max());

// The fields node would have with every match of its searched fields replaced, or none
// when nothing would change. The record's type is no part of a replacement: objtype is
// left empty, which setFields and the undo history take as "unchanged".
std::optional<NodeFields> replacedFields(const TreeNode& node, const NodeMatcher& matcher, const std::string& with);

}  // namespace frondel

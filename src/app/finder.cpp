#include "app/finder.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/search.h"
#include "support/utf8.h"
#include "document/node.h"

namespace frondel {

namespace {

std::string_view view(const re2::StringPiece& p) { return {p.data(), p.size()}; }
re2::StringPiece piece(std::string_view v) { return {v.data(), v.size()}; }

// Whether the character of text that starts at i is a letter, a digit or "_".
bool isWordChar(std::string_view text, size_t i) {
    static const re2::RE2 word("[\\pL\\pN_]");
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return re2::RE2::FullMatch(piece(text.substr(i, utf8CharLength(text, i))), word);
}

// Whether the match m (a part of text) has no word character right before or after it.
bool atWordBoundaries(std::string_view text, std::string_view m) {
    const size_t start = static_cast<size_t>(m.data() - text.data());
    const size_t end = start + m.size();
    if (start > 0) {
        size_t prev = start - 1;
        while (prev > 0 && start - prev < 4 && (static_cast<unsigned char>(text[prev]) & 0xC0) == 0x80) --prev;
        if (isWordChar(text, prev)) return false;
    }
    return end >= text.size() || !isWordChar(text, end);
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether plain text ignoring case can be compared byte by byte with ASCII case folding
// and find what RE2's case folding finds: every character is ASCII and none is a letter
// that a character outside ASCII folds to (the Kelvin sign to "k", the long s to "s").
bool asciiFoldable(std::string_view pattern) {
    for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80) return false;
        const char l = asciiLower(c);
        if (l == 'k' || l == 's') return false;
    }
    return true;
}

}  // namespace

size_t NodeMatcher::findPlain(std::string_view text, size_t pos) const {
    const std::string& p = options_.pattern;
    if (options_.matchCase) return text.find(p, pos);
    if (pos > text.size() || p.size() > text.size() - pos) return std::string_view::npos;
    const char first = asciiLower(p[0]);
    for (size_t i = pos, last = text.size() - p.size(); i <= last; ++i) {
        if (asciiLower(text[i]) != first) continue;
        size_t j = 1;
        while (j < p.size() && asciiLower(text[i + j]) == asciiLower(p[j])) ++j;
        if (j == p.size()) return i;
    }
    return std::string_view::npos;
}

NodeMatcher::NodeMatcher(FindOptions options) : options_(std::move(options)) {
    if (options_.pattern.empty()) return;
    // Plain text in well-formed UTF-8 is a byte search (a match can only start and end on
    // character boundaries), with ASCII case folding when that is all the folding the
    // pattern can meet.
    if (!options_.regex && isValidUtf8(options_.pattern) &&
        (options_.matchCase || asciiFoldable(options_.pattern)))
        return;
    re2::RE2::Options o;
    o.set_log_errors(false);
    o.set_case_sensitive(options_.matchCase);
    o.set_literal(!options_.regex);
    re_ = std::make_unique<re2::RE2>(piece(options_.pattern), o);
    if (!re_->ok()) {
        error_ = re_->error();
        if (error_.empty()) error_ = "the pattern cannot be used";
    }
}

NodeMatcher::~NodeMatcher() = default;
NodeMatcher::NodeMatcher(NodeMatcher&&) noexcept = default;
NodeMatcher& NodeMatcher::operator=(NodeMatcher&&) noexcept = default;

bool NodeMatcher::next(std::string_view text, size_t pos, std::string_view* groups, size_t count) const {
    std::array<re2::StringPiece, kMaxGroups> found;
    const int wanted = static_cast<int>(std::min(count, kMaxGroups));
    while (pos <= text.size()) {
        if (re_) {
            if (!re_->Match(piece(text), pos, text.size(), re2::RE2::UNANCHORED, found.data(), wanted)) return false;
            for (int i = 0; i < wanted; ++i) groups[i] = view(found[static_cast<size_t>(i)]);
        } else {
            const size_t at = findPlain(text, pos);
            if (at == std::string_view::npos) return false;
            groups[0] = text.substr(at, options_.pattern.size());
        }
        if (!options_.wholeWords || atWordBoundaries(text, groups[0])) return true;
        // Not a whole word: the next try starts one character later.
        const size_t start = static_cast<size_t>(groups[0].data() - text.data());
        if (start >= text.size()) return false;
        pos = start + utf8CharLength(text, start);
    }
    return false;
}

bool NodeMatcher::matchesText(std::string_view text) const {
    if (!usable()) return false;
    if (!options_.wholeWords) {
        if (!re_) return findPlain(text, 0) != std::string_view::npos;
        return re2::RE2::PartialMatch(piece(text), *re_);
    }
    std::string_view whole;
    return next(text, 0, &whole, 1);
}

bool NodeMatcher::matches(const TreeNode& node) const {
    if (options_.in != FindIn::Tags && matchesText(node.text())) return true;
    return options_.in != FindIn::Names && matchesText(node.tag());
}

std::string NodeMatcher::replacementError(const std::string& with) const {
    if (!usable() || !options_.regex || !re_) return "";
    std::string error;
    if (!re_->CheckRewriteString(piece(with), &error)) return error.empty() ? "the replacement cannot be used" : error;
    return "";
}

std::string NodeMatcher::replaceAll(std::string_view text, const std::string& with, int* count) const {
    int n = 0;
    std::string out;
    if (!usable() || !replacementError(with).empty()) {
        if (count) *count = 0;
        return std::string(text);
    }
    const bool rewrite = options_.regex && re_;
    const size_t groupCount =
        rewrite ? std::min(static_cast<size_t>(re_->NumberOfCapturingGroups()) + 1, kMaxGroups) : 1;
    std::array<std::string_view, kMaxGroups> groups;
    std::array<re2::StringPiece, kMaxGroups> pieces;
    out.reserve(text.size() + with.size());
    size_t pos = 0;  // text before pos is in out
    size_t from = 0;  // where the next match may start
    while (from <= text.size() && next(text, from, groups.data(), groupCount)) {
        const size_t start = static_cast<size_t>(groups[0].data() - text.data());
        const size_t end = start + groups[0].size();
        out.append(text.substr(pos, start - pos));
        if (rewrite) {
            for (size_t i = 0; i < groupCount; ++i) pieces[i] = piece(groups[i]);
            re_->Rewrite(&out, piece(with), pieces.data(), static_cast<int>(groupCount));
        } else {
            out += with;
        }
        ++n;
        pos = end;
        if (end > start) {
            from = end;
        } else {
            // An empty match: the character after it is kept and the search goes on
            // behind it, so that every place is tried once.
            if (end >= text.size()) break;
            const size_t step = utf8CharLength(text, end);
            out.append(text.substr(end, step));
            pos = from = end + step;
        }
    }
    if (pos < text.size()) out.append(text.substr(pos));
    if (count) *count = n;
    return n == 0 ? std::string(text) : out;
}

FindResult findNodes(TreeNode* scopeRoot, bool includeRoot, const NodeMatcher& matcher,
                     std::chrono::steady_clock::duration budget) {
    FindResult r;
    if (!scopeRoot || !matcher.usable()) return r;
    const auto start = std::chrono::steady_clock::now();
    const bool timed = budget != std::chrono::steady_clock::duration::max();
    TreeNode* n = includeRoot ? scopeRoot : scopeRoot->firstChild();
    // The clock is read after the first node and then after every 32nd.
    for (uint32_t looked = 0; n; ++looked) {
        if (matcher.matches(*n)) r.nodes.push_back(n);
        n = n == scopeRoot ? scopeRoot->firstChild() : nextInSearchOrder(n, scopeRoot);
        if (n && timed && looked % 32 == 0 && std::chrono::steady_clock::now() - start >= budget) {
            r.stopped = true;
            break;
        }
    }
    return r;
}

std::optional<NodeFields> replacedFields(const TreeNode& node, const NodeMatcher& matcher, const std::string& with) {
    const FindIn in = matcher.options().in;
    int textChanges = 0, tagChanges = 0;
    std::string text = in != FindIn::Tags ? matcher.replaceAll(node.text(), with, &textChanges) : std::string();
    std::string tag = in != FindIn::Names ? matcher.replaceAll(node.tag(), with, &tagChanges) : std::string();
    NodeFields f{textChanges ? std::move(text) : std::string(node.text()),
                 tagChanges ? std::move(tag) : std::string(node.tag()), std::string(node.image()), std::nullopt};
    if (f.text == node.text() && f.tag == node.tag()) return std::nullopt;
    return f;
}

}  // namespace frondel

#include "document/outline.h"

#include <charconv>
#include <utility>

#include "document/document.h"
#include "document/treeline.h"
#include "support/errors.h"

namespace frondel {

namespace {

// Written as it stands, but parseTextTreeForm accepts any first line that starts with "VERSION ".
constexpr std::string_view kVersionLine = "VERSION 1.00";

// Lines of text, each without its end (CR LF, a lone CR or a lone LF).
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    // "a\r\n\nb" gives "a", "" and "b". A line end that closes the text adds no empty line after
    // it, because atEnd is then already true. The views point into the caller's text, which must
    // outlive them.
    std::string_view next() {
        const size_t end = text_.find_first_of("\r\n", pos_);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
            return line;
        }
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        return line;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

[[noreturn]] void badForm(const std::string& what) {
    throw AppError(err::InvalidCall, "The clipboard does not hold a tree: " + what);
}

// A decimal number that fills the whole field (a sign only where allowed).
template <class Int>
Int numberField(std::string_view field, const char* name) {
    Int v{};
    const char* first = field.data();
    const char* last = field.data() + field.size();
    // from_chars takes no leading blank or plus sign, and reports a value too big for Int as an
    // error: "40000" fails as an int16_t. Comparing ptr with last refuses trailing characters, as
    // in "12x".
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (field.empty() || ec != std::errc() || ptr != last) badForm(std::string(name) + " is not a number");
    return v;
}

// Whether another node still fits in an outline that has `have`; past the limit the
// parsers count the rest and throw TooManyNodes at the end.
bool roomFor(size_t have) { return have < static_cast<size_t>(kMaxNodeCount); }

void appendNodeLine(std::string& out, int32_t depth, int32_t children, const OutlineNode& n) {
    out += std::to_string(depth);
    out += '|';
    out += std::to_string(children);
    out += '|';
    out += std::to_string(n.type);
    out += '|';
    out += n.text;
    out += '|';
    // An "Open" picture goes out as "Close", whatever state the node was copied in. Both branches
    // are string views, so no temporary string is made.
    out += n.image == "Open" ? std::string_view("Close") : std::string_view(n.image);
    out += '|';
    out += n.tag;
    out += "\r\n";
}

}  // namespace

Outline copyOutline(const TreeDocument& doc, const TreeNode* node) {
    (void)doc;
    Outline out;
    const Preorder walk = preorder(node);
    for (auto it = walk.begin(); it != walk.end(); ++it) {
        const TreeNode* n = *it;
        const cData* record = n->record();
        out.push_back({it.depth(), std::string(n->text()), std::string(n->tag()), std::string(n->image()),
                       record ? record->objtype() : int16_t{0}});
    }
    return out;
}

std::string textTreeForm(const Outline& nodes) {
    // Each node's number of children: the nodes right after it that are one level deeper
    // until one at its level or above. One pass with a stack of open nodes.
    std::vector<int32_t> children(nodes.size(), 0);
    // Indices of the current node's ancestors. Depths 0, 1, 1, 0 give the child counts 2, 0, 0, 0
    // and two top nodes.
    std::vector<size_t> open;
    int32_t tops = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        while (!open.empty() && nodes[open.back()].depth >= nodes[i].depth) open.pop_back();
        if (open.empty()) ++tops;
        else ++children[open.back()];
        open.push_back(i);
    }
    std::string out(kVersionLine);
    out += "\r\n0|" + std::to_string(tops) + "|0|Root|Root|\r\n";
    // The root line takes depth 0, so each node is written one level deeper than its outline
    // depth.
    for (size_t i = 0; i < nodes.size(); ++i) appendNodeLine(out, nodes[i].depth + 1, children[i], nodes[i]);
    return out;
}

std::string plainTextForm(const Outline& nodes) {
    std::string out;
    for (const OutlineNode& n : nodes) {
        out.append(static_cast<size_t>(n.depth), '\t');
        out += n.text;
        out += '\n';
    }
    return out;
}

Outline parseTextTreeForm(std::string_view text) {
    LineCursor lines(text);
    if (lines.atEnd() || !lines.next().starts_with("VERSION ")) badForm("the version line is missing");
    if (lines.atEnd()) badForm("the root line is missing");
    const TreeLine rootLine = splitTreeLine(lines.next());
    if (rootLine.bars < 2) badForm("the root line is incomplete");
    const auto tops = numberField<int32_t>(rootLine.field[1], "the number of top nodes");
    if (tops < 0) badForm("the number of top nodes is negative");

    Outline out;
    int64_t beyond = 0;  // nodes past the limit, counted only
    // The children still to read at each open level; the bottom entry counts the top nodes.
    std::vector<int32_t> remaining{tops};
    while (!remaining.empty()) {
        if (remaining.back() == 0) {
            remaining.pop_back();
            continue;
        }
        --remaining.back();
        std::string_view line;
        do {
            if (lines.atEnd()) badForm("it ends before the last node");
            line = lines.next();
        } while (line.empty() || line[0] == '#');
        const TreeLine f = splitTreeLine(line);
        if (f.bars < 5) badForm("a node line has fewer than six fields");
        const auto children = numberField<int32_t>(f.field[1], "a number of children");
        if (children < 0) badForm("a number of children is negative");
        const auto type = numberField<int16_t>(f.field[2], "a node type");
        const auto depth = static_cast<int32_t>(remaining.size()) - 1;
        remaining.push_back(children);
        if (!roomFor(out.size())) {
            ++beyond;
            continue;
        }
        OutlineNode n;
        n.depth = depth;
        n.text = std::string(f.field[3]);
        n.image = (f.field[4].empty() || f.field[4] == "_") ? std::string("Close") : std::string(f.field[4]);
        n.tag = std::string(f.tag);
        n.type = type;
        out.push_back(std::move(n));
    }
    if (beyond > 0) throw TooManyNodes(static_cast<int64_t>(out.size()) + beyond);
    return out;
}

Outline parsePlainText(std::string_view text) {
    Outline out;
    int64_t beyond = 0;  // lines past the limit, counted only
    // The indentation of each open line, outermost first; its size is the next depth.
    std::vector<int32_t> open;
    LineCursor lines(text);
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        int32_t indent = 0;
        size_t i = 0;
        for (; i < line.size() && (line[i] == '\t' || line[i] == ' '); ++i) indent += line[i] == '\t' ? 2 : 1;
        size_t end = line.size();
        while (end > i && (line[end - 1] == '\t' || line[end - 1] == ' ')) --end;
        if (end == i) continue;  // blank
        if (!roomFor(out.size())) {
            ++beyond;
            continue;
        }
        while (!open.empty() && open.back() >= indent) open.pop_back();
        OutlineNode n;
        n.depth = static_cast<int32_t>(open.size());
        n.text = std::string(line.substr(i, end - i));
        n.image = "Close";
        out.push_back(std::move(n));
        open.push_back(indent);
    }
    if (beyond > 0) throw TooManyNodes(static_cast<int64_t>(out.size()) + beyond);
    return out;
}

std::vector<TreeNode*> pasteOutline(TreeDocument& doc, TreeNode* parent, const Outline& nodes) {
    if (!parent) throw AppError(err::ObjectNotSet);
    if (nodes.empty()) return {};
    if (static_cast<size_t>(doc.nodeCount()) + nodes.size() > static_cast<size_t>(kMaxNodeCount))
        throw AppError(err::Overflow);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int32_t limit = i == 0 ? 0 : nodes[i - 1].depth + 1;
        if (nodes[i].depth < 0 || nodes[i].depth > limit) throw AppError(err::InvalidCall, "A pasted node has no parent");
    }
    // The node last added at each depth: at[d] is the parent of a node at depth d.
    std::vector<TreeNode*> at{parent};
    std::vector<TreeNode*> tops;
    try {
        for (const OutlineNode& n : nodes) {
            at.resize(static_cast<size_t>(n.depth) + 1);
            TreeNode* under = at.back();
            const std::string key = doc.newFreeKey(TreeDocument::childLevel(under));
            NewNode fresh;
            fresh.key = key;
            fresh.text = n.text;
            fresh.image = n.image;
            fresh.tag = n.tag;
            fresh.type = n.type;
            TreeNode* added = doc.add(under, fresh);
            if (n.depth == 0) tops.push_back(added);
            at.push_back(added);
        }
    } catch (...) {
        // Nothing is half-pasted: what went in comes out again, records and count too.
        for (TreeNode* t : tops) doc.removeNode(t);
        throw;
    }
    return tops;
}

}  // namespace frondel

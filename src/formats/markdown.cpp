#include "formats/markdown.h"

#include <md4c.h>

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "document/document.h"
#include "support/textfile.h"
#include "support/utf8.h"

namespace frondel {

namespace {

constexpr const char* kReadPrefix = "Errore.markdownRead: ";
constexpr const char* kWritePrefix = "Errore.markdownWrite: ";

// ---------------------------------------------------------------- writing

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One line of a name or tag, escaped so that Markdown reads it back as this text: "\"
// before the characters that start inline markup, before a character at the start that
// would start a block (heading, list, quote, rule, Setext underline), and character
// references for blanks at either end, which Markdown would drop.
std::string escapeLine(std::string_view line) {
    size_t lead = 0;
    while (lead < line.size() && isBlank(line[lead])) ++lead;
    size_t trail = line.size();
    while (trail > lead && isBlank(line[trail - 1])) --trail;
    std::string out;
    const auto blank = [&](char c) { out += c == ' ' ? "&#32;" : "&#9;"; };
    for (size_t i = 0; i < lead; ++i) blank(line[i]);
    // Digits that would make the line a numbered item: the "." or ")" after them.
    size_t digits = lead;
    while (digits < trail && digits - lead < 10 && line[digits] >= '0' && line[digits] <= '9') ++digits;
    const size_t numberMark = digits > lead && digits < trail && (line[digits] == '.' || line[digits] == ')')
                                  ? digits
                                  : std::string_view::npos;
    for (size_t i = lead; i < trail; ++i) {
        const char c = line[i];
        const bool first = i == lead;
        switch (c) {
        case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>': case '&':
        case '~': case '|': case '#':
            out += '\\';
            break;
        case '-': case '+': case '=':
            if (first) out += '\\';
            break;
        case '\0':
            out += "&#0;";  // a NUL would make the file binary; it reads back as U+FFFD
            continue;
        default:
            if (i == numberMark) out += '\\';
            break;
        }
        out += c;
    }
    for (size_t i = trail; i < line.size(); ++i) blank(line[i]);
    return out;
}

// The lines of a text as Markdown sees them: ended by LF, CR LF or a lone CR.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

// A name's lines joined by hard line breaks ("\" at the end of a line), each following
// line indented.
std::string nameText(std::string_view name, const std::string& indent) {
    std::string out;
    const auto lines = splitLines(name);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\\\n" + indent;
        out += escapeLine(lines[i]);
    }
    return out;
}

// A tag as paragraphs, each line indented: an empty line between paragraphs, a hard line
// break between the other lines. Ends with an empty line.
std::string tagText(std::string_view tag, const std::string& indent) {
    std::string out;
    const auto lines = splitLines(tag);
    bool inParagraph = false;
    for (const std::string_view line : lines) {
        if (line.empty()) {
            if (inParagraph) out += "\n\n";
            inParagraph = false;
            continue;
        }
        if (inParagraph) out += "\\\n";
        out += indent + escapeLine(line);
        inParagraph = true;
    }
    if (inParagraph) out += "\n\n";
    return out;
}

// ---------------------------------------------------------------- reading

// The characters the named references Markdown tools meet most often stand for; others
// are kept as written.
std::string_view namedEntity(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"amp", "&"},        {"lt", "<"},         {"gt", ">"},        {"quot", "\""},
        {"apos", "'"},       {"nbsp", "\u00A0"},  {"copy", "\u00A9"}, {"reg", "\u00AE"},
        {"trade", "\u2122"}, {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},
        {"laquo", "\u00AB"}, {"raquo", "\u00BB"}, {"euro", "\u20AC"}, {"deg", "\u00B0"},
    };
    for (const auto& [n, v] : kNames)
        if (n == name) return v;
    return {};
}

void appendEntity(std::string& out, std::string_view ref) {
    // ref is "&...;" as the parser found it.
    const std::string_view body = ref.substr(1, ref.size() >= 2 ? ref.size() - 2 : 0);
    if (body.starts_with("#")) {
        uint32_t v = 0;
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const std::string_view digits = body.substr(hex ? 2 : 1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
        if (ec == std::errc() && end == digits.data() + digits.size()) {
            if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
            appendUtf8(out, static_cast<char32_t>(v));
            return;
        }
    } else if (const std::string_view v = namedEntity(body); !v.empty()) {
        out += v;
        return;
    }
    out += ref;
}

class Reader {
public:
    TreeContent content;

    void enterBlock(MD_BLOCKTYPE type, void* detail) {
        if (skip_ > 0) {
            ++skip_;
            return;
        }
        switch (type) {
        case MD_BLOCK_DOC:
        case MD_BLOCK_QUOTE:
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            endName();
            break;
        case MD_BLOCK_LI: {
            endName();
            const int32_t depth = items_.empty() ? static_cast<int32_t>(headings_.size()) : items_.back().depth + 1;
            items_.push_back({addNode(depth), depth, false});
            target_ = {Target::Name, items_.back().node};  // the text of a tight item
            break;
        }
        case MD_BLOCK_H:
            if (items_.empty()) {
                const auto level = static_cast<int32_t>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
                while (!headings_.empty() && headings_.back().level >= level) headings_.pop_back();
                headings_.push_back({addNode(static_cast<int32_t>(headings_.size())), level});
                target_ = {Target::Name, headings_.back().node};
                break;
            }
            [[fallthrough]];  // a heading inside an item is a paragraph of it
        case MD_BLOCK_P:
        case MD_BLOCK_CODE:
            startParagraph(type == MD_BLOCK_CODE);
            break;
        case MD_BLOCK_HR:
            endName();
            ++leftOut_;
            break;
        default:  // tables and HTML blocks
            endName();
            ++leftOut_;
            skip_ = 1;
            break;
        }
    }

    void leaveBlock(MD_BLOCKTYPE type) {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (type) {
        case MD_BLOCK_LI:
            items_.pop_back();
            target_ = {};
            break;
        case MD_BLOCK_H:
        case MD_BLOCK_P:
        case MD_BLOCK_CODE:
            if (std::string* t = targetText(); code_ && t && t->ends_with('\n')) t->pop_back();
            code_ = false;
            endName();
            target_ = {};
            break;
        default:
            break;
        }
    }

    void text(MD_TEXTTYPE type, std::string_view t) {
        std::string* to = skip_ > 0 ? nullptr : targetText();
        if (!to) return;
        switch (type) {
        case MD_TEXT_NULLCHAR: *to += "\uFFFD"; break;
        case MD_TEXT_BR: *to += '\n'; break;
        case MD_TEXT_SOFTBR: *to += ' '; break;
        case MD_TEXT_ENTITY: appendEntity(*to, t); break;
        default: *to += t; break;
        }
    }

    void finish() {
        if (count_ > kMaxNodeCount) throw TooManyNodes(count_);
        if (leftOut_ > 0)
            content.notes.push_back(std::to_string(leftOut_) +
                                    (leftOut_ == 1 ? " rule, table or HTML block has" : " rules, tables or HTML blocks have") +
                                    " no place in the tree and " + (leftOut_ == 1 ? "was" : "were") + " left out");
    }

private:
    static constexpr size_t kNoNode = static_cast<size_t>(-1);
    struct Item {
        size_t node;  // kNoNode past the node limit
        int32_t depth;
        bool named;  // its first paragraph is over: more text goes to its tag
    };
    struct Heading {
        size_t node;
        int32_t level;
    };
    // Where the text being read goes: a node's name or tag, or the root's tag.
    struct Target {
        enum Kind { None, Name, Tag, RootTag } kind = None;
        size_t node = kNoNode;
    };

    std::string* targetText() {
        if (target_.kind == Target::RootTag) return &content.root.tag;
        if (target_.kind == Target::None || target_.node == kNoNode) return nullptr;
        OutlineNode& n = content.nodes[target_.node];
        return target_.kind == Target::Name ? &n.text : &n.tag;
    }

    size_t addNode(int32_t depth) {
        // Past the limit only count, so that the message can say how many there are.
        if (++count_ > kMaxNodeCount) return kNoNode;
        content.add(depth, {}, {}, "Close");
        return content.nodes.size() - 1;
    }

    // The item being read has its name: what follows is its tag or its children.
    void endName() {
        if (!items_.empty()) items_.back().named = true;
    }

    // A paragraph or code block: the name of an item that has none yet, else a paragraph
    // of the tag of the innermost item or heading, else of the root's tag.
    void startParagraph(bool code) {
        code_ = code;
        if (!items_.empty()) {
            const Item& it = items_.back();
            if (!it.named && (it.node == kNoNode || content.nodes[it.node].text.empty())) {
                target_ = {Target::Name, it.node};
                return;
            }
            target_ = {Target::Tag, it.node};
        } else if (!headings_.empty()) {
            target_ = {Target::Tag, headings_.back().node};
        } else {
            target_ = {Target::RootTag, kNoNode};
        }
        if (std::string* tag = targetText(); tag && !tag->empty()) *tag += "\n\n";
    }

    std::vector<Item> items_;
    std::vector<Heading> headings_;
    Target target_;
    bool code_ = false;
    int skip_ = 0;
    int64_t leftOut_ = 0;
    int64_t count_ = 0;
};

TreeContent parseText(std::string_view text) {
    Reader reader;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = 0;  // plain CommonMark
    parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* r) {
        static_cast<Reader*>(r)->enterBlock(t, d);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE t, void*, void* r) {
        static_cast<Reader*>(r)->leaveBlock(t);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* r) {
        static_cast<Reader*>(r)->text(t, std::string_view(s, n));
        return 0;
    };
    if (md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &reader) != 0)
        throw ContentError{"line 1", "the Markdown parser ran out of memory"};
    reader.finish();
    return std::move(reader.content);
}

// Whether a node written as a bullet item (or a heading) reads back with this name and tag.
bool keepsNameAndTag(std::string_view name, std::string_view tag, bool heading, bool& nameKept, bool& tagKept) {
    std::string text = heading ? "# " + nameText(name, "") + "\n\n" + tagText(tag, "")
                               : "- " + nameText(name, "  ") + "\n\n" + tagText(tag, "  ");
    const TreeContent back = parseText(decodeTextBytes(text));
    const bool one = back.nodes.size() == 1 && back.notes.empty() && back.root.tag.empty();
    nameKept = one && back.nodes[0].text == name;
    tagKept = one && back.nodes[0].tag == tag;
    return nameKept && tagKept;
}

}  // namespace

std::string markdownText(const TreeContent& content, int32_t headingLevels) {
    headingLevels = std::clamp(headingLevels, 0, kMaxMarkdownHeadings);
    std::string out = tagText(content.root.tag, "");
    bool afterList = false, afterEmptyItem = false;
    for (const OutlineNode& n : content.nodes) {
        if (n.depth < headingLevels) {
            if (afterList || !out.empty()) out += out.ends_with("\n\n") ? "" : "\n";
            out += std::string(static_cast<size_t>(n.depth) + 1, '#') + " " + nameText(n.text, "") + "\n\n";
            out += tagText(n.tag, "");
            afterList = afterEmptyItem = false;
            continue;
        }
        const std::string indent(static_cast<size_t>(n.depth - headingLevels) * 2, ' ');
        const std::string inner = indent + "  ";
        // An empty item cannot interrupt a paragraph: a blank line comes first, unless the
        // line before is an empty item too (a blank line would end that item).
        if (n.text.empty() && !out.empty() && !out.ends_with("\n\n") && !afterEmptyItem) out += '\n';
        afterEmptyItem = n.text.empty() && n.tag.empty();
        out += indent;
        out += n.text.empty() ? "-" : "- ";
        out += nameText(n.text, inner);
        out += '\n';
        if (!n.tag.empty()) {
            out += '\n';
            out += tagText(n.tag, inner);
        }
        afterList = true;
    }
    return out;
}

TreeContent parseMarkdownTree(std::string_view text) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw ContentError{lineAndColumn(text, nul), "not Markdown: the file holds binary data (a NUL byte)"};
    const std::string decoded = decodeTextBytes(text);
    return parseText(decoded);
}

bool writeMarkdownTree(TreeDocument& doc, const std::string& path, int32_t headingLevels) {
    return writeContentFile(path, markdownText(contentOf(doc), headingLevels), kWritePrefix);
}

bool openMarkdownTree(TreeDocument& doc, const std::string& path) {
    return readContent(doc, path, parseMarkdownTree, kReadPrefix);
}

FormatLoss markdownLoss(const TreeDocument& doc, int32_t headingLevels) {
    headingLevels = std::clamp(headingLevels, 0, kMaxMarkdownHeadings);
    FormatLoss loss;
    loss.file = "A Markdown file";
    const TreeContent c = contentOf(doc);
    int32_t types = 0, images = 0, names = 0, tags = 0;
    for (const OutlineNode& n : c.nodes) {
        if (n.type != 0) ++types;
        if (n.image != "Close" && n.image != "Open") ++images;
        bool nameKept = true, tagKept = true;
        keepsNameAndTag(n.text, n.tag, n.depth < headingLevels, nameKept, tagKept);
        if (!nameKept) ++names;
        if (!tagKept) ++tags;
    }
    bool rootTagKept = true;
    if (!c.root.tag.empty()) {
        const TreeContent back = parseText(decodeTextBytes(tagText(c.root.tag, "")));
        rootTagKept = back.nodes.empty() && back.root.tag == c.root.tag;
    }
    const auto counted = [](int32_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (types > 0) loss.items.push_back({types, "Markdown keeps no node types: " + counted(types, "node has", "nodes have") + " one"});
    if (images > 0)
        loss.items.push_back({images, counted(images, "node has an image", "nodes have images") + " that Markdown cannot keep"});
    if (names > 0)
        loss.items.push_back({names, counted(names, "name reads", "names read") +
                                         " back changed (blank or broken lines, or markup Markdown cannot hold)"});
    if (tags > 0)
        loss.items.push_back({tags, counted(tags, "tag reads", "tags read") +
                                        " back changed (blank lines at either end or in a row, or markup Markdown cannot hold)"});
    if (!rootTagKept) loss.items.push_back({1, "the root's tag reads back changed"});
    if (c.root.text != "Root" || c.root.image != "Root" || c.root.type != 0)
        loss.items.push_back({1, "the root's name, image or type is lost"});
    return loss;
}

}  // namespace frondel

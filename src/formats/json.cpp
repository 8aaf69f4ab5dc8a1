#include "formats/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "document/document.h"
#include "support/utf8.h"

namespace frondel {

namespace {

// Objects keep their fields in the order written: name first, children last.
using json = nlohmann::ordered_json;

constexpr const char* kReadPrefix = "Errore.jsonRead: ";
constexpr const char* kWritePrefix = "Errore.jsonWrite: ";
constexpr const char* kFormatName = "frondel-tree";
constexpr int32_t kMaxIndentedDepth = 100;

// The fields a node object may hold.
const std::set<std::string, std::less<>>& knownFields() {
    static const std::set<std::string, std::less<>> fields{"name", "tag", "type", "image", "expanded", "children"};
    return fields;
}

[[noreturn]] void wrongField(const std::string& where, const char* what) { throw ContentError{"at " + where, what}; }

// where() gives the node's place, made only for an error (a deep tree's places are long).
template <class Where>
std::string stringField(const json& o, const char* field, const Where& where, std::string fallback) {
    const auto it = o.find(field);
    if (it == o.end() || it->is_null()) return fallback;
    if (!it->is_string()) wrongField(where() + "/" + field, "this field must be a string");
    return it->get<std::string>();
}

}  // namespace

std::string jsonText(const TreeContent& content) {
    // Written by hand, walking the nodes in order, because the library's writer recurses
    // once per level and a 32,767-deep chain would overflow the stack; the library still
    // quotes every string. The layout is the library's own: two spaces a level, or, since
    // indentation makes the file grow with the square of the depth, one line for a tree
    // deeper than a person reads.
    int32_t deepest = 0;
    for (const OutlineNode& n : content.nodes) deepest = std::max(deepest, n.depth);
    const bool indented = deepest < kMaxIndentedDepth;
    const char* colon = indented ? ": " : ":";
    std::string out;
    const auto newline = [&](size_t level) {
        if (!indented) return;
        out += '\n';
        out.append(level * 2, ' ');
    };
    const auto quoted = [](const std::string& text) {
        return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    };
    const auto field = [&](size_t level, const char* name, const std::string& value, bool last) {
        newline(level);
        out += '"';
        out += name;
        out += '"';
        out += colon;
        out += value;
        if (!last) out += ',';
    };
    // Writes the node's object at level up to its children: "[]" and the closing brace when
    // it has none (false), else the opening bracket (true).
    const auto openNode = [&](const OutlineNode& n, bool expanded, size_t level, bool hasChildren) {
        out += '{';
        field(level + 1, "name", quoted(n.text), false);
        field(level + 1, "tag", quoted(n.tag), false);
        field(level + 1, "type", std::to_string(n.type), false);
        field(level + 1, "image", quoted(n.image), false);
        field(level + 1, "expanded", expanded ? "true" : "false", false);
        field(level + 1, "children", hasChildren ? "[" : "[]", true);
        if (hasChildren) return true;
        newline(level);
        out += '}';
        return false;
    };
    const auto closeNode = [&](size_t level) {
        newline(level + 1);
        out += ']';
        newline(level);
        out += '}';
    };

    out += '{';
    field(1, "format", quoted(kFormatName), false);
    field(1, "version", "1", false);
    field(1, "root", "", true);
    // The nodes whose children are being written: the level of each one's object and
    // whether a child was written into it yet.
    struct Open {
        size_t level;
        bool any;
    };
    std::vector<Open> open;
    if (openNode(content.root, true, 1, !content.nodes.empty())) open.push_back({1, false});
    for (size_t i = 0; i < content.nodes.size(); ++i) {
        const OutlineNode& n = content.nodes[i];
        const auto depth = static_cast<size_t>(n.depth);
        while (open.size() > depth + 1) {
            closeNode(open.back().level);
            open.pop_back();
        }
        if (open.back().any) out += ',';
        open.back().any = true;
        const size_t level = open.back().level + 2;
        newline(level);
        const bool hasChildren = i + 1 < content.nodes.size() && content.nodes[i + 1].depth > n.depth;
        if (openNode(n, content.expanded[i], level, hasChildren)) open.push_back({level, false});
    }
    while (!open.empty()) {
        closeNode(open.back().level);
        open.pop_back();
    }
    newline(0);
    out += "}\n";
    return out;
}

TreeContent parseJsonTree(std::string_view text) {
    json file;
    try {
        file = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // The byte offset is one past the character that stopped the parser.
        const size_t at = e.byte > 0 ? e.byte - 1 : 0;
        std::string what = e.what();
        if (const auto cut = what.find("syntax error while parsing value - "); cut != std::string::npos)
            what = what.substr(cut + 35);
        else if (const auto colon = what.find(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        throw ContentError{lineAndColumn(text, at), "not JSON: " + what};
    } catch (const json::exception& e) {
        // A number too large for any number type: the message quotes it, which finds it.
        std::string what = e.what();
        size_t at = std::string_view::npos;
        if (const auto q = what.find('\''); q != std::string::npos && what.back() == '\'')
            at = text.find(what.substr(q + 1, what.size() - q - 2));
        if (const auto colon = what.find("] "); colon != std::string::npos) what = what.substr(colon + 2);
        throw ContentError{at == std::string_view::npos ? "in a number" : lineAndColumn(text, at), "not JSON: " + what};
    }
    if (!file.is_object()) throw ContentError{"at the top", "a JSON tree file is one object holding \"root\""};
    if (const auto f = file.find("format"); f != file.end() && (!f->is_string() || *f != kFormatName))
        wrongField("/format", "this is not a tree file (\"format\" must be \"frondel-tree\")");
    const auto rootIt = file.find("root");
    if (rootIt == file.end() || !rootIt->is_object())
        throw ContentError{"at the top", "a JSON tree file is one object holding \"root\", a node object"};

    TreeContent c;
    int64_t count = 0;
    int64_t unknownNodes = 0;
    std::set<std::string> unknownNames;
    // Reads the fields of a node object; children are walked by the caller.
    const auto readNode = [&](const json& o, const auto& where, OutlineNode& n, bool& expanded) {
        n.text = stringField(o, "name", where, "");
        n.tag = stringField(o, "tag", where, "");
        n.image = stringField(o, "image", where, "Close");
        if (const auto t = o.find("type"); t != o.end() && !t->is_null()) {
            if (!t->is_number_integer() || t->get<int64_t>() < -32768 || t->get<int64_t>() > 32767)
                wrongField(where() + "/type", "the type must be a whole number from -32768 to 32767");
            n.type = static_cast<int16_t>(t->get<int64_t>());
        }
        expanded = false;
        if (const auto e = o.find("expanded"); e != o.end() && !e->is_null()) {
            if (!e->is_boolean()) wrongField(where() + "/expanded", "this field must be true or false");
            expanded = e->get<bool>();
        }
        if (const auto ch = o.find("children"); ch != o.end() && !ch->is_null() && !ch->is_array())
            wrongField(where() + "/children", "this field must be an array of node objects");
        bool unknown = false;
        for (const auto& [field, value] : o.items()) {
            (void)value;
            if (!knownFields().contains(field)) {
                unknown = true;
                unknownNames.insert(field);
            }
        }
        if (unknown) ++unknownNodes;
    };
    bool rootExpanded = true;
    const auto atRoot = [] { return std::string("/root"); };
    readNode(*rootIt, atRoot, c.root, rootExpanded);
    c.root.text = stringField(*rootIt, "name", atRoot, "Root");
    c.root.image = stringField(*rootIt, "image", atRoot, "Root");

    // Iterative walk: each frame is a children array and the next index in it.
    struct Frame {
        const json* children;
        size_t next;
    };
    std::vector<Frame> stack;
    // The place of the node last taken from the top frame: "/root/children/2/children/0".
    const auto place = [&] {
        std::string where = "/root";
        for (const Frame& f : stack) where += "/children/" + std::to_string(f.next - 1);
        return where;
    };
    const auto pushChildren = [&](const json& o) {
        if (const auto ch = o.find("children"); ch != o.end() && ch->is_array() && !ch->empty())
            stack.push_back({&*ch, 0});
    };
    pushChildren(*rootIt);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.children->size()) {
            stack.pop_back();
            continue;
        }
        const json& o = (*f.children)[f.next];
        ++f.next;
        if (!o.is_object()) wrongField(place(), "each child must be a node object");
        const auto depth = static_cast<int32_t>(stack.size()) - 1;
        if (++count > kMaxNodeCount) {
            // Past the limit only count, so that the message can say how many there are.
            pushChildren(o);
            continue;
        }
        OutlineNode n;
        bool expanded = false;
        readNode(o, place, n, expanded);
        n.depth = depth;
        c.nodes.push_back(std::move(n));
        c.expanded.push_back(expanded);
        pushChildren(o);
    }
    if (count > kMaxNodeCount) throw TooManyNodes(count);
    if (unknownNodes > 0) {
        std::string names;
        for (const std::string& n : unknownNames) names += (names.empty() ? "" : ", ") + n;
        c.notes.push_back(std::to_string(unknownNodes) + (unknownNodes == 1 ? " node has" : " nodes have") +
                          " fields that a tree node cannot hold, which were left out: " + names);
    }
    return c;
}

bool writeJsonTree(TreeDocument& doc, const std::string& path) {
    return writeContentFile(path, jsonText(contentOf(doc)), kWritePrefix);
}

bool openJsonTree(TreeDocument& doc, const std::string& path) {
    return readContent(doc, path, parseJsonTree, kReadPrefix);
}

FormatLoss jsonLoss(const TreeDocument& doc) {
    FormatLoss loss;
    loss.file = "A JSON file";
    const TreeContent c = contentOf(doc);
    const int32_t bad = c.countNodes([](const OutlineNode& n) { return !isValidUtf8(n.text) || !isValidUtf8(n.tag) || !isValidUtf8(n.image); });
    if (bad > 0)
        loss.items.push_back({bad, std::to_string(bad) + (bad == 1 ? " node has" : " nodes have") +
                                       " text that is not UTF-8, which JSON cannot keep"});
    return loss;
}

}  // namespace frondel

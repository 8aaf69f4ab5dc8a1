#include "formats/json.h"

#include <nlohmann/json.hpp>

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

json nodeObject(const OutlineNode& n, bool expanded) {
    json o = json::object();
    o["name"] = n.text;
    o["tag"] = n.tag;
    o["type"] = n.type;
    o["image"] = n.image;
    o["expanded"] = expanded;
    o["children"] = json::array();
    return o;
}

// The fields a node object may hold.
const std::set<std::string, std::less<>>& knownFields() {
    static const std::set<std::string, std::less<>> fields{"name", "tag", "type", "image", "expanded", "children"};
    return fields;
}

[[noreturn]] void wrongField(const std::string& where, const char* what) { throw ContentError{"at " + where, what}; }

std::string stringField(const json& o, const char* field, const std::string& where, std::string fallback) {
    const auto it = o.find(field);
    if (it == o.end() || it->is_null()) return fallback;
    if (!it->is_string()) wrongField(where + "/" + field, "this field must be a string");
    return it->get<std::string>();
}

}  // namespace

std::string jsonText(const TreeContent& content) {
    json rootObject = nodeObject(content.root, true);
    // The open objects from the root down: each node's object goes into the children of
    // the one above it once the walk has passed all of its own children.
    std::vector<json> open;
    open.push_back(std::move(rootObject));
    const auto closeTo = [&](size_t depth) {
        while (open.size() > depth) {
            json done = std::move(open.back());
            open.pop_back();
            open.back()["children"].push_back(std::move(done));
        }
    };
    for (size_t i = 0; i < content.nodes.size(); ++i) {
        const OutlineNode& n = content.nodes[i];
        closeTo(static_cast<size_t>(n.depth) + 1);
        open.push_back(nodeObject(n, content.expanded[i]));
    }
    closeTo(1);
    json file = json::object();
    file["format"] = kFormatName;
    file["version"] = 1;
    file["root"] = std::move(open.front());
    return file.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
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
    const auto readNode = [&](const json& o, const std::string& where, OutlineNode& n, bool& expanded) {
        n.text = stringField(o, "name", where, "");
        n.tag = stringField(o, "tag", where, "");
        n.image = stringField(o, "image", where, "Close");
        if (const auto t = o.find("type"); t != o.end() && !t->is_null()) {
            if (!t->is_number_integer() || t->get<int64_t>() < -32768 || t->get<int64_t>() > 32767)
                wrongField(where + "/type", "the type must be a whole number from -32768 to 32767");
            n.type = static_cast<int16_t>(t->get<int64_t>());
        }
        expanded = false;
        if (const auto e = o.find("expanded"); e != o.end() && !e->is_null()) {
            if (!e->is_boolean()) wrongField(where + "/expanded", "this field must be true or false");
            expanded = e->get<bool>();
        }
        if (const auto ch = o.find("children"); ch != o.end() && !ch->is_null() && !ch->is_array())
            wrongField(where + "/children", "this field must be an array of node objects");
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
    readNode(*rootIt, "/root", c.root, rootExpanded);
    c.root.text = stringField(*rootIt, "name", "/root", "Root");
    c.root.image = stringField(*rootIt, "image", "/root", "Root");

    // Iterative walk: each frame is a children array and the next index in it.
    struct Frame {
        const json* children;
        size_t next;
        std::string where;
    };
    std::vector<Frame> stack;
    const auto pushChildren = [&](const json& o, const std::string& where) {
        if (const auto ch = o.find("children"); ch != o.end() && ch->is_array() && !ch->empty())
            stack.push_back({&*ch, 0, where + "/children"});
    };
    pushChildren(*rootIt, "/root");
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.children->size()) {
            stack.pop_back();
            continue;
        }
        const json& o = (*f.children)[f.next];
        const std::string where = f.where + "/" + std::to_string(f.next);
        ++f.next;
        if (!o.is_object()) wrongField(where, "each child must be a node object");
        const auto depth = static_cast<int32_t>(stack.size()) - 1;
        if (++count > kMaxNodeCount) {
            // Past the limit only count, so that the message can say how many there are.
            pushChildren(o, where);
            continue;
        }
        OutlineNode n;
        bool expanded = false;
        readNode(o, where, n, expanded);
        n.depth = depth;
        c.nodes.push_back(std::move(n));
        c.expanded.push_back(expanded);
        pushChildren(o, where);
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
    int32_t bad = 0;
    const auto check = [&](const OutlineNode& n) {
        if (!isValidUtf8(n.text) || !isValidUtf8(n.tag) || !isValidUtf8(n.image)) ++bad;
    };
    check(c.root);
    for (const OutlineNode& n : c.nodes) check(n);
    if (bad > 0)
        loss.items.push_back({bad, std::to_string(bad) + (bad == 1 ? " node has" : " nodes have") +
                                       " text that is not UTF-8, which JSON cannot keep"});
    return loss;
}

}  // namespace frondel

/*
 * Turns a tree into OPML text and OPML text back into a tree, with pugixml building and parsing
 * the XML. Writing goes from contentOf through opmlText to writeContentFile; reading hands
 * parseOpmlTree to readContent, and it either returns a whole TreeContent or throws. Both
 * directions number the visible outlines by the same rule, because expansionState stores line
 * numbers and not nodes, so a change to the counting in one must be made in the other. The writer
 * also omits values that the reader fills in by default, which ties those defaults together too.
 * What the tree cannot hold is gathered into notes instead of failing the read.
 */
#include "formats/opml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/document.h"
#include "support/utf8.h"

namespace frondel {

namespace {

constexpr const char* kReadPrefix = "Errore.opmlRead: ";
constexpr const char* kWritePrefix = "Errore.opmlWrite: ";
constexpr int32_t kMaxIndentedDepth = 100;

// The name is not tested, because the title element carries it in every file; only image, tag and
// type decide whether the extra root element is needed.
bool isNewRoot(const OutlineNode& r) { return r.image == "Root" && r.tag.empty() && r.type == 0; }

// The value passes as a C string, so it ends at the first NUL; opmlLoss counts the nodes this
// touches.
void setAttr(pugi::xml_node e, const char* name, const std::string& value) {
    e.append_attribute(name).set_value(value.c_str());
}

// Whether the file can hold the text: the XML parser ends a value at a NUL character.
// (Other control characters are written as character references, which this reader takes
// back; stricter XML readers refuse them.)
bool xmlCanHold(std::string_view s) { return s.find('\0') == std::string_view::npos; }

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The encoding the XML declaration names, in lower case ("" when there is none).
std::string declaredEncoding(std::string_view bytes) {
    // A byte order mark may stand before the declaration. UTF-16 and UTF-32 text does not match
    // the test that follows, so it yields "" and its detection is left to the parser.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!bytes.starts_with("<?xml")) return {};
    const std::string_view decl = bytes.substr(0, bytes.find("?>"));
    const auto at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    const auto quote = decl.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    // The value must close with the same quote character that opened it: encoding='UTF-8' gives
    // "utf-8". An unclosed value counts as no declaration.
    const auto end = decl.find(decl[quote], quote + 1);
    if (end == std::string_view::npos) return {};
    return lower(std::string(decl.substr(quote + 1, end - quote - 1)));
}

}  // namespace

// Needs the nodes in document order, parents before children, with content.expanded holding one
// entry for each node, since both are read with the same index.
std::string opmlText(const TreeContent& content) {
    pugi::xml_document xml;
    pugi::xml_node opml = xml.append_child("opml");
    opml.append_attribute("version") = "2.0";
    opml.append_attribute("xmlns:frondel") = kOpmlNamespace;
    pugi::xml_node head = opml.append_child("head");
    head.append_child("title").text().set(content.root.text.c_str());

    // The line of each node in the outline as shown: a node is shown when every node above
    // it is expanded.
    std::string expansion;
    std::vector<bool> shownAt;  // shownAt[d]: the last node at depth d is shown and expanded
    int64_t line = 0;
    for (size_t i = 0; i < content.nodes.size(); ++i) {
        const auto d = static_cast<size_t>(content.nodes[i].depth);
        const bool shown = d == 0 || (d <= shownAt.size() && shownAt[d - 1]);
        if (shown) ++line;
        // In document order a node has children exactly when the next node is deeper, so a leaf
        // marked as expanded is not listed.
        const bool hasChildren = i + 1 < content.nodes.size() && content.nodes[i + 1].depth > content.nodes[i].depth;
        const bool open = shown && content.expanded[i] && hasChildren;
        if (open) {
            if (!expansion.empty()) expansion += ',';
            expansion += std::to_string(line);
        }
        // Shrinking drops the flags of deeper levels left by the previous branch, so a later node
        // looks only at its own ancestors.
        shownAt.resize(d + 1);
        shownAt[d] = open;
    }
    if (!expansion.empty()) head.append_child("expansionState").text().set(expansion.c_str());
    if (!isNewRoot(content.root)) {
        pugi::xml_node r = head.append_child("frondel:root");
        setAttr(r, "image", content.root.image);
        setAttr(r, "type", std::to_string(content.root.type));
        setAttr(r, "_note", content.root.tag);
    }

    pugi::xml_node body = opml.append_child("body");
    // parents[d] is the element that a node of depth d is attached to, with body at 0. After a
    // node of depth 2 there are four entries; a following node of depth 1 cuts them to two,
    // leaving its depth 0 parent last. This relies on no node being more than one level deeper
    // than the one before it.
    std::vector<pugi::xml_node> parents{body};
    for (const OutlineNode& n : content.nodes) {
        parents.resize(static_cast<size_t>(n.depth) + 1);
        pugi::xml_node o = parents.back().append_child("outline");
        setAttr(o, "text", n.text);
        // Empty tags, type 0 and the image "Close" are left out, and parseOpmlTree supplies the
        // same values when the attributes are missing. Changing a default on one side alone would
        // alter trees on a round trip.
        if (!n.tag.empty()) setAttr(o, "_note", n.tag);
        if (n.type != 0) setAttr(o, "frondel:type", std::to_string(n.type));
        if (n.image != "Close") setAttr(o, "frondel:image", n.image);
        parents.push_back(o);
    }
    // Indentation grows with the depth, and the file with the square of it: a tree deeper
    // than a person reads is written without it.
    int32_t deepest = 0;
    for (const OutlineNode& n : content.nodes) deepest = std::max(deepest, n.depth);
    const unsigned layout = deepest < kMaxIndentedDepth ? pugi::format_indent : pugi::format_raw;
    std::ostringstream out;
    // pugixml's own declaration is switched off because the next line writes one that names the
    // encoding.
    xml.save(out, "  ", layout | pugi::format_no_declaration, pugi::encoding_utf8);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + out.str();
    // The raw layout ends without a line break, unlike the indented one.
    if (layout == pugi::format_raw) text += '\n';
    return text;
}

TreeContent parseOpmlTree(std::string_view bytes) {
    // pugixml knows UTF-8, UTF-16, UTF-32 and ISO-8859-1; Windows-1252 (which holds
    // ISO-8859-1) is decoded here first.
    const std::string encoding = declaredEncoding(bytes);
    std::string decoded;
    pugi::xml_encoding as = pugi::encoding_auto;
    if (encoding == "windows-1252" || encoding == "cp1252" || encoding == "iso-8859-15") {
        decoded = decodeCp1252(bytes);
        // From here bytes is a view into decoded, which therefore has to live as long as bytes is
        // used. The declaration in the text still names the old encoding, so the parser is told
        // UTF-8 outright.
        bytes = decoded;
        as = pugi::encoding_utf8;
    } else if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8" && encoding != "us-ascii" &&
               encoding != "ascii" && encoding != "iso-8859-1" && encoding != "latin1" && encoding != "utf-16" &&
               encoding != "utf-16le" && encoding != "utf-16be" && encoding != "utf-32") {
        // Refused here because the parser does not know the name and would read the bytes under a
        // wrong encoding.
        throw ContentError{"line 1", "the file declares the encoding \"" + encoding + "\", which cannot be read"};
    }
    pugi::xml_document xml;
    // The last flag keeps text made only of blanks when it is an element's sole content, so a
    // title of spaces survives.
    const pugi::xml_parse_result parsed = xml.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single, as);
    if (!parsed) {
        throw ContentError{lineAndColumn(bytes, static_cast<size_t>(std::max<ptrdiff_t>(parsed.offset, 0))),
                           std::string("not OPML: the XML is broken (") + parsed.description() + ")"};
    }
    const pugi::xml_node opml = xml.document_element();
    const auto where = [&](pugi::xml_node n) {
        const ptrdiff_t at = n.offset_debug();
        // The parser's offsets are those of the file's bytes unless it converted them
        // (UTF-16 and UTF-32 files hold NUL bytes).
        const bool sameBytes = decoded.empty() && bytes.find('\0') == std::string_view::npos;
        return at < 0 || !sameBytes ? std::string("in <") + n.name() + ">" : lineAndColumn(bytes, static_cast<size_t>(at));
    };
    if (std::string_view(opml.name()) != "opml")
        throw ContentError{"line 1", std::string("not OPML: the document element is <") + opml.name() +
                                         ">, not <opml>"};
    // The prefix the file gives the program's namespace ("frondel" when it declares none).
    std::string prefix = "frondel";
    // pugixml does not resolve namespaces, so names are compared with their prefix as written: a
    // file that declares xmlns:f with this namespace has its types read from "f:type".
    for (const pugi::xml_attribute a : opml.attributes()) {
        const std::string_view name = a.name();
        if (name.starts_with("xmlns:") && std::string_view(a.value()) == kOpmlNamespace)
            prefix = std::string(name.substr(6));
    }
    const std::string typeAttr = prefix + ":type", imageAttr = prefix + ":image", rootElement = prefix + ":root";
    const pugi::xml_node body = opml.child("body");
    if (!body) throw ContentError{where(opml), "not OPML: the file has no <body>"};

    TreeContent c;
    const pugi::xml_node head = opml.child("head");
    if (const pugi::xml_node title = head.child("title")) c.root.text = title.child_value();
    if (const pugi::xml_node r = head.child(rootElement.c_str())) {
        c.root.image = r.attribute("image").as_string("Root");
        // An out-of-range root type is pulled to the nearest limit, so 40000 becomes 32767; an
        // outline's type is instead rejected and noted.
        c.root.type = static_cast<int16_t>(std::clamp(r.attribute("type").as_int(0), -32768, 32767));
        c.root.tag = r.attribute("_note").as_string();
    }
    std::unordered_set<int64_t> expandedLines;
    {
        // A missing head or expansionState gives a null node whose text is "", so the set stays
        // empty and the whole tree is collapsed.
        const std::string_view list = head.child("expansionState").child_value();
        size_t i = 0;
        while (i < list.size()) {
            while (i < list.size() && (list[i] == ',' || list[i] == ' ' || list[i] == '\t' || list[i] == '\n')) ++i;
            int64_t v = 0;
            const auto [end, ec] = std::from_chars(list.data() + i, list.data() + list.size(), v);
            if (ec != std::errc()) {
                while (i < list.size() && list[i] != ',') ++i;  // not a number: skipped
                continue;
            }
            expandedLines.insert(v);
            i = static_cast<size_t>(end - list.data());
        }
    }

    int64_t count = 0, attrNodes = 0, otherElements = 0;
    std::set<std::string> attrNames;
    std::vector<bool> shownAt;
    int64_t line = 0;
    struct Frame {
        pugi::xml_node next;
        int32_t depth;
    };
    // An explicit stack replaces recursion, so deep nesting uses heap memory and not the call
    // stack. Each frame holds the next sibling to visit at its depth.
    std::vector<Frame> stack{{body.first_child(), 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        const pugi::xml_node e = f.next;
        if (!e) {
            stack.pop_back();
            continue;
        }
        // The frame is advanced and its depth copied before anything is pushed, since push_back
        // may move the frames and leave f dangling.
        f.next = e.next_sibling();
        const int32_t depth = f.depth;
        if (e.type() != pugi::node_element) continue;  // text between outlines, comments
        if (std::string_view(e.name()) != "outline") {
            // Its children are not visited, so outlines nested inside such an element are neither
            // read nor counted.
            ++otherElements;
            continue;
        }
        // Past the limit nodes are no longer stored, but their children are still walked so that
        // TooManyNodes can report the full number.
        if (++count > kMaxNodeCount) {
            stack.push_back({e.first_child(), depth + 1});
            continue;
        }
        OutlineNode n;
        n.depth = depth;
        const pugi::xml_attribute text = e.attribute("text");
        const pugi::xml_attribute title = e.attribute("title");
        // title serves only when text is absent; an empty text attribute still gives an empty
        // name.
        n.text = text ? text.value() : title.value();
        n.tag = e.attribute("_note").value();
        n.image = "Close";
        bool unknown = false;
        for (const pugi::xml_attribute a : e.attributes()) {
            const std::string_view name = a.name();
            // Feed readers write the name twice, as text and as title.
            if (name == "text" || name == "_note" ||
                (name == "title" && (!text || std::string_view(a.value()) == text.value())))
                continue;
            if (name == imageAttr) {
                n.image = a.value();
                continue;
            }
            if (name == typeAttr) {
                int v = 0;
                const std::string_view s = a.value();
                const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                // The whole value must be a number that fits 16 bits. Otherwise control falls
                // through and the attribute is noted as left out, with the type unchanged.
                if (ec == std::errc() && end == s.data() + s.size() && v >= -32768 && v <= 32767) {
                    n.type = static_cast<int16_t>(v);
                    continue;
                }
            }
            unknown = true;
            attrNames.insert(std::string(name));
        }
        // Counts outlines, not attributes: one outline with three unknown attributes adds 1 here
        // and up to three names to the set.
        if (unknown) ++attrNodes;
        const auto d = static_cast<size_t>(depth);
        const bool shown = d == 0 || (d <= shownAt.size() && shownAt[d - 1]);
        if (shown) ++line;
        // Same numbering as in opmlText. A listed line under a collapsed parent cannot occur, as
        // hidden outlines do not advance the count.
        const bool open = shown && expandedLines.contains(line);
        shownAt.resize(d + 1);
        shownAt[d] = open;
        c.nodes.push_back(std::move(n));
        c.expanded.push_back(open);
        stack.push_back({e.first_child(), depth + 1});
    }
    if (count > kMaxNodeCount) throw TooManyNodes(count);
    if (attrNodes > 0) {
        std::string names;
        int shownNames = 0;
        for (const std::string& n : attrNames) {
            // The set is sorted and free of duplicates, so the note shows the first eight names in
            // order, then "...".
            if (++shownNames > 8) {
                names += ", ...";
                break;
            }
            names += (names.empty() ? "" : ", ") + n;
        }
        c.notes.push_back(std::to_string(attrNodes) + (attrNodes == 1 ? " outline has" : " outlines have") +
                          " attributes that a tree node cannot hold, which were left out: " + names);
    }
    if (otherElements > 0)
        c.notes.push_back(std::to_string(otherElements) +
                          (otherElements == 1 ? " element in the body is not an outline and was"
                                              : " elements in the body are not outlines and were") +
                          " left out");
    return c;
}

bool writeOpmlTree(TreeDocument& doc, const std::string& path) {
    return writeContentFile(path, opmlText(contentOf(doc)), kWritePrefix);
}

bool openOpmlTree(TreeDocument& doc, const std::string& path) {
    return readContent(doc, path, parseOpmlTree, kReadPrefix);
}

FormatLoss opmlLoss(const TreeDocument& doc) {
    FormatLoss loss;
    loss.file = "An OPML file";
    const TreeContent c = contentOf(doc);
    const int32_t bad = c.countNodes([](const OutlineNode& n) { return !xmlCanHold(n.text) || !xmlCanHold(n.tag) || !xmlCanHold(n.image); });
    if (bad > 0)
        loss.items.push_back({bad, std::to_string(bad) + (bad == 1 ? " node has" : " nodes have") +
                                       " NUL characters that OPML cannot keep"});
    // The title is element text, in which XML reads every CR as a line break.
    if (xmlCanHold(c.root.text) && c.root.text.find('\r') != std::string::npos)
        loss.items.push_back({1, "the root's name holds a CR, which the title reads back as a line break"});
    return loss;
}

}  // namespace frondel

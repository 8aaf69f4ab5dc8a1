#include "formats/formatloss.h"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/document.h"
#include "support/dirlist.h"

namespace frondel {

namespace {

// Positions inside the text the XML reader still has to read are 16-bit: a construct
// whose end lies further than this many characters from its start stops the read.
constexpr int64_t kMaxXmlPosition = 32767;

int64_t charCount(std::string_view s) {
    int64_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

int16_t typeOf(const TreeDocument& doc, const TreeNode* n) {
    (void)doc;
    const cData* d = n->record();
    return d ? d->objtype() : 0;
}

// The root of a new tree, as every reader leaves it.
bool isNewRoot(const TreeDocument& doc, const TreeNode* root) {
    return root->text() == "Root" && root->image() == "Root" && root->tag().empty() && typeOf(doc, root) == 0;
}

void addItem(FormatLoss& loss, int32_t nodes, std::string text) {
    if (nodes > 0) loss.items.push_back({nodes, std::move(text)});
}

// "1 node has" / "4 nodes have" and the like: the count and the word that fits it.
std::string counted(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How the XML writer writes a node, by its image.
enum class XmlKind { Element, Leaf, Attrib, Comment, Cdata };

XmlKind xmlKind(std::string_view image) {
    if (image == "Leaf") return XmlKind::Leaf;
    if (image == "Attrib") return XmlKind::Attrib;
    if (image == "Comment") return XmlKind::Comment;
    if (image == "Cdata") return XmlKind::Cdata;
    return XmlKind::Element;
}

// Whether the XML writer puts this node's text into its parent's start tag: the first
// child of an element below the document element, with the image "Attrib".
bool inStartTag(const TreeNode* n, int32_t depth) {
    const TreeNode* p = n->parent();
    return depth >= 3 && xmlKind(n->image()) == XmlKind::Attrib && p && p->firstChild() == n &&
           xmlKind(p->image()) == XmlKind::Element;
}

// Whether a node below the document element reads back from XML as it is (its own text,
// kind and place; tags, types and images are counted apart). depth: 1 for a top-level
// node, so nodes of the body have 2 and more.
bool xmlKeepsContent(const TreeNode* n, int32_t depth) {
    const std::string_view text = n->text();
    const int64_t chars = charCount(text);
    switch (xmlKind(n->image())) {
    case XmlKind::Element: {
        // The name is checked apart; the tag's ">" must be within the reader's reach.
        int64_t tagChars = 1 + chars;
        const TreeNode* first = n->firstChild();
        if (first && inStartTag(first, depth + 1)) tagChars += 1 + charCount(first->text());
        return tagChars + 1 <= kMaxXmlPosition;
    }
    case XmlKind::Attrib:
        // Kept only inside its element's start tag, as all of the tag after the name.
        return inStartTag(n, depth) && n->childCount() == 0 && !text.empty() && !has(text, ">") &&
               text.back() != '/' && !hasLineBreak(text);
    case XmlKind::Leaf: {
        if (n->childCount() > 0 || has(text, "<") || hasLineBreak(text)) return false;
        if (text.find_first_not_of(" \t") == std::string_view::npos) return false;  // dropped
        if (chars + 1 > kMaxXmlPosition) return false;
        // Text written right after another text line reads back joined to it.
        const TreeNode* prev = n->previous();
        if (prev && !inStartTag(prev, depth)) {
            const XmlKind k = xmlKind(prev->image());
            if (k == XmlKind::Leaf || k == XmlKind::Attrib) return false;
        }
        return true;
    }
    case XmlKind::Comment:
        // The comment ends at the first "-->", which must not overlap its "<!--".
        return n->childCount() == 0 && !text.empty() && !has(text, "-->") && !text.starts_with(">") &&
               !text.starts_with("->") && !hasLineBreak(text) && 4 + chars + 1 <= kMaxXmlPosition;
    case XmlKind::Cdata:
        return n->childCount() == 0 && !text.empty() && !has(text, "]]>") && !hasLineBreak(text) &&
               9 + chars + 1 <= kMaxXmlPosition;
    }
    return false;
}

// Whether the start and end tags written for an element give its name back: the tag ends
// at the first ">", the name at the first space, a "/" before the ">" makes an empty
// element, and a "<" followed by "?", "!--", "![CDATA[" or "/" is read as other markup.
// An empty name reads back as "newNode".
bool xmlKeepsName(const TreeNode* n, int32_t depth) {
    const std::string_view name = n->text();
    if (name.empty() || name.find_first_of(" >\r\n") != std::string_view::npos) return false;
    if (name.starts_with("?") || name.starts_with("!--") || name.starts_with("![CDATA[") || name.starts_with("/"))
        return false;
    const TreeNode* first = n->firstChild();
    return name.back() != '/' || (first && inStartTag(first, depth + 1));
}

// Calls f(node, depth) for every node below root, parents first, in tree order; depth 1
// for root's children.
template <class F>
void forEachBelow(const TreeNode* root, F&& f) {
    const Preorder walk = preorder(root);
    for (auto it = ++walk.begin(); it != walk.end(); ++it) f(static_cast<const TreeNode*>(*it), it.depth());
}

}  // namespace

std::string FormatLoss::heading() const { return file + " cannot hold this tree exactly:"; }

std::vector<std::string> FormatLoss::lines() const {
    std::vector<std::string> out;
    for (const Item& i : items) out.push_back(i.text);
    return out;
}

FormatLoss textTreeLoss(const TreeDocument& doc) {
    FormatLoss loss;
    loss.file = "A text tree file";
    const TreeNode* root = doc.root();
    if (!root) return loss;
    int32_t bars = 0, spaces = 0, breaks = 0, images = 0;
    const auto check = [&](const TreeNode* n) {
        const std::string_view text = n->text();
        const std::string_view image = n->image();
        if (has(text, "|"))
            ++bars;
        else if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
            ++spaces;
        if (hasLineBreak(text) || hasLineBreak(image) || hasLineBreak(n->tag())) ++breaks;
        if (image.empty() || image == "_" || has(image, "|")) ++images;
    };
    // The root line holds the root's fields as a node line holds a node's.
    check(root);
    forEachBelow(root, [&](const TreeNode* n, int32_t) { check(n); });
    const auto nodes = [](int32_t n) { return counted(n, "node has", "nodes have"); };
    addItem(loss, bars, nodes(bars) + " names holding \"|\" that the text tree cannot keep");
    addItem(loss, spaces, nodes(spaces) + " names with spaces at either end that the text tree cannot keep");
    addItem(loss, breaks, nodes(breaks) + " line breaks that the text tree cannot keep");
    addItem(loss, images, nodes(images) + " images that the text tree cannot keep");
    return loss;
}

FormatLoss xmlLoss(const TreeDocument& doc) {
    FormatLoss loss;
    loss.file = "An XML file";
    const TreeNode* root = doc.root();
    if (!root) return loss;
    int32_t tagsTypes = 0, icons = 0, spacedNames = 0, names = 0, content = 0;
    const bool rootKept = root->text() == "Root" && root->image() == "Root";
    if (!root->tag().empty() || typeOf(doc, root) != 0) ++tagsTypes;
    // The file has one document element, "ROOT", standing for every top-level node: their
    // names are not written and their children become its children.
    const auto& top = root->children();
    const bool oneRootElement = top.size() == 1 && top.front()->text() == "ROOT" &&
                                xmlKind(top.front()->image()) == XmlKind::Element;
    int64_t movedUp = 0;
    for (const TreeNode* t : top) movedUp += t->childCount();
    forEachBelow(root, [&](const TreeNode* n, int32_t depth) {
        if (!n->tag().empty() || typeOf(doc, n) != 0) ++tagsTypes;
        const std::string_view image = n->image();
        const XmlKind kind = xmlKind(image);
        if (kind == XmlKind::Element && image != "Close" && image != "Open") ++icons;
        if (depth == 1) return;  // its text is not written: the document element stands for it
        if (kind == XmlKind::Element && !xmlKeepsName(n, depth)) ++(has(n->text(), " ") ? spacedNames : names);
        if (!xmlKeepsContent(n, depth)) ++content;
    });
    if (!oneRootElement && !top.empty()) {
        const auto dropped = static_cast<int32_t>(top.size());
        if (dropped == 1 && movedUp > 0) {
            addItem(loss, 1, "1 top-level node is renamed ROOT (XML keeps one ROOT element)");
        } else {
            std::string text = counted(dropped, "top-level node is dropped", "top-level nodes are dropped");
            if (movedUp > 0)
                text += std::string(dropped == 1 ? " and its " : " and their ") +
                        counted(movedUp, "child moves up", "children move up") + " into one ROOT element";
            addItem(loss, dropped, text);
        }
    }
    addItem(loss, spacedNames,
            counted(spacedNames, "name with spaces is split", "names with spaces are split") +
                " (what follows the first space becomes an attribute)");
    addItem(loss, names,
            counted(names, "name is", "names are") + " changed: XML cannot hold " + (names == 1 ? "it" : "them") +
                " as an element name");
    const auto nodes = [](int32_t n) { return counted(n, "node has", "nodes have"); };
    addItem(loss, tagsTypes, nodes(tagsTypes) + " tags or types that XML cannot keep");
    addItem(loss, icons, nodes(icons) + " icons that XML cannot keep");
    addItem(loss, content, nodes(content) + " texts, comments or attributes that XML would read back changed");
    addItem(loss, rootKept ? 0 : 1, "the root's name or image is lost (it reads back as Root)");
    return loss;
}

FormatLoss nodeXmlLoss(const TreeDocument& doc) {
    FormatLoss loss;
    loss.file = "An XML file of NODE elements";
    const TreeNode* root = doc.root();
    if (!root) return loss;
    int32_t nodes = 0;
    forEachBelow(root, [&](const TreeNode*, int32_t) { ++nodes; });
    addItem(loss, nodes,
            counted(nodes, "node is", "nodes are") +
                " written as numbered NODE elements with their names only, which read back as elements named "
                "NODE1, NODE2, ..., not as this tree");
    if (!isNewRoot(doc, root)) addItem(loss, 1, "the root's name, image, tag or type is lost");
    return loss;
}

namespace {

bool isIniBlank(char c) { return c == ' ' || c == '\t'; }

// The name an INI section header "[" text "]" reads back as: the header line ends at the
// first line break, the name at the first "]", without blanks at either end.
std::string_view iniSectionName(std::string_view text) {
    text = text.substr(0, text.find_first_of("\r\n"));
    text = text.substr(0, text.find(']'));
    while (!text.empty() && isIniBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isIniBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Whether the entry line text "=" tag reads back as this text and tag: the line, without
// blanks at either end, must not be a comment or a header, and is cut at every "=" with
// the empty pieces skipped (the first piece the name, the second the value).
bool iniKeepsEntry(std::string_view text, std::string_view tag) {
    if (text.empty() || has(text, "=") || hasLineBreak(text) || hasLineBreak(tag) || has(tag, "=")) return false;
    if (isIniBlank(text.front()) || text.front() == ';' || text.front() == '[') return false;
    return tag.empty() || !isIniBlank(tag.back());
}

}  // namespace

FormatLoss iniLoss(const TreeDocument& doc) {
    FormatLoss loss;
    loss.file = "An INI file";
    const TreeNode* root = doc.root();
    if (!root) return loss;
    int32_t droppedSections = 0, renamedSections = 0, movedUp = 0, entries = 0, tagsTypes = 0, images = 0;
    std::unordered_set<std::string> seen;  // section names as read back, without letter case
    bool sectionDropped = false;           // the entries of a dropped section go with it
    forEachBelow(root, [&](const TreeNode* n, int32_t depth) {
        const std::string_view text = n->text();
        const std::string_view image = n->image();
        // A section has no value: its tag is lost with any type.
        if (typeOf(doc, n) != 0 || (depth == 1 && !n->tag().empty())) ++tagsTypes;
        if (depth == 1) {
            if (image != "Close" && image != "Open") ++images;
            const std::string_view name = iniSectionName(text);
            sectionDropped = name.empty() || !seen.insert(foldCase(name)).second;
            if (sectionDropped)
                ++droppedSections;
            else if (name != text)
                ++renamedSections;
            return;
        }
        if (sectionDropped) return;  // counted with its section
        if (image != "Leaf") ++images;
        if (depth > 2) ++movedUp;
        if (!iniKeepsEntry(text, n->tag())) ++entries;
    });
    addItem(loss, droppedSections,
            counted(droppedSections, "section is dropped with its entries", "sections are dropped with their entries") +
                " (an empty or repeated name)");
    addItem(loss, renamedSections,
            counted(renamedSections, "section name changes", "section names change") +
                " (blanks at either end, \"]\" or a line break)");
    addItem(loss, movedUp,
            counted(movedUp, "node below the second level moves", "nodes below the second level move") +
                " up into their section");
    addItem(loss, entries,
            counted(entries, "entry reads", "entries read") +
                " back changed or not at all (an empty name, \"=\", a line break, blanks at the ends, or a name "
                "starting with \";\" or \"[\")");
    const auto nodes = [](int32_t n) { return counted(n, "node has", "nodes have"); };
    addItem(loss, tagsTypes, nodes(tagsTypes) + " tags or types that INI cannot keep");
    addItem(loss, images, nodes(images) + " images that INI cannot keep");
    if (!isNewRoot(doc, root)) addItem(loss, 1, "the root's name, image, tag or type is lost");
    return loss;
}

}  // namespace frondel

#include "formats/formatloss.h"

#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"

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

void addItem(FormatLoss& loss, int32_t nodes, std::string what) {
    if (nodes > 0) loss.items.push_back({nodes, std::move(what)});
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

std::vector<std::string> FormatLoss::lines() const {
    std::vector<std::string> out;
    for (const Item& i : items)
        out.push_back(std::to_string(i.nodes) + (i.nodes == 1 ? " node has " : " nodes have ") + i.what);
    return out;
}

FormatLoss textTreeLoss(const TreeDocument& doc) {
    FormatLoss loss;
    const TreeNode* root = doc.root();
    if (!root) return loss;
    int32_t bars = 0, spaces = 0, breaks = 0, images = 0;
    forEachBelow(root, [&](const TreeNode* n, int32_t) {
        const std::string_view text = n->text();
        const std::string_view image = n->image();
        if (has(text, "|"))
            ++bars;
        else if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
            ++spaces;
        if (hasLineBreak(text) || hasLineBreak(image) || hasLineBreak(n->tag())) ++breaks;
        if (image.empty() || image == "_" || has(image, "|")) ++images;
    });
    addItem(loss, isNewRoot(doc, root) ? 0 : 1,
            "(the root) a name, image, tag or type that the text tree cannot keep");
    addItem(loss, bars, "names holding \"|\" that the text tree cannot keep");
    addItem(loss, spaces, "names with spaces at either end that the text tree cannot keep");
    addItem(loss, breaks, "line breaks that the text tree cannot keep");
    addItem(loss, images, "images that the text tree cannot keep");
    return loss;
}

FormatLoss xmlLoss(const TreeDocument& doc) {
    FormatLoss loss;
    const TreeNode* root = doc.root();
    if (!root) return loss;
    int32_t tagsTypes = 0, icons = 0, names = 0, topLevel = 0, content = 0;
    const bool rootKept = root->text() == "Root" && root->image() == "Root";
    if (!root->tag().empty() || typeOf(doc, root) != 0) ++tagsTypes;
    // The file has one document element, "ROOT", standing for every top-level node.
    const auto& top = root->children();
    const bool oneRootElement = top.size() == 1 && top.front()->text() == "ROOT" &&
                                xmlKind(top.front()->image()) == XmlKind::Element;
    if (!oneRootElement) topLevel = static_cast<int32_t>(top.size());
    forEachBelow(root, [&](const TreeNode* n, int32_t depth) {
        if (!n->tag().empty() || typeOf(doc, n) != 0) ++tagsTypes;
        const std::string_view image = n->image();
        const XmlKind kind = xmlKind(image);
        if (kind == XmlKind::Element && image != "Close" && image != "Open") ++icons;
        if (depth == 1) return;  // its text is not written: the document element stands for it
        if (kind == XmlKind::Element && !xmlKeepsName(n, depth)) ++names;
        if (!xmlKeepsContent(n, depth)) ++content;
    });
    addItem(loss, rootKept ? 0 : 1, "(the root) a name or image that XML cannot keep");
    addItem(loss, tagsTypes, "tags or types that XML cannot keep");
    addItem(loss, icons, "icons that XML cannot keep");
    addItem(loss, names, "names that XML would split or rename");
    addItem(loss, topLevel, "top-level names that XML cannot keep (it keeps one ROOT element)");
    addItem(loss, content, "texts, comments or attributes that XML would read back changed");
    return loss;
}

}  // namespace frondel

/*
 * Moves a whole tree between an open document and plain values, and wraps the file work so that
 * failures end in a message box and a return value. A read goes through loadContent, which touches
 * no document, then replaceContent, then showContentNotes; readContent chains the three. The nodes
 * and expanded vectors are parallel: contentOf fills both through add, and replaceContent pairs
 * them again by position in a preorder walk.
 */
#include "formats/treecontent.h"

#include <utility>

#include "document/document.h"
#include "formats/importnode.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/textfile.h"

namespace frondel {

// Both vectors grow together, index for index. replaceContent expands nothing for a node whose
// flag is missing.
void TreeContent::add(int32_t depth, std::string text, std::string tag, std::string image, int16_t type,
                      bool isExpanded) {
    nodes.push_back({depth, std::move(text), std::move(tag), std::move(image), type});
    expanded.push_back(isExpanded);
}

namespace {

// A node without a record counts as type 0.
int16_t typeOf(const TreeNode* n) {
    const cData* d = n->record();
    return d ? d->objtype() : 0;
}

}  // namespace

TreeContent contentOf(const TreeDocument& doc) {
    TreeContent c;
    const TreeNode* root = doc.root();
    if (!root) return c;
    c.root = {0, std::string(root->text()), std::string(root->tag()), std::string(root->image()), typeOf(root)};
    const Preorder walk = preorder(root);
    // The walk begins at the root, which c.root already holds, so its first step is skipped and
    // walk depth 1 becomes outline depth 0.
    for (auto it = ++walk.begin(); it != walk.end(); ++it) {
        const TreeNode* n = *it;
        c.add(it.depth() - 1, std::string(n->text()), std::string(n->tag()), std::string(n->image()), typeOf(n),
              n->expanded());
    }
    return c;
}

void replaceContent(TreeDocument& doc, const TreeContent& content) {
    // Has to come before resetToRoot, which gives up the old tree.
    if (content.nodes.size() > static_cast<size_t>(kMaxNodeCount)) throw AppError(err::Overflow);
    TreeDocument::Batch batch(doc);
    doc.resetToRoot();
    TreeNode* root = doc.root();
    root->setText(content.root.text);
    root->setImage(content.root.image);
    root->setTag(content.root.tag);
    root->setType(content.root.type);
    pasteOutline(doc, root, content.nodes);
    // The nodes went in in tree order: the same walk meets them in the order of expanded.
    size_t i = 0;
    const Preorder walk = preorder(root);
    // A flag on a childless node is dropped, and an expanded vector shorter than nodes is not read
    // past its end.
    for (auto it = ++walk.begin(); it != walk.end(); ++it, ++i)
        if (i < content.expanded.size() && content.expanded[i] && (*it)->childCount() > 0) (*it)->setExpanded(true);
    doc.markSaved();
}

std::string lineAndColumn(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::optional<TreeContent> loadContent(const std::string& path, ContentParser parse, const char* prefix) {
    std::string bytes;
    try {
        bytes = readFileBytes(path);
    } catch (...) {
        msgBox(prefix + currentErrorDescription());
        return std::nullopt;
    }
    try {
        return parse(bytes);
    } catch (const ContentError& e) {
        msgBox(prefix + path + ": " + e.where + ": " + e.what);
    } catch (const TooManyNodes& e) {
        msgBox(prefix + path + ": the file holds " + std::to_string(e.nodes()) + " nodes; a tree holds at most " +
               std::to_string(kMaxNodeCount));
    } catch (...) {
        msgBox(prefix + path + ": " + currentErrorDescription());
    }
    return std::nullopt;
}

bool showContentNotes(const TreeContent& content, const std::string& path, const char* prefix) {
    if (content.notes.empty()) return true;
    std::string text = prefix + path + " was read, but not all of it has a place in the tree:";
    for (const std::string& n : content.notes) text += "\r\n" + n;
    msgBox(text);
    return false;
}

bool readContent(TreeDocument& doc, const std::string& path, ContentParser parse, const char* prefix) {
    const std::optional<TreeContent> content = loadContent(path, parse, prefix);
    if (!content) return false;
    try {
        replaceContent(doc, *content);
    } catch (...) {
        msgBox(prefix + path + ": " + currentErrorDescription());
        return false;
    }
    // False does not mean an unchanged document here: with notes to show, the tree has already
    // been replaced.
    return showContentNotes(*content, path, prefix);
}

bool writeContentFile(const std::string& path, std::string_view bytes, const char* prefix) {
    try {
        atomicWriteFile(path, bytes);
        return true;
    } catch (...) {
        msgBox(prefix + currentErrorDescription());
        return false;
    }
}

}  // namespace frondel

#include "formats/importnode.h"

#include "document/document.h"
#include "support/errors.h"
#include "support/platform.h"
#include "winsys/treeview.h"

namespace frondel::importer {

void reportAddNode(const std::string& text) {
    const AppError e = currentError();
    msgBox("AddNode:" + text + " error:" + std::to_string(e.number()) + "-" + e.description());
}

TreeNode* addNode(TreeDocument& doc, TreeView& tv, TreeNode* parent, const std::string& key,
                  const std::string& text, const std::string& tag, const std::string& image) {
    const std::string name = text.empty() ? std::string("newNode") : text;
    const std::string& picture = image.empty() ? std::string("Close") : image;
    bool recordAdded = false, counted = false;
    try {
        if (!parent) throw AppError(err::ObjectNotSet);
        if (key.empty()) throw AppError(err::InvalidKey);
        doc.nodeData.add(key);
        recordAdded = true;
        doc.incNodeCount();
        counted = true;
        TreeNode* n = tv.add(parent, key, name, picture);
        n->setTag(tag);
        doc.treeModified = true;
        return n;
    } catch (...) {
        if (counted) doc.decNodeCount();
        if (recordAdded) doc.nodeData.remove(key);
        reportAddNode(name);
        return nullptr;
    }
}

BatchGuard::BatchGuard(TreeView& tv) : tv_(tv) { tv_.beginBatch(); }
BatchGuard::~BatchGuard() { tv_.endBatch(); }

}  // namespace frondel::importer

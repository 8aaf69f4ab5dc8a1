// The node-adding step shared by the importers (cIni, cDir, cHier): one record of type 0,
// one tree-view node, one count, treeModified; a failure reported as "AddNode:..." with
// nothing of the node left behind.
#pragma once

#include <string>

namespace frondel {

class TreeDocument;
class TreeNode;
class TreeView;

namespace importer {

// Adds the node as the last child of parent with the given key (which must not be ""),
// text ("" becomes "newNode"), tag and image ("" becomes "Close"). On failure shows
// "AddNode:" + text + " error:" + number + "-" + description and returns nullptr; a record
// or count added before the failing step is taken back.
TreeNode* addNode(TreeDocument& doc, TreeView& tv, TreeNode* parent, const std::string& key,
                  const std::string& text, const std::string& tag, const std::string& image);

// Shows the "AddNode:" box for the error being handled (inside a catch block).
void reportAddNode(const std::string& text);

// Groups a reader's tree changes into one batch for the tree view's observers.
class BatchGuard {
public:
    explicit BatchGuard(TreeView& tv);
    ~BatchGuard();
    BatchGuard(const BatchGuard&) = delete;
    BatchGuard& operator=(const BatchGuard&) = delete;

private:
    TreeView& tv_;
};

}  // namespace importer
}  // namespace frondel

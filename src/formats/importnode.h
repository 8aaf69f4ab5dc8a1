// The node-adding step shared by the importers (cIni, cDir, cHier): one counted node with
// a record of type 0; a failure reported as "AddNode:..." with nothing of the node left
// behind.
#pragma once

#include <string>

namespace frondel {

class TreeDocument;
class TreeNode;

namespace importer {

// Adds the node as the last child of parent with the given key (which must not be ""),
// text ("" becomes "newNode"), tag and image ("" becomes "Close"). On failure shows
// "AddNode:" + text + " error:" + number + "-" + description and returns nullptr.
TreeNode* addNode(TreeDocument& doc, TreeNode* parent, const std::string& key, const std::string& text,
                  const std::string& tag, const std::string& image);

// Shows the "AddNode:" box for the error being handled (inside a catch block).
void reportAddNode(const std::string& text);

}  // namespace importer
}  // namespace frondel

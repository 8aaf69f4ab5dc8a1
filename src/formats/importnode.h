// The node-adding step shared by the importers (cIni, cDir, cHier): one counted node with
// a record of type 0; a failure reported as "AddNode:..." with nothing of the node left
// behind.
#pragma once

#include <string>
#include <vector>

namespace frondel {

class TreeDocument;
class TreeNode;

namespace importer {

// Adds the node as the last child of parent with the given key (which must not be ""),
// text ("" becomes "newNode"), tag and image ("" becomes "Close"). On failure tells
// "AddNode:" + text + " error:" + number + "-" + description (into messages, or as a
// box without them) and returns nullptr.
TreeNode* addNode(TreeDocument& doc, TreeNode* parent, const std::string& key, const std::string& text,
                  const std::string& tag, const std::string& image, std::vector<std::string>* messages);

// Tells the "AddNode:" message for the error being handled (inside a catch block).
void reportAddNode(const std::string& text, std::vector<std::string>* messages);

}  // namespace importer
}  // namespace frondel

// cHier: builds a tree from a separated text file, one node per line:
//
//   <parent>SEP<name>SEP<text...>
//
// The node gets the key name + "_", the text name, the tag everything after the separator
// that ends the name (leading spaces removed; "" when the name is the last field) and the
// image "Close". Its parent is the root node when <parent> is "Root" or "0", else the node
// whose key is <parent> + "_", which must come earlier in the file. Fields are cut with
// empty fields skipped. A line whose first character is "#" is a comment.
//
// Failures: a file that cannot be opened throws AppError to the caller. Any later failure
// (a parent that is not in the tree, for example) shows "errread" and ends the import;
// the nodes added so far stay. A node that cannot be added (its key already in the tree)
// is reported with "AddNode:..." and the import goes on.
#pragma once

#include <string>
#include <vector>


namespace frondel {

class TreeDocument;
class TreeNode;

class cHier {
public:
    // Nodes go with their records and counts into doc (not owned).
    explicit cHier(TreeDocument& doc) : doc_(doc) {}

    // Where the messages go (not owned); nullptr: each is shown as a box.
    std::vector<std::string>* messages = nullptr;

    // Sets the document's node count to 0 and adds the nodes of filename, whose fields are
    // separated by sep, to the document. Returns true when the whole file was read.
    bool InSeparatedFile(const std::string& filename, const std::string& sep);

    // Adds a node with the given key: "" text becomes "newNode", "" image "Close"; record,
    // count. Reports "AddNode:..." and returns nullptr on failure.
    TreeNode* insertNode(TreeNode* parent, const std::string& key,
                         const std::string& text, const std::string& tag,
                         const std::string& image);

private:
    TreeDocument& doc_;  // not owned
};

}  // namespace frondel

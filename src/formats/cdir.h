// cDir: copies a folder tree of the file system into the tree view.
//
// Every folder becomes a node (key: its full path followed by the native separator, text:
// its name, image "Close") and every ordinary file that matches the pattern a leaf (key:
// its full path, image "Leaf"). A folder's subfolders come before its files, each group
// sorted by name without regard to case, so importing the same folder always gives the
// same tree. Symbolic links are never followed (a link to a folder is neither listed nor
// entered), only folders and ordinary files are listed, and names beginning with "." are
// hidden and left out.
//
// Failures: a folder that cannot be listed ends the scan with AppError thrown to the
// caller (the nodes added so far stay). A node that cannot be added (a key already in
// the tree, for example when the same folder is imported twice) is reported with
// "AddNode:..." and the scan goes on. A folder is read under the node that holds its key;
// when no node does (records are keyed without regard to case, so of two folders "A" and
// "a" side by side only the first gets a node), its content is left out.
#pragma once

#include <string>
#include <vector>


namespace frondel {

class TreeDocument;
class TreeNode;

class cDir {
public:
    // Nodes go with their records and counts into doc (not owned).
    explicit cDir(TreeDocument& doc) : doc_(doc) {}

    // Where the messages go (not owned); nullptr: each is shown as a box.
    std::vector<std::string>* messages = nullptr;

    // Adds the folders and the files matching Ext ("*.*" for all) of the folder DrivePath
    // under parentNode, then the content of each folder under its node, to any depth
    // (the walk is iterative). DrivePath may use either separator; a missing final
    // separator is supplied. level is a decimal text that goes up by one per folder level.
    // Pending window events run (platform().doEvents()) once for every folder read.
    void readDir(TreeNode* parentNode, const std::string& DrivePath,
                 const std::string& Ext, const std::string& level);

    // Adds a node with the given key: "" text becomes "newNode", "" image "Close"; record,
    // count. Reports "AddNode:..." and returns nullptr on failure.
    TreeNode* insertNode(TreeNode* parent, const std::string& key,
                         const std::string& text, const std::string& tag,
                         const std::string& image);

private:
    TreeDocument& doc_;  // not owned
};

}  // namespace frondel

// cIni: an INI file (sections of key=value lines) to and from the tree, and its printout.
//
// Tree shape under the root node (key "Root"):
//   a child of the root      a section: text = section name, tag "", image "Close"
//   a child of a section     an entry: text = key, tag = value, image "Leaf"
// Nodes deeper than entries are written and printed as further entries of their section.
//
// Reading takes the file whole: every section and every entry, whatever their length.
// An entry is cut at "=" with empty pieces skipped: its key is the first non-empty piece,
// its value the second ("=v" gives a leaf named v with an empty tag, "k=" an empty tag,
// "k=a=b" the value a).
//
// Failures: read lets a failure reach its caller (a node that cannot be added is reported
// by insertNode with "AddNode:..."); Save and printIni report "Errore.treeexpandall: " with
// the description and return false; a write that fails inside SaveNode is reported once
// with "error write". Saves go through a temporary file, so a failed Save leaves the old
// file as it was; a failed printout is thrown away, nothing of it is printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace frondel {

class Printer;
class TextWriter;
class TreeDocument;
class TreeNode;

class cIni {
public:
    // Nodes are added with their records and counts to doc (not owned); printouts go to
    // printer (not owned), nullptr meaning the platform's default printer.
    explicit cIni(TreeDocument& doc, Printer* printer = nullptr);

    // The key counter of this object's nodes, from 0 for each new object.
    int32_t keyCounter = 0;
    // Where the messages of read and Save go (not owned); nullptr: each is shown as a box.
    std::vector<std::string>* messages = nullptr;

    // Sets the document's node count to 0, then adds a node for every section of the
    // file under the document's root node and a leaf under it for every entry. A missing
    // or empty file adds nothing. Throws AppError when the file exists but cannot be
    // read, or the document has no root node.
    void read(const std::string& inifilename);

    // Writes "[" section "]" for every child of root and its entry lines below it to
    // filename, replacing the file. Returns true when the file was written.
    bool Save(const TreeNode* root, const std::string& filename);
    // Writes text "=" tag for every descendant of n, in tree order (level does not change
    // the lines). Reports a write failure ("error write") and stops.
    void SaveNode(const TreeNode* n, int16_t level, TextWriter& out);

    // Prints the tree below root in INI form and ends the job. Returns true when printed.
    bool printIni(const TreeNode* root);
    // Prints the lines of n's descendants: two spaces (level + 1) times, then at level 1
    // "[" text "]" in bold, deeper text "=" tag. Iterative. Throws AppError.
    void PrintIniNode(const TreeNode* n, int16_t level);

    // The node-adding routine of read: "" text becomes "newNode", "" image "Close"; ""
    // key gives nextKey at the child level of parent (0 under "Root", else the parent
    // key's first digit + 1), passing over keys that the tree already uses; record of
    // type 0, the node with its tag, count. Reports "AddNode:" text " error:" number "-"
    // description and returns nullptr on failure.
    TreeNode* insertNode(TreeNode* parent, const std::string& key,
                         const std::string& text, const std::string& tag,
                         const std::string& image);
    // ++keyCounter; level "_" counter with at least six digits. Overflow throws.
    std::string nextKey(int32_t level);

private:
    Printer& printer() const;
    TreeDocument& doc_;  // not owned
    Printer* printer_;   // not owned; nullptr: platform().printer()
};

}  // namespace frondel

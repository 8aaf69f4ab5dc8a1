// The text tree file: one node per line, fields separated by "|", lines ended by CR LF.
//
//   VERSION 1.00
//   0|<children of the root>|<root type>|<root text>|<root image>|<root tag>
//   <depth>|<children>|<type>|<text>|<image>|<tag>      one line per node, depth first
//
// Depth is 1 for a child of the root. The image "Open" is written as "Close"; on reading
// an image "_" or "" means "Close". The tag is everything after the fifth "|", so a tag may
// hold "|"; nothing is escaped, so a "|" in a node's text shifts the fields of its line.
// Node keys are not stored: every node read gets a new key from the document's counter,
// with the depth as its level. Between node lines, empty lines and lines beginning with
// "#" are skipped. The root line holds the root's own fields, written as they are (the
// root's image too); Open takes them back, reading under an existing root leaves it alone.
//
// Writing goes through a temporary file that replaces the target only when complete.
// Reading is iterative, so a file that announces a deep chain of children cannot exhaust
// the call stack; it ends in the reader's messages like any other short file.
//
// Failures are reported with these prefixes and the error's description:
//   "Errore.TreeRead.err1:"     the file is missing ("File inesistente") or cannot be opened
//   "Errore.TreeRead.errRead:"  a failure while reading the lines (the nodes read so far stay)
//   "Errore.TreeReadNodes: "    a node line cannot be read or split (also a file that ends
//                               before every announced child was read)
//   "Errore.TreeAddNodes: "     the node cannot be added to the tree view
//   "Errore.TreeAddClass: "     the record cannot be added, or reading the children failed
//   "Errore.treeexpandall: "    writing failed (the old file stays as it was)
// A failure while reading a node reports its message, then "Errore.TreeAddClass: " once for
// each enclosing node whose children were being read (at most kMaxEnclosingReports of them),
// then "Errore.TreeRead.errRead:". Of one read only the first message is shown, in an OK
// message box; the others go to the log (repeats summarised, see LogSummary). The box of a
// readTextTree that stopped early (on a file that is there and not empty) ends with a
// sentence saying in plain words how far the read got: the line it stopped at and the
// nodes the tree holds from the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace frondel {

class TextReader;
class TextWriter;
class TreeDocument;
class TreeNode;

// The version text the program writes.
inline constexpr const char* kTextTreeVersion = "1.00";
// How many enclosing levels repeat a reading failure at most, so that a failure at the
// bottom of a very deep chain does not fill the log with thousands of lines.
inline constexpr int32_t kMaxEnclosingReports = 100;

// Writes the whole tree of doc to path (replacing the file). Tells a failure (into
// messages, or as a box without them); returns true when the file was written.
bool writeTextTree(TreeDocument& doc, const std::string& path, const std::string& version,
                   std::vector<std::string>* messages = nullptr);

// writeTextTree(doc.currentFile, "1.00"); marks the tree saved when the file was written
// (a failed save leaves the tree marked as changed). Returns true on success.
bool saveTextTree(TreeDocument& doc);

// Reads the file at path under the existing root node, adding to what the tree holds
// (the root keeps its own text, image, tag and record; whether the tree counts as saved
// does not change).
// Tells every failure (into messages, or as boxes without them); returns true when the
// whole file was read.
bool readTextTree(TreeDocument& doc, const std::string& path, std::vector<std::string>* messages = nullptr);

// Reads the file at path as the tree of a new document, whose root holds no children yet
// (Open): as readTextTree, and the root also takes its text, image, tag and type from the
// file's root line, so that a tree written by writeTextTree comes back whole. A root line
// field that is missing keeps the root's value; an image "" or "_" is "Root"; a type that
// is not a number stops the read like a bad children count.
bool openTextTree(TreeDocument& doc, const std::string& path, std::vector<std::string>* messages = nullptr);

// Writes the node lines of n's descendants, n's children at depth level. Throws AppError.
void TVExpandSaveNode(TreeDocument& doc, const TreeNode* n, int32_t level, TextWriter& out);

// Reads one node line, adds that node under parent (key, count, tag, record with the type)
// and then reads its children, to any depth. Returns the node. A failure is reported
// (see above: one box, the rest in the log) and thrown again to the caller.
TreeNode* readTextNodes(TreeDocument& doc, TreeNode* parent, TextReader& in);

}  // namespace frondel

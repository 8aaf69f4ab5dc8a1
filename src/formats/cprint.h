// cPrint: prints a tree on the default printer as an indented list, one line per node.
//
// The root's text stands alone in bold at the left margin; every node below it is one
// regular line of four spaces per level (level + 1 blocks), its text, one space and its
// tag. Lines come in tree order: a node, its descendants, then its next sibling. An
// indent wider than the printer's page (Printer::pageColumns) is cut at the page's width,
// so a line costs the same at any depth and printing is linear in the nodes.
//
// Failures: TreePrint catches any printer failure, throws away what the job held so far
// (nothing of a failed printout reaches paper) and shows "Errore.treeexpandall: " with
// the error's description. TVPrintNode lets a failure reach its caller.
#pragma once

#include <cstdint>
#include <functional>

namespace frondel {

class Printer;
class TreeNode;

// Runs one print job on printer (nullptr: the platform's default printer, looked up when
// the job starts): body prints, then the document is ended. Any failure throws away what
// the job held so far (nothing of a failed printout reaches paper), puts the font back to
// regular and shows "Errore.treeexpandall: " with the error's description. Returns
// whether the job was sent.
bool runPrintJob(Printer* printer, const std::function<void(Printer&)>& body);

class cPrint {
public:
    // Prints on printer (not owned); nullptr means the platform's default printer,
    // looked up when printing starts.
    explicit cPrint(Printer* printer = nullptr) : printer_(printer) {}

    // Prints root in bold, the tree below it, and ends the print job. Reports failures.
    void TreePrint(const TreeNode* root);
    // Prints the lines of node's descendants, its children at indentation level. The
    // walk is iterative: no tree depth can exhaust the call stack. Throws AppError.
    void TVPrintNode(const TreeNode* node, int16_t level);

private:
    Printer& printer() const;
    Printer* printer_;  // not owned; nullptr: platform().printer()
};

}  // namespace frondel

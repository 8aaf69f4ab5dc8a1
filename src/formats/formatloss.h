// What a tree file format would not give back. Before the editor writes a tree, and
// before frondel-cli converts one, they ask whether reading the file again would give the
// same tree (texts, tags, types, images and the order and nesting of the nodes; keys are
// made anew by every reader, and whether a branch is expanded is not part of any file).
// When it would not, the user is told in plain words what would be lost and for how many
// nodes, and chooses whether to write the file anyway.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frondel {

class TreeDocument;

struct FormatLoss {
    // What the file is, as the heading names it: "An XML file", "A text tree file", ...
    std::string file;
    // One kind of loss: how many nodes it touches and the words that say it, a clause that
    // starts with the count ("4 names with spaces are split").
    struct Item {
        int32_t nodes = 0;
        std::string text;
    };
    std::vector<Item> items;  // only kinds that some node has, in a fixed order

    bool lossless() const { return items.empty(); }
    // "An XML file cannot hold this tree exactly:"
    std::string heading() const;
    // One line per kind, the item texts: "3 top-level nodes are dropped and their 12
    // children move up into one ROOT element".
    std::vector<std::string> lines() const;
};

// What a text tree file loses: a "|" in a node's text (it shifts the fields of its line),
// spaces at either end of a text (the reader trims them), line breaks in a text, image or
// tag, and an image that reads back as another ("" or "_") or holds "|". The root counts
// as any node: Open takes its fields from the file's root line.
FormatLoss textTreeLoss(const TreeDocument& doc);

// What an XML file loses: top-level nodes other than one "ROOT" element (the file has one
// document element, which stands for all of them: their names go and their children are
// its children), element names that the tags would split (a space) or change (a ">", an
// empty name, a name read as other markup), tags and types, images other than the
// dialect's ("Close", "Open", "Leaf", "Attrib", "Comment", "Cdata"), texts, comments,
// CDATA sections and attribute lists that would read back changed or elsewhere (merged,
// split, dropped, or taken for markup), and a root that is not the new tree's.
FormatLoss xmlLoss(const TreeDocument& doc);

// What the XML form of numbered NODE elements loses: it keeps only the names and their
// nesting for other programs, and reads back as elements named NODE1, NODE2, ..., never
// as the tree; only an empty tree is kept.
FormatLoss nodeXmlLoss(const TreeDocument& doc);

// What an INI file loses: sections are the top-level nodes ("Close", no tag, no type),
// entries their children ("Leaf", no type, the tag being the value); deeper nodes become
// entries of their section; section names and entry lines read back changed or dropped
// (empty or repeated names, blanks at the ends, "]", "=", ";" or "[" where the INI rules
// give them another meaning, line breaks); a root that is not the new tree's.
FormatLoss iniLoss(const TreeDocument& doc);

}  // namespace frondel

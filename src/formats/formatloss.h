// What a tree file format would not give back. Before the editor writes a tree, it asks
// whether reading the file again would give the same tree (texts, tags, types, images and
// the order of the nodes; keys are made anew by every reader, and whether a branch is
// expanded is not part of either file). When it would not, the user is told what would be
// lost and for how many nodes, and chooses whether to save anyway.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frondel {

class TreeDocument;

struct FormatLoss {
    // One kind of loss: how many nodes have it and what is lost, written to follow
    // "<n> node has" / "<n> nodes have" ("tags or types that XML cannot keep").
    struct Item {
        int32_t nodes = 0;
        std::string what;
    };
    std::vector<Item> items;  // only kinds that some node has, in a fixed order

    bool lossless() const { return items.empty(); }
    // One line per kind: "12 nodes have tags or types that XML cannot keep".
    std::vector<std::string> lines() const;
};

// What a text tree file loses: a "|" in a node's text (it shifts the fields of its line),
// spaces at either end of a text (the reader trims them), line breaks in a text, image or
// tag, an image that reads back as "Close" ("" or "_") or holds "|", and a root that is not
// the new tree's root (the reader keeps the root it has).
FormatLoss textTreeLoss(const TreeDocument& doc);

// What an XML file loses: tags and types, images other than the dialect's ("Close",
// "Open", "Leaf", "Attrib", "Comment", "Cdata"), element names that the tags would split or
// change (a space, a ">", an empty name, a name read as other markup),
// top-level nodes other than one "ROOT" element (the file has one document element), and
// texts, comments, CDATA sections and attribute lists that would read back changed or
// elsewhere (merged, split, dropped, or taken for markup).
FormatLoss xmlLoss(const TreeDocument& doc);

}  // namespace frondel

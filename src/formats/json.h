// The JSON tree file: one object per node, for scripts (jq and the like).
//
//   {
//     "format": "frondel-tree",
//     "version": 1,
//     "root": {"name": "Root", "tag": "", "type": 0, "image": "Root", "expanded": true,
//              "children": [ {"name": ..., "children": [...]}, ... ]}
//   }
//
// Every node object holds "name" (its text), "tag", "type" (the record's type number),
// "image", "expanded" and "children" (an array of node objects). On reading, a missing
// field takes its default ("" name and tag, type 0, image "Close", not expanded, no
// children; the root's name and image "Root"); a field of the wrong kind is an error naming where it is ("/root/children/2/
// name"); fields the tree has no place for are named in one message. Text is UTF-8; names
// that are not valid UTF-8 are written with U+FFFD in place of the bad bytes. The file is
// indented two spaces a level, except for a tree deeper than 100 levels, which is written
// on one line (indentation would make its file grow with the square of its depth).
#pragma once

#include <string>
#include <string_view>

#include "formats/formatloss.h"
#include "formats/treecontent.h"

namespace frondel {

class TreeDocument;

// The file's text for content (ends with a line break).
std::string jsonText(const TreeContent& content);
// The tree in text; throws ContentError (with a line and column, or the path of the
// field) or TooManyNodes.
TreeContent parseJsonTree(std::string_view text);

// Writes the tree of doc to path (replacing the file only when all was written). Reports
// a failure ("Errore.jsonWrite: "); true when written.
bool writeJsonTree(TreeDocument& doc, const std::string& path);
// Reads path as the new tree of doc (see readContent; prefix "Errore.jsonRead: ").
bool openJsonTree(TreeDocument& doc, const std::string& path);

// What a JSON file loses: only names, tags and images that are not valid UTF-8.
FormatLoss jsonLoss(const TreeDocument& doc);

}  // namespace frondel

// OPML 2.0 files, the outline form that outliners and feed readers exchange.
//
//   <opml version="2.0" xmlns:frondel="urn:frondel:tree">
//     <head><title>root's name</title><expansionState>1,4</expansionState></head>
//     <body>
//       <outline text="name" _note="tag" frondel:type="2" frondel:image="Leaf"> ... </outline>
//     </body>
//   </opml>
//
// An outline element is a node: "text" is its name (OPML 1.0 files without one give
// "title", else the name is empty), "_note" its tag; the type and image are attributes of
// the program's own namespace, written only when they are not the defaults (type 0, image
// "Close"), so that other programs see a plain outline. The root's name is the head's
// title; its tag, type and image, when they are not those of a new tree, go into a
// frondel:root element of the head. expansionState lists the expanded nodes by their
// line in the outline as shown (from 1, counting only the lines that the expanded nodes
// above them show), and a read expands those nodes.
//
// The file is indented two spaces a level, except for a tree deeper than 100 levels
// (indentation would make its file grow with the square of its depth).
//
// Reading goes through a real XML parser: entities, CDATA, attributes in any order, a
// byte order mark, UTF-16 and UTF-32, ISO-8859-1 and Windows-1252 declarations. No
// external entity or DTD is ever loaded. Attributes and elements that the tree has no
// place for are left out and named in one message.
#pragma once

#include <string>
#include <string_view>

#include "formats/formatloss.h"
#include "formats/treecontent.h"

namespace frondel {

class TreeDocument;

// The namespace of the program's own attributes.
inline constexpr const char* kOpmlNamespace = "urn:frondel:tree";

std::string opmlText(const TreeContent& content);
// Throws ContentError (with the line and column) or TooManyNodes.
TreeContent parseOpmlTree(std::string_view bytes);

// Reports failures ("Errore.opmlWrite: "); true when the file was written.
bool writeOpmlTree(TreeDocument& doc, const std::string& path);
// See readContent (prefix "Errore.opmlRead: ").
bool openOpmlTree(TreeDocument& doc, const std::string& path);

// What an OPML file loses: NUL characters in names, tags and images (XML cannot hold
// them).
FormatLoss opmlLoss(const TreeDocument& doc);

}  // namespace frondel

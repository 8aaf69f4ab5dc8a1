// Markdown files: a tree as nested bullet lists, for web pages and notes programs.
//
// Writing: each node is an item "- name", its children a list indented under it, its tag
// one or more paragraphs indented under the item (a line break in a tag is a hard line
// break, an empty line a new paragraph). With headingLevels N, the nodes of the first N
// levels (at most 6) are headings ("#" to "######"), their tags paragraphs below them,
// and the levels below them lists. The root's tag opens the file as paragraphs; the
// root's name is not written. Characters that Markdown would read as markup are escaped
// with "\" (and blanks at either end of a line as character references), so that reading
// the file again gives the same names.
//
// Reading goes through a CommonMark parser: bullet and numbered lists (any marker) and
// ATX and Setext headings make the tree; a heading's lists and the headings of lower
// levels below it are its children. In a name, inline markup (emphasis, code spans,
// links, escapes) is plain text and a soft line break a space. Paragraphs and code blocks
// after an item's first paragraph, or below a heading, are its tag; those before any
// heading or list are the root's tag. Rules, tables and HTML blocks have no place in the
// tree: they are left out and counted in one message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/formatloss.h"
#include "formats/treecontent.h"

namespace frondel {

class TreeDocument;

// The largest number of heading levels (Markdown has six).
inline constexpr int32_t kMaxMarkdownHeadings = 6;

std::string markdownText(const TreeContent& content, int32_t headingLevels = 0);
// Throws TooManyNodes; any text is Markdown, so nothing else fails.
TreeContent parseMarkdownTree(std::string_view text);

// Reports failures ("Errore.markdownWrite: "); true when the file was written.
bool writeMarkdownTree(TreeDocument& doc, const std::string& path, int32_t headingLevels = 0);
// See readContent (prefix "Errore.markdownRead: "). A binary file (one holding NUL
// bytes or not text in any encoding) is refused with its position.
bool openMarkdownTree(TreeDocument& doc, const std::string& path);

// What a Markdown file loses: node types, images, names and tags that would read back
// changed, and the root's name, image and type.
FormatLoss markdownLoss(const TreeDocument& doc, int32_t headingLevels = 0);

}  // namespace frondel

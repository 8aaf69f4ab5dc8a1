// A whole tree as plain values, for the file formats that other programs read and write
// (OPML, Markdown, JSON): the root's own fields, the nodes below it in tree order and
// which of them are expanded. The readers of those formats parse a file into this form
// first and change the open document only once the whole file was read, so that a file
// that cannot be read leaves the document as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/outline.h"

namespace frondel {

class TreeDocument;

struct TreeContent {
    OutlineNode root{0, "Root", "", "Root", 0};  // its depth is unused
    Outline nodes;               // below the root: depth 0 for a top-level node
    std::vector<bool> expanded;  // one per node of nodes
    // What a read found and could not place in the tree, one sentence per kind, each
    // with how many ("3 outlines had attributes that a tree node cannot hold: url").
    std::vector<std::string> notes;

    // Adds a node at depth (at most one deeper than the node before it).
    void add(int32_t depth, std::string text, std::string tag = {}, std::string image = "Close", int16_t type = 0,
             bool isExpanded = false);
    // How many nodes, the root included, have the property.
    template <class Property>
    int32_t countNodes(const Property& has) const {
        int32_t n = has(root) ? 1 : 0;
        for (const OutlineNode& node : nodes) n += has(node) ? 1 : 0;
        return n;
    }
};

// The tree of doc as values (iterative, linear in its size).
TreeContent contentOf(const TreeDocument& doc);

// Replaces the tree of doc with content: the root takes its fields, the nodes go under it
// with fresh keys and records, the expanded ones are expanded, in one batch; the tree
// counts as saved. Throws AppError(err::Overflow) before changing anything when
// content holds more nodes than a tree may.
void replaceContent(TreeDocument& doc, const TreeContent& content);

// A failure of a reader: what is wrong and where ("line 3, column 7", "at /root/name").
// The reader that parses a file throws it; readContent turns it into the message.
struct ContentError {
    std::string where;
    std::string what;
};

using ContentParser = TreeContent (*)(std::string_view bytes);

// Reads the file at path with parse, changing nothing else. Failures are shown in one OK
// box prefixed with prefix ("Errore.opmlRead: "), naming the file and where in it the
// read failed; the size limit, a missing file and the like are shown with the file
// reader's own message. Empty when the file could not be read.
std::optional<TreeContent> loadContent(const std::string& path, ContentParser parse, const char* prefix);

// Shows the notes of a read that had to leave something out, in one box; true when there
// were none.
bool showContentNotes(const TreeContent& content, const std::string& path, const char* prefix);

// loadContent, then replaceContent into doc and showContentNotes. On a failure doc stays
// as it was. Returns true when the tree was read whole (no box was shown).
bool readContent(TreeDocument& doc, const std::string& path, ContentParser parse, const char* prefix);

// Line and column (from 1) of the byte at offset in text, as "line 3, column 7".
std::string lineAndColumn(std::string_view text, size_t offset);

// Writes bytes to path through the atomic writer; a failure is shown in one OK box with
// prefix and the description, and the old file stays as it was. True when written.
bool writeContentFile(const std::string& path, std::string_view bytes, const char* prefix);

}  // namespace frondel

// The recovery copy of a tree: an exact form of the whole document, written while it has
// unsaved changes and read back after a crash.
//
//   FRONDEL RECOVERY 2
//   keycounter|<the document's key counter>
//   nodecount|<the nodes below the root>
//   <depth>|<expanded 0/1>|<record type, "" without a record>|<key>|<text>|<image>|<tag>
//   ...                                       one line per node, the root first, depth first
//   end|<node lines>|<check value, 8 hex digits>
//
// Lines end in CR LF. In the key, text, image and tag fields "%", "|", control characters
// and, in a field that is not valid UTF-8, every byte from 0x80 on are written as "%"
// and two hex digits, so that any text comes back byte for byte. The check value is the
// CRC-32 (zlib's) of every byte before it: the header, the node lines and "end|<n>|".
//
// A copy is read only when everything in it agrees: the check value, the node count with
// the node lines (one more, the root), the number in the end line with them too, and at
// most kMaxNodeCount nodes below the root. Copies of the first form ("FRONDEL RECOVERY 1",
// whose check value is a 64-bit hash of the node lines only) are still read, under the
// same checks of their counts.
#pragma once

#include <string>
#include <string_view>

namespace frondel {

class TreeDocument;

// A text with "%", "|", control characters and (when it is not valid UTF-8) bytes from
// 0x80 on written as "%" and two hex digits; and back. unescapeRecoveryField returns
// false for a broken escape.
std::string escapeRecoveryField(std::string_view text);
bool unescapeRecoveryField(std::string_view field, std::string& out);

// Writes doc to path through a temporary file that replaces it only when complete, as a
// private file (0600; a link at path is refused). Throws AppError on failure (the file at
// path is then untouched).
void writeRecoveryFile(const TreeDocument& doc, const std::string& path);

// Replaces doc's tree, records, count and key counter with the copy at path; currentFile
// and whether the tree counts as saved are left to the caller. A missing, unreadable or damaged copy throws
// AppError (err::TypeMismatch for damage, with a description of what is wrong); doc is
// then as it was, or holds only a new root when the nodes themselves could not be put in.
// The copy is a private file (support/privatefile.h): a link in its place is refused.
void readRecoveryFile(TreeDocument& doc, const std::string& path);

}  // namespace frondel

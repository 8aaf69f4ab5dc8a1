// The file formats a tree is read from and written in, one row each: the name that
// frondel-cli's --as and --to take, the extensions that choose it, its reader, writer,
// loss check and MIME types. The extension rule, the editor's Open and Save with their
// dialogs' filters, frondel-cli's convert, tree and formats, the version history and the
// desktop file's MIME list all take a format from here, so a new format is its reader
// and writer and one row of the table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/formatloss.h"
#include "formats/treecontent.h"

namespace frondel {

class TreeDocument;

struct FileFormat {
    std::string_view name;                  // "opml"
    std::string_view title;                 // "OPML outline", for the file dialogs
    std::vector<std::string_view> extensions;  // in lower case, with the dot; the first one is proposed
    // Reads path as the new tree of doc, reporting its own failures; true when all of the
    // file was read. nullptr: the format is not read.
    bool (*open)(TreeDocument& doc, const std::string& path) = nullptr;
    // Writes the tree of doc, reporting its own failures and leaving the old file as it
    // was on one; true when written. nullptr: the format is not written.
    bool (*write)(TreeDocument& doc, const std::string& path) = nullptr;
    FormatLoss (*loss)(const TreeDocument& doc) = nullptr;
    // For the formats read whole before the tree changes: the parser and the prefix of its
    // messages (see loadContent). nullptr for the others.
    ContentParser parse = nullptr;
    const char* readPrefix = nullptr;
    // The MIME types of its files, which the desktop file claims (none for a format other
    // programs' files are not opened as).
    std::vector<std::string_view> mimeTypes = {};
};

// Every format, in the order frondel-cli formats lists them.
const std::vector<FileFormat>& fileFormats();
// The format of that name, or nullptr.
const FileFormat* findFormat(std::string_view name);
// The format whose extension the path ends in (in any letter case), or nullptr.
const FileFormat* formatOfExtension(std::string_view path);
// The extension rule: formatOfExtension, and XML for any other name.
const FileFormat& formatForPath(std::string_view path);
// The MIME types of every format, each once, in the order of the table (the desktop
// file's MimeType line is made from them).
std::vector<std::string_view> formatMimeTypes();

}  // namespace frondel

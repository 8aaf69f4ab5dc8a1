// The file formats, in one table: each with its name, its extensions, its reader and
// writer (either may be missing) and what it cannot hold of a tree. The editor's Open and
// Save dialogs, the extension rule, frondel-cli's --as, --to and "formats", and the
// desktop file's MIME list are all made from this table, so a new format is one file
// (its reader and writer) and one row here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/formatloss.h"

namespace frondel {

class TreeDocument;

// What a reader gives back besides the nodes it added.
struct ReadResult {
    // The messages for the user, in order; the caller shows them.
    std::vector<std::string> messages;
    // False when the reader stopped early: the tree holds only part of the input.
    bool complete = true;
    // The input could not be read at all (its message says why).
    bool unreadable = false;
};

// The choices some readers take.
struct ReadOptions {
    std::string separator = ";";  // sep: what separates the fields of a line
    std::string pattern = "*";    // dir: the files listed
};

struct FileFormat {
    const char* name;   // as --as and --to take it
    const char* title;  // as a file dialog shows it
    // The extensions in lower case with their dot, the one a saved file gets first.
    std::vector<std::string> extensions;
    // The MIME types of its files, for the desktop file.
    std::vector<std::string> mimeTypes;
    // Offered by the editor's Open and Save dialogs.
    bool inEditor = false;
    // Reads a folder rather than a file.
    bool readsFolders = false;
    // Adds what path holds under doc's root, its messages and how far it got into result
    // (which keeps them when a failure that ends the read reaches the caller as AppError;
    // xml tells even a file it cannot open as an unreadable result instead).
    void (*read)(TreeDocument& doc, const std::string& path, const ReadOptions& options, ReadResult& result) = nullptr;
    // Writes doc's tree to path, replacing the file only when it is complete; its
    // messages go into messages. True when the file was written.
    bool (*write)(TreeDocument& doc, const std::string& path, std::vector<std::string>& messages) = nullptr;
    // What a file of this format would not give back of doc; nullptr when not known.
    FormatLoss (*loss)(const TreeDocument& doc) = nullptr;
};

// Every format, in the order the dialogs and frondel-cli list them.
const std::vector<FileFormat>& fileFormats();

// The format of that name, or nullptr.
const FileFormat* formatNamed(std::string_view name);

// The extension rule: the format that reads (or writes) path by its extension, in any
// letter case; a folder is read by the format that reads folders; anything else is XML.
const FileFormat& formatToRead(const std::string& path);
const FileFormat& formatToWrite(const std::string& path);
// The same among the editor's formats only.
const FileFormat& editorFormatFor(const std::string& path);

// The names of the formats that read / write, as "xml, tre, ini, dir or sep".
std::string readableNames();
std::string writableNames();

// The editor's file dialog filter: its formats, then all files and text files; and the
// filter number (from 1) that selects format.
std::string fileDialogFilter();
int fileDialogFilterIndex(const FileFormat& format);

// The MIME types of every format, each once, for the desktop file's MimeType line.
std::vector<std::string> mimeTypes();

}  // namespace frondel

// Folder listings and what is at a path.
//
// Listings give the names (not paths) of the entries of one folder, sorted by name
// without regard to letter case (ties broken by the exact bytes, so the order is stable).
// Only two kinds are listed: folders and ordinary files. Symbolic links are never
// followed: a link to a folder is neither listed as a folder nor descended into, a link
// to a file is not listed as a file; sockets, pipes and devices are skipped (the folder
// that is listed may itself be reached through a link: the caller named it). Names that
// begin with "." count as hidden and are left out unless includeHidden is set ("." and
// ".." are never listed).
//
// A folder that does not exist (or a path that is not a folder) gives an empty list. A
// folder that exists but cannot be read throws AppError: err::PermissionDenied when
// access is refused, err::PathFileAccess for any other failure, with a description that
// names the folder and the system's reason. An entry that vanishes while the folder is
// read is left out.
//
// Paths may use backslashes as separators (nativePath, textfile.h). Nothing here throws
// std::filesystem::filesystem_error.
#pragma once

#include "support/anycase.h"

#include <string>
#include <string_view>
#include <vector>

namespace frondel {

// Classic wildcard match of a file name: "*" any run of characters (also none), "?" any
// one character, every other character itself without regard to letter case. An empty
// pattern and "*.*" match every name (as "*" does).
bool matchesPattern(std::string_view name, std::string_view pattern);

// Names are compared without regard to letter case by the rule of support/anycase.h.

enum class EntryKind { Directory, RegularFile };

struct DirEntry {
    std::string name;  // the entry's name within the folder
    EntryKind kind;
};

// Folders and files of `folder` whose names match `pattern`, sorted as above (one list:
// folders and files mixed in name order).
std::vector<DirEntry> listEntries(const std::string& folder, std::string_view pattern = "*",
                                  bool includeHidden = false);
// Only the folders.
std::vector<std::string> listDirectories(const std::string& folder,
                                         std::string_view pattern = "*",
                                         bool includeHidden = false);
// Only the ordinary files.
std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern = "*",
                                   bool includeHidden = false);

// What is at a path. Paths may use either separator; symbolic links are followed (a
// dangling link counts as nothing); "" names nothing.
// Something exists at the path.
bool pathExists(const std::string& path);
// A folder exists at the path.
bool isDirectory(const std::string& path);
// An ordinary file exists at the path.
bool isRegularFile(const std::string& path);

}  // namespace frondel

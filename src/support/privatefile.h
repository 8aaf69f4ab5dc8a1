// The files the program keeps for itself: the recovery copies with their side files, the
// list of recent files and the log. Whoever can put a symbolic link or a pipe where one
// of them should be must not make the program write into another file or hang, so these
// files are
//   - never opened through a symbolic link (the link is refused, the file it points to
//     left alone),
//   - read and written only when they are ordinary files, opened without waiting,
//   - created readable and writable by the user alone (0600).
// The user's own documents are not private files: they follow links (support/textfile).
// A folder that holds private files of its own (the recovery folder) must be a real
// folder of the user's that no one else can write to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frondel {

// The whole private file as raw bytes. Errors as readFileBytes (support/textfile.h), and
// err::PathFileAccess ("a symbolic link") for a link at path.
std::string readPrivateFile(const std::string& path);

// Writes bytes as the whole new content of the private file at path, atomically, with the
// permissions 0600. Errors as atomicWriteFile, and err::PathFileAccess for a link at
// path, which stays as it is.
void writePrivateFile(const std::string& path, std::string_view bytes);

// Appends bytes to the private file at path, which is made (0600) when missing. A file
// that already holds limit bytes or more is first renamed to path + ".1", replacing the
// one before, and a new one is started. Nothing is written, and false comes back with
// the reason, when path is a link, is not an ordinary file, cannot be opened at once
// (a pipe without a reader) or the write fails.
bool appendPrivateFile(const std::string& path, std::string_view bytes, std::uintmax_t limit,
                       std::string& reason);

// Why folder cannot hold private files ("" when it can): it must be a folder, not a
// symbolic link to one, belong to this user and be writable by no one else. A folder
// that does not exist yet has no problem.
std::string privateFolderProblem(const std::string& folder);

// Makes folder (with the folders above it) when it does not exist, the folder itself
// with the permissions 0700, and checks it as privateFolderProblem does. False with a
// message naming the folder when it cannot be made or cannot be used.
bool ensurePrivateFolder(const std::string& folder, std::string& message);

}  // namespace frondel

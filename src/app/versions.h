// The version history as the program uses it: where the store lives, the settings that
// govern it, the observer that keeps the versions of every document the atomic writer
// replaces, and reading a stored version back into a tree.
//
// Settings (FRONDEL.ini, read from the process-wide option store; a missing key takes its
// default): HISTORY (1 keeps versions, 0 turns the history off; default 1) and HISTORYMB
// (the most the stored content may take, in MiB; default 1024).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/treediff.h"
#include "support/versionstore.h"

namespace frondel {

// stateFolder + "/history.sqlite"; without an argument in folders().stateFolder.
std::string historyDatabasePath();
std::string historyDatabasePath(const std::string& stateFolder);
class cOption;
// The two settings as an option store holds them (globalOptions() without an argument).
bool historyEnabled(const cOption& options);
std::uint64_t historySizeCap(const cOption& options);
bool historyEnabled();
std::uint64_t historySizeCap();

// The name a file's versions are kept under: its full path with every link resolved.
std::string historyKey(const std::string& path);

// The format name of a document file by its extension: "tre", "ini" or "xml".
std::string formatOfPath(const std::string& path);
// The format of a file's bytes: "tre" for a text tree, else "xml".
std::string formatOfBytes(const std::string& bytes);

// Makes every document the atomic writer replaces inside a KeepVersions scope keep its
// versions in the store at historyDatabasePath(), while the history is on. A save whose
// versions could not be kept (full disk, read-only folder, a database locked too long)
// is told once through report, naming the file and the versions lost; the save itself
// is never affected. An empty report turns the keeping off. stateFolder, when given,
// names the folder of the store at each save (else folders().stateFolder); settings, when
// given, the option store the two settings are read from (else globalOptions()).
void keepVersions(std::function<void(const std::string& message)> report,
                  std::function<std::string()> stateFolder = {},
                  std::function<const cOption&()> settings = {});

// A stored version read into a tree of its own (a form holding one tree view).
struct VersionTree {
    VersionTree();
    TreeDocument doc;
    // False when the reader reported a failure (the tree may hold only part).
    bool complete = true;
};

// Reads bytes of format ("tre", "ini", else XML) with the program's reader for it.
std::unique_ptr<VersionTree> readVersion(const std::string& bytes, const std::string& format);

// bytes of format fromFormat written again as toFormat ("xml", "nodexml", "tre" or
// "ini") by the program's writer for it. Throws AppError when it cannot be written.
std::string versionAs(const std::string& bytes, const std::string& fromFormat, const std::string& toFormat);

// One version as the history lists it, with its difference to the version before it.
struct VersionRow {
    VersionInfo info;
    std::int32_t nodes = -1;  // info.nodes, or counted from the content
    std::size_t added = 0, removed = 0, changed = 0, moved = 0;
};

// Every version of the file, oldest first, with node counts and changes against the one
// before. What is worked out is kept in the store (keepSummary), so that a version is read
// and compared only once while the version before it stays the same. Throws AppError from
// the store.
std::vector<VersionRow> historyRows(VersionStore& store, const std::string& key);

// "2027-01-01 10:00:00" in local time.
std::string versionTimeText(std::int64_t time);

}  // namespace frondel

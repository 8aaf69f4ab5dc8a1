// The files last opened or saved, newest first, for the File menu's "Recent files". The
// list is kept in a file of its own (one absolute path per line, UTF-8), not among the
// settings, so the options dialog never shows it. That file is a private file
// (support/privatefile.h): never read or written through a link, and the user's alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace frondel {

class RecentFiles {
public:
    static constexpr std::size_t kMax = 9;

    // Reads the list kept at storePath, which later changes are saved to. A missing or
    // unreadable file (a link in its place included) gives an empty list; empty lines, relative paths and repeats are
    // skipped, and lines beyond kMax are dropped.
    void load(const std::string& storePath);

    // Puts path first (moving it up when it is listed already) and saves. A path that
    // cannot stand on one line of the store (holding CR or LF) is not listed.
    bool add(const std::string& path, std::string& error);
    // Takes path out of the list and saves; true also when it was not listed.
    bool remove(const std::string& path, std::string& error);
    // Takes out every file that no longer exists and saves.
    bool removeMissing(std::string& error);
    bool clear(std::string& error);

    const std::vector<std::string>& paths() const { return paths_; }
    const std::string& storePath() const { return store_; }

private:
    // Writes the list atomically, creating the store's folder when needed; a link in the
    // store's place is refused. On failure error names the store and the reason; the
    // list in memory stays as changed.
    bool save(std::string& error);
    std::string store_;
    std::vector<std::string> paths_;
};

// The menu text of entry number (1 to 9) of the list: its access key, the file's name and
// its folder, as "&1 plan.tre  (~/projects)". A folder in home (when home is not "") is
// shown from "~"; a folder of more than 60 characters keeps its start and its end around
// "…"; "&" in the names is doubled, so it shows as itself.
std::string recentCaption(std::size_t number, const std::string& path, const std::string& home);

}  // namespace frondel

#include "app/recentfiles.h"

#include <algorithm>
#include <filesystem>

#include "support/dirlist.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/privatefile.h"
#include "support/textfile.h"
#include "support/utf8.h"

namespace frondel {

namespace {

// Paths are compared in their normal form, so "/a/./b.xml" and "/a/b.xml" are one entry.
std::string normalPath(const std::string& path) {
    // Purely lexical: the disk is not consulted, so links stay unresolved and a path whose file is
    // gone can still be matched and removed.
    return std::filesystem::path(path).lexically_normal().string();
}

bool storable(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

void RecentFiles::load(const std::string& storePath) {
    store_ = storePath;
    paths_.clear();
    try {
        // A private file: a link or anything but an ordinary file in its place is not read.
        TextReader in = TextReader::fromText(decodeTextBytes(readPrivateFile(storePath)));
        while (!in.eof() && paths_.size() < kMax) {
            const std::string line = in.readLine();
            if (!storable(line)) continue;
            const std::string p = normalPath(line);
            if (std::find(paths_.begin(), paths_.end(), p) == paths_.end()) paths_.push_back(p);
        }
    } catch (const AppError&) {
        // An unreadable list is an empty one; the next save writes it anew.
        paths_.clear();
    }
}

bool RecentFiles::add(const std::string& path, std::string& error) {
    if (!storable(path)) return true;
    const std::string p = normalPath(path);
    // Erasing before inserting moves a known path instead of doubling it: adding c to a, b, c
    // gives c, a, b. Only a new path added to a full list makes nine entries, and the resize then
    // drops the oldest.
    paths_.erase(std::remove(paths_.begin(), paths_.end(), p), paths_.end());
    paths_.insert(paths_.begin(), p);
    if (paths_.size() > kMax) paths_.resize(kMax);
    return save(error);
}

bool RecentFiles::remove(const std::string& path, std::string& error) {
    const std::string p = normalPath(path);
    const auto end = std::remove(paths_.begin(), paths_.end(), p);
    if (end == paths_.end()) return true;
    paths_.erase(end, paths_.end());
    return save(error);
}

bool RecentFiles::removeMissing(std::string& error) {
    // A path that now names a folder goes too, since only regular files are kept.
    const auto end = std::remove_if(paths_.begin(), paths_.end(), [](const std::string& p) { return !isRegularFile(p); });
    if (end == paths_.end()) return true;
    paths_.erase(end, paths_.end());
    return save(error);
}

bool RecentFiles::clear(std::string& error) {
    paths_.clear();
    return save(error);
}

bool RecentFiles::save(std::string& error) {
    if (store_.empty()) return true;
    const std::string folder = std::filesystem::path(store_).parent_path().string();
    std::string problem;
    if (!folder.empty() && !ensureFolder(folder, problem)) {
        error = "The list of recent files cannot be saved in " + store_ + ".\n" + problem;
        return false;
    }
    std::string text;
    for (const std::string& p : paths_) text += p + "\n";
    try {
        writePrivateFile(store_, text);
    } catch (const AppError& e) {
        error = "The list of recent files cannot be saved: " + e.description();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the menu text

namespace {

// "&" marks the access key in a caption; a name shows its own as it is.
std::string literalCaption(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

// A long folder keeps its first and last characters, so that the menu stays narrow and
// both the top of the path and the folder itself can still be read.
std::string shortFolder(const std::string& folder) {
    constexpr size_t kMost = 60, kHead = 20, kTail = 39;
    std::vector<size_t> starts;  // where each character begins
    for (size_t i = 0; i < folder.size(); i += utf8CharLength(folder, i)) starts.push_back(i);
    if (starts.size() <= kMost) return folder;
    return folder.substr(0, starts[kHead]) + "\u2026" + folder.substr(starts[starts.size() - kTail]);
}

}  // namespace

std::string recentCaption(std::size_t number, const std::string& path, const std::string& home) {
    const std::filesystem::path p(path);
    std::string folder = p.parent_path().string();
    if (!home.empty() && home != "/") {
        const std::string base = home.back() == '/' ? home.substr(0, home.size() - 1) : home;
        if (folder == base || folder.starts_with(base + "/")) folder.replace(0, base.size(), 1, '~');
    }
    std::string caption = "&";
    caption += std::to_string(number);
    caption += ' ';
    caption += literalCaption(p.filename().string());
    caption += "  (";
    caption += literalCaption(shortFolder(folder));
    caption += ')';
    return caption;
}

}  // namespace frondel

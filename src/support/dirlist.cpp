/*
 * Lists the entries of one folder by wildcard and answers simple questions about a path.
 * listEntries reads, filters, classifies and sorts; listDirectories and listFiles run that full
 * listing and keep one kind, so they share its order and its errors. A listing throws AppError
 * through listingError when the folder exists but cannot be read, while a missing folder gives an
 * empty list. The path tests at the end go through statusOf instead, which follows links and turns
 * every failure into "nothing there".
 */
#include "support/dirlist.h"

#include <fnmatch.h>
#include <locale.h>

#include "support/anycase.h"

#include "support/errors.h"
#include "support/textfile.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace frondel {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void listingError(int32_t number, const std::string& folder, const std::error_code& ec) {
    throw AppError(number, errorDescription(number) + ": " + folder + " (" + ec.message() + ")");
}

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // "*.*" has to be caught here: as a plain pattern it would demand a dot and miss a name such
    // as "README".
    if (pattern.empty() || pattern == "*.*") return true;
    // The classic wildcards know only "*" and "?": fnmatch's other specials are taken as
    // they are.
    std::string p;
    // Both sides are folded, which makes the match ignore letter case. Pattern "[A]*.TXT" becomes
    // "\[a\]*.txt" and matches "[a]1.txt", not "a1.txt".
    for (const char c : foldCase(pattern)) {
        if (c == '[' || c == ']' || c == '\\') p += '\\';
        p += c;
    }
    const std::string n = foldCase(name);
    // "?" is one character of UTF-8 text, whatever locale the process runs in.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // uselocale switches the calling thread only, and the earlier locale is put back right after
    // the match. If the UTF-8 locale could not be created, the match runs in the current one.
    const locale_t before = utf8 ? ::uselocale(utf8) : static_cast<locale_t>(nullptr);
    const int r = ::fnmatch(p.c_str(), n.c_str(), 0);
    if (utf8) ::uselocale(before);
    return r == 0;
}

std::vector<DirEntry> listEntries(const std::string& folder, std::string_view pattern,
                                  bool includeHidden) {
    std::vector<DirEntry> out;
    const fs::path dir(nativePath(folder));
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    if (ec || !fs::is_directory(st)) {
        // A path that is missing or names something other than a directory lists as empty; other
        // failures throw.
        if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
            return out;
        listingError(ec == std::errc::permission_denied ? err::PermissionDenied : err::PathFileAccess,
                     folder, ec);
    }
    fs::directory_iterator it(dir, ec);
    if (ec) {
        listingError(ec == std::errc::permission_denied ? err::PermissionDenied : err::PathFileAccess,
                     folder, ec);
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) listingError(err::PathFileAccess, folder, ec);
        std::string name = it->path().filename().string();
        if (!includeHidden && isHiddenName(name)) continue;
        if (!matchesPattern(name, pattern)) continue;
        std::error_code sec;
        // The link itself is examined, not its target, so symbolic links fit neither branch below
        // and are left out, as are sockets and devices.
        const fs::file_status s = it->symlink_status(sec);
        if (sec) {
            if (sec == std::errc::no_such_file_or_directory) continue;  // gone meanwhile
            listingError(err::PathFileAccess, (dir / name).string(), sec);
        }
        if (fs::is_directory(s)) {
            out.push_back({std::move(name), EntryKind::Directory});
        } else if (fs::is_regular_file(s)) {
            out.push_back({std::move(name), EntryKind::RegularFile});
        }
    }
    // A failed increment makes the iterator equal to the end, so the loop simply stops; without
    // this check a partial listing would pass for a complete one.
    if (ec) listingError(err::PathFileAccess, folder, ec);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
        const int c = compareNoCase(a.name, b.name);
        // Names that differ only in case, such as "a.txt" and "A.txt", fall back to byte order, so
        // the result does not depend on the order the folder was read in.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

namespace {
std::vector<std::string> namesOfKind(std::vector<DirEntry> entries, EntryKind kind) {
    std::vector<std::string> out;
    for (DirEntry& e : entries) {
        if (e.kind == kind) out.push_back(std::move(e.name));
    }
    return out;
}
}  // namespace

std::vector<std::string> listDirectories(const std::string& folder, std::string_view pattern,
                                         bool includeHidden) {
    return namesOfKind(listEntries(folder, pattern, includeHidden), EntryKind::Directory);
}

std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern,
                                   bool includeHidden) {
    return namesOfKind(listEntries(folder, pattern, includeHidden), EntryKind::RegularFile);
}

namespace {

// The status of what the path names, links followed; nullopt when nothing is there.
std::optional<fs::file_status> statusOf(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    const fs::file_status st = fs::status(nativePath(path), ec);
    if (ec || !fs::exists(st)) return std::nullopt;
    return st;
}

}  // namespace

bool pathExists(const std::string& path) { return statusOf(path).has_value(); }

bool isDirectory(const std::string& path) {
    const auto st = statusOf(path);
    return st && fs::is_directory(*st);
}

bool isRegularFile(const std::string& path) {
    const auto st = statusOf(path);
    return st && fs::is_regular_file(*st);
}

}  // namespace frondel

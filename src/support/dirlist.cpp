#include "support/dirlist.h"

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

// One character of UTF-8 text: the bytes of a sequence, or a single stray byte.
std::size_t charLength(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return len;
}

std::vector<std::string_view> splitChars(std::string_view s) {
    std::vector<std::string_view> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = charLength(s, i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

[[noreturn]] void listingError(int32_t number, const std::string& folder, const std::error_code& ec) {
    throw AppError(number, errorDescription(number) + ": " + folder + " (" + ec.message() + ")");
}

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern.empty() || pattern == "*.*") return true;
    const std::string fn = foldCase(name);
    const std::string fp = foldCase(pattern);
    const auto n = splitChars(fn);
    const auto p = splitChars(fp);
    // Greedy match with one back-track point at the last "*": linear in practice and
    // never worse than |name| x |pattern|.
    std::size_t ni = 0, pi = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == "*") {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == "?" || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*") ++pi;
    return pi == p.size();
}

std::vector<DirEntry> listEntries(const std::string& folder, std::string_view pattern,
                                  bool includeHidden) {
    std::vector<DirEntry> out;
    const fs::path dir(nativePath(folder));
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    if (ec || !fs::is_directory(st)) {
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
    if (ec) listingError(err::PathFileAccess, folder, ec);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
        const int c = compareNoCase(a.name, b.name);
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

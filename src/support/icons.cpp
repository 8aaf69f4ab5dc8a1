#include "support/icons.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "support/vbstring.h"

namespace frondel {

namespace fs = std::filesystem;

namespace {

// The keys of the tree view's image list: never file names.
constexpr std::array<std::string_view, 9> kImageKeys = {
    "Root", "Close", "Open", "Leaf", "Attrib", "Comment", "Cdata", "Ramo", "RootOld"};

// True when `inner` is a strictly deeper path below `outer` (both already canonical).
bool isBelow(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin(), oe = outer.end();
    auto i = inner.begin(), ie = inner.end();
    for (; o != oe; ++o, ++i) {
        if (i == ie || *o != *i) return false;
    }
    return i != ie;
}

// The entry of dir called name, compared without regard to letter case when no entry
// has exactly that name (of several, the smallest name in byte order).
std::optional<std::string> entryNoCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
    std::optional<std::string> best;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (str::equalNoCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best;
}

// Stored images are written in lower case and by a system whose file names ignore case;
// on a file system that does not, the path is looked up one part at a time.
std::optional<fs::path> lookUpNoCase(const fs::path& programFolder, const fs::path& rel) {
    const fs::path normal = rel.lexically_normal();
    if (normal.is_absolute() || normal.has_root_name()) return std::nullopt;
    fs::path cur = programFolder;
    for (const fs::path& part : normal) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            cur /= part;
            continue;
        }
        const auto entry = entryNoCase(cur, name);
        if (!entry) return std::nullopt;
        cur /= *entry;
    }
    return cur;
}

}  // namespace

std::optional<std::string> resolveIconPath(const std::string& programFolder,
                                           const std::string& image) {
    try {
        if (image.empty() || programFolder.empty()) return std::nullopt;
        if (std::find(kImageKeys.begin(), kImageKeys.end(), image) != kImageKeys.end())
            return std::nullopt;
        if (image.find('\0') != std::string::npos) return std::nullopt;

        std::string rel = image;
        std::replace(rel.begin(), rel.end(), '\\', '/');

        std::error_code ec;
        const fs::path base = fs::canonical(fs::path(programFolder) / kIconsFolder, ec);
        if (ec || !fs::is_directory(base, ec)) return std::nullopt;

        // canonical() resolves "..", "." and every link, and fails for a missing file or
        // a dangling link.
        fs::path target = fs::canonical(fs::path(programFolder) / fs::path(rel), ec);
        if (ec) {
            const auto found = lookUpNoCase(fs::path(programFolder), fs::path(rel));
            if (!found) return std::nullopt;
            target = fs::canonical(*found, ec);
            if (ec) return std::nullopt;
        }
        if (!isBelow(base, target)) return std::nullopt;
        if (!fs::is_regular_file(target, ec) || ec) return std::nullopt;
        return target.string();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace frondel

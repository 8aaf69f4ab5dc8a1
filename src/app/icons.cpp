#include "app/icons.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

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
        const fs::path target = fs::canonical(fs::path(programFolder) / fs::path(rel), ec);
        if (ec) return std::nullopt;
        if (!isBelow(base, target)) return std::nullopt;
        if (!fs::is_regular_file(target, ec) || ec) return std::nullopt;
        return target.string();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace frondel

// Icon pictures of the icons folder beside the program.
//
// A node's image is either a key of the tree view's image list ("Close", "Leaf", ...) or
// the path of an icon file relative to the program folder, stored with backslashes
// (icons\misc\book.ico). Only files inside the program's icons folder are ever opened as
// icons: anything else a tree file may hold in an image (an absolute path, "..", a link
// that leads out of the folder) is not a picture the program will load.
#pragma once

#include <optional>
#include <string>

namespace frondel {

// The name of the icons folder inside the program folder.
inline constexpr const char* kIconsFolder = "icons";

// The native absolute path of the icon file that `image` names, or nullopt.
//
// `image` may use backslashes or forward slashes; a relative image is taken relative to
// programFolder. The result is given only when the path, after ".." and symbolic links
// are resolved, lies inside programFolder/icons (also resolved) and names an existing
// regular file; the result is that resolved path. Stored images are lower case (and were
// made where file names ignore case), so a part of the path that no entry matches exactly
// is matched without regard to case. Image-list keys, "", paths outside the
// folder, folders, missing files and dangling links give nullopt. Never throws.
std::optional<std::string> resolveIconPath(const std::string& programFolder,
                                           const std::string& image);

}  // namespace frondel

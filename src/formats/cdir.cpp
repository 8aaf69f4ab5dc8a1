#include "formats/cdir.h"

#include <filesystem>
#include <vector>

#include "document/document.h"
#include "formats/importnode.h"
#include "support/dirlist.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/vbstring.h"

namespace frondel {

namespace {
constexpr char kSep = static_cast<char>(std::filesystem::path::preferred_separator);
}

TreeNode* cDir::insertNode(TreeNode* parent, const std::string& key,
                           const std::string& text, const std::string& tag,
                           const std::string& image) {
    return importer::addNode(doc_, parent, key, text, tag, image, messages);
}

void cDir::readDir(TreeNode* parentNode, const std::string& DrivePath,
                   const std::string& Ext, const std::string& level) {
    struct Pending {
        TreeNode* node;      // the node that receives the folder's content
        std::string folder;  // with the final separator
        std::string level;
    };
    if (!parentNode) throw AppError(err::ObjectNotSet);
    std::string start = nativePath(DrivePath);
    if (start.empty() || start.back() != kSep) start += kSep;

    TreeDocument::Batch batch(doc_);
    // Depth first, each folder's subfolders in the order found: the order in which a
    // recursive walk would read them.
    std::vector<Pending> stack{{parentNode, start, level}};
    while (!stack.empty()) {
        Pending cur = std::move(stack.back());
        stack.pop_back();
        TreeNode* node = cur.node;

        platform().doEvents();

        // Each listing is complete before anything below it is read.
        const std::vector<std::string> folders = listDirectories(cur.folder);
        std::vector<std::string> found;
        found.reserve(folders.size());
        for (const std::string& name : folders) {
            found.push_back(cur.folder + name + kSep);
            insertNode(node, found.back(), name, "", "Close");
        }
        for (const std::string& name : listFiles(cur.folder, Ext))
            insertNode(node, cur.folder + name, name, "", "Leaf");

        // Each folder is read under the node that has its key: the one just added, or the
        // one of an earlier import of the same folder (its nodes are then reported one by
        // one). A folder without such a node (its key was refused: records are keyed
        // without regard to case, so "A" and "a" side by side meet) was reported and its
        // content is left out; the scan goes on with the next folder.
        const std::string next = std::to_string(static_cast<long long>(str::val(cur.level)) + 1);
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            if (TreeNode* sub = doc_.find(*it)) stack.push_back({sub, *it, next});
        }
    }
}


}  // namespace frondel

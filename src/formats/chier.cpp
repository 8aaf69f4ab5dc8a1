#include "formats/chier.h"

#include <string_view>

#include "document/document.h"
#include "formats/importnode.h"
#include "formats/messages.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/vbstring.h"

namespace frondel {

namespace {

// The byte offset just past the separator that ends the n-th non-empty field of text
// (empty fields skipped, as getField counts them); npos when that field is the last one
// or there is no such field. Works on lines of any length.
size_t afterFieldEnd(std::string_view text, std::string_view sep, int n) {
    if (sep.empty() || n <= 0) return std::string_view::npos;
    int count = 0;
    size_t start = 0;
    for (size_t pos = text.find(sep); pos != std::string_view::npos; pos = text.find(sep, start)) {
        if (pos > start && ++count == n) return pos + sep.size();
        start = pos + sep.size();
    }
    return std::string_view::npos;
}

}  // namespace

TreeNode* cHier::insertNode(TreeNode* parent, const std::string& key,
                            const std::string& text, const std::string& tag,
                            const std::string& image) {
    return importer::addNode(doc_, parent, key, text, tag, image, messages);
}

bool cHier::InSeparatedFile(const std::string& filename, const std::string& sep) {
    doc_.setNodeCount(0);
    TextReader in(filename);  // a file that cannot be opened reaches the caller
    TreeDocument::Batch batch(doc_);
    try {
        while (!in.eof()) {
            const std::string line = in.readLine();
            if (!line.empty() && line[0] == '#') continue;
            const std::string p = getField(line, sep, 1);
            const std::string k = getField(line, sep, 2);
            const size_t after = afterFieldEnd(line, sep, 2);
            const std::string tag =
                after == std::string_view::npos ? std::string() : str::ltrim(std::string_view(line).substr(after));
            TreeNode* parent = (p == "Root" || p == "0") ? doc_.root() : doc_.find(p + "_");
            if (!parent) throw AppError(err::ElementNotFound);
            insertNode(parent, k + "_", k, tag, "Close");
        }
        return true;
    } catch (...) {
        tell(messages, "errread");
        return false;
    }
}


}  // namespace frondel

#include "formats/importnode.h"

#include "document/document.h"
#include "support/errors.h"
#include "formats/messages.h"

namespace frondel::importer {

void reportAddNode(const std::string& text, Messages* messages) {
    const AppError e = currentError();
    tell(messages, "AddNode:" + text + " error:" + std::to_string(e.number()) + "-" + e.description());
}

TreeNode* addNode(TreeDocument& doc, TreeNode* parent, const std::string& key, const std::string& text,
                  const std::string& tag, const std::string& image, Messages* messages) {
    const std::string name = text.empty() ? std::string("newNode") : text;
    try {
        if (!parent) throw AppError(err::ObjectNotSet);
        if (key.empty()) throw AppError(err::InvalidKey);
        NewNode spec;
        spec.key = key;
        spec.text = name;
        spec.image = image.empty() ? std::string_view("Close") : std::string_view(image);
        spec.tag = tag;
        spec.type = 0;
        return doc.add(parent, spec);
    } catch (...) {
        reportAddNode(name, messages);
        return nullptr;
    }
}

}  // namespace frondel::importer

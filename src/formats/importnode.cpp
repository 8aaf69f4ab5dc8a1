/*
 * Adds one node for an importer, turning an exception on the way into a message and a nullptr
 * result.
 */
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
    // Settled before the try so that the catch block can use it: an empty text is reported as
    // "AddNode:newNode".
    const std::string name = text.empty() ? std::string("newNode") : text;
    try {
        // Thrown inside the try, so a null parent or empty key is reported just like a failure in
        // doc.add.
        if (!parent) throw AppError(err::ObjectNotSet);
        if (key.empty()) throw AppError(err::InvalidKey);
        NewNode fresh;
        fresh.key = key;
        fresh.text = name;
        fresh.image = image.empty() ? std::string_view("Close") : std::string_view(image);
        fresh.tag = tag;
        fresh.type = 0;
        return doc.add(parent, fresh);
    } catch (...) {
        reportAddNode(name, messages);
        return nullptr;
    }
}

}  // namespace frondel::importer

#include "formats/cini.h"

#include <utility>
#include <vector>

#include "document/document.h"
#include "formats/cprint.h"
#include "formats/importnode.h"
#include "formats/messages.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/platform.h"
#include "support/profile.h"
#include "support/textfile.h"
#include "support/vbstring.h"

namespace frondel {

cIni::cIni(TreeDocument& doc, Printer* printer) : doc_(doc), printer_(printer) {}

Printer& cIni::printer() const { return printer_ ? *printer_ : platform().printer(); }

std::string cIni::nextKey(int32_t level) {
    keyCounter = add32(keyCounter, 1);
    return std::to_string(level) + "_" + str::formatZeros(keyCounter, 6);
}

TreeNode* cIni::insertNode(TreeNode* parent, const std::string& key,
                           const std::string& text, const std::string& tag,
                           const std::string& image) {
    std::string k = key;
    if (k.empty()) {
        try {
            if (!parent) throw AppError(err::ObjectNotSet);
            const int32_t level = TreeDocument::childLevel(parent);
            // This object's counter starts at 0, so its keys could meet those of nodes
            // already in the tree; such a value is passed over.
            do {
                k = nextKey(level);
            } while (doc_.keyInUse(k));
        } catch (...) {
            importer::reportAddNode(text.empty() ? std::string("newNode") : text, messages);
            return nullptr;
        }
    }
    return importer::addNode(doc_, parent, k, text, tag, image, messages);
}

void cIni::read(const std::string& inifilename) {
    doc_.setNodeCount(0);
    const ProfileFile file(inifilename);  // a missing file reads as an empty one
    TreeNode* root = doc_.root();
    if (!root) throw AppError(err::ObjectNotSet);
    TreeDocument::Batch batch(doc_);
    for (const std::string& section : file.sectionNames()) {
        if (section.empty()) break;
        TreeNode* sectionNode = insertNode(root, "", section, "", "Close");
        for (const std::string& entry : file.sectionLines(section)) {
            if (entry.empty()) break;
            insertNode(sectionNode, "", getField(entry, "=", 1), getField(entry, "=", 2), "Leaf");
        }
    }
}

bool cIni::Save(const TreeNode* root, const std::string& filename) {
    try {
        if (!root) throw AppError(err::ObjectNotSet);
        TextWriter out(filename);
        for (const TreeNode* n : root->children()) {
            out.writeLine("[" + std::string(n->text()) + "]");
            if (n->childCount() > 0) SaveNode(n, 1, out);
        }
        // A write that failed above makes this fail too: the target is left unchanged.
        out.commit();
        return true;
    } catch (...) {
        tell(messages, "Errore.treeexpandall: " + currentErrorDescription());
        return false;
    }
}

void cIni::SaveNode(const TreeNode* n, int16_t level, TextWriter& out) {
    try {
        if (!n) throw AppError(err::ObjectNotSet);
        (void)level;
        const Preorder walk = preorder(n);
        for (auto it = ++walk.begin(); it != walk.end(); ++it)
            out.writeLine(std::string((*it)->text()) + "=" + std::string((*it)->tag()));
    } catch (...) {
        // A failed write spends the writer: nothing more can be written, so the failure is
        // shown once here and the caller's next write or commit fails in turn.
        tell(messages, "error write");
    }
}

bool cIni::printIni(const TreeNode* root) {
    return runPrintJob(printer_, [&](Printer&) { PrintIniNode(root, 1); });
}

void cIni::PrintIniNode(const TreeNode* n, int16_t level) {
    if (!n) throw AppError(err::ObjectNotSet);
    Printer& p = printer();
    const Preorder walk = preorder(n);
    for (auto it = ++walk.begin(); it != walk.end(); ++it) {
        const TreeNode* node = *it;
        const int16_t lv = add16(level, it.depth() - 1);
        const int16_t blocks = add16(lv, 1);
        const std::string indent(blocks > 0 ? static_cast<size_t>(blocks) * 2 : 0, ' ');
        // The indent is always in the regular font; only a section header is bold.
        p.print(indent, false);
        if (lv == 1) {
            p.setFontBold(true);
            p.print("[" + std::string(node->text()) + "]", true);
            p.setFontBold(false);
        } else {
            p.print(std::string(node->text()) + "=" + std::string(node->tag()), true);
        }
    }
}



}  // namespace frondel

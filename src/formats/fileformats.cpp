#include "formats/fileformats.h"

#include "document/document.h"
#include "formats/cini.h"
#include "formats/cxml.h"
#include "formats/json.h"
#include "formats/markdown.h"
#include "formats/opml.h"
#include "formats/texttree.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/winsys/treeview.h"

namespace frondel {

namespace {

// As Open reads an XML file: a new tree, the file under its root.
bool openXml(TreeDocument& doc, const std::string& path) {
    doc.resetToRoot();
    cXml x(&doc);
    try {
        x.ReadFile(path);
        x.read(doc.treeView(), doc.root());
        x.closefile();
    } catch (...) {
        msgBox("Errore.xmlsave: " + currentErrorDescription());
        doc.treeModified = false;
        return false;
    }
    doc.treeModified = false;
    return !x.failed();
}

bool writeXml(TreeDocument& doc, const std::string& path) { return saveXmlTree(doc, path); }
bool writeNodeXml(TreeDocument& doc, const std::string& path) { return saveXmlTree(doc, path, true); }
bool writeTre(TreeDocument& doc, const std::string& path) { return writeTextTree(doc, path, kTextTreeVersion); }
// The INI reader reports its own failures and says nothing of them to its caller.
bool openIni(TreeDocument& doc, const std::string& path) {
    cIni(doc).read(doc.treeView(), path);
    return true;
}
bool writeIni(TreeDocument& doc, const std::string& path) { return cIni(doc).Save(doc.treeView(), doc.root(), path); }
bool writeMarkdown(TreeDocument& doc, const std::string& path) { return writeMarkdownTree(doc, path); }
FormatLoss markdownLossOf(const TreeDocument& doc) { return markdownLoss(doc); }

bool endsWith(std::string_view path, std::string_view ext) {
    if (path.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        char c = path[path.size() - ext.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

}  // namespace

const std::vector<FileFormat>& fileFormats() {
    static const std::vector<FileFormat> formats{
        {"xml", "XML Files", {".xml"}, openXml, writeXml, xmlLoss},
        {"nodexml", "XML of NODE elements", {}, nullptr, writeNodeXml, nodeXmlLoss},
        {"tre", "Text tree", {".tre"}, openTextTree, writeTre, textTreeLoss},
        {"ini", "INI files", {".ini"}, openIni, writeIni, iniLoss},
        {"opml", "OPML", {".opml"}, openOpmlTree, writeOpmlTree, opmlLoss, parseOpmlTree,
         "Errore.opmlRead: "},
        {"md", "Markdown", {".md", ".markdown"}, openMarkdownTree, writeMarkdown, markdownLossOf,
         parseMarkdownTree, "Errore.markdownRead: "},
        {"json", "JSON", {".json"}, openJsonTree, writeJsonTree, jsonLoss, parseJsonTree,
         "Errore.jsonRead: "},
    };
    return formats;
}

const FileFormat* findFormat(std::string_view name) {
    for (const FileFormat& f : fileFormats())
        if (f.name == name) return &f;
    return nullptr;
}

const FileFormat* formatOfExtension(std::string_view path) {
    for (const FileFormat& f : fileFormats())
        for (const std::string_view ext : f.extensions)
            if (endsWith(path, ext)) return &f;
    return nullptr;
}

const FileFormat& formatForPath(std::string_view path) {
    const FileFormat* f = formatOfExtension(path);
    return f ? *f : *findFormat("xml");
}

}  // namespace frondel

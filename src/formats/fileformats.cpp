/*
 * Keeps one static table in which a row ties a format's name, extensions and MIME types to plain
 * function pointers for reading, writing and loss checks. The small wrappers give calls with extra
 * arguments or other results the one signature the table needs. Lookups scan the rows in order and
 * return pointers into the table, which stay valid because the const vector is built once, on
 * first use.
 */
#include "formats/fileformats.h"

#include <algorithm>

#include "document/document.h"
#include "formats/cini.h"
#include "formats/cxml.h"
#include "formats/json.h"
#include "formats/markdown.h"
#include "formats/opml.h"
#include "formats/texttree.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/anycase.h"

namespace frondel {

namespace {

// As Open reads an XML file: a new tree, the file under its root.
bool openXml(TreeDocument& doc, const std::string& path) {
    doc.resetToRoot();
    const bool whole = readXmlTree(doc, path) == XmlRead::Whole;
    // Runs even when the read stopped early, so a partly read tree is marked saved too; only the
    // result tells the caller.
    doc.markSaved();
    return whole;
}

bool writeXml(TreeDocument& doc, const std::string& path) { return saveXmlTree(doc, path); }
bool writeNodeXml(TreeDocument& doc, const std::string& path) { return saveXmlTree(doc, path, true); }
bool writeTre(TreeDocument& doc, const std::string& path) { return writeTextTree(doc, path, kTextTreeVersion); }
bool openTree(TreeDocument& doc, const std::string& path) { return openTextTree(doc, path); }
// The INI reader reports its own failures and says nothing of them to its caller.
bool openIni(TreeDocument& doc, const std::string& path) {
    cIni(doc).read(path);
    return true;
}
bool writeIni(TreeDocument& doc, const std::string& path) { return cIni(doc).Save(doc.root(), path); }
bool writeMarkdown(TreeDocument& doc, const std::string& path) { return writeMarkdownTree(doc, path); }
FormatLoss markdownLossOf(const TreeDocument& doc) { return markdownLoss(doc); }

}  // namespace

const std::vector<FileFormat>& fileFormats() {
    // Values follow the member order of FileFormat, so rows without a parser need two nullptrs
    // before their MIME types. The nodexml row has no extensions and is found by name only.
    static const std::vector<FileFormat> formats{
        {"xml", "XML Files", {".xml"}, openXml, writeXml, xmlLoss, nullptr, nullptr, {"application/x-frondel-xml"}},
        {"nodexml", "XML of NODE elements", {}, nullptr, writeNodeXml, nodeXmlLoss},
        {"tre", "Text tree", {".tre"}, openTree, writeTre, textTreeLoss, nullptr, nullptr,
         {"application/x-frondel-tree"}},
        {"ini", "INI files", {".ini"}, openIni, writeIni, iniLoss},
        {"opml", "OPML", {".opml"}, openOpmlTree, writeOpmlTree, opmlLoss, parseOpmlTree, "Errore.opmlRead: ",
         {"text/x-opml+xml"}},
        {"md", "Markdown", {".md", ".markdown"}, openMarkdownTree, writeMarkdown, markdownLossOf,
         parseMarkdownTree, "Errore.markdownRead: ", {"text/markdown"}},
        {"json", "JSON", {".json"}, openJsonTree, writeJsonTree, jsonLoss, parseJsonTree, "Errore.jsonRead: ",
         {"application/x-frondel-json"}},
    };
    return formats;
}

const FileFormat* findFormat(std::string_view name) {
    for (const FileFormat& f : fileFormats())
        if (f.name == name) return &f;
    return nullptr;
}

const FileFormat* formatOfExtension(std::string_view path) {
    // "notes.MARKDOWN" matches no row before md, fails ".md" there, then matches ".markdown".
    for (const FileFormat& f : fileFormats())
        for (const std::string_view ext : f.extensions)
            if (endsWithNoCase(path, ext)) return &f;
    return nullptr;
}

const FileFormat& formatForPath(std::string_view path) {
    const FileFormat* f = formatOfExtension(path);
    // A path such as "notes.txt" lands here. The dereference relies on the table keeping a row
    // named "xml".
    return f ? *f : *findFormat("xml");
}

std::vector<std::string_view> formatMimeTypes() {
    std::vector<std::string_view> types;
    for (const FileFormat& f : fileFormats())
        for (const std::string_view t : f.mimeTypes)
            if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    return types;
}

}  // namespace frondel

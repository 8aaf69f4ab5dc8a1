/*
 * Builds the format table once, on first use, and answers lookups by scanning it in row order. The
 * public functions differ mainly in the predicate they hand to two shared helpers, one choosing a
 * format by extension and one joining names. Rows are handed out by reference or pointer, which
 * stay valid because the table is not changed after it is built.
 */
#include "formats/registry.h"

#include <algorithm>

#include "formats/cdir.h"
#include "formats/chier.h"
#include "formats/cini.h"
#include "formats/cxml.h"
#include "formats/texttree.h"
#include "support/dirlist.h"
#include "support/anycase.h"

namespace frondel {

namespace {

// Row order matters: the first row is the fallback of the extension rule, and the editor rows
// number the dialog filters. A row without extensions, such as nodexml or sep, can be reached by
// name but not through a path's extension.
std::vector<FileFormat> makeFormats() {
    std::vector<FileFormat> f;
    f.push_back({"xml", "XML Files", {".xml"}, {"application/x-frondel-xml"}, true, false, readXmlFile,
                 writeXmlFile, xmlLoss});
    f.push_back({"nodexml", "XML, numbered NODE elements", {}, {}, false, false, nullptr, writeNodeXmlFile,
                 nodeXmlLoss});
    f.push_back({"tre", "Text tree", {".tre"}, {"application/x-frondel-tree"}, true, false, readTextTreeFile,
                 writeTextTreeFile, textTreeLoss});
    f.push_back({"ini", "INI file", {".ini"}, {}, false, false, readIniFile, writeIniFile, iniLoss});
    f.push_back({"dir", "Folder", {}, {}, false, true, readFolder, nullptr, nullptr});
    f.push_back({"sep", "Separated text file", {}, {}, false, false, readSeparatedFile, nullptr, nullptr});
    return f;
}

// Relies on xml being the first row of makeFormats; another row put before it would become the
// fallback.
const FileFormat& xmlFormat() { return fileFormats().front(); }

// The first format that pred accepts and that has an extension of path, else XML.
template <class Pred>
const FileFormat& byExtension(const std::string& path, Pred pred) {
    for (const FileFormat& f : fileFormats()) {
        if (!pred(f)) continue;
        for (const std::string& e : f.extensions)
            if (endsWithNoCase(path, e)) return f;
    }
    return xmlFormat();
}

template <class Pred>
std::string namesOf(Pred pred) {
    std::vector<std::string> names;
    for (const FileFormat& f : fileFormats())
        if (pred(f)) names.emplace_back(f.name);
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        // The last name gets " or " before it and the middle ones a comma, so the writable names
        // come out as "xml, nodexml, tre or ini".
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

}  // namespace

const std::vector<FileFormat>& fileFormats() {
    static const std::vector<FileFormat> formats = makeFormats();
    return formats;
}

const FileFormat* formatNamed(std::string_view name) {
    for (const FileFormat& f : fileFormats())
        if (name == f.name) return &f;
    return nullptr;
}

const FileFormat& formatToRead(const std::string& path) {
    // The folder test comes before the extension rule, so a folder named "a.tre" is read as a
    // folder, not as a text tree.
    if (isDirectory(path))
        for (const FileFormat& f : fileFormats())
            if (f.readsFolders) return f;
    return byExtension(path, [](const FileFormat& f) { return f.read != nullptr; });
}

const FileFormat& formatToWrite(const std::string& path) {
    return byExtension(path, [](const FileFormat& f) { return f.write != nullptr; });
}

const FileFormat& editorFormatFor(const std::string& path) {
    // "a.ini" gives XML here although formatToRead gives ini, because the ini row is not offered
    // in the editor.
    return byExtension(path, [](const FileFormat& f) { return f.inEditor; });
}

std::string readableNames() {
    return namesOf([](const FileFormat& f) { return f.read != nullptr; });
}

std::string writableNames() {
    return namesOf([](const FileFormat& f) { return f.write != nullptr; });
}

std::string fileDialogFilter() {
    std::string filter;
    for (const FileFormat& f : fileFormats()) {
        if (!f.inEditor) continue;
        std::string globs;
        // Two extensions ".a" and ".b" would give "*.a;*.b".
        for (const std::string& e : f.extensions) globs += (globs.empty() ? "*" : ";*") + e;
        filter += std::string(f.title) + " (" + globs + ")|" + globs + "|";
    }
    return filter + "All Files (*.*)|*.*|Text Files (*.txt)|*.txt";
}

int fileDialogFilterIndex(const FileFormat& format) {
    int index = 0;
    for (const FileFormat& f : fileFormats()) {
        if (!f.inEditor) continue;
        ++index;
        // Compares addresses, so format must be the table's own row; a copy would fall through to
        // 1, as a format outside the editor does. Only editor rows are counted, in step with
        // fileDialogFilter: xml is 1, tre is 2.
        if (&f == &format) return index;
    }
    return 1;
}

std::vector<std::string> mimeTypes() {
    std::vector<std::string> types;
    for (const FileFormat& f : fileFormats())
        for (const std::string& t : f.mimeTypes)
            if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    return types;
}

}  // namespace frondel

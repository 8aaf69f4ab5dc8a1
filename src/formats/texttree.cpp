#include "formats/texttree.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"
#include "support/dirlist.h"
#include "support/errors.h"
#include "formats/messages.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/vbstring.h"

namespace frondel {

namespace {

constexpr const char* kErrOpen = "Errore.TreeRead.err1:";
constexpr const char* kErrRead = "Errore.TreeRead.errRead:";
constexpr const char* kErrReadNodes = "Errore.TreeReadNodes: ";
constexpr const char* kErrAddNodes = "Errore.TreeAddNodes: ";
constexpr const char* kErrAddClass = "Errore.TreeAddClass: ";
constexpr const char* kErrWrite = "Errore.treeexpandall: ";

// The first message of a read from a file also says how far the read got.
struct ReadNotice {
    const std::string* path = nullptr;  // nullptr: no sentence is due
    const TextReader* in = nullptr;     // the file's lines, when they were read
    int64_t nodesBefore = 0;
};

// Shows prefix + the description of the error being handled, and the notice's sentence
// when it is due (once).
void reportCurrent(const char* prefix, TreeDocument& doc, ReadNotice* notice, Messages* messages) {
    std::string text = prefix + currentErrorDescription();
    if (notice && notice->path) {
        std::string where;
        if (notice->in)
            where = "at line " + std::to_string(notice->in->linesRead()) + " of " +
                    std::to_string(notice->in->lineCount());
        text += "\r\n\r\n" + partialReadNote(*notice->path, doc.nodeCount() - notice->nodesBefore, where);
        notice->path = nullptr;
    }
    tell(messages, std::move(text));
}

std::string nodeLine(int64_t depth, int64_t children, int64_t type, std::string_view text,
                     std::string_view image, std::string_view tag) {
    std::string line = std::to_string(depth);
    line += '|';
    line += std::to_string(children);
    line += '|';
    line += std::to_string(type);
    line += '|';
    line += text;
    line += '|';
    line += image;
    line += '|';
    line += tag;
    return line;
}

// The fields of one node line. The first five are the texts between the first five "|";
// the tag is everything after the fifth. A missing field is "". Fields are taken by
// position, so an empty field (a node without a name) does not shift the ones after it.
struct NodeFields {
    std::string_view f[5];
    std::string_view tag;
};

NodeFields splitNodeLine(std::string_view line) {
    NodeFields r;
    size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        if (start > line.size()) break;
        const size_t bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            r.f[i] = line.substr(start);
            start = line.size() + 1;
            break;
        }
        r.f[i] = line.substr(start, bar - start);
        start = bar + 1;
    }
    if (start <= line.size()) r.tag = line.substr(start);
    return r;
}

struct ReadNode {
    TreeNode* node;
    int16_t children;
};

// Steps 1 to 4 of reading one node: the line, its fields, the tree-view node and the
// record. A failure shows the message of the step that failed and is thrown again.
ReadNode readOneNode(TreeDocument& doc, TreeNode* parent, TextReader& in, ReadNotice* notice, Messages* messages) {
    int32_t level = 0;
    int16_t children = 0, type = 0;
    std::string text, image, tag;
    try {
        std::string line;
        do {
            line = in.readLine();
        } while (line.empty() || line[0] == '#');
        const NodeFields f = splitNodeLine(line);
        const LocaleSeparators sep = platform().separators();
        level = str::clngText(f.f[0], sep);
        children = str::cintText(f.f[1], sep);
        type = str::cintText(f.f[2], sep);
        text = str::trim(f.f[3]);
        image = (f.f[4].empty() || f.f[4] == "_") ? std::string("Close") : std::string(f.f[4]);
        tag = std::string(f.tag);
    } catch (...) {
        reportCurrent(kErrReadNodes, doc, notice, messages);
        throw;
    }

    TreeNode* node = nullptr;
    try {
        if (!parent) throw AppError(err::ObjectNotSet);
        // A free key: never one that a node read from XML already has.
        const std::string key = doc.newFreeKey(level);
        NewNode spec;
        spec.key = key;
        spec.text = text;
        spec.image = image;
        spec.tag = tag;
        spec.type = type;
        node = doc.add(parent, spec);
    } catch (...) {
        reportCurrent(kErrAddNodes, doc, notice, messages);
        throw;
    }
    return {node, children};
}

}  // namespace

void TVExpandSaveNode(TreeDocument& doc, const TreeNode* n, int32_t level, TextWriter& out) {
    if (!n) throw AppError(err::ObjectNotSet);
    (void)doc;
    // n's descendants in display order; n's children at depth level.
    const Preorder walk = preorder(n);
    for (auto it = ++walk.begin(); it != walk.end(); ++it) {
        const TreeNode* p = *it;
        const cData* record = p->record();
        if (!record) throw AppError(err::InvalidCall);
        const std::string_view image = p->image() == "Open" ? std::string_view("Close") : p->image();
        out.writeLine(nodeLine(level + it.depth() - 1, p->childCount(), record->objtype(), p->text(), image,
                               p->tag()));
    }
}

bool writeTextTree(TreeDocument& doc, const std::string& path, const std::string& version, Messages* messages) {
    try {
        TextWriter out(path);
        out.writeLine("VERSION " + version);
        const TreeNode* root = doc.root();
        if (!root) throw AppError(err::ObjectNotSet);
        out.writeLine(nodeLine(0, root->childCount(), 0, root->text(), root->image(), root->tag()));
        TVExpandSaveNode(doc, root, 1, out);
        out.commit();
        return true;
    } catch (...) {
        // The writer is gone here: its temporary file was removed, the target is untouched.
        reportCurrent(kErrWrite, doc, nullptr, messages);
        return false;
    }
}

bool saveTextTree(TreeDocument& doc) {
    if (!writeTextTree(doc, doc.currentFile, kTextTreeVersion)) return false;
    doc.markSaved();
    return true;
}

namespace {

TreeNode* readNodes(TreeDocument& doc, TreeNode* parent, TextReader& in, ReadNotice* notice, Messages* messages) {
    // The nodes whose children are still being read, with the count still to read.
    struct Frame {
        TreeNode* node;
        int32_t remaining;
    };
    std::vector<Frame> open;
    const ReadNode first = readOneNode(doc, parent, in, notice, messages);
    open.push_back({first.node, first.children});
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.remaining <= 0) {
            open.pop_back();
            continue;
        }
        --top.remaining;
        ReadNode child;
        try {
            child = readOneNode(doc, top.node, in, notice, messages);
        } catch (...) {
            // Every enclosing node was reading its children when this failed.
            const size_t shown = std::min<size_t>(open.size(), kMaxEnclosingReports);
            for (size_t i = 0; i < shown; ++i) reportCurrent(kErrAddClass, doc, notice, messages);
            throw;
        }
        open.push_back({child.node, child.children});
    }
    return first.node;
}

}  // namespace

TreeNode* readTextNodes(TreeDocument& doc, TreeNode* parent, TextReader& in) {
    return readNodes(doc, parent, in, nullptr, nullptr);
}

bool readTextTree(TreeDocument& doc, const std::string& path, Messages* messages) {
    std::unique_ptr<TextReader> in;
    ReadNotice notice{&path, nullptr, doc.nodeCount()};
    try {
        if (!isRegularFile(path)) throw AppError(err::FileNotFound, "File inesistente");
        in = std::make_unique<TextReader>(path);
    } catch (...) {
        // A missing file loses nothing when it is written; one that cannot be read does.
        reportCurrent(kErrOpen, doc, isRegularFile(path) ? &notice : nullptr, messages);
        return false;
    }
    notice.in = in.get();
    // An empty file loses nothing when it is replaced: its message needs no sentence.
    if (in->eof()) notice.path = nullptr;
    // The reader holds the whole text: the file itself is already closed here. What it
    // adds does not change whether the tree counts as saved.
    const bool wasSaved = !doc.treeModified();
    bool whole = true;
    try {
        TreeDocument::Batch batch(doc);
        in->readLine();  // the version line: its content is not used
        const std::string rootLine = in->readLine();
        const int16_t topLevel = str::cintText(splitNodeLine(rootLine).f[1], platform().separators());
        TreeNode* root = doc.root();
        if (!root) throw AppError(err::ObjectNotSet);
        for (int16_t i = 0; i < topLevel; ++i) readNodes(doc, root, *in, &notice, messages);
    } catch (...) {
        reportCurrent(kErrRead, doc, &notice, messages);
        whole = false;
    }
    if (wasSaved) doc.markSaved();
    return whole;
}

void readTextTreeFile(TreeDocument& doc, const std::string& path, const ReadOptions& options, ReadResult& r) {
    (void)options;
    r.complete = readTextTree(doc, path, &r.messages);
}

bool writeTextTreeFile(TreeDocument& doc, const std::string& path, Messages& messages) {
    return writeTextTree(doc, path, kTextTreeVersion, &messages);
}

}  // namespace frondel

#include "formats/texttree.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/treeline.h"
#include "support/dirlist.h"
#include "support/errors.h"
#include "support/generale.h"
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

// The messages of one read: the first is shown in a box and, for a read from a file, also
// says how far the read got; the ones after it go to the log, so that a failure deep in a
// chain does not bury the user in boxes.
struct ReadReport {
    const std::string* path = nullptr;  // nullptr: no sentence is due
    const TextReader* in = nullptr;     // the file's lines, when they were read
    int64_t nodesBefore = 0;
    bool boxShown = false;
    LogSummary log{"readTextTree"};
    Messages* messages = nullptr;  // where the first message goes; nullptr: a box
};

// Reports prefix + the description of the error being handled: in a box with the report's
// sentence (when due) the first time, in the log after that. No report: always a box.
void reportCurrent(const char* prefix, TreeDocument& doc, ReadReport* report, Messages* messages = nullptr) {
    std::string text = prefix + currentErrorDescription();
    if (report && report->boxShown) {
        std::string kind(prefix);
        while (!kind.empty() && kind.back() == ' ') kind.pop_back();
        report->log.line(kind, text);
        return;
    }
    if (report && report->path) {
        std::string where;
        if (report->in)
            where = "at line " + std::to_string(report->in->linesRead()) + " of " +
                    std::to_string(report->in->lineCount());
        text += "\r\n\r\n" + partialReadNote(*report->path, doc.nodeCount() - report->nodesBefore, where);
    }
    if (report) report->boxShown = true;
    tell(report ? report->messages : messages, std::move(text));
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

struct ReadNode {
    TreeNode* node;
    int16_t children;
};

// Steps 1 to 4 of reading one node: the line, its fields, the tree-view node and the
// record. A failure shows the message of the step that failed and is thrown again.
ReadNode readOneNode(TreeDocument& doc, TreeNode* parent, TextReader& in, ReadReport& report) {
    int32_t level = 0;
    int16_t children = 0, type = 0;
    std::string text, image, tag;
    try {
        std::string line;
        do {
            line = in.readLine();
        } while (line.empty() || line[0] == '#');
        const TreeLine f = splitTreeLine(line);
        const LocaleSeparators sep = platform().separators();
        level = str::clngText(f.field[0], sep);
        children = str::cintText(f.field[1], sep);
        type = str::cintText(f.field[2], sep);
        text = str::trim(f.field[3]);
        image = (f.field[4].empty() || f.field[4] == "_") ? std::string("Close") : std::string(f.field[4]);
        tag = std::string(f.tag);
    } catch (...) {
        reportCurrent(kErrReadNodes, doc, &report);
        throw;
    }

    TreeNode* node = nullptr;
    try {
        if (!parent) throw AppError(err::ObjectNotSet);
        // A free key: never one that a node read from XML already has.
        const std::string key = doc.newFreeKey(level);
        NewNode fresh;
        fresh.key = key;
        fresh.text = text;
        fresh.image = image;
        fresh.tag = tag;
        fresh.type = type;
        node = doc.add(parent, fresh);
    } catch (...) {
        reportCurrent(kErrAddNodes, doc, &report);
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
        const cData* rootRecord = root->record();
        out.writeLine(nodeLine(0, root->childCount(), rootRecord ? rootRecord->objtype() : 0, root->text(),
                               root->image(), root->tag()));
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

TreeNode* readNodes(TreeDocument& doc, TreeNode* parent, TextReader& in, ReadReport& report) {
    // The nodes whose children are still being read, with the count still to read.
    struct Frame {
        TreeNode* node;
        int32_t remaining;
    };
    std::vector<Frame> open;
    const ReadNode first = readOneNode(doc, parent, in, report);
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
            child = readOneNode(doc, top.node, in, report);
        } catch (...) {
            // Every enclosing node was reading its children when this failed.
            const size_t shown = std::min<size_t>(open.size(), kMaxEnclosingReports);
            for (size_t i = 0; i < shown; ++i) reportCurrent(kErrAddClass, doc, &report);
            throw;
        }
        open.push_back({child.node, child.children});
    }
    return first.node;
}

}  // namespace

TreeNode* readTextNodes(TreeDocument& doc, TreeNode* parent, TextReader& in) {
    ReadReport report;
    return readNodes(doc, parent, in, report);
}

namespace {

// The root's own fields from the root line, as Open takes them: the text trimmed as a
// node's, an image "" or "_" meaning the new tree's "Root", the tag everything after the
// fifth "|", and the type. A field the line does not have keeps the root's value.
void takeRootLine(TreeNode& root, std::string_view line) {
    const TreeLine f = splitTreeLine(line);
    const int bars = f.bars;
    if (bars >= 2 && !str::trim(f.field[2]).empty())
        root.setType(str::cintText(f.field[2], platform().separators()));
    if (bars >= 3) root.setText(str::trim(f.field[3]));
    if (bars >= 4) root.setImage(f.field[4].empty() || f.field[4] == "_" ? std::string("Root") : std::string(f.field[4]));
    if (bars >= 5) root.setTag(std::string(f.tag));
}

bool readFile(TreeDocument& doc, const std::string& path, bool takeRoot, Messages* messages) {
    std::unique_ptr<TextReader> in;
    ReadReport report;
    report.messages = messages;
    report.path = &path;
    report.nodesBefore = doc.nodeCount();
    try {
        if (!isRegularFile(path)) throw AppError(err::FileNotFound, "File inesistente");
        in = std::make_unique<TextReader>(path);
    } catch (...) {
        // A missing file loses nothing when it is written; one that cannot be read does.
        if (!isRegularFile(path)) report.path = nullptr;
        reportCurrent(kErrOpen, doc, &report);
        return false;
    }
    report.in = in.get();
    // An empty file loses nothing when it is replaced: its message needs no sentence.
    if (in->eof()) report.path = nullptr;
    // The reader holds the whole text: the file itself is already closed here. What it
    // adds does not change whether the tree counts as saved.
    const bool wasSaved = !doc.treeModified();
    bool whole = true;
    try {
        TreeDocument::Batch batch(doc);
        in->readLine();  // the version line: its content is not used
        const std::string rootLine = in->readLine();
        const int16_t topLevel = str::cintText(splitTreeLine(rootLine).field[1], platform().separators());
        TreeNode* root = doc.root();
        if (!root) throw AppError(err::ObjectNotSet);
        if (takeRoot) takeRootLine(*root, rootLine);
        for (int16_t i = 0; i < topLevel; ++i) readNodes(doc, root, *in, report);
    } catch (...) {
        reportCurrent(kErrRead, doc, &report);
        whole = false;
    }
    if (wasSaved) doc.markSaved();
    return whole;
}

}  // namespace

bool readTextTree(TreeDocument& doc, const std::string& path, Messages* messages) {
    return readFile(doc, path, false, messages);
}

bool openTextTree(TreeDocument& doc, const std::string& path, Messages* messages) {
    return readFile(doc, path, true, messages);
}



}  // namespace frondel

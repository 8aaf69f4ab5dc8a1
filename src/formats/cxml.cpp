#include "formats/cxml.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <utility>


#include "document/document.h"
#include "support/errors.h"
#include "formats/messages.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/utf8.h"

namespace frondel {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>";
constexpr int32_t kMaxPosition = 32767;  // positions inside the text are 16-bit

// The images and the default text of the nodes the reader makes.
constexpr std::string_view kImageClose = "Close";
constexpr std::string_view kImageLeaf = "Leaf";
constexpr std::string_view kImageAttrib = "Attrib";
constexpr std::string_view kImageComment = "Comment";
constexpr std::string_view kImageCdata = "Cdata";
constexpr std::string_view kNewNodeText = "newNode";

// Byte length of the first n characters of s (all of s when it is shorter).
size_t charsToBytes(std::string_view s, int64_t n) {
    size_t i = 0;
    for (; n > 0 && i < s.size(); --n) i += utf8CharLength(s, i);
    return i;
}

// Throws AppError(err::Overflow) when the 1-based character position of the byte at
// offset off of t does not fit 16 bits.
void throwIfPastPositionLimit(std::string_view t, size_t off) {
    if (off < static_cast<size_t>(kMaxPosition)) return;  // never more characters than bytes
    if (utf8CharCount(t.substr(0, off)) + 1 > kMaxPosition) throw AppError(err::Overflow);
}

// A 16-bit sum as the program computes lengths.
int32_t add16(int64_t a, int64_t b) {
    const int64_t r = a + b;
    if (r > 32767 || r < -32768) throw AppError(err::Overflow);
    return static_cast<int32_t>(r);
}

// True when the run holds anything besides tabs and spaces.
bool hasContent(std::string_view run) { return run.find_first_not_of(" \t") != std::string_view::npos; }

// True when the first "<" of the text begins "<?x" or "<?X", as an XML declaration does.
bool opensWithDeclaration(std::string_view text) {
    const size_t lt = text.find('<');
    return lt != std::string_view::npos && lt + 2 < text.size() && text[lt + 1] == '?' &&
           (text[lt + 2] == 'x' || text[lt + 2] == 'X');
}

// The writer's view of a node's image.
enum class Kind { Element, Text, Comment, Cdata };

Kind kindOf(std::string_view image) {
    if (image == kImageLeaf || image == kImageAttrib) return Kind::Text;
    if (image == kImageComment) return Kind::Comment;
    if (image == kImageCdata) return Kind::Cdata;
    return Kind::Element;
}

constexpr size_t kFlushAt = 64 * 1024;

// Process-wide file numbers, the lowest free one first.
std::vector<bool>& fileNumbers() {
    static std::vector<bool> used(1, true);  // number 0 is never handed out
    return used;
}

int16_t takeFileNo() {
    auto& used = fileNumbers();
    for (size_t i = 1; i < used.size(); ++i)
        if (!used[i]) {
            used[i] = true;
            return static_cast<int16_t>(i);
        }
    if (used.size() > 511) throw AppError(67, "Too many files");
    used.push_back(true);
    return static_cast<int16_t>(used.size() - 1);
}

void freeFileNo(int16_t n) {
    auto& used = fileNumbers();
    if (n > 0 && static_cast<size_t>(n) < used.size()) used[static_cast<size_t>(n)] = false;
}

}  // namespace

// One open element of the scanner: the node that receives content and the name whose
// end tag closes it.
struct cXml::Frame {
    TreeNode* parent;
    std::string_view awaited;
    int32_t awaitedChars;  // characters of awaited; -1 until counted

    // Counted when first needed: a name shorter than the 16-bit limit in bytes cannot
    // reach it in characters, so most names are never counted.
    int32_t chars() {
        if (awaitedChars < 0) awaitedChars = static_cast<int32_t>(utf8CharCount(awaited));
        return awaitedChars;
    }
    // Throws AppError(err::Overflow) when the name's characters and extra more pass the
    // 16-bit limit (which takes a name of nearly the limit in bytes).
    void throwIfPastPositionLimit(int32_t extra) {
        if (awaited.size() + static_cast<size_t>(extra) <= static_cast<size_t>(kMaxPosition)) return;
        if (chars() + int64_t{extra} > kMaxPosition) throw AppError(err::Overflow);
    }
};

cXml::cXml() = default;

cXml::~cXml() {
    writer_.reset();  // an uncommitted writer removes its temporary file
    reader_.reset();
    releaseFileNo();
}

// ---------------------------------------------------------------- failures

void cXml::noteFailure(int32_t number, const std::string& description) {
    failed_ = true;
    if (writer_ && !writeFailed_) {
        writeFailed_ = true;
        failNumber_ = number;
        failDescription_ = description;
    }
}

void cXml::report(const std::string& prefix, const char* at) {
    const AppError e = currentError();
    noteFailure(e.number(), e.description());
    readBox(prefix + e.description(), at);
}

void cXml::readBox(std::string text, const char* at) {
    if (noteDue_) {
        noteDue_ = false;
        std::string where;
        const char* begin = readText_.data();
        if (at && !readText_.empty() && at >= begin && at <= begin + readText_.size()) {
            const auto done = static_cast<uint64_t>(at - begin);
            where = "about " + std::to_string(done * 100 / readText_.size()) + "% of the way through the file";
        }
        const int64_t nodes = readDoc_ ? readDoc_->size() - nodesBefore_ : 0;
        text += "\r\n\r\n" + partialReadNote(filePath, nodes, where);
    }
    tell(messages, std::move(text));
}

void cXml::releaseFileNo() {
    freeFileNo(fileNo);
    fileNo = 0;
}

// ---------------------------------------------------------------- files

void cXml::openOutput(const std::string& path, bool append) {
    try {
        if (writer_ || reader_) closefile();
        filePath = path;
        auto w = std::make_unique<TextWriter>(path, append ? WriteMode::Append : WriteMode::Replace);
        fileNo = takeFileNo();
        writer_ = std::move(w);
        writeFailed_ = false;
        outputDead_ = false;
        saveStopped_ = false;
        failNumber_ = 0;
        failDescription_.clear();
        writeLine(kDeclaration);
        flushOutput();
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void cXml::Newfile(const std::string& path) { openOutput(path, false); }

void cXml::OpenFile(const std::string& path) { openOutput(path, true); }

void cXml::ReadFile(const std::string& path) {
    try {
        if (writer_ || reader_) closefile();
        filePath = path;
        auto r = std::make_unique<TextReader>(path);
        fileNo = takeFileNo();
        reader_ = std::move(r);
        inputConsumed_ = false;
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void cXml::noOutput() {
    try {
        throw AppError(err::BadFileNameOrNumber);
    } catch (...) {
        outputFailed();
        throw;
    }
}

// The pieces of one line, gathered in pending_ with its CR LF.
template <class... Pieces>
void cXml::writeLine(const Pieces&... pieces) {
    if (!writer_) noOutput();
    if (pending_.capacity() < kFlushAt) pending_.reserve(2 * kFlushAt);
    (pending_.append(std::string_view(pieces)), ...);
    pending_.append("\r\n");
    if (pending_.size() >= kFlushAt) flushOutput();
}

// Hands the collected lines to the file writer: in blocks of at least kFlushAt bytes
// while a tree is written (the writer gathers them into larger writes to the file), and
// at the end of every writing operation, so that a failure shows in the operation that
// wrote the lines.
void cXml::flushOutput() {
    if (pending_.empty()) return;
    try {
        if (!writer_) throw AppError(err::BadFileNameOrNumber);
        writer_->write(pending_);
        pending_.clear();
    } catch (...) {
        pending_.clear();
        outputFailed();
        throw;
    }
}

// Inside a catch block: the output itself failed.
void cXml::outputFailed() {
    outputDead_ = true;
    const AppError e = currentError();
    noteFailure(e.number(), e.description());
}

std::string cXml::out(std::string_view text) {
    writeLine(text);
    flushOutput();
    return "";
}

void cXml::closefile() {
    reader_.reset();
    if (writer_ && !pending_.empty()) {
        try {
            flushOutput();
        } catch (...) {
        }
    }
    std::unique_ptr<TextWriter> w = std::move(writer_);
    releaseFileNo();
    if (!w) return;
    if (writeFailed_) {
        // Something went wrong while this file was written: the old file stays as it was.
        w->discard();
        failed_ = true;
        throw AppError(failNumber_, failDescription_);
    }
    try {
        w->commit();
    } catch (...) {
        failed_ = true;
        throw;
    }
}

// ---------------------------------------------------------------- writers

std::string cXml::getSpaces(int16_t level) {
    if (level <= 0) return "";
    return std::string(static_cast<size_t>(level) * 2, ' ');
}

template <class WriteTop>
void cXml::saveUnderRoot(const TreeNode* root, WriteTop writeTop) {
    saveStopped_ = false;
    try {
        writeLine("<ROOT>");
        if (!root) throw AppError(err::ObjectNotSet);
        for (const TreeNode* top : root->children()) {
            if (top->childCount() == 0) continue;
            writeTop(top);
            if (saveStopped_) return;
        }
        writeLine("</ROOT>");
        flushOutput();
    } catch (...) {
        if (saveStopped_) return;
        report("XML.save.error:");
        if (outputDead_) saveStopped_ = true;
    }
}

void cXml::Save1(const TreeNode* root) {
    saveUnderRoot(root, [this](const TreeNode* top) { saveChildren(top); });
}

void cXml::SaveNode1(const TreeNode* node) {
    saveStopped_ = false;
    saveChildren(node);
    flushLevel();
}

// The lines of node's children by the node rule. Iterative: one entry of the stack per
// sibling level being written, each with its own failure handling (a failure skips the
// rest of its level; the level above goes on with its end tag and next siblings). Once
// the output itself has failed, nothing more can be written: the save stops after
// reporting that one failure.
void cXml::saveChildren(const TreeNode* node) {
    try {
        if (!node) throw AppError(err::ObjectNotSet);
    } catch (...) {
        if (!saveStopped_) report("xml.savenode.error:");
        return;
    }
    // The sibling level being written is it..end; the levels above it wait on the stack,
    // each with the element whose end tag is due when it goes on.
    struct Level {
        NodeList::iterator it, end;
        const TreeNode* closeOf;  // nullptr: no end tag (not an element)
    };
    std::vector<Level> stack;
    NodeList::iterator it = node->children().begin();
    NodeList::iterator end = node->children().end();
    for (;;) {
        try {
            while (it != end) {
                const TreeNode* p = *it++;
                const NodeList& below = p->children();
                const std::string_view text = p->text();
                size_t first = 0;  // the first child written as a node of its own
                const TreeNode* closeOf = nullptr;
                switch (kindOf(p->image())) {
                case Kind::Text: writeLine(text); break;
                case Kind::Comment: writeLine("<!--", text, "-->"); break;
                case Kind::Cdata: writeLine("<![CDATA[", text, "]]>"); break;
                case Kind::Element:
                    // An element with no child to write as a node of its own gets its
                    // end tag in the same call (the same two lines).
                    if (!below.empty() && below.front()->image() == kImageAttrib) {
                        if (below.size() == 1) {
                            writeLine("<", text, " ", below.front()->text(), ">\r\n</", text, ">");
                            continue;
                        }
                        writeLine("<", text, " ", below.front()->text(), ">");
                        first = 1;
                    } else if (below.empty()) {
                        writeLine("<", text, ">\r\n</", text, ">");
                        continue;
                    } else {
                        writeLine("<", text, ">");
                    }
                    closeOf = p;
                    break;
                }
                if (below.empty()) continue;
                stack.push_back({it, end, closeOf});
                it = below.begin() + static_cast<std::ptrdiff_t>(first);
                end = below.end();
            }
            if (stack.empty()) return;
            // The level above goes on, after the end tag of the element just finished.
            const Level up = stack.back();
            stack.pop_back();
            it = up.it;
            end = up.end;
            if (up.closeOf) writeLine("</", up.closeOf->text(), ">");
        } catch (...) {
            if (saveStopped_) return;
            report("xml.savenode.error:");
            if (outputDead_) {
                saveStopped_ = true;
                return;
            }
            it = end;  // the rest of the level that failed is skipped
        }
    }
}

void cXml::Save(const TreeNode* root) {
    saveUnderRoot(root, [this](const TreeNode* top) { saveNodeForm(top, 1); });
}

void cXml::SaveNode(const TreeNode* node, int16_t level) {
    saveStopped_ = false;
    saveNodeForm(node, level);
    flushLevel();
}

// The end of a SaveNode1 or SaveNode call: its lines go out under its own message.
void cXml::flushLevel() {
    try {
        flushOutput();
    } catch (...) {
        if (saveStopped_) return;
        report("xml.savenode.error:");
        saveStopped_ = true;
    }
}

// The NODE form of node's children, iteratively, with the same failure rules as
// saveChildren.
void cXml::saveNodeForm(const TreeNode* node, int16_t level) {
    struct Level {
        const TreeNode* node;
        size_t next;
        int32_t level;
        std::string levelText;
        bool closeDue;  // the end line of the child written last is due
    };
    std::vector<Level> stack;
    try {
        if (!node) throw AppError(err::ObjectNotSet);
    } catch (...) {
        if (!saveStopped_) report("xml.savenode.error:");
        return;
    }
    stack.push_back({node, 0, level, std::to_string(level), false});
    while (!stack.empty()) {
        Level& lv = stack.back();
        try {
            if (lv.closeDue) {
                lv.closeDue = false;
                writeLine("</NODE", lv.levelText, ">");
                continue;
            }
            const auto& children = lv.node->children();
            if (lv.next >= children.size()) {
                stack.pop_back();
                continue;
            }
            const TreeNode* p = children[lv.next++];
            writeLine("<NODE", lv.levelText, " field=\"", p->text(), "\">");
            if (p->childCount() > 0) {
                const int32_t deeper = add16(lv.level, 1);
                lv.closeDue = true;
                stack.push_back({p, 0, deeper, std::to_string(deeper), false});
                continue;
            }
            writeLine("</NODE", lv.levelText, ">");
        } catch (...) {
            if (saveStopped_) return;
            report("xml.savenode.error:");
            if (outputDead_) {
                saveStopped_ = true;
                return;
            }
            stack.pop_back();
        }
    }
}

// ---------------------------------------------------------------- reader

std::string cXml::readAllFile() {
    std::string result;
    try {
        if (!reader_) throw AppError(err::BadFileNameOrNumber);
    } catch (...) {
        report("XML.readAllFile.error:");
        return result;
    }
    try {
        if (inputConsumed_) return result;
        inputConsumed_ = true;
        // The lines joined with nothing between them: every CR and LF goes.
        result = reader_->takeTextWithoutLineEnds();
    } catch (...) {
        report("XML.readAllFile.read error:");
    }
    return result;
}

std::string_view cXml::readProlog(std::string_view text) {
    const size_t lt = text.find('<');
    if (lt == std::string_view::npos) throw AppError(err::InvalidCall);
    throwIfPastPositionLimit(text, lt);
    if (opensWithDeclaration(text)) {
        const size_t end = text.find("?>");
        if (end == std::string_view::npos) throw AppError(err::InvalidCall);  // declaration not closed
        throwIfPastPositionLimit(text, end);
        return text.substr(end + 2);
    }
    return {};
}

void cXml::read(TreeNode* root) {
    stopped_ = false;
    noteDue_ = true;
    if (!root) {
        try {
            throw AppError(err::ObjectNotSet);
        } catch (...) {
            report("XML.read.error:");
        }
        stopped_ = true;
        noteDue_ = false;
        return;
    }
    TreeDocument& doc = root->document();
    TreeDocument::Batch batch(doc);
    readDoc_ = &doc;
    nodesBefore_ = doc.size();
    // Outside the try: a message of the catch below may still look at where the read was.
    std::string text;
    try {
        text = readAllFile();
        readText_ = text;
        // An empty file loses nothing when it is replaced: its message needs no sentence.
        if (text.empty()) noteDue_ = false;
        const std::string_view body = readProlog(text);
        if (body.empty() && !opensWithDeclaration(text) && hasContent(text))
            throw AppError(err::InvalidCall, "The file does not open with an XML declaration (<?xml ...?>)");
        // Room for at least as many nodes as the text is likely to make (a node takes a
        // few bytes at the least), within the count limit, so that the tree view and the
        // records do not grow step by step while the file is read. Room that is not used
        // is never touched.
        const size_t room = std::min<size_t>(body.size() / 4 + 16, static_cast<size_t>(kMaxNodeCount) + 1);
        doc.reserve(doc.size() + static_cast<int64_t>(room));
        std::vector<Frame> stack{{root, {}, 0}};
        std::string_view rest = decode(stack, body);
        // Text left over means an end tag at the outermost level ended the read; the rest
        // of that tag itself, up to its ">", is no loss.
        const size_t tagEnd = rest.find('>');
        rest = tagEnd == std::string_view::npos ? std::string_view{} : rest.substr(tagEnd + 1);
        if (!stopped_ && hasContent(rest)) {
            readBox("XML.read.error:The read stopped at an end tag that closes no element; the text after it was "
                    "not read.",
                    rest.data());
            failed_ = true;
            stopped_ = true;
        }
    } catch (...) {
        report("XML.read.error:");
        stopped_ = true;
    }
    noteDue_ = false;
    readText_ = {};
    readDoc_ = nullptr;
}

std::string_view cXml::XmlDecode(TreeNode* parent, std::string_view text, std::string_view awaited) {
    stopped_ = false;
    std::vector<Frame> stack{{parent, awaited, static_cast<int32_t>(utf8CharCount(awaited))}};
    return decode(stack, text);
}

std::string_view cXml::tag_element(TreeNode* parent, std::string_view text) {
    stopped_ = false;
    std::vector<Frame> stack;
    std::string_view rest = construct(parent, stack, Construct::Element, text);
    if (!stack.empty()) rest = decode(stack, rest);
    return rest;
}

std::string_view cXml::tag_comment(TreeNode* parent, std::string_view text) {
    stopped_ = false;
    std::vector<Frame> stack;
    return construct(parent, stack, Construct::Comment, text);
}

std::string_view cXml::tag_cdata(TreeNode* parent, std::string_view text) {
    stopped_ = false;
    std::vector<Frame> stack;
    return construct(parent, stack, Construct::Cdata, text);
}

std::string_view cXml::tag_pi(std::string_view text) {
    stopped_ = false;
    std::vector<Frame> stack;
    return construct(nullptr, stack, Construct::Pi, text);
}

// The scanner. The stack holds the open elements, innermost last; the loop ends when the
// text is used up (every level ends with ""), when the end tag of the outermost awaited
// name is met (the text after it is returned) or when a failure stopped the read.
std::string_view cXml::decode(std::vector<Frame>& stack, std::string_view t) {
    while (!stack.empty()) {
        if (stopped_ || t.empty()) return {};
        Frame& f = stack.back();
        try {
            const size_t lt = t.find('<');
            if (lt != 0) {
                // A text run up to the next "<" (or the end).
                const size_t end = lt == std::string_view::npos ? t.size() : lt;
                if (lt == std::string_view::npos) {
                    if (t.size() > static_cast<size_t>(kMaxPosition) && utf8CharCount(t) > kMaxPosition)
                        throw AppError(err::Overflow);
                } else {
                    throwIfPastPositionLimit(t, lt);
                }
                const std::string_view run = t.substr(0, end);
                if (hasContent(run) && !addNode(f.parent, run, kImageLeaf)) return {};
                t.remove_prefix(end);
                continue;
            }
            const std::string_view after = t.substr(1);
            if (after.starts_with("?")) {
                t = construct(f.parent, stack, Construct::Pi, t);
                continue;
            }
            if (after.starts_with("!--")) {
                t = construct(f.parent, stack, Construct::Comment, t);
                continue;
            }
            if (after.starts_with("![CDATA[")) {
                t = construct(f.parent, stack, Construct::Cdata, t);
                continue;
            }
            // The end tag of the awaited name: "/" and the name in the characters after
            // the "<" (a longer name that starts with it counts too).
            f.throwIfPastPositionLimit(1);
            // Only a "/" right after the "<" can make the end tag: spaces before it would
            // take characters that "/" and the name need.
            if (after.empty() || after[0] != '/') {
                t = construct(f.parent, stack, Construct::Element, t);
                continue;
            }
            const int32_t take = add16(f.chars(), 1);
            const std::string_view head = after.substr(0, charsToBytes(after, take));
            std::string_view trimmed = head;
            while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
            if (trimmed.size() == f.awaited.size() + 1 && trimmed.front() == '/' &&
                trimmed.substr(1) == f.awaited) {
                const int32_t drop = add16(f.chars(), 3);
                t.remove_prefix(charsToBytes(t, drop));
                stack.pop_back();
                continue;
            }
            t = construct(f.parent, stack, Construct::Element, t);
        } catch (...) {
            report("XML.readAllFile.error:", t.data());
            stopped_ = true;
            return {};
        }
    }
    return t;
}

// One construct at the start of t; an element that has content is pushed on the stack.
std::string_view cXml::construct(TreeNode* parent, std::vector<Frame>& stack, Construct kind,
                                 std::string_view t) {
    try {
        switch (kind) {
        case Construct::Pi: {
            const size_t end = t.find("?>");
            if (end == std::string_view::npos) throw AppError(err::InvalidCall);
            throwIfPastPositionLimit(t, end);
            return t.substr(end + 2);
        }
        case Construct::Comment:
        case Construct::Cdata: {
            const bool comment = kind == Construct::Comment;
            const std::string_view close = comment ? "-->" : "]]>";
            const size_t open = comment ? 4 : 9;  // "<!--", "<![CDATA["
            const size_t end = t.find(close);
            if (end == std::string_view::npos) throw AppError(err::InvalidCall);
            throwIfPastPositionLimit(t, end);
            if (end < open) throw AppError(err::InvalidCall);  // "<!-->": the close overlaps the open
            if (!addNode(parent, t.substr(open, end - open), comment ? kImageComment : kImageCdata))
                return {};
            return t.substr(end + 3);
        }
        case Construct::Element: {
            const size_t gt = t.find('>');
            if (gt == std::string_view::npos) throw AppError(err::InvalidCall);
            throwIfPastPositionLimit(t, gt);
            const bool emptyElement = gt >= 2 && t[gt - 1] == '/';
            const std::string_view inside = t.substr(1, gt - 1 - (emptyElement ? 1 : 0));
            // The name ends at the first space; the rest is the attribute text.
            const size_t space = inside.find(' ');
            const std::string_view name = inside.substr(0, space);
            const std::string_view attributes =
                space == std::string_view::npos ? std::string_view{} : inside.substr(space + 1);
            TreeNode* element = addNode(parent, name, kImageClose);
            if (!element) return {};
            if (!attributes.empty() && !addNode(element, attributes, kImageAttrib))
                return {};
            if (!emptyElement)
                stack.push_back({element, name, -1});
            return t.substr(gt + 1);
        }
        }
    } catch (...) {
        report("XML.tag_element.error:", t.data());
        stopped_ = true;
    }
    return {};
}

// Writes level, "_" and the counter with at least six digits to out (room for
// kKeyChars) and returns the end of what it wrote.
char* cXml::formatNextKey(int32_t level, char* out) {
    if (xmlKeyCounter == INT32_MAX) throw AppError(err::Overflow);
    ++xmlKeyCounter;
    char* end = std::to_chars(out, out + 12, level).ptr;
    *end++ = '_';
    char digits[12];
    const char* digitsEnd = std::to_chars(std::begin(digits), std::end(digits), xmlKeyCounter).ptr;
    end = std::fill_n(end, std::max<std::ptrdiff_t>(0, 6 - (digitsEnd - digits)), '0');
    return std::copy<const char*>(digits, digitsEnd, end);
}

std::string cXml::nextKey(int32_t level) {
    char key[kKeyChars];
    return std::string(key, formatNextKey(level, key));
}

TreeNode* cXml::insertNode(TreeNode* parent, const std::string& key, const std::string& text,
                           const std::string& tag, const std::string& image) {
    return addNode(parent, text, image.empty() ? kImageClose : std::string_view(image), key, tag);
}

TreeNode* cXml::addNode(TreeNode* parent, std::string_view nodeText, std::string_view image, std::string_view key,
                        std::string_view tag) {
    const std::string_view text = nodeText.empty() ? kNewNodeText : nodeText;
    try {
        if (!parent) throw AppError(err::ObjectNotSet);
        // A generated key is written here, without a string of its own: the node copies it.
        char made[kKeyChars];
        NewNode fresh;
        if (key.empty()) {
            const char* end = formatNextKey(parent->key() == "Root" ? 0 : 1, made);
            fresh.key = std::string_view(made, static_cast<size_t>(end - made));
        } else {
            fresh.key = key;
        }
        fresh.text = text;
        fresh.image = image;
        fresh.tag = tag;
        fresh.type = 0;
        return parent->document().add(parent, fresh);
    } catch (...) {
        const AppError e = currentError();
        noteFailure(e.number(), e.description());
        readBox("AddNode:" + std::string(text) + " error:" + std::to_string(e.number()) + "-" + e.description(),
                nodeText.data());
        stopped_ = true;
        return nullptr;
    }
}

bool saveXmlTree(TreeDocument& doc, const std::string& path, bool nodeForm, Messages* messages) {
    cXml x;
    x.messages = messages;
    bool reported = false;
    try {
        x.Newfile(path);
        if (nodeForm)
            x.Save(doc.root());
        else
            x.Save1(doc.root());
        // The writer shows its own failures; closing then refuses to replace the file.
        reported = x.failed();
        x.closefile();
    } catch (...) {
        if (!reported) tell(messages, "Errore.xmlsave: " + currentErrorDescription());
        return false;
    }
    return !x.failed();
}

XmlRead readXmlTree(TreeDocument& doc, const std::string& path, std::vector<std::string>* messages) {
    cXml x;
    x.messages = messages;
    try {
        x.ReadFile(path);
        x.read(doc.root());
        x.closefile();
    } catch (...) {
        tell(messages, "Errore.xmlsave: " + currentErrorDescription());
        return XmlRead::Unreadable;
    }
    return x.failed() ? XmlRead::Partial : XmlRead::Whole;
}

}  // namespace frondel

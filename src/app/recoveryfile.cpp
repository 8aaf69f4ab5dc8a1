#include "app/recoveryfile.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/subtree.h"
#include "support/errors.h"
#include "support/textfile.h"
#include "support/winsys/treeview.h"

namespace frondel {

namespace {

constexpr std::string_view kHeader = "FRONDEL RECOVERY 1";

struct Fnv64 {
    uint64_t value = 0xcbf29ce484222325ULL;
    void add(std::string_view s) {
        for (unsigned char c : s) {
            value ^= c;
            value *= 0x100000001b3ULL;
        }
    }
};

void appendEscaped(std::string& out, std::string_view field) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool highAsIs = textIsValidUtf8(field);
    for (unsigned char c : field) {
        if (c == '%' || c == '|' || c < 0x20 || c == 0x7F || (c >= 0x80 && !highAsIs)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

[[noreturn]] void damaged(size_t line, const std::string& what) {
    throw AppError(err::TypeMismatch, "line " + std::to_string(line) + ": " + what);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string unescape(std::string_view field, size_t line) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        const bool room = i + 2 < field.size();
        const int hi = room ? hexValue(field[i + 1]) : -1;
        const int lo = room ? hexValue(field[i + 2]) : -1;
        if (hi < 0 || lo < 0) damaged(line, "a broken escape");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

template <class Int>
Int number(std::string_view s, size_t line, Int low, Int high) {
    Int v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < low || v > high)
        damaged(line, "a number out of place");
    return v;
}

// The fields of a line between "|"; exactly n of them, or the line is damaged.
std::vector<std::string_view> fields(std::string_view line, size_t n, size_t lineNo) {
    std::vector<std::string_view> f;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find('|', start);
        f.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (f.size() != n) damaged(lineNo, "the wrong number of fields");
    return f;
}

}  // namespace

std::string escapeRecoveryField(std::string_view text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

bool unescapeRecoveryField(std::string_view field, std::string& out) {
    try {
        out = unescape(field, 0);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

void writeRecoveryFile(const TreeDocument& doc, const std::string& path) {
    const TreeNode* root = doc.root();
    if (!root) throw AppError(err::ObjectNotSet);
    TextWriter out(path);
    out.writeLine(kHeader);
    out.writeLine("keycounter|" + std::to_string(doc.keyCounter));
    out.writeLine("nodecount|" + std::to_string(doc.nodeCount()));
    Fnv64 check;
    int64_t lines = 0;
    std::string line;
    std::vector<std::pair<const TreeNode*, int32_t>> stack;
    for (auto it = doc.treeView().topLevel().rbegin(); it != doc.treeView().topLevel().rend(); ++it)
        stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        line = std::to_string(depth);
        line += n->expanded() ? "|1|" : "|0|";
        if (const cData* rec = doc.nodeData.find(n->key())) line += std::to_string(rec->objtype());
        for (std::string_view f : {n->key(), n->text(), n->image(), n->tag()}) {
            line += '|';
            appendEscaped(line, f);
        }
        check.add(line);
        out.writeLine(line);
        ++lines;
        const auto& ch = n->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(check.value));
    out.writeLine("end|" + std::to_string(lines) + "|" + hex);
    out.commit();
}

void readRecoveryFile(TreeDocument& doc, const std::string& path) {
    const std::string bytes = readFileBytes(path);
    std::vector<std::string_view> lines;
    {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const size_t end = rest.find("\r\n");
            if (end == std::string_view::npos) damaged(lines.size() + 1, "a line without its end");
            lines.push_back(rest.substr(0, end));
            rest.remove_prefix(end + 2);
        }
    }
    if (lines.size() < 5 || lines[0] != kHeader) damaged(1, "not a recovery copy");
    const auto counterFields = fields(lines[1], 2, 2);
    if (counterFields[0] != "keycounter") damaged(2, "no key counter");
    const auto counter = number<int32_t>(counterFields[1], 2, 0, INT32_MAX);
    const auto countFields = fields(lines[2], 2, 3);
    if (countFields[0] != "nodecount") damaged(3, "no node count");
    const auto count = number<int16_t>(countFields[1], 3, INT16_MIN, INT16_MAX);
    const auto endFields = fields(lines.back(), 3, lines.size());
    if (endFields[0] != "end") damaged(lines.size(), "the copy ends early");
    const size_t nodeLines = lines.size() - 4;
    if (number<int64_t>(endFields[1], lines.size(), 0, INT64_MAX) != static_cast<int64_t>(nodeLines))
        damaged(lines.size(), "nodes are missing");

    Fnv64 check;
    std::vector<HeldNode> nodes;
    nodes.reserve(nodeLines);
    std::vector<size_t> openAt;  // the index in nodes of each node on the path to the last one
    for (size_t i = 3; i + 1 < lines.size(); ++i) {
        const size_t lineNo = i + 1;
        check.add(lines[i]);
        const auto f = fields(lines[i], 7, lineNo);
        const auto depth = number<int32_t>(f[0], lineNo, 0, INT32_MAX);
        if (depth != 0 && static_cast<size_t>(depth) > openAt.size()) damaged(lineNo, "a node without its parent");
        if (f[1] != "0" && f[1] != "1") damaged(lineNo, "a bad expanded state");
        openAt.resize(static_cast<size_t>(depth));
        if (depth > 0) ++nodes[openAt.back()].childCount;
        HeldNode h;
        h.expanded = f[1] == "1";
        if (!f[2].empty()) h.objtype = number<int16_t>(f[2], lineNo, INT16_MIN, INT16_MAX);
        h.key = unescape(f[3], lineNo);
        h.text = unescape(f[4], lineNo);
        h.image = unescape(f[5], lineNo);
        h.tag = unescape(f[6], lineNo);
        if (h.key.empty()) damaged(lineNo, "a node without a key");
        if (depth == 0 && !nodes.empty()) damaged(lineNo, "a second root");
        openAt.push_back(nodes.size());
        nodes.push_back(std::move(h));
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(check.value));
    if (endFields[2] != hex) damaged(lines.size(), "the node lines do not match their check value");
    if (nodes.empty() || nodes[0].key != "Root") damaged(4, "no root node");
    try {
        replaceTree(doc, nodes, count);
    } catch (const AppError& e) {
        doc.resetToRoot();
        damaged(4, "the nodes cannot be put back (" + e.description() + ")");
    }
    doc.keyCounter = counter;
}

}  // namespace frondel

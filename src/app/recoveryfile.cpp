#include "app/recoveryfile.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/subtree.h"
#include "support/errors.h"
#include "support/privatefile.h"
#include "support/utf8.h"

namespace frondel {

namespace {

constexpr std::string_view kHeader = "FRONDEL RECOVERY 2";
// The first form of the copy, read but no longer written.
constexpr std::string_view kFirstHeader = "FRONDEL RECOVERY 1";

// The header's three lines and the end line around the node lines.
constexpr size_t kFrameLines = 4;

// The check value of the current form: zlib's CRC-32, as 8 lower-case hex digits.
std::string crcText(std::string_view bytes) {
    const uLong crc = crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc & 0xFFFFFFFFUL));
    return hex;
}

// The check value of the first form, over its node lines only: FNV-1a over 8-byte words
// (in the machine's byte order), the last few bytes one by one, with a shift after each
// step; 16 hex digits.
std::string firstFormCheckText(std::string_view s) {
    constexpr uint64_t kPrime = 0x100000001b3ULL;
    uint64_t value = 0xcbf29ce484222325ULL;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        value = (value ^ w) * kPrime;
        value ^= value >> 29;
    }
    for (; i < s.size(); ++i) value = (value ^ static_cast<unsigned char>(s[i])) * kPrime;
    value ^= value >> 29;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
    return hex;
}

// Bytes written as an escape: "%", "|" and control characters (1); bytes from 0x80 on,
// escaped only in a field that is not valid UTF-8 (2).
constexpr std::array<uint8_t, 256> kEscape = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = 1;
    t['%'] = t['|'] = t[0x7F] = 1;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<size_t>(c)] = 2;
    return t;
}();

// field from its first byte that needs an escape, at `from`, on.
void appendEscapedFrom(std::string& out, std::string_view field, size_t from) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Judged for the whole field: a single invalid sequence makes every byte from 0x80 on an
    // escape, so the file's text stays valid UTF-8 and the original bytes still come back.
    const bool highAsIs = isValidUtf8(field);
    size_t run = 0;  // the start of the bytes not yet appended
    for (size_t i = from; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        const uint8_t e = kEscape[c];
        if (e == 0 || (e == 2 && highAsIs)) continue;
        // Flushes the plain bytes before the escape. For "a|b" this appends "a", then "%7C", and
        // `run` becomes 2, so the tail after the loop adds "b" and gives "a%7Cb".
        out.append(field.substr(run, i - run));
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
        run = i + 1;
    }
    out.append(field.substr(run));
}

// Most fields need no escape: they are found in one pass and appended as they are.
inline void appendEscaped(std::string& out, std::string_view field) {
    // Unsigned bytes are needed for the table index, since a plain char may be negative from 0x80
    // on.
    const auto* p = reinterpret_cast<const unsigned char*>(field.data());
    for (size_t i = 0; i < field.size(); ++i)
        if (kEscape[p[i]] != 0) return appendEscapedFrom(out, field, i);
    out.append(field);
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
        // Both digits must lie inside the field: "%41" becomes "A", while a field ending in "%4"
        // is damaged.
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
    // The whole field must be the number: "12x", "+1" and an empty field are refused, as is a
    // value that does not fit `Int` or lies outside `low` to `high`.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < low || v > high)
        damaged(line, "a number out of place");
    return v;
}

// The fields of a line between "|"; exactly n of them, or the line is damaged.
std::vector<std::string_view> fields(std::string_view line, size_t n, size_t lineNo) {
    // The views point into the caller's text, which must outlive them. Empty fields are kept, so
    // "a||b" gives three.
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

// On failure `out` keeps its old value, because the text is built apart and assigned only when
// complete. The line number 0 is never seen, as the error is swallowed here.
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
    // The whole text is made in memory and given to the writer at once.
    std::string text;
    text.reserve(static_cast<size_t>(doc.size()) * 48 + 128);
    text += kHeader;
    // The count written is that of the nodes the copy holds, so that it always agrees
    // with the node lines.
    text += "\r\nkeycounter|" + std::to_string(doc.keyCounter) + "\r\nnodecount|" + std::to_string(doc.size() - 1) +
            "\r\n";
    int64_t lines = 0;
    char num[16];
    const Preorder walk = doc.nodes();
    for (auto it = walk.begin(); it != walk.end(); ++it) {
        const TreeNode* n = *it;
        text.append(num, static_cast<size_t>(std::to_chars(num, num + sizeof num, it.depth()).ptr - num));
        text += n->expanded() ? "|1|" : "|0|";
        if (const cData* rec = n->record())
            text.append(num, static_cast<size_t>(std::to_chars(num, num + sizeof num, rec->objtype()).ptr - num));
        for (std::string_view f : {n->key(), n->text(), n->image(), n->tag()}) {
            text += '|';
            appendEscaped(text, f);
        }
        text += "\r\n";
        ++lines;
    }
    text += "end|" + std::to_string(lines) + "|";
    text += crcText(text);
    text += "\r\n";
    writePrivateFile(path, text);
}

void readRecoveryFile(TreeDocument& doc, const std::string& path) {
    const std::string bytes = readPrivateFile(path);
    // The lines, no more of them than a copy of the largest tree has.
    constexpr size_t kMaxLines = static_cast<size_t>(kMaxNodeCount) + 1 + kFrameLines;
    std::vector<std::string_view> lines;
    {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            if (lines.size() == kMaxLines)
                damaged(lines.size() + 1, "more nodes than a tree holds (at most " + std::to_string(kMaxNodeCount) +
                                              " below the root)");
            const size_t end = rest.find("\r\n");
            if (end == std::string_view::npos) damaged(lines.size() + 1, "a line without its end");
            lines.push_back(rest.substr(0, end));
            rest.remove_prefix(end + 2);
        }
    }
    const bool firstForm = !lines.empty() && lines[0] == kFirstHeader;
    if (lines.size() < kFrameLines + 1 || (lines[0] != kHeader && !firstForm)) damaged(1, "not a recovery copy");
    const auto endFields = fields(lines.back(), 3, lines.size());
    if (endFields[0] != "end") damaged(lines.size(), "the copy ends early");
    // The check value first: nothing of a copy that does not match it is looked at.
    const auto offset = [&](std::string_view piece) { return static_cast<size_t>(piece.data() - bytes.data()); };
    if (firstForm) {
        const size_t from = offset(lines[3]);
        if (endFields[2] != firstFormCheckText(std::string_view(bytes).substr(from, offset(lines.back()) - from)))
            damaged(lines.size(), "the node lines do not match their check value");
    } else if (endFields[2] != crcText(std::string_view(bytes).substr(0, offset(endFields[2])))) {
        damaged(lines.size(), "the copy does not match its check value");
    }
    const auto counterFields = fields(lines[1], 2, 2);
    if (counterFields[0] != "keycounter") damaged(2, "no key counter");
    const auto counter = number<int32_t>(counterFields[1], 2, 0, INT32_MAX);
    const auto countFields = fields(lines[2], 2, 3);
    if (countFields[0] != "nodecount") damaged(3, "no node count");
    const auto count = number<int16_t>(countFields[1], 3, INT16_MIN, INT16_MAX);
    const size_t nodeLines = lines.size() - kFrameLines;
    if (number<int64_t>(endFields[1], lines.size(), 0, INT64_MAX) != static_cast<int64_t>(nodeLines))
        damaged(lines.size(), "nodes are missing");
    if (static_cast<int64_t>(count) != static_cast<int64_t>(nodeLines) - 1)
        damaged(3, "the node count says " + std::to_string(count) + " but the copy holds " +
                       std::to_string(nodeLines - 1) + " nodes below the root");

    std::vector<HeldNode> nodes;
    nodes.reserve(nodeLines);
    std::vector<size_t> openAt;  // the index in nodes of each node on the path to the last one
    for (size_t i = 3; i + 1 < lines.size(); ++i) {
        const size_t lineNo = i + 1;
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

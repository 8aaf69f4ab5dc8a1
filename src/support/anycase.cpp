#include "support/anycase.h"

namespace frondel {

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachFoldedByte(text, [&](char c) { out.push_back(c); });
    return out;
}

int compareNoCase(std::string_view a, std::string_view b) {
    const int c = foldCase(a).compare(foldCase(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;  // folding keeps byte lengths
    // Byte by byte, as forEachFoldedByte folds: a C3 lead folds the byte after it and is
    // itself kept, so a lead in one text and none in the other already differ.
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == 0xC3 && y == 0xC3 && i + 1 < a.size()) {
            auto u = static_cast<unsigned char>(a[++i]), v = static_cast<unsigned char>(b[i]);
            if (u >= 0x80 && u <= 0x9E && u != 0x97) u += 0x20;
            if (v >= 0x80 && v <= 0x9E && v != 0x97) v += 0x20;
            if (u != v) return false;
            continue;
        }
        const unsigned char fx = x >= 'A' && x <= 'Z' ? x + 32 : x;
        const unsigned char fy = y >= 'A' && y <= 'Z' ? y + 32 : y;
        if (fx != fy) return false;
    }
    return true;
}

bool endsWithNoCase(std::string_view text, std::string_view end) {
    // The end is compared on its own: a C3 lead just before it belongs to the text.
    return text.size() >= end.size() && equalsNoCase(text.substr(text.size() - end.size()), end);
}

}  // namespace frondel

// The one rule by which the program compares names, keys, sections and extensions
// without regard to letter case: the ASCII letters and the Latin-1 letters of UTF-8 text
// (U+00C0 to U+00DE but the multiplication sign) are the same as their lower-case forms;
// every other byte is itself. Folding keeps the length in bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frondel {

// Calls f(char) with each byte of text as folded, in order.
template <class F>
void forEachFoldedByte(std::string_view text, F&& f) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 'A' && b <= 'Z') {
            f(static_cast<char>(b + 32));
        } else if (b == 0xC3 && i + 1 < text.size()) {
            // U+00C0..U+00DE are C3 80..C3 9E; U+00D7 (multiplication sign) is no letter.
            const auto c = static_cast<unsigned char>(text[++i]);
            f(static_cast<char>(b));
            f(static_cast<char>(c >= 0x80 && c <= 0x9E && c != 0x97 ? c + 0x20 : c));
        } else {
            f(static_cast<char>(b));
        }
    }
}

// text as folded (the letters in lower case).
std::string foldCase(std::string_view text);
// <0, 0, >0 as the folded texts compare.
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);
// Whether text ends in end, letter case ignored.
bool endsWithNoCase(std::string_view text, std::string_view end);

}  // namespace frondel

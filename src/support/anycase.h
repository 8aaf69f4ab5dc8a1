// The one rule by which the program compares names, keys and extensions without regard
// to letter case: the letters a to z are the same as A to Z, and every other byte is
// itself (so a UTF-8 text keeps its other characters as they are).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frondel {

constexpr char foldCase(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// s with every byte folded (the letters in upper case).
inline std::string foldedCopy(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = foldCase(c);
    return r;
}

inline bool sameAnyCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

inline bool endsWithAnyCase(std::string_view text, std::string_view end) noexcept {
    return text.size() >= end.size() && sameAnyCase(text.substr(text.size() - end.size()), end);
}

}  // namespace frondel

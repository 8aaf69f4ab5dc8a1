// One line of a text tree, as the file and the clipboard's text tree form both write it:
//     <depth>|<children>|<type>|<text>|<image>|<tag>
// The first five fields are the texts between the first five "|"; the tag is everything
// after the fifth, "|" included. A missing field is "". Fields are taken by position, so
// an empty field (a node without a name) does not shift the ones after it.
#pragma once

#include <cstddef>
#include <string_view>

namespace frondel {

struct TreeLine {
    std::string_view field[5];
    std::string_view tag;
    int bars = 0;  // how many "|" were found, up to 5
};

inline TreeLine splitTreeLine(std::string_view line) {
    TreeLine r;
    size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            r.field[i] = line.substr(start);
            return r;
        }
        r.field[i] = line.substr(start, bar - start);
        start = bar + 1;
        ++r.bars;
    }
    r.tag = line.substr(start);
    return r;
}

}  // namespace frondel

// Generator of XML tree files in the program's dialect, exactly as the writer lays them
// out (one item per CR LF line, nothing indented), with a given number of nodes as the
// reader counts them: elements, attribute lists, text, comments and CDATA sections,
// nested up to six groups deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frondel::bench {

inline std::string makeXmlTree(int nodes) {
    std::string out = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<ROOT>\r\n";
    int count = 1;  // the ROOT element
    int open = 0;   // groups open
    auto line = [&](const std::string& s) {
        out += s;
        out += "\r\n";
    };
    uint32_t lcg = 12345;
    auto rnd = [&]() {
        lcg = lcg * 1103515245u + 12345u;
        return (lcg >> 16) & 0x7fff;
    };
    for (int i = 1;; ++i) {
        // One record: item + attributes + title + its text, sometimes a comment and a
        // CDATA section.
        const bool comment = i % 5 == 0;
        const bool cdata = i % 7 == 0;
        const int size = 4 + (comment ? 1 : 0) + (cdata ? 1 : 0);
        if (count + size > nodes) break;
        if (open < 6 && rnd() % 10 == 0 && count + size + 1 <= nodes) {
            line("<group>");
            ++count;
            ++open;
        }
        line("<item n=\"" + std::to_string(i) + "\" kind=\"k" + std::to_string(rnd() % 9) + "\">");
        line("<title>");
        line("Title of item " + std::to_string(i) + " caffè");
        line("</title>");
        if (comment) line("<!-- note " + std::to_string(i) + " -->");
        if (cdata) line("<![CDATA[a < b && c > " + std::to_string(i) + "]]>");
        line("</item>");
        count += size;
        if (open > 0 && rnd() % 8 == 0) {
            line("</group>");
            --open;
        }
    }
    while (count < nodes) {
        line("<e>");
        line("</e>");
        ++count;
    }
    while (open-- > 0) line("</group>");
    line("</ROOT>");
    return out;
}

}  // namespace frondel::bench

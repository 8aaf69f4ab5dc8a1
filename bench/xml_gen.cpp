// Writes an XML tree file in the program's dialect: bench_xml_gen NODES PATH
// (1,000 to 32,000 nodes; see xml_gen.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xml_gen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s NODES PATH\n", argv[0]);
        return 2;
    }
    const int nodes = std::atoi(argv[1]);
    if (nodes < 1 || nodes > 32767) {
        std::fprintf(stderr, "NODES must be 1 to 32767\n");
        return 2;
    }
    const std::string text = frondel::bench::makeXmlTree(nodes);
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%s: %d nodes, %zu bytes\n", argv[2], nodes, text.size());
    return 0;
}

// The OPML reader on arbitrary bytes, then its tree written as OPML and read again.
#include "formats/opml.h"
#include "fuzz_content.h"

using namespace frondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::runContentTarget(data, size, parseOpmlTree, [](const TreeContent& c) { return opmlText(c); },
                                  [](const TreeDocument& d) { return opmlLoss(d); });
}

// The JSON reader on arbitrary bytes, then its tree written as JSON and read again.
#include "formats/json.h"
#include "fuzz_content.h"

using namespace frondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::runContentTarget(data, size, parseJsonTree, [](const TreeContent& c) { return jsonText(c); },
                                  [](const TreeDocument& d) { return jsonLoss(d); });
}

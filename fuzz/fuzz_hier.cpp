// The separated-file importer (cHier::InSeparatedFile) on arbitrary file content. The
// first input byte picks the separator (one of those the callers use, or a two-character
// one); the rest is the file.
//
// Checked: nothing escapes (the file exists, so opening cannot fail); count and records
// stay consistent; every node has the key "<name>_", the text "<name>", the image "Close"
// and a tag without leading spaces; the import returns true exactly when it did not
// stop with "errread", and "errread" is shown at most once.
#include <string>
#include <string_view>

#include "formats/chier.h"
#include "fuzz_common.h"

using namespace frondel;
using frondel::fuzz::Env;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    static fuzz::DocHolder h;
    static const char* const kSeps[] = {";", "|", ",", "\t", "=", " ", "::", "ab"};
    std::string sep = ";";
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!bytes.empty()) {
        sep = kSeps[static_cast<uint8_t>(bytes.front()) % (sizeof kSeps / sizeof kSeps[0])];
        bytes.remove_prefix(1);
    }
    const std::string path = env.put("input.sep", bytes);

    h.doc.resetToRoot();
    bool ok = false;
    fuzz::noEscape("InSeparatedFile", [&] {
        cHier hier(h.doc);
        ok = hier.InSeparatedFile(path, sep);
    });
    fuzz::checkDocument(h.doc, "InSeparatedFile");
    const size_t errread = env.boxesStartingWith("errread");
    FUZZ_CHECK(errread <= 1, "errread shown " + std::to_string(errread) + " times");
    FUZZ_CHECK(ok == (errread == 0), "the result disagrees with the errread box");
    h.tv.forEach([&](TreeNode* n) {
        if (n == h.doc.root()) return;
        // A line without a second field gives the key "_" and the text "newNode".
        const std::string name = n->key() == "_" ? std::string() : std::string(n->text());
        FUZZ_CHECK(n->key() == name + "_" && (!name.empty() || n->text() == "newNode"),
                   "key '" + std::string(n->key()) + "' for text '" + std::string(n->text()) + "'");
        FUZZ_CHECK(n->image() == "Close", "image '" + std::string(n->image()) + "'");
        FUZZ_CHECK(n->tag().empty() || n->tag().front() != ' ', "tag with a leading space");
    });
    return 0;
}

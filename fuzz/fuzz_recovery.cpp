// The recovery copy with its side file, on arbitrary content: the input is the side file
// and the copy, split at the first NUL byte (an input without one is all copy, beside a
// side file in order). Both are put in the recovery folder as a copy left behind by an
// editor that stopped; the search for copies finds them, and the copy found is read,
// or set aside when it cannot be.
//
// Checked: nothing but AppError escapes; at most the one copy is found, and it is never
// one whose side file names no copy while saying it has one; a copy that reads gives a
// consistent document within the node limit (a node may be without a record, as in the
// editor), and written again and read back it gives
// the very same copy; a copy that cannot be read fails as damaged or unreadable and
// leaves a consistent document; setting it aside leaves nothing under its name.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/recovery.h"
#include "app/recoveryfile.h"
#include "fuzz_common.h"
#include "support/errors.h"
#include "support/privatefile.h"

using namespace frondel;
using frondel::fuzz::Env;

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "999999-1-0000000000000000";
constexpr std::string_view kGoodInfo = "file=/fuzz/tree.tre\r\ntime=2024-01-01 00:00:00\r\npid=999999\r\nstart=1\r\n";

// The invariants of a document that a copy leaves: those of every reader, except that a
// node may be without a record (a copy keeps such a node as it was); every record
// still belongs to a node.
void checkCopyDocument(const TreeDocument& doc, const char* who) {
    const TreeDocument& tv = doc;
    const TreeNode* root = doc.root();
    FUZZ_CHECK(root != nullptr, std::string(who) + ": the root node is gone");
    FUZZ_CHECK(tv.topLevel().size() == 1, std::string(who) + ": nodes beside the root");
    int64_t below = -1;
    for (const TreeNode* n : preorder(root)) {
        (void)n;
        ++below;
    }
    FUZZ_CHECK(below == tv.size() - 1, std::string(who) + ": nodes outside the root's subtree");
    FUZZ_CHECK(doc.nodeCount() == below, std::string(who) + ": nodeCount " + std::to_string(doc.nodeCount()) +
                                             " but " + std::to_string(below) + " nodes below the root");
    int64_t withRecord = 0;
    tv.forEach([&](TreeNode* n) {
        if (doc.nodeData.contains(n->key())) ++withRecord;
        FUZZ_CHECK(tv.find(n->key()) == n, std::string(who) + ": key '" + std::string(n->key()) + "' does not find its node");
    });
    FUZZ_CHECK(withRecord == static_cast<int64_t>(doc.nodeData.count()),
               std::string(who) + ": " + std::to_string(doc.nodeData.count()) + " records, " +
                   std::to_string(withRecord) + " of them with a node");
}

void put(const std::string& path, std::string_view bytes) {
    try {
        writePrivateFile(path, bytes);
    } catch (const AppError& e) {
        fuzz::fail("cannot put the input at " + path + ": " + e.description());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    static fuzz::DocHolder h;
    static fuzz::DocHolder back;

    const std::string dir = Recovery::folder();
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::string problem;
    if (!ensurePrivateFolder(dir, problem)) fuzz::fail(problem);

    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t nul = in.find('\0');
    const std::string_view info = nul == std::string_view::npos ? kGoodInfo : in.substr(0, nul);
    const std::string_view copy = nul == std::string_view::npos ? in : in.substr(nul + 1);
    const std::string base = (fs::path(dir) / kName).string();
    put(base + ".info", info);
    put(base + ".copy", copy);

    std::vector<FoundCopy> found;
    fuzz::noEscape("Recovery::leftBehind", [&] { found = Recovery::leftBehind(); });
    FUZZ_CHECK(found.size() <= 1, std::to_string(found.size()) + " copies found for one");
    for (const FoundCopy& c : found) {
        FUZZ_CHECK(c.hasCopy, "the copy that is there was not seen");
        FUZZ_CHECK(!c.time.empty(), "a copy without a time");
        h.doc.resetToRoot();
        bool read = false;
        fuzz::noEscape("readRecoveryFile", [&] {
            try {
                readRecoveryFile(h.doc, c.copyPath);
                read = true;
            } catch (const AppError& e) {
                FUZZ_CHECK(e.number() == err::TypeMismatch || e.number() == err::OutOfMemory,
                           "a copy failed with " + std::to_string(e.number()) + ": " + e.description());
            }
        });
        checkCopyDocument(h.doc, "readRecoveryFile");
        if (!read) {
            fuzz::noEscape("Recovery::setAside", [&] { Recovery::setAside(c); });
            FUZZ_CHECK(!fs::exists(fs::symlink_status(c.copyPath)) && !fs::exists(fs::symlink_status(c.infoPath)),
                       "a copy set aside is still under its name");
            continue;
        }
        FUZZ_CHECK(h.doc.nodeCount() <= kMaxNodeCount, "more nodes than a tree holds");
        // Written again and read back: the very same copy.
        const std::string first = env.path("first.copy");
        const std::string second = env.path("second.copy");
        fuzz::noEscape("writeRecoveryFile", [&] { writeRecoveryFile(h.doc, first); });
        back.doc.resetToRoot();
        fuzz::noEscape("readRecoveryFile (written copy)", [&] { readRecoveryFile(back.doc, first); });
        checkCopyDocument(back.doc, "readRecoveryFile (written copy)");
        FUZZ_CHECK(back.doc.keyCounter == h.doc.keyCounter, "the key counter changed");
        fuzz::noEscape("writeRecoveryFile (again)", [&] { writeRecoveryFile(back.doc, second); });
        FUZZ_CHECK(readPrivateFile(first) == readPrivateFile(second), "the copy read back differs from the one written");
    }
    return 0;
}

// The store of the views of files (which nodes were expanded, which was selected), on
// arbitrary content. The parse never throws; what it gives is always usable as it is and
// reads back to itself once written.
//
// Checked: at most kMaxKeptViews records, each for an absolute one-line path listed once,
// with a count a tree can have, expanded numbers rising and below the count, a selection
// below the count or none; formatViewStore then parseViewStore gives the same records.
#include <set>
#include <string>
#include <string_view>

#include "app/viewstate.h"
#include "document/document.h"
#include "fuzz_common.h"

using namespace frondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<KeptView> views;
    fuzz::noEscape("parseViewStore", [&] { views = parseViewStore(in); });
    FUZZ_CHECK(views.size() <= kMaxKeptViews, "too many records: " + std::to_string(views.size()));
    std::set<std::string> files;
    for (const KeptView& v : views) {
        FUZZ_CHECK(!v.file.empty() && v.file.front() == '/', "a path that is not absolute: " + v.file);
        FUZZ_CHECK(v.file.find_first_of("\r\n") == std::string::npos, "a path over more than one line");
        FUZZ_CHECK(files.insert(v.file).second, "a path listed twice: " + v.file);
        const ViewState& s = v.state;
        FUZZ_CHECK(s.nodes > 0 && s.nodes <= int64_t{kMaxNodeCount} + 1, "a count no tree has: " + std::to_string(s.nodes));
        for (size_t i = 0; i < s.expanded.size(); ++i) {
            FUZZ_CHECK(s.expanded[i] >= 0 && s.expanded[i] < s.nodes, "an expanded number outside the tree");
            FUZZ_CHECK(i == 0 || s.expanded[i] > s.expanded[i - 1], "expanded numbers not rising");
        }
        FUZZ_CHECK(s.selected >= -1 && s.selected < s.nodes, "a selection outside the tree");
    }
    std::vector<KeptView> back;
    fuzz::noEscape("parseViewStore (written form)", [&] { back = parseViewStore(formatViewStore(views)); });
    FUZZ_CHECK(back == views, "the written store did not read back to the same records");
    return 0;
}

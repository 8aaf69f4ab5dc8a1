// The list of recent files on arbitrary file content.
//
// Checked: nothing escapes; the list holds at most RecentFiles::kMax entries, each an
// absolute path in its normal form, without line ends, none twice; saved and read again
// it is the same list; a path added comes first, once, and the list stays within kMax;
// removing it takes it out.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/recentfiles.h"
#include "fuzz_common.h"

using namespace frondel;
using frondel::fuzz::Env;

namespace {

void checkList(const std::vector<std::string>& paths, const char* who) {
    FUZZ_CHECK(paths.size() <= RecentFiles::kMax, std::string(who) + ": " + std::to_string(paths.size()) + " entries");
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& p = paths[i];
        FUZZ_CHECK(!p.empty() && p.front() == '/', std::string(who) + ": not an absolute path: " + p);
        FUZZ_CHECK(p.find_first_of("\r\n") == std::string::npos, std::string(who) + ": a line end in " + p);
        FUZZ_CHECK(std::filesystem::path(p).lexically_normal().string() == p, std::string(who) + ": not normal: " + p);
        FUZZ_CHECK(std::find(paths.begin() + static_cast<std::ptrdiff_t>(i) + 1, paths.end(), p) == paths.end(),
                   std::string(who) + ": listed twice: " + p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    const std::string store = env.put("recent", std::string_view(reinterpret_cast<const char*>(data), size));

    RecentFiles list;
    fuzz::noEscape("RecentFiles::load", [&] { list.load(store); });
    checkList(list.paths(), "load");

    const std::string added = "/fuzz/added file.xml";
    std::string error;
    bool saved = false;
    fuzz::noEscape("RecentFiles::add", [&] { saved = list.add(added, error); });
    FUZZ_CHECK(saved, "the list could not be saved: " + error);
    checkList(list.paths(), "add");
    FUZZ_CHECK(!list.paths().empty() && list.paths().front() == added, "the added path is not first");

    RecentFiles again;
    fuzz::noEscape("RecentFiles::load (saved list)", [&] { again.load(store); });
    FUZZ_CHECK(again.paths() == list.paths(), "the saved list reads back otherwise");

    fuzz::noEscape("RecentFiles::remove", [&] { saved = list.remove(added, error); });
    FUZZ_CHECK(saved, "the list could not be saved: " + error);
    FUZZ_CHECK(std::find(list.paths().begin(), list.paths().end(), added) == list.paths().end(),
               "the removed path is still listed");
    return 0;
}

// The version reader on arbitrary bytes: the stored (compressed) form of a version, and a
// whole history database file, as a damaged disk or another program might leave them.
//
// The first byte chooses: even, the rest is a database file, listed and every version
// read, then a version recorded into it; odd, the next four bytes are a size and the rest
// a stored form. Checked: only AppError escapes; a stored form read back gives exactly the
// size asked for; a version read from the database is refused unless its hash fits; after
// any database, recording a version works (a damaged file is moved aside) and it reads back.
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "support/versionstore.h"

using namespace frondel;
using frondel::fuzz::Env;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    if (size == 0) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1) {
        if (in.size() < 4) return 0;
        const std::uint64_t want = static_cast<std::uint8_t>(in[0]) | static_cast<std::uint8_t>(in[1]) << 8 |
                                   static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[2])) << 16 |
                                   static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[3])) << 24;
        fuzz::noEscape("inflateStored", [&] {
            const std::string out = inflateStored(in.substr(4), want);
            FUZZ_CHECK(out.size() == want, "a stored form gave " + std::to_string(out.size()) + " bytes, not " +
                                               std::to_string(want));
        }, true);
        return 0;
    }

    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(env.dir, ec))
        if (e.path().filename().string().rfind("history.sqlite", 0) == 0) std::filesystem::remove(e.path(), ec);
    const std::string db = env.put("history.sqlite", in);
    VersionStore store(db);
    for (const char* file : {"/f.xml", "/home/u/tree.tre"}) {
        fuzz::noEscape("list", [&] {
            for (const VersionInfo& v : store.list(file)) {
                // content() checks the bytes against their hash itself.
                fuzz::noEscape("content", [&] { (void)store.content(file, v.number); }, true);
            }
        }, true);
    }
    fuzz::noEscape("recordReplace", [&] {
        const auto made = store.recordReplace("/f.xml", std::string("old"), VersionMeta{1, "xml", 1}, "new",
                                              VersionMeta{2, "xml", 1}, 3);
        for (std::int64_t n : made) {
            const std::string bytes = store.content("/f.xml", n);
            FUZZ_CHECK(bytes == "old" || bytes == "new", "a recorded version reads back as something else");
        }
    }, true);
    return 0;
}

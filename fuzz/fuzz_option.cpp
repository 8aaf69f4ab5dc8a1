// The option store reading an arbitrary settings file (option-line cutting included),
// writing it back and reading it again.
//
// Checked: nothing escapes iniread (it never throws for a file problem); every listed key
// answers getStrVal, getLen, getText and getSection, and getIntVal never fails; nopt is
// the number of keys; the buffer forms list the same names; iniwrite succeeds on a
// healthy disk; reading the written file gives the same sections, keys (in order) and
// fields; a second write changes nothing; lines that are not options stay in the file.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "settings/coption.h"
#include "support/profile.h"
#include "support/textfile.h"
#include "support/utf8.h"

using namespace frondel;
using frondel::fuzz::Env;

namespace {

struct Snapshot {
    std::vector<std::string> sections;
    std::vector<std::vector<std::string>> keys;
    std::vector<std::string> fields;  // section, key, text, length, value per key
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const cOption& o) {
    Snapshot s;
    s.sections = o.sections();
    size_t total = 0;
    for (const auto& sec : s.sections) {
        s.keys.push_back(o.keysForSection(sec));
        for (const auto& k : s.keys.back()) {
            ++total;
            s.fields.push_back(o.getSection(k) + "\x01" + k + "\x01" + o.getText(k) + "\x01" + o.getLen(k) +
                               "\x01" + o.getStrVal(k));
            FUZZ_CHECK(o.getSection(k) == sec, "key " + k + " listed in [" + sec + "] but held in [" +
                                                   o.getSection(k) + "]");
            (void)o.getIntVal(k);
        }
    }
    FUZZ_CHECK(static_cast<size_t>(o.nopt()) == total,
               "nopt " + std::to_string(o.nopt()) + " but " + std::to_string(total) + " keys listed");
    // The buffer form lists the same names.
    std::string buf(1000, '\0');
    const int16_t n = o.getSections(buf);
    FUZZ_CHECK(static_cast<size_t>(n) == s.sections.size(), "getSections count");
    std::string joined;
    for (const auto& sec : s.sections) joined += sec + '\0';
    FUZZ_CHECK(buf.compare(0, joined.size(), joined) == 0, "getSections buffer");
    return s;
}

// The comment lines of a text (first non-blank character ";"), in order.
std::vector<std::string> comments(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        const size_t b = line.find_first_not_of(" \t");
        if (b != std::string_view::npos && line[b] == ';') out.emplace_back(line);
        if (end == text.size()) break;
        pos = end + 1;
    }
    return out;
}

bool hasNul(std::string_view b) { return b.find('\0') != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = env.put("FRONDEL.ini", bytes);

    cOption first;
    bool readOk = false;
    fuzz::noEscape("cOption::iniread", [&] { readOk = first.iniread(path); });
    FUZZ_CHECK(readOk, "iniread could not read a readable file: " + first.readError());
    FUZZ_CHECK(env.hp.boxes.empty(), "iniread showed a box: " + env.hp.boxes.front().request.text);
    Snapshot a;
    fuzz::noEscape("cOption listing", [&] { a = snapshot(first); });

    // A NUL byte cannot be written back as one line (the INI services refuse it); such a
    // store's write is allowed to fail, leaving the file as it was.
    const bool nul = hasNul(bytes);
    bool wrote = false;
    fuzz::noEscape("cOption::iniwrite", [&] {
        first.iniwrite();
        wrote = true;
    }, nul);
    if (!wrote) {
        std::ifstream in(path, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), {});
        FUZZ_CHECK(now == bytes, "a failed iniwrite changed the file");
        return 0;
    }

    if (isValidUtf8(bytes)) {
        std::ifstream in(path, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), {});
        FUZZ_CHECK(comments(now) == comments(bytes), "iniwrite lost or changed a comment line");
    }

    cOption second;
    fuzz::noEscape("cOption::iniread (written file)", [&] { second.iniread(path); });
    Snapshot b;
    fuzz::noEscape("cOption listing (written file)", [&] { b = snapshot(second); });
    FUZZ_CHECK(a.sections == b.sections, "the sections changed in a write and read");
    FUZZ_CHECK(a.keys == b.keys, "the keys changed in a write and read");
    for (size_t i = 0; i < a.fields.size() && i < b.fields.size(); ++i)
        FUZZ_CHECK(a.fields[i] == b.fields[i], "option changed in a write and read: '" + a.fields[i] + "' -> '" +
                                                   b.fields[i] + "'");

    // Writing the unchanged store again gives the same file.
    std::string once;
    {
        std::ifstream in(path, std::ios::binary);
        once.assign((std::istreambuf_iterator<char>(in)), {});
    }
    fuzz::noEscape("cOption::iniwrite (again)", [&] { second.iniwrite(); });
    std::ifstream in(path, std::ios::binary);
    const std::string twice((std::istreambuf_iterator<char>(in)), {});
    FUZZ_CHECK(once == twice, "a second write of an unchanged store changed the file");
    return 0;
}

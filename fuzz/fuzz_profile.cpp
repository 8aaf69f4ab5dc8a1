// The INI-file services and the INI importer on arbitrary file content.
//
// Checked: nothing escapes; a UTF-8 file is held byte for byte (content() is the file);
// every listed section is found again and lists its lines; a value set in the first
// section reads back, also after saving and loading the file, with every other section
// and line still there; the importer keeps count and records consistent and adds one
// node per section and one leaf per entry line.
#include <string>
#include <string_view>
#include <vector>

#include "formats/cini.h"
#include "fuzz_common.h"
#include "support/profile.h"
#include "support/textfile.h"
#include "support/utf8.h"

using namespace frondel;
using frondel::fuzz::Env;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    static fuzz::DocHolder h;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = env.put("input.ini", bytes);

    std::vector<std::string> names;
    std::vector<std::vector<std::string>> lines;
    fuzz::noEscape("ProfileFile", [&] {
        ProfileFile f(path);
        if (isValidUtf8(bytes)) FUZZ_CHECK(f.content() == bytes, "a UTF-8 file is not held byte for byte");
        names = f.sectionNames();
        for (const auto& n : names) {
            FUZZ_CHECK(!n.empty(), "an empty section name is listed");
            lines.push_back(f.sectionLines(n));
            for (const auto& l : lines.back())
                FUZZ_CHECK(l.find_first_of("\r\n") == std::string::npos, "a section line holds a line end");
        }
        // Public wrappers agree with the object.
        FUZZ_CHECK(getPrivateProfileSectionNames(path) == names, "section name lists differ");
        // A NUL cannot be written (setString refuses it, as the classic services would end
        // the text there), so the write is only tried on names without one.
        if (!names.empty() && names.front().find('\0') == std::string::npos) {
            FUZZ_CHECK(getPrivateProfileSection(names.front(), path) == lines.front(), "section lines differ");
            f.setString(names.front(), "ZZFUZZKEY", "fuzz value");
            FUZZ_CHECK(f.getString(names.front(), "zzfuzzkey") == std::optional<std::string>("fuzz value"),
                       "a value set does not read back");
            FUZZ_CHECK(f.sectionNames() == names, "setting a value changed the section list");
            f.save();
            ProfileFile g(path);
            FUZZ_CHECK(g.getString(names.front(), "ZZFUZZKEY") == std::optional<std::string>("fuzz value"),
                       "a value set does not read back after a save");
            FUZZ_CHECK(g.sectionNames() == names, "saving changed the section list");
            for (size_t i = 1; i < names.size(); ++i)
                FUZZ_CHECK(g.sectionLines(names[i]) == lines[i], "saving changed section [" + names[i] + "]");
        }
    });

    // The importer on the original content.
    env.put("input.ini", bytes);
    h.doc.resetToRoot();
    env.hp.boxes.clear();
    fuzz::noEscape("cIni::read", [&] {
        cIni ini(h.doc);
        ini.read(path);
    });
    fuzz::checkDocument(h.doc, "cIni::read");
    if (env.hp.boxes.empty()) {
        const auto& top = h.doc.root()->children();
        FUZZ_CHECK(top.size() == names.size(), std::to_string(names.size()) + " sections but " +
                                                   std::to_string(top.size()) + " section nodes");
        for (size_t i = 0; i < top.size(); ++i) {
            FUZZ_CHECK(top[i]->text() == names[i], "section node '" + std::string(top[i]->text()) + "'");
            FUZZ_CHECK(static_cast<size_t>(top[i]->childCount()) == lines[i].size(),
                       "section [" + names[i] + "] has " + std::to_string(lines[i].size()) + " lines but " +
                           std::to_string(top[i]->childCount()) + " leaves");
        }
    }
    return 0;
}

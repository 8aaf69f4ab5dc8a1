// Hostile input for every reader: broken, truncated, binary, oversized and deeply nested
// files. Each case names the reader, the file (a fixture in tests/fixtures/hostile/ or
// content made here), the boxes it must show (by their fixed prefixes, in order) and the
// nodes it must leave. Whatever the input, no exception may escape, the document must
// stay consistent and every reader runs on a small stack.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dynform/cdynamic.h"
#include "dynform/cobjcoll.h"
#include "formats/cdir.h"
#include "formats/chier.h"
#include "formats/cini.h"
#include "formats/cxml.h"
#include "formats/texttree.h"
#include "robust/robust_fixture.h"
#include "settings/coption.h"
#include "support/errors.h"
#include "support/vbstring.h"
#include "winsys/control.h"

namespace frondel::robust {
namespace {

enum class Reader { Xml, TextTree, Ini, Hier, Model };

const char* readerName(Reader r) {
    switch (r) {
    case Reader::Xml: return "xml";
    case Reader::TextTree: return "texttree";
    case Reader::Ini: return "ini";
    case Reader::Hier: return "hier";
    case Reader::Model: return "model";
    }
    return "?";
}

struct HostileCase {
    const char* name;
    Reader reader;
    // A fixture file name, or content made by make().
    const char* fixture;
    std::function<std::string()> make;
    // Prefixes of every box that must be shown, in order.
    std::vector<std::string> boxes;
    // Nodes below the root afterwards; -1 leaves it unchecked.
    int64_t nodes = -1;
    // Whether the read reports success.
    bool ok = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string repeat(const std::string& s, int n) {
    std::string r;
    r.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

const std::string kOverflow = "Overflow";

std::vector<HostileCase> cases() {
    return {
        // ---- XML reader ----
        {"xml_binary", Reader::Xml, "binary.xml", nullptr, {}, -1, true},
        {"xml_unclosed_comment", Reader::Xml, "unclosed_comment.xml", nullptr, {"XML.tag_element.error:"}, 3},
        {"xml_unclosed_declaration", Reader::Xml, "unclosed_declaration.xml", nullptr, {"XML.read.error:"}, 0},
        {"xml_unclosed_tag", Reader::Xml, "unclosed_tag.xml", nullptr, {"XML.tag_element.error:"}, 1},
        {"xml_comment_overlap", Reader::Xml, "comment_overlap.xml", nullptr, {"XML.tag_element.error:"}, 0},
        // "<>" is an element named "newNode"; "</>" closes the innermost one of them.
        {"xml_empty_names", Reader::Xml, "empty_names.xml", nullptr, {}, 3, true},
        {"xml_empty_file", Reader::Xml, nullptr, [] { return std::string(); }, {"XML.read.error:"}, 0},
        {"xml_deep_nesting", Reader::Xml, nullptr,
         [] { return "<?xml?>" + repeat("<a>", 30000) + "x" + repeat("</a>", 30000); }, {}, 30001, true},
        {"xml_unclosed_deep_nesting", Reader::Xml, nullptr,
         [] { return "<?xml?>" + repeat("<a>", 30000); }, {}, 30000, true},
        {"xml_run_past_16_bits", Reader::Xml, nullptr,
         [] { return "<?xml?><r>" + std::string(40000, 'x') + "</r>"; }, {"XML.readAllFile.error:" + kOverflow}, 1},
        {"xml_attributes_past_16_bits", Reader::Xml, nullptr,
         [] { return "<?xml?><r><a " + std::string(40000, 'x') + "/></r>"; }, {"XML.tag_element.error:" + kOverflow}, 1},
        {"xml_node_limit", Reader::Xml, nullptr,
         [] { return "<?xml?><r>" + repeat("<e/>", 33000) + "</r>"; }, {"AddNode:e error:6-" + kOverflow}, 32767},

        // ---- text tree reader ----
        {"tre_short", Reader::TextTree, "short.tre", nullptr,
         {"Errore.TreeReadNodes: "}, 2},
        {"tre_bad_number", Reader::TextTree, "bad_number.tre", nullptr,
         {"Errore.TreeReadNodes: "}, 0},
        {"tre_children_overflow", Reader::TextTree, "children_overflow.tre", nullptr,
         {"Errore.TreeReadNodes: "}, 0},
        {"tre_mixed_bytes", Reader::TextTree, "mixed_bytes.tre", nullptr, {}, 2, true},
        {"tre_empty", Reader::TextTree, "empty.tre", nullptr, {"Errore.TreeRead.errRead:"}, 0},
        // A chain of 40,000 announced levels: the count stops it with one box; the
        // enclosing levels and the read's own message go to the log.
        {"tre_deep_chain", Reader::TextTree, nullptr,
         [] {
             std::string s = "VERSION 1.00\r\n0|1|0|Root|Root|\r\n";
             for (int i = 1; i <= 40000; ++i) s += std::to_string(i) + "|1|0|n|Close|\r\n";
             return s;
         },
         {"Errore.TreeAddNodes: " + kOverflow}, 32767},

        // ---- INI importer ----
        {"ini_nul_and_cp1252", Reader::Ini, "nul_and_cp1252.ini", nullptr, {}, -1, true},
        {"ini_many_sections", Reader::Ini, nullptr,
         [] {
             std::string s;
             for (int i = 0; i < 3000; ++i) s += "[s" + std::to_string(i) + "]\r\nk=v\r\n";
             return s;
         },
         {}, 6000, true},

        // ---- separated-file importer ----
        {"hier_orphan", Reader::Hier, "orphan.sep", nullptr, {"errread"}, 1},
        // A line of separators names no parent: the import ends at once.
        {"hier_separators", Reader::Hier, "separators.sep", nullptr, {"errread"}, 0},
        {"hier_binary", Reader::Hier, nullptr,
         [] {
             static const char kBytes[] = "Root;\x00\xff;\x80\r\n0;\xc3\xa9;t\r\n";
             return std::string(kBytes, sizeof kBytes - 1);
         },
         {}, 2, true},

        // ---- form-model reader ----
        {"model_row_too_long", Reader::Model, "row_too_long.frm", nullptr, {"[0] ERRORE.LoadElem(1):LABEL-"}, -1, true},
        {"model_setting_first", Reader::Model, "setting_first.frm", nullptr, {"[0] Errore leggendo file(2) "}, -1},
        {"model_grid_overflow", Reader::Model, "grid_overflow.frm", nullptr, {"[0] Errore leggendo file(2) "}, -1},
        // A control takes the name of the next page: the page's frame is refused and said so.
        {"model_page_name_taken", Reader::Model, "page_name_taken.frm", nullptr,
         {"[0] ERRORE cFrame:(TAB2):", "[0] ERRORE.cObjColl.Add:TAB2", "[0] Errore leggendo file(3) "}, -1},
        {"model_combo_then_setting", Reader::Model, "combo_then_setting.frm", nullptr, {}, -1, true},
        {"model_too_many_lines", Reader::Model, nullptr,
         [] { return repeat("#\n", 32768); }, {"[0] Errore leggendo file(2) "}, -1},
    };
}

class Hostile : public RobustTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(Hostile, ReaderStaysSound) {
    const HostileCase& c = GetParam();
    if (c.fixture) {
        ASSERT_TRUE(fs::exists(fixturePath(c.fixture))) << c.fixture;
    }
    const std::string bytes = c.fixture ? readBytes(fixturePath(c.fixture)) : c.make();
    const std::string file = put("input", bytes);

    bool ok = false;
    bool escaped = false;
    std::string what;
    // Model reading builds its own form shaped like the options dialog.
    Form dlg("frmOptions");
    Control& fraRight = dlg.add(ControlKind::Frame, "fraRight");
    fraRight.move(0, 0, 8895, 4695);
    TabStrip& strip = dlg.addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", &fraRight);
    strip.move(0, 0, 8895, 4695);
    cObjColl coll;

    onSmallStack([&] {
        try {
            switch (c.reader) {
            case Reader::Xml: {
                cXml x;
                x.ReadFile(file);
                x.read(doc->root());
                x.closefile();
                ok = !x.failed();
                doc->markSaved();
                break;
            }
            case Reader::TextTree: ok = readTextTree(*doc, file); break;
            case Reader::Ini: {
                cIni ini(*doc);
                ini.read(file);
                ok = true;
                break;
            }
            case Reader::Hier: {
                cHier h(*doc);
                ok = h.InSeparatedFile(file, ";");
                break;
            }
            case Reader::Model: {
                cDynamic d;
                ok = d.readModel(file, 0, &coll, &strip, &fraRight);
                break;
            }
            }
        } catch (const std::exception& e) {
            escaped = true;
            what = e.what();
        } catch (...) {
            escaped = true;
        }
    });
    coll.Clear();
    EXPECT_FALSE(escaped) << "an exception escaped the " << readerName(c.reader) << " reader: " << what;
    EXPECT_EQ(ok, c.ok);

    const std::vector<std::string> shown = boxes();
    EXPECT_EQ(shown.size(), c.boxes.size()) << ::testing::PrintToString(shown);
    for (size_t i = 0; i < c.boxes.size() && i < shown.size(); ++i)
        EXPECT_EQ(shown[i].substr(0, c.boxes[i].size()), c.boxes[i]) << "box " << i << ": " << shown[i];
    if (c.nodes >= 0) {
        EXPECT_EQ(tv->count() - 1, c.nodes);
    }
    expectConsistent(*doc);
}

// The option store reads any settings file and writes it back: a file with a NUL inside
// an option cannot be written as it stands, so the write fails and leaves the file as it
// was; a file of twenty thousand sections is read and written in one pass (finding
// a section once scanned the whole file, which made such files take minutes).
using HostileSettings = RobustTest;

TEST_F(HostileSettings, StoreReadsAndWritesBackOrLeavesTheFile) {
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "[S" + std::to_string(i) + "]\r\nK" + std::to_string(i) + "=T|1|v\r\n";
    const struct {
        const char* name;
        std::string bytes;
        int16_t keys;
        bool writes;
    } table[] = {
        {"nul", readBytes(fixturePath("option_nul.ini")), 2, false},
        // Not UTF-8, so the BOM reads as three letters and the NUL line is not in a section.
        {"cp1252_and_nul", readBytes(fixturePath("nul_and_cp1252.ini")), 2, true},
        {"many_sections", many, -1, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.empty());
        const std::string file = put("FRONDEL.ini", row.bytes);
        cOption store;
        ASSERT_TRUE(store.iniread(file));
        if (row.keys >= 0) {
            EXPECT_EQ(store.nopt(), row.keys);
        }
        const int16_t keys = store.nopt();
        bool wrote = true;
        try {
            store.iniwrite();
        } catch (const AppError& e) {
            wrote = false;
            EXPECT_EQ(e.number(), err::InvalidCall) << e.description();
        }
        EXPECT_EQ(wrote, row.writes);
        if (!wrote) {
            EXPECT_EQ(readBytes(file), row.bytes) << "a failed write changed the file";
            continue;
        }
        cOption again;
        ASSERT_TRUE(again.iniread(file));
        EXPECT_EQ(again.nopt(), keys);
        EXPECT_EQ(again.sections(), store.sections());
    }
    EXPECT_TRUE(boxes().empty());
}

// Paths that are not ordinary files: a pipe without a writer, a device that never ends
// and a folder. Every reader must come back at once with its failure, never wait on the
// pipe or read the device forever.
using HostilePaths = RobustTest;

TEST_F(HostilePaths, SpecialFilesFailAtOnce) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(path("folder"));
    for (const std::string& p : {fifo, std::string("/dev/zero"), path("folder")}) {
        SCOPED_TRACE(p);
        hp.boxes.clear();
        {
            cXml x;
            try {
                x.ReadFile(p);
                ADD_FAILURE() << "ReadFile accepted it";
            } catch (const AppError& e) {
                EXPECT_EQ(e.number(), err::PathFileAccess) << e.description();
            }
        }
        EXPECT_FALSE(readTextTree(*doc, p));
        cOption store;
        EXPECT_FALSE(store.iniread(p));
        EXPECT_NE(store.readError(), "");
        EXPECT_THROW(cHier(*doc).InSeparatedFile(p, ";"), AppError);
        EXPECT_THROW(cIni(*doc).read(p), AppError);
        Form dlg("frmOptions");
        Control& fraRight = dlg.add(ControlKind::Frame, "fraRight");
        TabStrip& strip = dlg.addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", &fraRight);
        cObjColl coll;
        cDynamic d;
        EXPECT_FALSE(d.readModel(p, 0, &coll, &strip, &fraRight));
        coll.Clear();
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
        EXPECT_EQ(shown[0].rfind("Errore.TreeRead.err1:", 0), 0u) << shown[0];
        EXPECT_EQ(shown[1].rfind("[0] Errore leggendo file(1) ", 0), 0u) << shown[1];
        expectConsistent(*doc);
        EXPECT_EQ(tv->count(), 1);
    }
}

// A hostile folder for the folder importer: links that loop back to the folder, a link
// to a file, a pipe, a name that is not UTF-8, a name holding a backslash and a chain of
// 300 nested folders. The scan must end, follow no link and leave a consistent document.
TEST_F(HostilePaths, FolderImportOfAHostileFolder) {
    const fs::path top = dir / "scan";
    fs::create_directories(top / "a");
    fs::create_directory_symlink(top, top / "a" / "loop");
    fs::create_directory_symlink(top / "a", top / "a" / "self");
    writeBytes((top / "file.txt").string(), "x");
    fs::create_symlink(top / "file.txt", top / "a" / "filelink.txt");
    ASSERT_EQ(::mkfifo((top / "pipe").c_str(), 0600), 0);
    writeBytes((top / "caf\xe9.txt").string(), "latin-1 name");
    writeBytes((top / "back\\slash.txt").string(), "name with a backslash");
    fs::path deep = top / "deep";
    for (int i = 0; i < 300; ++i) deep /= "d";
    fs::create_directories(deep);

    bool escaped = false;
    std::string what;
    onSmallStack([&] {
        try {
            cDir(*doc).readDir(doc->root(), top.string(), "*.*", "0");
        } catch (const std::exception& e) {
            escaped = true;
            what = e.what();
        }
    });
    EXPECT_FALSE(escaped) << what;
    expectConsistent(*doc);
    // a, deep + 300 folders, file.txt, the two odd names; no link, no pipe.
    size_t links = 0;
    tv->forEach([&](TreeNode* n) {
        const std::string_view t = n->text();
        if (t == "loop" || t == "self" || t == "filelink.txt" || t == "pipe") ++links;
    });
    EXPECT_EQ(links, 0u);
    EXPECT_EQ(tv->count() - 1, 2 + 300 + 3);
    EXPECT_TRUE(boxes().empty()) << ::testing::PrintToString(boxes());
}

// Number text that the readers convert: a huge exponent must overflow cleanly (it once
// overflowed a signed integer inside the conversion).
TEST(HostileNumbers, HugeExponentsOverflowCleanly) {
    const struct {
        const char* text;
        bool overflows;
    } table[] = {
        {"444444.5e34444444444444444444444444", true},
        {"4.5e350", true},
        {"1e-99999999999999999999", false},
        {"0.000e99999999999999999999", false},
        {"-1.5e308", false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        if (row.overflows) {
            try {
                (void)str::val(row.text);
                ADD_FAILURE() << "no overflow";
            } catch (const AppError& e) {
                EXPECT_EQ(e.number(), err::Overflow);
            }
        } else {
            EXPECT_NO_THROW((void)str::val(row.text));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace frondel::robust

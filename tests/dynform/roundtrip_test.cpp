// A form built from a model, written back with the frames' and controls' doSave and read
// again, gives the same controls; the form dump; and the reader on arbitrary input.
#include "dynform_fixture.h"

#include <random>

#include "dynform/ccheckbox.h"
#include "dynform/ccombobox.h"
#include "dynform/ccommand.h"
#include "dynform/cdynamic.h"
#include "dynform/clabel.h"
#include "dynform/ctextbox.h"
#include "dynform/formdump.h"
#include "support/textfile.h"
#include "support/vbstring.h"

#include <map>
#include <sstream>

namespace frondel::testing {
namespace {

// Puts model text through the reader and checks the form that results, chiefly by comparing dump
// lines. A window owns the form with its frame and tab strip, the collection the reader fills and
// the reader; a saved window gives a second file, which a second window reads. Further tests fix
// the dump format, build a ModelForm from a file and from a folder, and feed random text to the
// reader. The destructor body empties the collection, so it lets go of its objects while the form
// and the reader still exist.
struct Window {
    Window() {
        form = std::make_unique<Form>("frmModel");
        form->setWidth(9200);
        fraRight = &form->add(ControlKind::Frame, "fraRight");
        fraRight->move(0, 0, 8895, 4695);
        strip = &form->addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", fraRight);
        strip->move(0, 0, 8895, 4695);
    }
    ~Window() { coll.Clear(); }
    bool read(const std::string& path) { return reader.readModel(path, 0, &coll, strip, fraRight); }
    // The dump line of every control in the collection that is a dynamic control.
    std::map<std::string, std::string> controlLines() const {
        std::map<std::string, std::string> names;
        // A first pass enters each dynamic control with an empty line and a second fills in the
        // line from the dump. A control that the dump leaves out thus stays visible as an empty
        // entry. Names are upper-cased on both sides so that case can't keep them apart.
        for (int32_t i = 1; i <= coll.Count(); ++i)
            if (auto d = std::dynamic_pointer_cast<cDynObj>(coll.item(i))) names[str::ucase(coll.keyAt(i))] = "";
        std::istringstream in(dumpForm(*form));
        std::string line;
        while (std::getline(in, line)) {
            const std::string name = str::ucase(line.substr(0, line.find('\t')));
            if (names.count(name)) names[name] = line;
        }
        return names;
    }

    std::unique_ptr<Form> form;
    Control* fraRight = nullptr;
    TabStrip* strip = nullptr;
    cObjColl coll;
    cDynamic reader;
};

class RoundTripTest : public DynformTest {
protected:
    // Each \n becomes \r\n here and the stream is binary, since text mode on Windows would add a
    // second \r. The temporary stream closes at the end of its statement, so the file is complete
    // when the path is returned.
    std::string write(const std::string& name, const std::string& textWithLf) {
        const std::string p = (dir / name).string();
        std::string crlf;
        for (char c : textWithLf) {
            if (c == '\n') crlf += "\r\n";
            else crlf += c;
        }
        std::ofstream(p, std::ios::binary) << crlf;
        return p;
    }
    // Writes the whole form: each page's frames, then the controls of that page in the
    // collection's order.
    void save(Window& w, const std::string& path) {
        TextWriter out(path);
        out.writeLine("VERSION{1}");
        out.writeLine("PROJECT{" + w.reader.project + "}");
        for (int16_t n = 1; n <= w.reader.ntab; ++n) {
            // Page 1 has the frames TAB1 and FRA1. Both are written before the controls because in
            // a model the controls follow the TYPE{TAB} they belong to.
            auto page = w.coll.itemAs<cFrame>("TAB" + std::to_string(n));
            auto content = w.coll.itemAs<cFrame>("FRA" + std::to_string(n));
            page->doSave(out);
            content->doSave(out);
            for (int32_t i = 1; i <= w.coll.Count(); ++i) {
                auto item = w.coll.item(i);
                // Without the parent test a control would be written once for each page. The casts
                // cover labels, check boxes, combo boxes and command buttons, so the model of a
                // round trip has to keep to these kinds.
                if (auto l = std::dynamic_pointer_cast<cLabel>(item); l && l->oparent == content) l->doSave(out);
                if (auto c = std::dynamic_pointer_cast<cCheckBox>(item); c && c->oparent == content) c->doSave(out);
                if (auto c = std::dynamic_pointer_cast<cComboBox>(item); c && c->oparent == content) c->doSave(out);
                if (auto c = std::dynamic_pointer_cast<cCommand>(item); c && c->oparent == content) c->doSave(out);
            }
        }
        out.commit();
    }
};

TEST_F(RoundTripTest, SavedFormReadsBackWithTheSameControlsAndGeometry) {
    const std::string first = write("first.frm",
                                    "PROJECT{round trip}\n"
                                    "TYPE{TAB|TAB1|Generale}\n"
                                    "  ATTR{NEWPAGE}\n"
                                    "  OPT{LAYOUTNCOL|3|100|1800|.|2500|-8000|.}\n"
                                    "  OPT{LAYOUTROW|380}\n"
                                    "TYPE{TITLE|t1|Intestazione}\n"
                                    "TYPE{LABEL|l1|Nome:}\n"
                                    "TYPE{LABEL|l2|Città}\n"
                                    "  ATTR{RIGHT}\n"
                                    "  FONT{Courier New|10}\n"
                                    "TYPE{LABELCR|l3|Fine riga}\n"
                                    "TYPE{CHECK|c1|_}\n"
                                    "  OPT{OUT|A|B|x|y}\n"
                                    "  OPT{OUT2|p|q|r|s}\n"
                                    "TYPE{CHECKCR|c2|_}\n"
                                    "  ATTR{OUT,NOT}\n"
                                    "  POS{6000|1234|200|285}\n"
                                    "TYPE{COMBOCR|k1|12}\n"
                                    "TYPE{TAB|TAB2|Altro foglio}\n"
                                    "TYPE{COMMANDCR|b1|8|Vai}\n"
                                    "  XYPOS{300|2500}\n"
                                    "TYPE{LABELCR|l4|Ultima}\n"
                                    "  ATTR{H}\n");
    Window a;
    ASSERT_TRUE(a.read(first));
    ASSERT_TRUE(boxes().empty()) << boxes().front();
    const std::string second = (dir / "second.frm").string();
    save(a, second);

    Window b;
    ASSERT_TRUE(b.read(second));
    EXPECT_TRUE(boxes().empty()) << boxes().front();

    const auto before = a.controlLines();
    const auto after = b.controlLines();
    EXPECT_EQ(before.size(), 9u);
    EXPECT_EQ(after, before);
    // Equal maps could both hold an empty line for a control that neither dump shows, so the lines
    // are checked too.
    for (const auto& [name, line] : before) EXPECT_FALSE(line.empty()) << name;
    // The tabs and the page flags come back too.
    ASSERT_EQ(b.strip->tabCount(), 2);
    EXPECT_EQ(b.strip->tab(2).caption, "Altro foglio");
    EXPECT_TRUE(b.coll.itemAs<cFrame>("TAB1")->bNewPage);
    EXPECT_EQ(b.coll.itemAs<cLabel>("t1")->ltitle, 1);
    EXPECT_EQ(b.coll.itemAs<cLabel>("l3")->m_bLast, -1);
    EXPECT_EQ(b.coll.itemAs<cLabel>("l2")->sAttr, "RIGHT");
    auto c1 = b.coll.itemAs<cCheckBox>("c1");
    // OUT fills the options from 0 and OUT2 from 6, so A and B come back at 0 and 1, p and q at 6
    // and 7.
    EXPECT_EQ(c1->opt(0), "A");
    EXPECT_EQ(c1->opt(1), "B");
    EXPECT_EQ(c1->opt(6), "p");
    EXPECT_EQ(c1->opt(7), "q");
    EXPECT_EQ(b.coll.itemAs<cCheckBox>("c2")->bNot, -1);

    // Saving the second form again gives the same file.
    const std::string third = (dir / "third.frm").string();
    save(b, third);
    // The first file can't serve for this comparison: it was written by hand, without the VERSION
    // line that save adds.
    EXPECT_EQ(readAllText(third), readAllText(second));
}

TEST_F(RoundTripTest, DumpFormLinesAndEscapes) {
    Form f("frmDump");
    Control& fra = f.add(ControlKind::Frame, "fraA");
    fra.move(10, 20, 3000.5f, 400);
    fra.setCaption("Cornice");
    Control& t = f.add(ControlKind::TextBox, "txt", &fra);
    t.move(0.25f, 1e6f, 1540, 285);
    // The literal is split after \x01 because f is a hex digit and would be read as part of the
    // escape. In the dump the control characters come out escaped, which keeps a control on one
    // line, while è passes unchanged.
    t.setText(std::string("a\\b\tc\rd\ne\x01" "f\x1f" "gè"));
    t.setVisible(false);
    Control& c = f.add(ControlKind::CheckBox, "chk", &fra);
    c.setValue(2);
    auto& ts = f.addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1");
    ts.addTab("TAB1", "Uno\tdue");
    ts.addTab("TAB2", "Tre");
    f.add(ControlKind::Label, "lbl", nullptr, 3).setCaption("L");
    // The columns are name, kind, container or -, left, top, width, height, visible and content,
    // which for the check box is its value 2. Controls that were not moved show 0,0 and their
    // default size. The tab lines come after all the controls, although lbl was added later than
    // the tabs.
    const std::string want =
        "fraA\tframe\t-\t10\t20\t3000.5\t400\t1\tCornice\n"
        "txt\ttextbox\tfraA\t0.25\t1e+06\t1540\t285\t0\ta\\\\b\\tc\\rd\\ne\\x01f\\x1Fgè\n"
        "chk\tcheckbox\tfraA\t0\t0\t1215\t255\t1\t2\n"
        "TabStrip1\ttabstrip\t-\t0\t0\t2895\t1935\t1\t\n"
        "lbl(3)\tlabel\t-\t0\t0\t1215\t255\t1\tL\n"
        "tab\tTAB1\tUno\\tdue\n"
        "tab\tTAB2\tTre\n";
    EXPECT_EQ(dumpForm(f), want);
    EXPECT_EQ(dumpNumber(1540.0f), "1540");
    EXPECT_EQ(dumpNumber(0.1f), "0.1");
}

TEST_F(RoundTripTest, AModelFormIsBuiltFromAFile) {
    // As the command-line tool reads a form model: a model window, readModel, the dump.
    auto readAndDump = [](const std::string& path, bool& ok) {
        // A new form for each call, so nothing of the good read is left when the folder is tried.
        // The dump is taken even if the read fails.
        ModelForm form("frmModel");
        ok = form.model.readModel(path, 0, &form.fields, &form.TabStrip1, &form.fraRight);
        return dumpForm(form);
    };
    const std::string p = write("m.frm", "TYPE{TAB|T|Pagina}\nTYPE{LABELCR|lbl|Testo}\n");
    bool ok = false;
    const std::string text = readAndDump(p, ok);
    EXPECT_TRUE(ok);
    // The file calls the page T, but its tab is TAB1 and its content frame FRA1, as numbered by
    // the reader.
    EXPECT_NE(text.find("tab\tTAB1\tPagina\n"), std::string::npos) << text;
    EXPECT_NE(text.find("lbl\tlabel\tFRA1\t0\t370\t2900\t350\t1\tTesto\n"), std::string::npos) << text;
    // A folder where the file should be: the open fails (step 1, line 0).
    EXPECT_EQ(readAndDump(dir.string(), ok).substr(0, 8), "fraRight");
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("[0] Errore leggendo file(1) " + dir.string() + " alla linea 0-", 0), 0u) << boxes()[0];
}

// The reader on arbitrary input: it returns, whatever the lines hold.
TEST_F(RoundTripTest, ReaderSurvivesArbitraryModels) {
    hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
    const std::vector<std::string> pieces = {
        "TYPE{", "TYPE{TAB|", "TAB", "LABEL", "LABELCR", "TITLE", "LTEXT", "LTEXTCR", "CHECK", "CHECKCR",
        "COMBO", "COMMANDCR", "OPT{", "LAYOUTNCOL", "LAYOUTCOL", "LAYOUTROW", "OUT", "OUT2", "IN", "POS{",
        "XYPOS{", "MODULE{", "ATTR{", "NEWPAGE", "H", "N", "P", "F", "OUT", "FONT{", "Arial", "LEN{", "HEIGHT{",
        "NAME{", "ENABLE", "DISABLE", "MSG{", "HELP{", "|", "|", "|", "}", "{", ".", "-", "0", "1", "21", "22",
        "380", "-5000", "32767", "-32768", "99999", "1e9", "a", "b", "x", " ", "\t", "#", "è", "\xff", "\x01", "_"};
    // The fixed seed and the plain % give the same texts on each platform: the standard fixes the
    // output of mt19937 but not that of its distributions.
    std::mt19937 rng(12345);
    for (int round = 0; round < 150; ++round) {
        std::string text;
        const int lines = static_cast<int>(rng() % 40);
        for (int l = 0; l < lines; ++l) {
            const int n = static_cast<int>(rng() % 12);
            for (int k = 0; k < n; ++k) text += pieces[rng() % pieces.size()];
            const unsigned end = rng() % 10;
            text += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
        }
        // Rounds 0, 10, 20 and so on end with 200 random bytes, zero bytes included, which << on a
        // std::string writes like the others.
        if (round % 10 == 0)
            for (int k = 0; k < 200; ++k) text += static_cast<char>(rng() % 256);
        const std::string p = (dir / "fuzz.frm").string();
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
        Window w;
        // The result is not looked at: a refused model is as good as an accepted one, provided the
        // call returns.
        w.read(p);
        // At most a page for each line and one over, so a round with 0 lines may still end with
        // one page.
        EXPECT_LE(w.reader.ntab, lines + 1);
        hp.boxes.clear();
    }
}

}  // namespace
}  // namespace frondel::testing

// cDynamic: the form-model reader. Keywords, the row and column grid, TYPE lines of every
// kind, failure messages with their step and line, and levels.
#include "dynform_fixture.h"

#include "dynform/ccheckbox.h"
#include "dynform/ccombobox.h"
#include "dynform/ccommand.h"
#include "dynform/cdynamic.h"
#include "dynform/clabel.h"
#include "dynform/cpscroll.h"
#include "dynform/ctextbox.h"
#include "support/errors.h"

namespace frondel::testing {
namespace {

// Each test writes a model text to a file and lets dyn build the form from it, then looks at the
// controls through coll. The fixture remembers the path of the last model because the reader's
// messages name the file.
class DynamicTest : public DynformTest {
protected:
    // Writes the model (lines given with "\n") with CR LF line ends and returns its path.
    std::string model(const std::string& textWithLf, const std::string& name = "model.frm") {
        std::string crlf;
        for (char c : textWithLf) {
            if (c == '\n') crlf += "\r\n";
            else crlf += c;
        }
        const std::string p = (dir / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and complete before the reader opens it. Binary mode keeps the line ends
        // exactly as built.
        std::ofstream(p, std::ios::binary) << crlf;
        return p;
    }
    bool read(const std::string& text, int16_t level = 0) {
        path = model(text);
        return dyn.readModel(path, level, &coll, strip, fraRight);
    }
    // A new empty window and collection (the reader object is kept).
    void resetForm() {
        // The old strip and right-hand frame belong to the old window and vanish with it, so both
        // pointers are set again below. The collection is emptied too, because page keys such as
        // TAB1 would otherwise still be taken.
        coll.Clear();
        form = std::make_unique<Form>("f");
        fraRight = &form->add(ControlKind::Frame, "fraRight");
        strip = &form->addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", fraRight);
        strip->move(0, 0, 8895, 4695);
    }
    template <class T>
    std::shared_ptr<T> get(const std::string& key) {
        auto p = coll.itemAs<T>(key);
        // A fatal assertion is not possible in a function that returns a value, so a missing
        // control is noted here and the caller gets the null pointer.
        EXPECT_NE(p, nullptr) << key;
        return p;
    }
    // The box expected when a read stops: the step in brackets, then the file and the line,
    // counted from 1. It uses the path of the last model, so that must still be the one read.
    std::string readError(int step, int line, int32_t number) const {
        return logBox("Errore leggendo file(" + std::to_string(step) + ") " + path + " alla linea " +
                      std::to_string(line) + "-" + errorDescription(number));
    }

    cDynamic dyn;
    std::string path;
};

// Two columns: the first at 100 with width 1800, the second with "." for its left edge, which
// places it 50 after the end of the one before, at 100 + 1800 + 50 = 1950. Rows are 380 apart.
const char* const kSample =
    "VERSION{1}\n"
    "PROJECT{sample form}\n"
    "#\n"
    "TYPE{TAB|TAB1|General}\n"
    "  ATTR{NEWPAGE}\n"
    "  OPT{LAYOUTNCOL|2|100|1800|.|3000}\n"
    "  OPT{LAYOUTROW|380}\n"
    "TYPE{LABEL|lbl1|Name:}\n"
    "TYPE{LTEXTCR|txtName|30|_|_|_|Your full name}\n"
    "TYPE{TITLE|t1|Options}\n"
    "TYPE{CHECKCR|chkSave|_}\n"
    "  OPT{OUT|1|0|0|0}\n"
    "  POS{100|1200|3000|285}\n";

TEST_F(DynamicTest, SampleModelBuildsThePageAndPlacesTheGrid) {
    ASSERT_TRUE(read(kSample));
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    EXPECT_EQ(dyn.project, "sample form");
    EXPECT_EQ(dyn.ntab, 1);
    // The counters start at 1 and stand at the next number to use: four elements leave nfld at 5,
    // and three finished rows leave nrow4tab at 4.
    EXPECT_EQ(dyn.nfld, 5);
    EXPECT_EQ(dyn.nrow4tab, 4);
    EXPECT_EQ(dyn.nfld4row, 0);
    ASSERT_EQ(strip->tabCount(), 1);
    EXPECT_EQ(strip->tab(1).key, "TAB1");
    EXPECT_EQ(strip->tab(1).caption, "General");

    // The keys are made from the page's number, not from the name in its TYPE line. Each page is
    // an outer frame holding an inner one; the panel scrolls the inner one, which holds the
    // controls.
    auto outer = get<cFrame>("TAB1");
    auto inner = get<cFrame>("FRA1");
    auto panel = get<CPScroll>("SCR1");
    ASSERT_TRUE(outer && inner && panel);
    EXPECT_TRUE(outer->bNewPage);
    EXPECT_EQ(outer->sName, "General");
    EXPECT_EQ(inner->sName, "General");
    EXPECT_EQ(inner->obj->container(), outer->obj);
    EXPECT_TRUE(outer->obj->visible());
    EXPECT_TRUE(inner->obj->visible());
    EXPECT_EQ(panel->scrolledControl(), inner->obj);
    EXPECT_EQ(panel->ScrollBarType(), 3);

    auto lbl = get<cLabel>("lbl1");
    EXPECT_EQ(lbl->obj->container(), inner->obj);
    EXPECT_EQ(lbl->obj->caption(), "Name:");
    EXPECT_EQ(lbl->obj->left(), 100);
    EXPECT_EQ(lbl->obj->width(), 1800);
    // The top is the row number times the row distance: 1 * 380 here and 2 * 380 = 760 for the
    // title below.
    EXPECT_EQ(lbl->obj->top(), 380);
    EXPECT_EQ(lbl->obj->height(), 370);
    // Only a type ending in CR marks the last control of its row, so the label stays at 0 and the
    // text box gets -1. The next element then starts in column 1 of a new row.
    EXPECT_EQ(lbl->m_bLast, 0);

    auto txt = get<cTextBox>("txtName");
    EXPECT_EQ(txt->obj->left(), 1950);
    EXPECT_EQ(txt->obj->width(), 3000);
    EXPECT_EQ(txt->obj->top(), 380);
    EXPECT_EQ(txt->iLength, 30);
    // A bare "_" fills an unused field. The attribute keeps it as it stands, while the formula,
    // and the check box's caption further down, come out empty.
    EXPECT_EQ(txt->sAttr, "_");
    EXPECT_EQ(txt->sFormula, "");
    EXPECT_EQ(txt->obj->toolTip(), "Your full name");
    EXPECT_EQ(txt->m_bLast, -1);

    auto title = get<cLabel>("t1");
    EXPECT_EQ(title->ltitle, 1);
    EXPECT_EQ(title->obj->top(), 760);
    EXPECT_EQ(title->obj->height(), 245) << "a title keeps 245 after its row pitch";
    EXPECT_EQ(title->obj->width(), form->width()) << "a title is as wide as its window";

    auto chk = get<cCheckBox>("chkSave");
    EXPECT_EQ(chk->Index, 3);
    EXPECT_EQ(chk->obj->left(), 100);
    // The POS line comes after the grid has placed the control and wins: row 3 alone would give 3
    // * 380 = 1140.
    EXPECT_EQ(chk->obj->top(), 1200);
    EXPECT_EQ(chk->obj->width(), 3000);
    EXPECT_EQ(chk->obj->height(), 285);
    EXPECT_EQ(chk->opt(0), "1");
    EXPECT_EQ(chk->opt(1), "0");
    EXPECT_EQ(chk->opt(2), "");
    EXPECT_EQ(chk->opt(3), "");
    EXPECT_EQ(chk->obj->caption(), "");
    EXPECT_NE(logText().find("readModel:" + path + " level: 0"), std::string::npos);
}

TEST_F(DynamicTest, KeywordsCaseCommentsAndBraces) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "  \t type{label|a|b}\n"
                     "TYPE {LABEL|c|d}\n"
                     "#TYPE{LABEL|e|f}\n"
                     "TYPE{LTEXT|t1|10|_|_|_|Help text}\n"
                     "DISABLE\n"
                     "TYPE{LTEXT|t2|10||_|_|Help}\n"
                     "ENABLE{}\n"
                     "TYPE{LTEXT|t3|4|N|x+y}\n"
                     "DISABLE{}\n"
                     "  FORMULA{a|b}\n"
                     "  MSG{custom}\n"
                     "  HELP{tip|with bar}\n"
                     "  NAME{renamed}\n"
                     "  LEN{6}\n"
                     "  HEIGHT{400}\n"
                     "  FONT{No Such Face|9}\n"
                     "  FONTNAME{Arial}\n"
                     "  FORMAT{whatever}\n"
                     "  INCLUDE{x} \n"
                     "  SEARCH\n"
                     "  unknown{1|2}\n"
                     "\n"));
    // Keywords the reader has no use for, such as "unknown", are passed over without a message,
    // and so is a known word with a blank before its brace, which is why no control c exists.
    EXPECT_TRUE(boxes().empty());
    EXPECT_NE(coll.itemAs<cLabel>("a"), nullptr);
    EXPECT_THROW(coll.item("c"), AppError);
    EXPECT_THROW(coll.item("e"), AppError);
    auto t1 = get<cTextBox>("t1");
    EXPECT_EQ(t1->obj->toolTip(), "Help text");
    EXPECT_FALSE(t1->obj->enabled());
    auto t2 = get<cTextBox>("t2");
    EXPECT_EQ(t2->sAttr, "_") << "the empty field is skipped";
    EXPECT_EQ(t2->obj->toolTip(), "") << "field 7 does not exist";
    EXPECT_TRUE(t2->obj->enabled());
    auto t3 = get<cTextBox>("t3");
    EXPECT_FALSE(t3->obj->enabled());
    // FORMULA replaces the x+y of the TYPE line. Like HELP, it takes everything between the braces
    // as one text, so a bar in it does not split it.
    EXPECT_EQ(t3->sFormula, "a|b");
    EXPECT_EQ(t3->sMsg, "custom");
    EXPECT_EQ(t3->obj->toolTip(), "tip|with bar");
    EXPECT_EQ(t3->sName, "renamed");
    EXPECT_EQ(t3->obj->text(), "0") << "attribute N";
    EXPECT_EQ(t3->iLength, 6);
    // LEN also changes the width: 6 * 150 + 40 = 940, where the original length of 4 would give
    // 640.
    EXPECT_EQ(t3->obj->width(), 940);
    EXPECT_EQ(t3->obj->height(), 400);
    EXPECT_EQ(t3->obj->fontSize(), 9);
    // The size comes from the FONT line and the face from the later FONTNAME line, which leaves
    // the size alone.
    EXPECT_EQ(t3->obj->fontName(), "Arial");
}

TEST_F(DynamicTest, ColumnsAndRowsOfTheGrid) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "OPT{LAYOUTCOL|100|1000|1200|900|2200|800|3100|700}\n"
                     "TYPE{LABEL|a|A}\n"
                     "TYPE{LABEL|b|B}\n"
                     "TYPE{LABEL|c|C}\n"
                     "TYPE{LABELCR|d|D}\n"
                     "TYPE{labelcr|e|E}\n"
                     "TYPE{TITLE|f|F}\n"
                     "TYPE{CHECK|g}\n"));
    EXPECT_TRUE(boxes().empty());
    struct Want {
        const char* key;
        float left, width, top;
    };
    // Without a LAYOUTROW line the labels stand 370 apart, so row 2 is at 740, but the check box
    // in row 3 keeps its top at 0. The positions are read through the common base class, so one
    // loop serves both kinds of control.
    for (const Want& w : {Want{"a", 100, 1000, 370}, Want{"b", 1200, 900, 370}, Want{"c", 2200, 800, 370},
                          Want{"d", 3100, 700, 370}, Want{"e", 100, 1000, 740}, Want{"g", 100, 1000, 0}}) {
        auto o = coll.itemAs<cDynObj>(w.key);
        ASSERT_NE(o, nullptr) << w.key;
        EXPECT_EQ(o->x(), w.left) << w.key;
        EXPECT_EQ(o->w(), w.width) << w.key;
        EXPECT_EQ(o->y(), w.top) << w.key;
    }
    // labelcr (lower case) does not close its row; the title does.
    EXPECT_EQ(get<cLabel>("f")->obj->top(), 740);
    // The title takes the second column of row 2, after e, and then ends that row, so g starts row
    // 3 in the first column.
    EXPECT_EQ(get<cLabel>("f")->obj->left(), 1200);
    EXPECT_EQ(get<cCheckBox>("g")->Index, 3);
    // Row 3 is still open with one control in it, so the row counter has not moved on.
    EXPECT_EQ(dyn.nrow4tab, 3);
    EXPECT_EQ(dyn.nfld4row, 1);
}

TEST_F(DynamicTest, LayoutNColRightAlignmentAndOwnWidths) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "OPT{LAYOUTNCOL|3|100|1000|.|.|.|2000}\n"));
    EXPECT_EQ(dyn.columnXs()[0], 100);
    // A "." takes its value from the column before: as a left edge it means 50 after that column's
    // end, as a width the same width. So 100 + 1000 + 50 = 1150, and 1150 + 1000 + 50 = 2200.
    EXPECT_EQ(dyn.columnXs()[1], 1150);
    EXPECT_EQ(dyn.columnXs()[2], 2200);
    EXPECT_EQ(dyn.columnWidths()[0], 1000);
    EXPECT_EQ(dyn.columnWidths()[1], 1000);
    EXPECT_EQ(dyn.columnWidths()[2], 2000);

    resetForm();
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "OPT{LAYOUTNCOL|2|-5000|0|12.7abc|zz}\n"
                     "TYPE{LTEXT|t|10}\n"
                     "TYPE{LTEXT|u|4}\n"));
    auto t = get<cTextBox>("t");
    EXPECT_EQ(t->obj->width(), 1540) << "width 0 keeps the control's own";
    // A negative left edge gives the right edge instead: 5000 - 1540 = 3460, with 1540 being the
    // box's own width for 10 characters.
    EXPECT_EQ(t->obj->left(), 3460);
    auto u = get<cTextBox>("u");
    // 12.7 is rounded to 13 after the trailing letters are dropped, and the unreadable width "zz"
    // counts as 0, so the box keeps its own 640.
    EXPECT_EQ(dyn.columnXs()[1], 13) << "a value field takes the leading number";
    EXPECT_EQ(u->obj->left(), 13);
    EXPECT_EQ(u->obj->width(), 640);
}

TEST_F(DynamicTest, PosXyposAndModuleSetInTheirOrder) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "TYPE{LTEXT|t|10}\n"
                     "POS{10|20|30|40}\n"
                     "TYPE{LABEL|l|L}\n"
                     "XYPOS{ 15 |25}\n"
                     "TYPE{CHECK|c}\n"
                     "MODULE{ignored|35|45}\n"));
    auto t = get<cTextBox>("t");
    // POS gives left, top, width and height in that order. XYPOS gives left and top, with blanks
    // around the numbers ignored, and MODULE does the same after a first field that is not used
    // for the position.
    EXPECT_EQ(t->obj->left(), 10);
    EXPECT_EQ(t->obj->top(), 20);
    EXPECT_EQ(t->obj->width(), 30);
    EXPECT_EQ(t->obj->height(), 40);
    EXPECT_EQ(get<cLabel>("l")->obj->left(), 15);
    EXPECT_EQ(get<cLabel>("l")->obj->top(), 25);
    EXPECT_EQ(get<cCheckBox>("c")->obj->left(), 35);
    EXPECT_EQ(get<cCheckBox>("c")->obj->top(), 45);
}

TEST_F(DynamicTest, OptionSlots) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "TYPE{LTEXT|t|10}\n"
                     "OPT{OUT|1|0|x|y}\n"
                     "OPT{OUT2|a|b|c|d}\n"
                     "opt{in|i1|i2}\n"
                     "OPT{nothing|z}\n"));
    auto t = get<cTextBox>("t");
    // OUT fills slots 0 and 1 and drops its further fields, IN fills 4 and 5, and OUT2 fills 6 to
    // 9. An unknown word such as "nothing" fills none, so 2, 3 and 10 stay empty.
    const std::vector<std::string> want = {"1", "0", "", "", "i1", "i2", "a", "b", "c", "d", ""};
    for (int16_t i = 0; i <= 10; ++i) EXPECT_EQ(t->opt(i), want[static_cast<std::size_t>(i)]) << i;
}

TEST_F(DynamicTest, AttrAfterATabLineGoesToThePage) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "ATTR{NEWPAGE}\n"
                     "TYPE{LABEL|l|L}\n"
                     "ATTR{RIGHT}\n"
                     "TYPE{TAB|y|Q}\n"
                     "ATTR{HIDE}\n"));
    // ATTR goes to whatever the last TYPE line made: the page after a TAB line, the control after
    // an element. That is why RIGHT lands on the label and not on the page.
    EXPECT_TRUE(get<cFrame>("TAB1")->bNewPage);
    EXPECT_EQ(get<cLabel>("l")->sAttr, "RIGHT");
    EXPECT_TRUE(get<cFrame>("TAB2")->bHide);
    EXPECT_FALSE(get<cFrame>("FRA2")->obj->visible());
    // The page of an earlier call cannot take it.
    const std::string first = path;
    // Level 1 goes on with the existing pages, but a new read starts with no current element, so
    // an ATTR on its first line has nothing to go to and ends the read.
    EXPECT_FALSE(read("ATTR{NOPRINT}\n", 1));
    EXPECT_EQ(boxes().back(), readError(2, 1, err::ObjectNotSet));
}

TEST_F(DynamicTest, LevelsRemoveOrKeepTheTabs) {
    strip->addTab("OLD1", "old");
    strip->addTab("OLD2", "old");
    // A read at level 0 clears the strip first, so the two old tabs are gone and numbering starts
    // again at TAB1.
    ASSERT_TRUE(read("TYPE{TAB|x|P}\nTYPE{LABELCR|a|A}\n"));
    ASSERT_EQ(strip->tabCount(), 1);
    EXPECT_EQ(strip->tab(1).key, "TAB1");

    // A read at level 1 keeps tabs and counters. LABELCR ended row 1 in the first read, so b lands
    // in row 2 of the first page, and the TAB line then opens page 2.
    ASSERT_TRUE(read("TYPE{LABEL|b|B}\nTYPE{TAB|y|Q}\nTYPE{LABEL|c|C}\n", 1));
    EXPECT_EQ(strip->tabCount(), 2);
    EXPECT_EQ(dyn.ntab, 2);
    EXPECT_EQ(get<cLabel>("b")->Index, 2) << "the same page and row go on";
    EXPECT_EQ(get<cLabel>("b")->obj->container(), get<cFrame>("FRA1")->obj);
    EXPECT_EQ(get<cLabel>("c")->obj->container(), get<cFrame>("FRA2")->obj);
    EXPECT_FALSE(get<cFrame>("TAB2")->obj->visible()) << "only the first page is shown";
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DynamicTest, MissingFile) {
    path = (dir / "none.frm").string();
    EXPECT_FALSE(dyn.readModel(path, 0, &coll, strip, fraRight));
    EXPECT_EQ(boxes(), std::vector<std::string>{"Il file di configurazione(" + path + ") non esiste"});
    // The file is looked for before anything is logged: not even the readModel trace is written,
    // and the message is a plain box without the log form.
    EXPECT_EQ(logText(), "");
}

TEST_F(DynamicTest, ReadFailuresEndTheReadWithStepAndLine) {
    struct Case {
        const char* text;
        int step, line;
        int32_t number;
    };
    const Case cases[] = {
        {"# comment\n\nNAME{x}\nTYPE{TAB|x|P}\n", 2, 3, err::ObjectNotSet},
        {"TYPE{TAB|x|P}\nOPT{LAYOUTCOL|100|1000|1200|1000|2300}\n", 2, 2, err::TypeMismatch},
        {"TYPE{TAB|x|P}\nTYPE{LABEL|a|b}\nFONTSIZE{big}\n", 2, 3, err::TypeMismatch},
        {"TYPE{TAB|x|P}\nTYPE{LABEL|a|b}\nPOS{1|2|3}\n", 2, 3, err::TypeMismatch},
        {"TYPE{TAB|x|P}\nOPT{LAYOUTNCOL|1|.|100}\n", 2, 2, err::SubscriptOutOfRange},
        {"TYPE{TAB|x|P}\nOPT{LAYOUTNCOL|22|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1}\n",
         2, 2, err::SubscriptOutOfRange},
        {"TYPE{TAB|x|P}\nOPT{LAYOUTNCOL|2|32700|18|.|1}\n", 2, 2, err::Overflow},
        {"TYPE{TAB|x|P}\nOPT{LAYOUTROW|}\n", 2, 2, err::TypeMismatch},
        {"TYPE{TAB|x|P}\nTYPE{TAB|x|P}\nTYPE{LABEL|a|b}\nLEN{300}\n", 2, 4, err::Overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        hp.boxes.clear();
        // Each case gets a new reader and an empty window, because a read that stops halfway
        // leaves its counters and a part-built page behind.
        cDynamic fresh;
        resetForm();
        path = model(c.text);
        EXPECT_FALSE(fresh.readModel(path, 0, &coll, strip, fraRight));
        ASSERT_FALSE(boxes().empty());
        EXPECT_EQ(boxes().back(), readError(c.step, c.line, c.number));
    }
}

TEST_F(DynamicTest, ElementFailuresAreReportedAndTheReadGoesOn) {
    std::string text = "TYPE{TAB|x|P}\n";
    // The labels l0 to l20 fill the 21 columns of the row, so l21 is the first that finds none.
    for (int i = 0; i < 22; ++i) text += "TYPE{LABEL|l" + std::to_string(i) + "|x}\n";
    text += "TYPE{LABEL|l0|again}\nTYPE{TAB|y|Q}\nTYPE{CHECKCR|last}\n";
    ASSERT_TRUE(read(text));
    const auto b = boxes();
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b[0], logBox("ERRORE.LoadElem(1):LABEL-" + errorDescription(err::SubscriptOutOfRange)))
        << "the 22nd control of a row has no column";
    // A name used twice: the window and the collection refuse it, the element fails.
    EXPECT_EQ(b[1].rfind("[0] ERRORE cLabel:(1,l0):", 0), 0u) << b[1];
    // One failed element gives three boxes, from the inside out: the label that could not be made,
    // the collection refusing the key, and then the reader naming the element type. The page and
    // check box that follow are still built.
    EXPECT_EQ(b[2], logBox("ERRORE.cObjColl.Add:l0"));
    EXPECT_EQ(b[3], logBox("ERRORE.LoadElem(1):LABEL-" + errorDescription(err::ObjectNotSet)));
    EXPECT_EQ(b.size(), 4u);
    EXPECT_NE(coll.itemAs<cCheckBox>("last"), nullptr);
}

// An element without a page is reported, first by the label and then by the reader, and the read
// goes on. This differs from NAME before any element, which ends the read.
TEST_F(DynamicTest, AnElementBeforeAnyPageIsReported) {
    ASSERT_TRUE(read("TYPE{LABEL|a|b}\nTYPE{TAB|x|P}\nTYPE{LABEL|c|d}\nTYPE{WHATEVER|x}\nNAME{n}\n"));
    const auto b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], logBox("ERRORE cLabel:(1,a):" + errorDescription(err::ObjectNotSet)));
    EXPECT_EQ(b[1], logBox("ERRORE.LoadElem(1):LABEL-" + errorDescription(err::ObjectNotSet)));
    // So NAME{n} in the last line renames the label c, which is still found under its first key.
    EXPECT_EQ(dyn.currentControl(), coll.item("c")) << "an unknown type leaves the current control";
}

TEST_F(DynamicTest, ComboBoxesAndCommandButtons) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "OPT{LAYOUTROW|380}\n"
                     "TYPE{COMBOCR|cmbCity|12}\n"
                     "TYPE{COMMANDCR|cmdGo|8|Vai}\n"
                     "ATTR{NOPRINT}\n"));
    EXPECT_TRUE(boxes().empty());
    auto cmb = get<cComboBox>("cmbCity");
    EXPECT_EQ(cmb->obj->kind(), ControlKind::ComboBox);
    // The width follows the same rule as for text boxes: 12 * 150 + 40 = 1840.
    EXPECT_EQ(cmb->obj->width(), 1840);
    EXPECT_EQ(cmb->obj->top(), 380);
    cmb->setValues("Roma|Milano||Napoli");
    // Values count from 0, so 1 is the second entry.
    cmb->Value(1);
    EXPECT_EQ(cmb->text(), "Milano");
    auto cmd = get<cCommand>("cmdGo");
    EXPECT_EQ(cmd->obj->kind(), ControlKind::CommandButton);
    EXPECT_EQ(cmd->obj->caption(), "Vai");
    EXPECT_EQ(cmd->obj->width(), 1000);
    EXPECT_EQ(cmd->obj->top(), 760);
    EXPECT_EQ(cmd->bPrint, 0);
    EXPECT_EQ(dyn.nfld, 3);
}

TEST_F(DynamicTest, ARowsLabelNamesTheControlThatFollowsIt) {
    ASSERT_TRUE(read("TYPE{TAB|x|P}\n"
                     "OPT{LAYOUTNCOL|2|100|1800|.|3000}\n"
                     "TYPE{LABEL|lblName|Name:}\n"
                     "TYPE{LTEXTCR|txtName|30|_|_|_|Your full name}\n"
                     "TYPE{LABELCR|lblNote|A note on a row of its own}\n"
                     "TYPE{CHECKCR|chkSave|_}\n"
                     "TYPE{LABEL|lblCity|City:}\n"
                     "TYPE{COMBOCR|cmbCity|12}\n"
                     "TYPE{COMMANDCR|cmdGo|8|Vai}\n"));
    auto lblName = get<cLabel>("lblName");
    auto txt = get<cTextBox>("txtName");
    EXPECT_EQ(lblName->obj->buddy(), txt->obj);
    EXPECT_EQ(txt->obj->spokenName(), "Name:");
    // A label that ends its row names nothing below it; the check box without a label
    // or caption is named by its field.
    EXPECT_EQ(get<cLabel>("lblNote")->obj->buddy(), nullptr);
    EXPECT_EQ(get<cCheckBox>("chkSave")->obj->spokenName(), "chkSave");
    EXPECT_EQ(get<cComboBox>("cmbCity")->obj->spokenName(), "City:");
    EXPECT_EQ(get<cCommand>("cmdGo")->obj->spokenName(), "Vai");
}

TEST_F(DynamicTest, TooManyLinesEndTheRead) {
    std::string text;
    text.reserve(32768 * 3);
    // One line more than a 16-bit line counter can hold. The message names 32767, the last line
    // that could still be counted.
    for (int i = 0; i < 32768; ++i) text += "#\n";
    ASSERT_FALSE(read(text));
    EXPECT_EQ(boxes().back(), readError(2, 32767, err::Overflow));
}

TEST_F(DynamicTest, SplitModelName) {
    // Only the first underscore becomes a backslash; later ones stay in the file name. A name
    // without an underscore is an error and is not returned unchanged.
    EXPECT_EQ(cDynamic::SplitModelName("forms_main_v2.frm"), "forms\\main_v2.frm");
    EXPECT_EQ(cDynamic::SplitModelName("_x"), "\\x");
    EXPECT_THROW(cDynamic::SplitModelName("plain.frm"), AppError);
    EXPECT_EQ(dyn.getVar(&coll, "anything"), "");
}

TEST_F(DynamicTest, ErrorDestinationGoesToEveryTextBox) {
    auto dest = std::make_shared<cDispatchObject>();
    std::vector<std::string> got;
    dest->define("msg", [&](cObject&, const std::vector<std::string>& a) {
        got.push_back(a.at(0));
        return std::string();
    });
    // Set before the read, since the reader passes it to the text boxes it builds.
    dyn.seterror(dest);
    ASSERT_TRUE(read("TYPE{TAB|x|P}\nTYPE{LTEXT|n|5|N}\n"));
    auto n = get<cTextBox>("n");
    EXPECT_EQ(n->errdest, dest);
    n->obj->setText("abc");
    // Setting the text directly on the control does not validate it; refresh does, and the
    // attribute N allows only digits, so "abc" sends the message to the destination.
    n->refresh();
    EXPECT_EQ(got, std::vector<std::string>{"n(abc):Errore sono consentiti solo numeri"});
}

TEST_F(DynamicTest, TheSecondErrorBoxFlagGoesToEveryTextBox) {
    bool boxToo = true;
    // The reader holds a function and not a value, so each error can ask for the current answer.
    // While it says true, the same text appears in two boxes; after the change to false there is
    // just one.
    dyn.alsoErrorBox = [&] { return boxToo; };
    ASSERT_TRUE(read("TYPE{TAB|x|P}\nTYPE{LTEXT|n|5|N}\n"));
    auto n = get<cTextBox>("n");
    const std::string text = "n(abc):Errore sono consentiti solo numeri";
    n->obj->setText("abc");
    n->refresh();
    EXPECT_EQ(boxes(), (std::vector<std::string>{text, text}));
    // Asked again at the next error, not fixed when the box was made.
    hp.boxes.clear();
    boxToo = false;
    n->obj->setText("abd");
    n->refresh();
    EXPECT_EQ(boxes().size(), 1u);
}

}  // namespace
}  // namespace frondel::testing

// Frames and the row grid of the dynamic controls: creation geometry, row placement,
// frame growth, widths from lengths, right alignment, attribute codes, serialised lines.
#include "dynform_fixture.h"

#include "dynform/ccheckbox.h"
#include "dynform/clabel.h"
#include "dynform/ctextbox.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/textfile.h"

namespace frondel::testing {
namespace {

// Checks frames, labels, text boxes and check boxes by building them on a headless form and
// reading back the geometry of the controls behind them. Tests pass objects through Initialize,
// which creates the control, then change pitch, position, length or attributes and compare twips.
// Errors an object handles itself come out as message box texts, so tests count boxes; errors it
// lets through are caught as AppError. The two helpers here send doSave and doXml output through a
// file in the temporary folder and hand it back as lines.
class FrameTest : public DynformTest {
protected:
    // Lines written by fn into a text file.
    template <class Fn>
    std::vector<std::string> savedLines(Fn fn) {
        const std::string p = (dir / "model.txt").string();
        {
            // The writer lives in its own block so that it is committed and destroyed before the
            // reader opens the same path.
            TextWriter w(p);
            fn(w);
            w.commit();
        }
        std::vector<std::string> r;
        TextReader rd(p);
        while (!rd.eof()) r.push_back(rd.readLine());
        return r;
    }
    // Works like savedLines but for doXml: cXml opens and closes the file itself, and its first
    // line is dropped so that expectations hold just what fn wrote.
    template <class Fn>
    std::vector<std::string> xmlLines(Fn fn) {
        const std::string p = (dir / "out.xml").string();
        {
            cXml x;
            x.Newfile(p);
            fn(x);
            x.closefile();
        }
        std::vector<std::string> r;
        TextReader rd(p);
        rd.readLine();  // declaration
        while (!rd.eof()) r.push_back(rd.readLine());
        return r;
    }
};

// The page takes the full size of TabStrip1, 8895 x 4695, while the content frame comes out 265
// narrower and 900 lower, 8630 x 3795. The name prefix is the only difference between the two
// calls, and only the TAB frame has its name in sName.
TEST_F(FrameTest, TabPageAndContentFrameSizes) {
    auto page = makeFrame("TAB1");
    auto content = makeFrame("FRA1");
    ASSERT_TRUE(boxes().empty());
    ASSERT_NE(page->obj, nullptr);
    EXPECT_EQ(page->obj->container(), fraRight);
    EXPECT_EQ(page->obj->left(), 20);
    EXPECT_EQ(page->obj->top(), 350);
    EXPECT_EQ(page->obj->width(), 8895);
    EXPECT_EQ(page->obj->height(), 4695);
    EXPECT_EQ(page->obj->borderStyle(), 0);
    EXPECT_EQ(page->obj->caption(), "TAB1");
    EXPECT_FALSE(page->obj->visible());
    EXPECT_EQ(page->sName, "TAB1");
    EXPECT_EQ(content->obj->width(), 8630);
    EXPECT_EQ(content->obj->height(), 3795);
    EXPECT_EQ(content->sName, "");
    // The content frame is created second and must lie above the page, or the page would cover it
    // while both share the same container.
    EXPECT_GT(content->obj->zOrder(), page->obj->zOrder());
}

TEST_F(FrameTest, WithoutTabStripTheFrameKeepsItsNewSizeAndTheFailureIsShown) {
    // Initialize sizes the frame after TabStrip1, so removing the strip makes it fail halfway:
    // position is already set, size and hiding are not. The error is shown in a box and does not
    // reach the caller.
    form->remove("TabStrip1");
    auto f = makeFrame("TAB1");
    ASSERT_NE(f->obj, nullptr);
    EXPECT_EQ(f->obj->left(), 20);
    EXPECT_EQ(f->obj->top(), 350);
    EXPECT_EQ(f->obj->width(), defaultWidth(ControlKind::Frame));
    EXPECT_TRUE(f->obj->visible()) << "the steps after the failing one are not done";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cFrame:(TAB1):" + errorDescription(err::InvalidCall)));
}

TEST_F(FrameTest, ANameUsedTwiceIsReported) {
    // Control names are compared without regard to case, so "fra1" collides with "FRA1". The
    // second frame is initialised directly, since makeFrame would also add it to the collection.
    makeFrame("FRA1");
    auto again = std::make_shared<cFrame>();
    again->Initialize(&coll, fraRight, "fra1");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("[0] ERRORE cFrame:(fra1):", 0), 0u);
    EXPECT_EQ(again->obj, nullptr);
}

TEST_F(FrameTest, AttrOptAndTerminate) {
    auto f = makeFrame("TAB1");
    // Frames start hidden, so the page is shown first; otherwise the check that lower-case "hide"
    // does nothing would prove nothing.
    f->visible(true);
    f->attr("hide,NOPRINT");
    EXPECT_TRUE(f->obj->visible()) << "codes are case-sensitive";
    f->attr("HIDE,NEWPAGE");
    EXPECT_FALSE(f->obj->visible());
    EXPECT_TRUE(f->bHide);
    EXPECT_TRUE(f->bNewPage);
    EXPECT_EQ(f->sAttr, "HIDE,NEWPAGE");

    // A frame has option slots up to index 10. Index 11 and negative indexes throw instead of
    // being ignored, as a label does with 11.
    f->opt(10, "ten");
    EXPECT_EQ(f->opt(10), "ten");
    EXPECT_THROW(f->opt(11, "x"), AppError);
    EXPECT_THROW(f->opt(-1), AppError);

    auto inner = makeFrame("FRA1");
    // makeFrame puts both frames in fraRight. Only this move makes the content a child of the
    // page, which is why Terminate on the page removes it from the form too.
    inner->obj->setContainer(f->obj);
    f->Terminate();
    EXPECT_EQ(f->obj, nullptr);
    EXPECT_EQ(form->find("TAB1"), nullptr);
    EXPECT_EQ(form->find("FRA1"), nullptr) << "contained controls go with the page";
}

TEST_F(FrameTest, FrameModelLinesAndXml) {
    auto page = makeFrame("TAB1");
    page->name("Main");
    auto content = makeFrame("FRA1");
    EXPECT_EQ(savedLines([&](TextWriter& w) { page->doSave(w); }),
              (std::vector<std::string>{"#", "#-----", "TYPE{TAB|TAB1|Main}"}));
    page->attr("NEWPAGE");
    EXPECT_EQ(savedLines([&](TextWriter& w) { page->doSave(w); }).back(), "  ATTR{NEWPAGE}");
    // A content frame has no TYPE line of its own: it writes nothing until it has an attribute,
    // and then just the ATTR line.
    EXPECT_TRUE(savedLines([&](TextWriter& w) { content->doSave(w); }).empty());
    content->attr("NEWPAGE");
    EXPECT_EQ(savedLines([&](TextWriter& w) { content->doSave(w); }), (std::vector<std::string>{"  ATTR{NEWPAGE}"}));

    page->name("Città e paese");
    // The second string starts as "x" so that the empty result shows doXml really returned an
    // empty name for the content frame.
    std::string returned, other = "x";
    // The name loses its accent and its blanks become underscores, so "Città e paese" turns into
    // Citta_e_paese. Only the page writes a tag, and it is just the opening one.
    EXPECT_EQ(xmlLines([&](cXml& x) {
                  returned = page->doXml(x);
                  other = content->doXml(x);
              }),
              (std::vector<std::string>{"<frame name=\"Citta_e_paese\">"}));
    EXPECT_EQ(returned, "Citta_e_paese");
    EXPECT_EQ(other, "");
}

// ---------------------------------------------------------------- row grid

class GridTest : public FrameTest {};

// Row index 3 at the starting pitch of 370 gives a top of 3 * 370 = 1110 for label and text box.
// The check box gets its column, 6000, at creation but no row yet.
TEST_F(GridTest, GeometryAtCreation) {
    auto fra = makePage();
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "L3", 3);
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "T3", 3);
    auto ck = std::make_shared<cCheckBox>();
    ck->Initialize(&coll, fra, "C3", 3);
    ASSERT_TRUE(boxes().empty());

    EXPECT_EQ(lb->obj->container(), fra->obj);
    EXPECT_EQ(lb->obj->left(), 100);
    EXPECT_EQ(lb->obj->width(), 2900);
    EXPECT_EQ(lb->obj->top(), 1110);
    EXPECT_EQ(lb->obj->height(), 350);
    EXPECT_EQ(lb->obj->fontName(), "arial");
    EXPECT_EQ(lb->obj->fontSize(), 8);

    EXPECT_EQ(tb->obj->container(), fra->obj);
    EXPECT_EQ(tb->obj->left(), 0);
    EXPECT_EQ(tb->obj->width(), 1540);
    EXPECT_EQ(tb->obj->top(), 1110);
    EXPECT_EQ(tb->obj->height(), 285);
    EXPECT_EQ(tb->obj->fontName(), "courier new");
    EXPECT_TRUE(tb->obj->fontBold());
    EXPECT_EQ(tb->obj->toolTip(), "T3");
    EXPECT_EQ(tb->obj->text(), "");
    EXPECT_EQ(tb->sAttr, "AN");

    EXPECT_EQ(ck->obj->container(), fra->obj);
    EXPECT_EQ(ck->obj->left(), 6000);
    EXPECT_EQ(ck->obj->width(), 200);
    EXPECT_EQ(ck->obj->top(), 0) << "not placed on its row until setVGap or y";
    EXPECT_EQ(ck->obj->height(), defaultHeight(ControlKind::CheckBox));
}

TEST_F(GridTest, RowPitchTable) {
    auto fra = makePage();
    fra->obj->setHeight(100000);  // no growth in the way
    struct Case {
        int16_t index, vg;
        float labelTop, labelHeight, inputTop;
    };
    // Top is index times pitch, and a label is 10 twips lower than its pitch: row 7 at 380 gives 7
    // * 380 = 2660 and height 370. Inputs stay at 285 whatever the pitch. The last row is the
    // limit case, where a pitch of 10 leaves a label height of 0.
    const Case cases[] = {
        {0, 380, 0, 370, 0},
        {1, 380, 380, 370, 380},
        {7, 380, 2660, 370, 2660},
        {5, 250, 1250, 240, 1250},
        {2, 10, 20, 0, 20},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The number keeps names unique across cases, since all these controls live on one form
        // and a repeated name would fail to be created.
        const std::string id = std::to_string(++n);
        auto lb = std::make_shared<cLabel>();
        lb->Initialize(&coll, fra, "L" + id, c.index);
        auto tb = std::make_shared<cTextBox>();
        tb->Initialize(&coll, fra, "T" + id, c.index);
        auto ck = std::make_shared<cCheckBox>();
        ck->Initialize(&coll, fra, "C" + id, c.index);
        lb->setVGap(c.vg);
        tb->setVGap(c.vg);
        ck->setVGap(c.vg);
        EXPECT_EQ(lb->obj->top(), c.labelTop) << id;
        EXPECT_EQ(lb->obj->height(), c.labelHeight) << id;
        EXPECT_EQ(lb->vdim, c.labelHeight) << id;
        EXPECT_EQ(tb->obj->top(), c.inputTop) << id;
        EXPECT_EQ(tb->obj->height(), 285) << id;
        EXPECT_EQ(ck->obj->top(), c.inputTop) << id;
        EXPECT_EQ(ck->obj->height(), 285) << id;
        EXPECT_EQ(tb->y(), tb->obj->top());
    }
    EXPECT_TRUE(boxes().empty());
    // A title keeps 245 while its pitch moves it.
    auto t = std::make_shared<cLabel>();
    t->Initialize(&coll, fra, "TT", 4);
    t->Title(1, "Heading");
    EXPECT_TRUE(t->obj->fontBold());
    // Title sets 250 by itself. The later setVGap replaces that with a fixed 245, not with the
    // pitch less 10, which would be 370.
    EXPECT_EQ(t->obj->height(), 250);
    t->setVGap(380);
    EXPECT_EQ(t->obj->top(), 1520);
    EXPECT_EQ(t->obj->height(), 245);
}

TEST_F(GridTest, FrameGrowsOnlyWhenARowPassesItsBottom) {
    auto fra = makePage();
    // Text box in row 10 at pitch 370: bottom 3700 + 285 + 100 = 4085.
    fra->obj->setHeight(4085);
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "T1", 10);
    EXPECT_EQ(fra->obj->height(), 4085) << "exactly the frame height: unchanged";
    fra->obj->setHeight(4084);
    // Setting the same pitch again leaves the row where it is but repeats the growth check, which
    // now finds the frame one twip short of 4085.
    tb->setVGap(370);
    EXPECT_EQ(fra->obj->height(), 4085) << "one twip more grows it";

    // Label margin 100 with height vdim; check box margin 200 with height 285.
    auto ck = std::make_shared<cCheckBox>();
    ck->Initialize(&coll, fra, "C1", 11);
    // Without this call the check box would stay at top 0 and would not push the frame. Row 11
    // gives 11 * 370 = 4070.
    ck->setVGap(370);
    EXPECT_EQ(fra->obj->height(), 4070 + 285 + 200);
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "L1", 12);
    // Creation alone grows the frame for a label: row 12 starts at 4440, and the height of 350
    // plus the margin of 100 make 4890.
    EXPECT_EQ(fra->obj->height(), 4440 + 350 + 100);

    // Never shrinks.
    fra->obj->setHeight(20000);
    lb->setVGap(380);
    tb->y(0);
    EXPECT_EQ(fra->obj->height(), 20000);
    // y set grows, x and h set do not.
    fra->obj->setHeight(100);
    tb->x(5000);
    tb->h(900);
    EXPECT_EQ(fra->obj->height(), 100);
    // Growth uses the height in force at this moment, so the 900 set earlier without effect on the
    // frame counts now: 50 + 900 + 100 = 1050.
    tb->y(50);
    EXPECT_EQ(fra->obj->height(), 50 + 900 + 100);
}

TEST_F(GridTest, WidthsFromLengthsAlignLeftAndFrameWidening) {
    auto fra = makePage();
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "L1", 1);
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "T1", 1);
    auto ck = std::make_shared<cCheckBox>();
    ck->Initialize(&coll, fra, "C1", 1);
    // The same length gives a different width per type: 125 twips a character for a label, 120 for
    // a check box, and 1540 in total for ten characters in a text box.
    lb->lenght(10);
    tb->lenght(10);
    ck->lenght(10);
    EXPECT_EQ(lb->Width(), 1250);
    EXPECT_EQ(tb->Width(), 1540);
    EXPECT_EQ(ck->Width(), 1200);
    EXPECT_EQ(lb->iLength, 10);
    // Widths must fit a 16-bit integer, at most 32767. For a label 262 * 125 = 32750 still fits
    // and 263 * 125 = 32875 does not; for a check box 274 * 120 = 32880 is too much.
    EXPECT_THROW(lb->lenght(263), AppError);
    EXPECT_NO_THROW(lb->lenght(262));
    EXPECT_THROW(ck->lenght(274), AppError);

    // The argument is the right edge: x becomes the argument less the width, 5000 - 1540 = 3460.
    // Negative results are accepted, as 300 - 1200 = -900 shows, until they leave the 16-bit
    // range, as -32000 - 1540 does.
    tb->alignLeft(5000);
    EXPECT_EQ(tb->x(), 3460);
    ck->alignLeft(300);
    EXPECT_EQ(ck->x(), -900);
    EXPECT_THROW(tb->alignLeft(-32000), AppError);

    fra->obj->setWidth(9000);
    tb->Width(7540);
    // x and left both move the text box, but only left widens the frame. The right edge is 4000 +
    // 7540 = 11540, already beyond 9000, and left adds a margin of 100 to reach 11640.
    tb->x(4000);
    EXPECT_EQ(fra->obj->width(), 9000);
    tb->left(4000);
    EXPECT_EQ(fra->obj->width(), 11640);
    ck->left(20000);
    EXPECT_EQ(fra->obj->width(), 11640) << "only the text box widens the frame";
}

TEST_F(GridTest, GetsRoundHalvesToEven) {
    auto fra = makePage();
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "T1", 1);
    // Controls hold fractional positions while the getters return integers. Ties go to the even
    // neighbour: 2.5 reads as 2 and 3.5 as 4, so adding a half and truncating would fail here.
    tb->obj->move(2.5f, 3.5f, 100.5f, 101.5f);
    EXPECT_EQ(tb->x(), 2);
    EXPECT_EQ(tb->y(), 4);
    EXPECT_EQ(tb->w(), 100);
    EXPECT_EQ(tb->h(), 102);
    // The control itself accepts 40000; it is the getter that throws, because the value exceeds
    // 32767.
    tb->obj->setLeft(40000.0f);
    EXPECT_THROW(tb->x(), AppError);
}

TEST_F(GridTest, LabelTitleWidthAndAttributeCodes) {
    auto fra = makePage();
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "L1", 1);
    lb->Width(1234);
    EXPECT_EQ(lb->obj->width(), 1234);
    lb->Title(1, "Sezione");
    // Once the label is a level 1 title its width follows the form, so the 10 passed here has no
    // effect.
    lb->Width(10);
    EXPECT_EQ(lb->obj->width(), form->width());
    EXPECT_EQ(lb->obj->height(), 250);
    EXPECT_EQ(lb->obj->backColor(), 0x00C0C000u);
    EXPECT_EQ(lb->obj->caption(), "Sezione");

    auto a = std::make_shared<cLabel>();
    a->Initialize(&coll, fra, "L2", 2);
    EXPECT_EQ(a->bPrint, -1);
    a->attr("NOPRINT");
    EXPECT_EQ(a->bPrint, 0);
    // A list without NOPRINT does not restore printing: bPrint stays 0 after LEFT, and reads -1
    // again only after NOVIDEO below.
    a->attr("LEFT");
    EXPECT_EQ(a->bPrint, 0);
    // Empty entries, a leading blank and an unknown lower-case code are all tolerated within one
    // list.
    a->attr("RIGHT,, RIGHT,right");
    EXPECT_EQ(a->align, 1);
    EXPECT_EQ(a->obj->alignment(), 1);
    // Codes apply from left to right, so RIGHT wins over the LEFT before it.
    a->attr("LEFT,,RIGHT");
    EXPECT_EQ(a->align, 1);
    EXPECT_TRUE(a->obj->visible());
    a->attr("NOVIDEO");
    EXPECT_FALSE(a->obj->visible());
    EXPECT_EQ(a->bPrint, -1);
    EXPECT_EQ(a->bVideo, 0);

    // Unknown font faces are ignored; sizes are taken.
    a->fontName("No Such Face");
    EXPECT_EQ(a->obj->fontName(), "arial");
    a->fontsize(10);
    EXPECT_EQ(a->obj->fontSize(), 10);
}

TEST_F(GridTest, ReservedAndIgnoredOperations) {
    auto fra = makePage();
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "L1", 1);
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "T1", 1);
    auto ck = std::make_shared<cCheckBox>();
    ck->Initialize(&coll, fra, "C1", 1);
    // Going through the base pointer checks that each type answers the whole common interface:
    // these calls must neither throw nor open a box, even where a type does nothing with them.
    for (cDynObj* o : std::initializer_list<cDynObj*>{lb.get(), tb.get(), ck.get()}) {
        o->doPrint("x");
        o->doFile("x");
        o->inFile("x");
        o->inFile2("x");
        o->format("x");
        o->filepath("x");
        o->setValuesFromFile("x");
        o->setValues("x");
        o->objtype("x");
        EXPECT_EQ(o->doFile2("x"), 0) << o->typeName();
        EXPECT_EQ(o->Height(), 0) << o->typeName();
    }
    EXPECT_EQ(lb->name(), "");
    EXPECT_EQ(lb->text(), "");
    EXPECT_EQ(lb->Value(), 0);
    // A label swallows an option index of 11 and reads back an empty string, whereas text box and
    // check box throw for the same index and keep values up to 10.
    lb->opt(11, "x");
    EXPECT_EQ(lb->opt(11), "");
    tb->opt(10, "ten");
    EXPECT_EQ(tb->opt(10), "ten");
    EXPECT_THROW(tb->opt(11, "x"), AppError);
    EXPECT_THROW(ck->opt(11), AppError);
    ck->opt(10, "c");
    EXPECT_EQ(ck->opt(10), "c");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(GridTest, CreationFailuresAreReportedWithTheirTexts) {
    auto fra = makePage();
    auto first = std::make_shared<cLabel>();
    // Takes the name X, so that each creation below fails on a name already in use.
    first->Initialize(&coll, fra, "X", 1);
    struct Case {
        std::shared_ptr<cDynObj> o;
        std::string prefix;
    };
    // The texts carry row index and name. The check box prefix has no colon before the bracket,
    // unlike the other two, and the comparison is exact.
    const Case cases[] = {
        {std::make_shared<cLabel>(), "[0] ERRORE cLabel:(4,X):"},
        {std::make_shared<cTextBox>(), "[0] ERRORE cTextBox:(4,X):"},
        {std::make_shared<cCheckBox>(), "[0] ERRORE cCheckBox(4,X):"},
    };
    for (const auto& c : cases) {
        // Boxes pile up in the platform, so they are cleared to count one failure at a time.
        hp.boxes.clear();
        c.o->Initialize(&coll, fra, "X", 4);
        ASSERT_EQ(boxes().size(), 1u) << c.prefix;
        EXPECT_EQ(boxes()[0].rfind(c.prefix, 0), 0u) << boxes()[0];
        EXPECT_NE(boxes()[0].find(errorDescription(err::ControlNameInUse)), std::string::npos);
    }
    // No frame at all.
    hp.boxes.clear();
    auto orphan = std::make_shared<cTextBox>();
    // A null frame is reported in a box like any other creation failure and does not throw.
    orphan->Initialize(&coll, nullptr, "T9", 2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cTextBox:(2,T9):" + errorDescription(err::ObjectNotSet)));
}

TEST_F(GridTest, PlacementFailuresOfLabelAndTextBoxAreLogged) {
    auto fra = makePage();
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "L1", 2);
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "T1", 2);
    // A pitch below 10 gives the label a negative height.
    lb->setVGap(5);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cLabel.vrelocateVgap:(2,L1):" + errorDescription(err::InvalidPropertyValue)));
    // The label height is worked out before the part that logs errors: -32768 - 10 does not fit 16
    // bits and throws, while the -5 from a pitch of 5 fits and is refused later by the control,
    // which gets logged.
    EXPECT_THROW(lb->setVGap(-32768), AppError) << "vdim overflows to the caller";

    hp.boxes.clear();
    fra->Terminate();  // the frame control is gone
    fra->obj = nullptr;
    // The text box control went away with its frame, so the pointer is cleared before setVGap uses
    // it; the call then reports an unset object.
    tb->obj = nullptr;
    tb->setVGap(380);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cTextBox.vrelocate:(2,T1):" + errorDescription(err::ObjectNotSet)));
}

// ---------------------------------------------------------------- serialisation

TEST_F(GridTest, LabelModelLinesAndXml) {
    auto fra = makePage();
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "lbl1", 1);
    lb->caption("Nome:");
    // POS holds left, top, width and height, with the top at 370 for row 1. There is no ATTR or
    // FONT line while those still have their starting values.
    EXPECT_EQ(savedLines([&](TextWriter& w) { lb->doSave(w); }),
              (std::vector<std::string>{"TYPE{LABEL|lbl1|Nome:}", "  POS{100|370|2900|350}"}));
    // A set bLast adds CR to the type name, here and in the XML tag, and it does the same for
    // check boxes and text boxes.
    lb->bLast(-1);
    lb->attr("RIGHT");
    lb->obj->setLeft(12.5f);
    // Positions are written with the decimal separator of the platform, so 12.5 becomes 12,5 in
    // the model line.
    italianSeparators();
    EXPECT_EQ(savedLines([&](TextWriter& w) { lb->doSave(w); }),
              (std::vector<std::string>{"TYPE{LABELCR|lbl1|Nome:}", "  POS{12,5|370|2900|350}", "  ATTR{RIGHT}"}));

    struct FontCase {
        const char* face;
        int16_t size;
        bool line;
    };
    // The FONT line is left out for arial, in any letter case, at sizes 8 and 9. Size 10 or
    // another face brings it back, as the last line of the label.
    for (const FontCase& c : {FontCase{"Arial", 9, false}, FontCase{"arial", 10, true}, FontCase{"courier new", 8, true},
                              FontCase{"ARIAL", 8, false}}) {
        lb->fontName(c.face);
        lb->fontsize(c.size);
        const auto lines = savedLines([&](TextWriter& w) { lb->doSave(w); });
        EXPECT_EQ(lines.back() == std::string("  FONT{") + c.face + "|" + std::to_string(c.size) + "}", c.line)
            << c.face << " " << c.size;
    }

    auto t = std::make_shared<cLabel>();
    t->Initialize(&coll, fra, "t1", 2);
    t->Title(1, "Qualità è");
    EXPECT_EQ(savedLines([&](TextWriter& w) { t->doSave(w); }).front(), "TYPE{TITLE|t1|Qualità è}");
    // Level 2 changes the model line from TITLE to LABEL, but the XML below still uses the TITLE
    // tag for the same object.
    t->Title(2, "Qualità è");
    EXPECT_EQ(savedLines([&](TextWriter& w) { t->doSave(w); }).front(), "TYPE{LABEL|t1|Qualità è}");
    lb->caption("Qualità è ÀÈ");
    // XML text turns the accented small letters into a letter and an apostrophe and leaves the
    // capitals ÀÈ alone; the model lines above keep all accents.
    EXPECT_EQ(xmlLines([&](cXml& x) {
                  t->doXml(x);
                  lb->doXml(x);
              }),
              (std::vector<std::string>{"  <TITLE>Qualita' e'</TITLE>", "  <LABELCR>Qualita' e' ÀÈ</LABELCR>"}));
}

TEST_F(GridTest, CheckBoxModelLinesAndXml) {
    auto fra = makePage();
    auto ck = std::make_shared<cCheckBox>();
    ck->Initialize(&coll, fra, "chk", 1);
    // Places the check box on its row, so that POS shows 380 instead of 0.
    ck->setVGap(380);
    EXPECT_EQ(savedLines([&](TextWriter& w) { ck->doSave(w); }),
              (std::vector<std::string>{"TYPE{CHECK|chk|_}", "  OPT{OUT|0|0|0|0}", "  POS{6000|380|200|285}"}));
    // Options 0 and 1 fill the first fields of the OUT line, and empty ones are written as 0. The
    // D in option 3 does not show there, though it does in the telem attribute of the XML. The
    // OUT2 line appears once options 6 and 7 are set.
    ck->opt(0, "A");
    ck->opt(1, "B");
    ck->opt(2, "0");
    ck->opt(3, "D");
    ck->opt(6, "x");
    ck->opt(7, "y");
    ck->attr("OUT");
    ck->bLast(-1);
    EXPECT_EQ(savedLines([&](TextWriter& w) { ck->doSave(w); }),
              (std::vector<std::string>{"TYPE{CHECKCR|chk|_}", "  OPT{OUT|A|B|0|0}", "  OPT{OUT2|x|y|0|0}",
                                        "  ATTR{OUT}", "  POS{6000|380|200|285}"}));
    // Only the value 1 of the two tried here gives SI; 2 gives NO.
    ck->Value(2);
    auto plain = std::make_shared<cCheckBox>();
    plain->Initialize(&coll, fra, "chk2", 2);
    plain->Value(1);
    EXPECT_EQ(xmlLines([&](cXml& x) {
                  ck->doXml(x);
                  plain->doXml(x);
              }),
              (std::vector<std::string>{"  <CHECKCR field=\"chk\" gerico=\"A,B\" telem=\"0,D\">NO</CHECKCR>",
                                        "  <CHECK field=\"chk2\" gerico=\",\" telem=\",\">SI</CHECK>"}));
}

TEST_F(GridTest, TextBoxWritesNoModelLinesAndOneXmlElement) {
    auto fra = makePage();
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "txt", 1);
    tb->text("a<b&c");
    // A text box leaves no trace in the model file, so its settings can be checked through the XML
    // alone.
    EXPECT_TRUE(savedLines([&](TextWriter& w) { tb->doSave(w); }).empty());
    auto other = std::make_shared<cTextBox>();
    other->Initialize(&coll, fra, "t2", 2);
    // With attribute N and no text the element contains 0, where the AN box writes its text. The
    // first box never had its length set and still reports len 10.
    other->attr("N");
    other->formula("x+1");
    other->lenght(5);
    other->opt(0, "g0");
    other->opt(1, "g1");
    other->opt(2, "t2");
    other->opt(3, "t3");
    other->bLast(-1);
    EXPECT_EQ(xmlLines([&](cXml& x) {
                  tb->doXml(x);
                  other->doXml(x);
              }),
              (std::vector<std::string>{
                  "  <TEXT field=\"txt\" attr=\"AN\" formula=\"\" len=\"10\" gerico=\",\" telem=\",\">a<b&c</TEXT>",
                  "  <TEXTCR field=\"t2\" attr=\"N\" formula=\"x+1\" len=\"5\" gerico=\"g0,g1\" telem=\"t2,t3\">0</TEXTCR>"}));
}

}  // namespace
}  // namespace frondel::testing

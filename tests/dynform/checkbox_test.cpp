// cCheckBox: states from texts and numbers, the change count on every validation, key
// filtering and output-only boxes.
#include "dynform_fixture.h"

#include "dynform/ccheckbox.h"
#include "dynform/ctextbox.h"
#include "support/errors.h"

namespace frondel::testing {
namespace {

// A check box and a text box on one page, so that moving the focus from the first to the second is
// a real leave. The last assertion makes sure that building them showed no message, so a test can
// count message boxes from zero.
class CheckBoxTest : public DynformTest {
protected:
    void SetUp() override {
        DynformTest::SetUp();
        fra = makePage();
        ck = std::make_shared<cCheckBox>();
        ck->Initialize(&coll, fra, "CKA", 1);
        coll.Add(ck, "CKA");
        other = std::make_shared<cTextBox>();
        other->Initialize(&coll, fra, "TBB", 2);
        coll.Add(other, "TBB");
        ASSERT_TRUE(boxes().empty());
    }
    std::shared_ptr<cFrame> fra;
    std::shared_ptr<cCheckBox> ck;
    std::shared_ptr<cTextBox> other;
};

TEST_F(CheckBoxTest, TextSetTable) {
    struct Case {
        const char* text;
        int32_t state;
    };
    // Capital S and N are the words for checked and unchecked; otherwise a leading number counts,
    // with blanks before it and letters after it ignored, as in " 2abc". Texts without a number,
    // the small "s" among them, give 0.
    for (const Case& c : {Case{"S", 1}, Case{"N", 0}, Case{"1", 1}, Case{"2", 2}, Case{"", 0}, Case{"X", 0},
                          Case{"1.4", 1}, Case{"1,6", 1}, Case{" 2abc", 2}, Case{"s", 0}}) {
        // Starting from 2 makes sure that an expected 0 or 1 was really set and not left over.
        ck->Value(2);
        ck->text(c.text);
        EXPECT_EQ(ck->obj->value(), c.state) << c.text;
    }
    ck->Value(1);
    // Numbers outside 0 to 2 are refused and the state stays at 1, unlike unreadable texts, which
    // quietly give 0.
    for (const char* bad : {"5", "-1", "3", "99999999"}) {
        EXPECT_THROW(ck->text(bad), AppError) << bad;
        EXPECT_EQ(ck->obj->value(), 1) << bad;
    }
    EXPECT_THROW(ck->Value(3), AppError);
    ck->Value(2);
    EXPECT_EQ(ck->text(), "2");
    EXPECT_EQ(ck->Value(), 2);
    EXPECT_EQ(coll.getObjValue("cka"), "2");
}

// Three rounds of entering and leaving count 3 although the state stays the same, and refresh,
// which runs the same validation without a focus change, makes it 4.
TEST_F(CheckBoxTest, EveryLeaveCountsWhetherOrNotTheStateChanged) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(form->setFocus(ck->obj));
        ASSERT_TRUE(form->setFocus(other->obj)) << "the box never holds the focus";
    }
    EXPECT_EQ(coll.modified, 3);
    ck->refresh();
    EXPECT_EQ(coll.modified, 4);
}

TEST_F(CheckBoxTest, EnterMovesOnOtherKeysPass) {
    form->setFocus(ck->obj);
    // The result is the key left for the control: 32 comes back unchanged, while 13 comes back as
    // 0 because it was used up to move the focus on.
    EXPECT_EQ(ck->obj->userKeyPress(32), 32);
    EXPECT_EQ(form->focused(), ck->obj);
    EXPECT_EQ(ck->obj->userKeyPress(13), 0);
    EXPECT_EQ(form->focused(), other->obj);
}

TEST_F(CheckBoxTest, OutputOnlyBoxSwallowsEveryKeyAndPassesTheFocusOn) {
    ck->attr("OUT,NOT,NOPRINT");
    // Set flags hold -1, not 1, so a comparison with 1 would fail. NOPRINT works the other way
    // round and leaves bPrint at 0.
    EXPECT_EQ(ck->bOut, -1);
    EXPECT_EQ(ck->bNot, -1);
    EXPECT_EQ(ck->bPrint, 0);
    EXPECT_FALSE(ck->obj->tabStop());
    for (int16_t k : {13, 32, 65}) EXPECT_EQ(ck->obj->userKeyPress(k), 0) << k;
    // The focus is looked at after dispatch has returned. By then it must have gone to another
    // control, not merely been taken away.
    form->dispatch([&] { form->setFocus(ck->obj); });
    EXPECT_NE(form->focused(), ck->obj);
    EXPECT_NE(form->focused(), nullptr);
    ck->attr("H");
    EXPECT_FALSE(ck->obj->visible());
    EXPECT_EQ(ck->bOut, -1) << "codes are never undone";
}

TEST_F(CheckBoxTest, PlacementAndProperties) {
    ck->setVGap(380);
    EXPECT_EQ(ck->obj->top(), 380);
    EXPECT_EQ(ck->obj->height(), 285);
    ck->caption("Sì");
    ck->help("aiuto");
    EXPECT_EQ(ck->obj->caption(), "Sì");
    EXPECT_EQ(ck->obj->toolTip(), "aiuto");
    ck->msg("m");
    EXPECT_EQ(ck->sMsg, "m");
    ck->name("CKZ");
    EXPECT_EQ(ck->name(), "CKZ");
    EXPECT_EQ(ck->typeName(), "cCheckBox");
}

TEST_F(CheckBoxTest, AFailingValidationIsReportedNotThrownIntoTheWindowSystem) {
    // The highest value a 16-bit count can hold, so counting one more validation overflows. On a
    // focus change this ends in a message box and the focus still moves.
    coll.modified = 32767;
    form->setFocus(ck->obj);
    EXPECT_TRUE(form->setFocus(other->obj));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cCheckBox.validate:(CKA):" + errorDescription(err::Overflow)));
    // Called directly, the failure reaches the caller.
    EXPECT_THROW(ck->refresh(), AppError);
}

}  // namespace
}  // namespace frondel::testing

// cTextBox: attribute codes, key filtering with queued Tabs, validation with its
// messages, the change count, and where the messages go.
#include "dynform_fixture.h"

#include "dynform/ctextbox.h"
#include "support/errors.h"

namespace frondel::testing {
namespace {

class TextBoxTest : public DynformTest {
protected:
    void SetUp() override {
        DynformTest::SetUp();
        fra = makePage();
        tb = add("TBX", 1);
        next = add("TBY", 2);
        ASSERT_TRUE(tb->obj->canFocus());
        ASSERT_TRUE(form->setFocus(tb->obj));
    }
    std::shared_ptr<cTextBox> add(const std::string& name, int16_t row) {
        auto t = std::make_shared<cTextBox>();
        t->Initialize(&coll, fra, name, row);
        coll.Add(t, name);
        return t;
    }
    // Types each character into c as the user would: the key-press filter runs, and an
    // accepted character is appended to the text.
    void type(Control& c, const std::string& chars) {
        for (char ch : chars) {
            const int16_t k = c.userKeyPress(static_cast<int16_t>(static_cast<unsigned char>(ch)));
            if (k != 0) c.userSetText(c.text() + static_cast<char>(k));
        }
    }
    // The user moves the focus to the other text box; true when it moved.
    bool leave() {
        bool moved = false;
        form->dispatch([&] { moved = form->setFocus(next->obj); });
        return moved;
    }
    void backTo() { ASSERT_TRUE(form->setFocus(tb->obj)); }
    // Edits tb's text and leaves it; returns the message boxes shown.
    std::vector<std::string> enterAndLeave(const std::string& text, bool* moved = nullptr) {
        backTo();
        hp.boxes.clear();
        tb->obj->userSetText(text);
        const bool m = leave();
        if (moved) *moved = m;
        return boxes();
    }

    std::shared_ptr<cFrame> fra;
    std::shared_ptr<cTextBox> tb, next;
};

TEST_F(TextBoxTest, NumericCodesFillAnEmptyTextAndAlignRight) {
    tb->attr("N");
    EXPECT_EQ(tb->obj->text(), "0");
    EXPECT_EQ(tb->sText, "0");
    EXPECT_EQ(tb->obj->alignment(), 1);
    EXPECT_EQ(tb->bNumeric, -1);
    EXPECT_EQ(tb->sFormat, "###,###,###,##0");

    next->text("12");
    next->attr("N");
    EXPECT_EQ(next->obj->text(), "12");
    next->attr("AN");
    EXPECT_EQ(next->bNumeric, 0);
    EXPECT_EQ(next->obj->alignment(), 0);
    EXPECT_EQ(next->sFormat, "###,###,###,##0") << "codes are never undone";

    auto f = add("TBF", 3);
    f->attr("F");
    EXPECT_EQ(f->obj->text(), "0.00");
    auto p = add("TBP", 4);
    p->attr("P,OUT,H");
    EXPECT_EQ(p->obj->text(), "0");
    EXPECT_EQ(p->sFormat, "##0");
    EXPECT_EQ(p->bOut, -1);
    EXPECT_FALSE(p->obj->tabStop());
    EXPECT_TRUE(p->obj->fontItalic());
    EXPECT_FALSE(p->obj->visible());
    EXPECT_EQ(p->bHide, -1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TextBoxTest, TypedNumberIsGroupedInTheUsersLocaleAndCounted) {
    italianSeparators();
    tb->attr("N");
    backTo();
    tb->obj->userSetText("");
    type(*tb->obj, "1234");
    EXPECT_EQ(tb->obj->text(), "1234");
    EXPECT_TRUE(leave());
    EXPECT_EQ(tb->obj->text(), "1.234");
    EXPECT_EQ(tb->sText, "1.234");
    EXPECT_EQ(coll.modified, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(coll.getObjValue("TBX"), "1234");

    // Amounts with two decimals.
    tb->attr("F");
    EXPECT_EQ(enterAndLeave("1234,5"), std::vector<std::string>{});
    EXPECT_EQ(tb->obj->text(), "1.234,50");
}

TEST_F(TextBoxTest, ValidationMessagesTable) {
    const std::string pct = "Errore un valore percentuale deve essere compreso tra 0 e 100";
    const std::string num = "Errore sono consentiti solo numeri";
    const std::string let = "Errore sono consentite solo lettere";
    struct Case {
        const char* attr;
        const char* text;
        std::vector<std::string> messages;  // after "TBX(" text "):"
    };
    const Case cases[] = {
        {"P", "100", {}},
        {"P", "0", {}},
        {"P", "101", {pct}},
        {"P", "-1", {pct}},
        {"P", "1000", {pct}},
        {"P", "99999", {pct}},
        {"P", "abc", {num}},
        {"N", "12a", {num}},
        {"N", "-12", {}},
        {"A", "123", {let}},
        {"A", "12a", {}},
        {"A,N", "abc", {num}},
        {"_", "anything", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.text);
        auto t = add(std::string("T") + std::to_string(&c - cases), 5);
        t->attr(c.attr);
        t->iLength = 20;
        t->obj->setText(c.text);
        hp.boxes.clear();
        t->refresh();
        std::vector<std::string> want;
        for (const auto& m : c.messages) want.push_back(t->sName + "(" + c.text + "):" + m);
        EXPECT_EQ(boxes(), want);
    }
}

TEST_F(TextBoxTest, CaseCodesAcceptTheirResultWithoutCounting) {
    tb->attr("U");
    EXPECT_EQ(enterAndLeave("abc"), std::vector<std::string>{});
    EXPECT_EQ(tb->obj->text(), "ABC");
    EXPECT_EQ(tb->sText, "ABC");
    EXPECT_EQ(coll.modified, 0);
    tb->attr("L");
    enterAndLeave("XyZ");
    EXPECT_EQ(tb->obj->text(), "xyz") << "U then L: both apply, in order";
    EXPECT_EQ(coll.modified, 0);
}

TEST_F(TextBoxTest, LengthLeavesDotsOut) {
    tb->lenght(7);
    EXPECT_EQ(enterAndLeave("1.234.567"), std::vector<std::string>{});
    EXPECT_EQ(coll.modified, 1);
    EXPECT_EQ(enterAndLeave("12345678"), std::vector<std::string>{"TBX(12345678):max lunghezza 7 caratteri"});
    // A failed code skips the length check.
    tb->attr("A");
    EXPECT_EQ(enterAndLeave("123456789"), std::vector<std::string>{"TBX(123456789):Errore sono consentite solo lettere"});
}

TEST_F(TextBoxTest, AWrongEntryHoldsTheFocusUntilCorrectedAndIsNeverStored) {
    tb->attr("N");
    tb->text("5");
    bool moved = true;
    EXPECT_EQ(enterAndLeave("abc", &moved).size(), 1u);
    EXPECT_FALSE(moved);
    EXPECT_EQ(form->focused(), tb->obj);
    EXPECT_EQ(tb->sText, "5");
    EXPECT_EQ(coll.modified, 0);

    // Every further attempt is refused with the message again.
    for (int attempt = 2; attempt <= 3; ++attempt) {
        hp.boxes.clear();
        EXPECT_FALSE(leave()) << "attempt " << attempt;
        EXPECT_EQ(boxes(), std::vector<std::string>{"TBX(abc):Errore sono consentiti solo numeri"});
        EXPECT_EQ(form->focused(), tb->obj);
        EXPECT_EQ(tb->sText, "5");
    }
    EXPECT_EQ(hp.beeps, 3);

    // Corrected, it is accepted and counted once.
    hp.boxes.clear();
    tb->obj->userSetText("42");
    EXPECT_TRUE(leave());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(tb->sText, "42");
    EXPECT_EQ(coll.modified, 1);
}

TEST_F(TextBoxTest, AnEmptiedTextIsNeitherCheckedNorCountedNorAccepted) {
    tb->attr("N");
    tb->text("5");
    bool moved = false;
    EXPECT_TRUE(enterAndLeave("", &moved).empty());
    EXPECT_TRUE(moved);
    EXPECT_EQ(tb->sText, "5");
    EXPECT_EQ(coll.modified, 0);
}

TEST_F(TextBoxTest, WhereMessagesGo) {
    tb->attr("N");
    // No destination, no second-box flag: one box.
    EXPECT_EQ(enterAndLeave("x1").size(), 1u);
    // The flag answering false is the same.
    bool boxToo = false;
    tb->alsoErrorBox = [&] { return boxToo; };
    EXPECT_EQ(enterAndLeave("x1b").size(), 1u);
    // The flag answering true (asked at each error): two boxes with the same text.
    boxToo = true;
    EXPECT_EQ(enterAndLeave("x2"), (std::vector<std::string>{"TBX(x2):Errore sono consentiti solo numeri",
                                                             "TBX(x2):Errore sono consentiti solo numeri"}));
    // A destination that answers msg gets the text; the flag still shows a box.
    std::vector<std::string> received;
    auto dest = std::make_shared<cDispatchObject>();
    dest->define("msg", [&](cObject&, const std::vector<std::string>& a) {
        received.push_back(a.at(0));
        return std::string();
    });
    tb->seterror(dest);
    EXPECT_EQ(enterAndLeave("x3").size(), 1u);
    EXPECT_EQ(received, std::vector<std::string>{"TBX(x3):Errore sono consentiti solo numeri"});
    boxToo = false;
    EXPECT_TRUE(enterAndLeave("x4").empty());
    EXPECT_EQ(received.size(), 2u);
    // A destination that does not answer msg: a box instead.
    tb->seterror(std::make_shared<cDispatchObject>());
    EXPECT_EQ(enterAndLeave("x5").size(), 1u);
    // A control as destination takes the text as its custom message.
    tb->seterror(next);
    EXPECT_TRUE(enterAndLeave("x6").empty());
    EXPECT_EQ(next->sMsg, "TBX(x6):Errore sono consentiti solo numeri");
    tb->ClearError();
    EXPECT_EQ(next->sMsg, "");
}

TEST_F(TextBoxTest, ACustomMessageReplacesEveryGeneratedOne) {
    tb->attr("N,P");
    tb->msg("Valore non valido");
    EXPECT_EQ(enterAndLeave("abc"), (std::vector<std::string>{"Valore non valido", "Valore non valido"}));
}

TEST_F(TextBoxTest, EnterMovesTheFocusOnAndEveryOtherCharacterIsTyped) {
    backTo();
    tb->obj->userSetText("ab");
    EXPECT_EQ(tb->obj->userKeyPress(13), 0);
    EXPECT_EQ(tb->obj->text(), "ab");
    EXPECT_EQ(form->focused(), next->obj);
    EXPECT_EQ(form->pendingTabs(), 0);

    // The apostrophe and "(" are characters like any other.
    backTo();
    tb->obj->userSetText("");
    type(*tb->obj, "D'Angelo (jr)");
    EXPECT_EQ(tb->obj->text(), "D'Angelo (jr)");
    EXPECT_EQ(form->focused(), tb->obj);
    EXPECT_EQ(form->pendingTabs(), 0);

    // Ignored characters do not reach the text.
    tb->obj->userSetText("");
    tb->sIgnoreChar = "x;";
    type(*tb->obj, "axb;c");
    EXPECT_EQ(tb->obj->text(), "abc");
    EXPECT_EQ(form->focused(), tb->obj);
}

TEST_F(TextBoxTest, OutputOnlyFieldSwallowsKeysAndPassesTheFocusOn) {
    auto out = add("TBOUT", 3);
    out->attr("OUT");
    out->text("fixed");
    type(*out->obj, "abc\r");
    EXPECT_EQ(out->obj->text(), "fixed");
    // Reaching it by code (it is out of the tab order) moves the focus on at once.
    form->dispatch([&] { form->setFocus(out->obj); });
    EXPECT_NE(form->focused(), out->obj);
    EXPECT_NE(form->focused(), nullptr);
}

TEST_F(TextBoxTest, FocusSelectsTheWholeText) {
    next->text("héllo");
    leave();
    EXPECT_EQ(next->obj->selStart(), 0);
    EXPECT_EQ(next->obj->selLength(), 5);
}

TEST_F(TextBoxTest, ValuesAndTexts) {
    tb->Value(-42);
    EXPECT_EQ(tb->obj->text(), "-42");
    EXPECT_EQ(tb->sText, "-42");
    EXPECT_EQ(tb->Value(), -42);
    tb->text("abc");
    EXPECT_THROW(tb->Value(), AppError);
    italianSeparators();
    tb->text("2,5");
    EXPECT_EQ(tb->Value(), 2);
    tb->help("aiuto");
    EXPECT_EQ(tb->obj->toolTip(), "aiuto");
    tb->enable(0);
    EXPECT_FALSE(tb->obj->enabled());
    tb->fontName("Nope");
    EXPECT_EQ(tb->obj->fontName(), "courier new");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TextBoxTest, FailureTexts) {
    // Height.
    tb->Height(-5);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cTextBox.height:(-5,TBX):" + errorDescription(err::InvalidPropertyValue)));

    // Validation: the counter past 32767 stops it; the focus is free.
    hp.boxes.clear();
    coll.modified = 32767;
    tb->attr("N");
    bool moved = false;
    enterAndLeave("123", &moved);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cTextBox.validate:(TBX):" + errorDescription(err::Overflow)));
    EXPECT_TRUE(moved);
    EXPECT_NE(tb->sText, "123");

    // attr on a text box whose creation failed: the first code fails, the rest is not done.
    hp.boxes.clear();
    cTextBox broken;
    broken.attr("NOPRINT,N,NOVIDEO");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE cTextBox.attr:(NOPRINT,N,NOVIDEO,):" + errorDescription(err::ObjectNotSet)));
    EXPECT_EQ(broken.bPrint, 0);
    EXPECT_EQ(broken.bVideo, -1);
}

TEST_F(TextBoxTest, AHandlerOutlivingItsObjectDoesNothing) {
    Control* c = tb->obj;
    tb->attr("N");
    coll.Remove("TBX");
    tb.reset();
    c->userSetText("abc");
    EXPECT_TRUE(form->setFocus(next->obj));
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace frondel::testing

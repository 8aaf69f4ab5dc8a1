// cObjColl: keyed collection semantics, value lookups by control name and their reports.
#include "dynform_fixture.h"

#include "dynform/ccheckbox.h"
#include "dynform/clabel.h"
#include "dynform/ctextbox.h"
#include "support/errors.h"

namespace frondel::testing {
namespace {

// Tests of the bare container use a collection of their own; those that need real controls use the
// fixture's coll together with a page.
class CollectionTest : public DynformTest {};

// The smallest possible item: it needs no window or page, and its value tells which object a
// lookup found.
struct Plain : cObject {
    explicit Plain(int v) : value(v) {}
    std::string typeName() const override { return "Plain"; }
    int value;
};

TEST_F(CollectionTest, KeepsInsertionOrderAndFindsKeysWithoutRegardToCase) {
    cObjColl c;
    c.Add(std::make_shared<Plain>(1), "alpha");
    c.Add(std::make_shared<Plain>(2), "Beta");
    c.Add(std::make_shared<Plain>(3), "gamma");
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.itemAs<Plain>(1)->value, 1);
    EXPECT_EQ(c.itemAs<Plain>(3)->value, 3);
    EXPECT_EQ(c.itemAs<Plain>("BETA")->value, 2);
    EXPECT_EQ(c.itemAs<Plain>("Alpha")->value, 1);

    // Positions start at 1 and close up after a removal, so Beta moves from 2 to 1 and the next
    // line's Remove(2) takes out gamma. A number means a position, a text means a key.
    c.Remove("ALPHA");
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.itemAs<Plain>(1)->value, 2);
    c.Remove(2);
    EXPECT_EQ(c.Count(), 1);
    // The key comes back in the case it was added with, although lookups ignore case.
    EXPECT_EQ(c.keyAt(1), "Beta");
    // A removed key can be used again.
    c.Add(std::make_shared<Plain>(4), "gamma");
    EXPECT_EQ(c.itemAs<Plain>("gamma")->value, 4);
    EXPECT_TRUE(boxes().empty());
}

// "tb1" and "TB1" are the same key. Add does not throw for the second: it keeps the first object
// and reports the refused key, as it was given, both in a box and in the log.
TEST_F(CollectionTest, DuplicateKeyIsLoggedShownAndLeavesTheCollectionUnchanged) {
    cObjColl c;
    c.Add(std::make_shared<Plain>(1), "TB1");
    c.Add(std::make_shared<Plain>(2), "tb1");
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.itemAs<Plain>("TB1")->value, 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ERRORE.cObjColl.Add:tb1"));
    EXPECT_NE(logText().find("ERRORE.cObjColl.Add:tb1"), std::string::npos);
}

TEST_F(CollectionTest, MissingPositionsAndKeysAreRaisedToTheCaller) {
    cObjColl c;
    c.Add(std::make_shared<Plain>(1), "a");
    // With one item the valid position is 1, so these are just below, just above and negative.
    for (int32_t bad : {0, 2, -1}) {
        EXPECT_THROW(c.item(bad), AppError) << bad;
        EXPECT_THROW(c.Remove(bad), AppError) << bad;
    }
    try {
        c.item("nope");
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
    }
    EXPECT_THROW(c.Remove("nope"), AppError);
    EXPECT_EQ(c.Count(), 1);
}

TEST_F(CollectionTest, ClearEmptiesAndDropsTheItems) {
    cObjColl c;
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    auto p = std::make_shared<Plain>(1);
    std::weak_ptr<Plain> w = p;
    c.Add(p, "a");
    c.Add(std::make_shared<Plain>(2), "b");
    // From here the collection is the sole owner, so the weak pointer shows both that it keeps the
    // object alive and that Clear lets it go.
    p.reset();
    EXPECT_FALSE(w.expired());
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_TRUE(w.expired());
}

TEST_F(CollectionTest, HooksDoNothing) {
    cObjColl c;
    EXPECT_EQ(c.CalcAll(), 0);
    EXPECT_EQ(c.CalcVar("x"), "");
    EXPECT_EQ(c.CheckAllForErrors(), 0);
    EXPECT_EQ(c.getNumberOfErrors(), 0);
    c.Calc("x");
    c.CalcCell("x");
    EXPECT_EQ(c.modified, 0);
}

TEST_F(CollectionTest, GetObjValueByControlName) {
    auto fra = makePage();
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "TBPRICE", 1);
    coll.Add(tb, "TBPRICE");
    tb->text("12.5");
    auto ck = std::make_shared<cCheckBox>();
    ck->Initialize(&coll, fra, "CKON", 2);
    coll.Add(ck, "CKON");
    ck->Value(2);
    auto lb = std::make_shared<cLabel>();
    lb->Initialize(&coll, fra, "L1", 3);
    // The key "1" looks like a position, but it is given as text and must be found as a key.
    // Position 1 would be TBPRICE and answer "125"; the label has no value and answers "".
    coll.Add(lb, "1");
    ASSERT_TRUE(boxes().empty());

    // The text was set as "12.5", but the lookup gives it without the point.
    EXPECT_EQ(coll.getObjValue("tbprice"), "125");
    EXPECT_EQ(coll.getObjValue("CKON"), "2");
    EXPECT_EQ(coll.getObjValue("1"), "");
    // A key that is held by a text box of another name answers "".
    tb->name("OTHER");
    EXPECT_EQ(coll.getObjValue("TBPRICE"), "");
    EXPECT_TRUE(boxes().empty());

    // A missing key answers "0" with a message, while a control that has no value answers "" in
    // silence. Neither throws.
    EXPECT_EQ(coll.getObjValue("missing"), "0");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "getObjValue.Campo missing non esistente ");
}

TEST_F(CollectionTest, SetObjValueSetsOnlyTextBoxesAndTraces) {
    auto fra = makePage();
    auto tb = std::make_shared<cTextBox>();
    tb->Initialize(&coll, fra, "TBA", 1);
    // The keys k1 and k2 differ from the control names on purpose: setObjValue finds the box by
    // its name, without regard to case, and not by its key.
    coll.Add(tb, "k1");
    auto ck = std::make_shared<cCheckBox>();
    ck->Initialize(&coll, fra, "CKB", 2);
    coll.Add(ck, "k2");

    coll.setObjValue("tba", "hello");
    EXPECT_EQ(tb->obj->text(), "hello");
    EXPECT_EQ(tb->sText, "") << "the accepted text is not touched";
    EXPECT_NE(logText().find("setObjvalue.s=tba v=hello"), std::string::npos);
    // Must be checked before the second call, since the log keeps growing. The end trace is absent
    // when a text box took the value and appears when, as for the check box below, none did.
    EXPECT_EQ(logText().find("setObjvalue.end"), std::string::npos);

    coll.setObjValue("CKB", "1");
    EXPECT_EQ(ck->obj->value(), 0);
    EXPECT_NE(logText().find("setObjvalue.end"), std::string::npos);
    EXPECT_TRUE(boxes().empty()) << "traces are logged only";
}

TEST_F(CollectionTest, SetObjValueReportsTheFailingStep) {
    // An item without an object is accepted by Add, but setObjValue trips over it while looking
    // for the name. It reports the step, here 3, in a box and does not throw. Just the start of
    // the message is compared.
    coll.Add(nullptr, "empty");
    coll.setObjValue("x", "y");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("[0] setObjvalue.error(3).91-", 0), 0u) << boxes()[0];
}

}  // namespace
}  // namespace frondel::testing

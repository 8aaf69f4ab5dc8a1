// CPScroll: which bars a size needs, where they go, their ranges, and the scrolling.
#include "dynform_fixture.h"

#include "dynform/cpscroll.h"
#include "support/errors.h"

namespace frondel::testing {
namespace {

// Sizes a content frame inside a page and checks what the scroll panel makes of it. The fixture
// puts the frame in the page before ScrollingControl runs, because the two bars and the corner
// button are created in the frame's container, where they start hidden. A test then sets the
// frame's size, calls ScrollBarType or refresh to have the bars worked out anew, and moves them as
// a user would. The frame scrolls by taking the negative bar values as its position.
class ScrollTest : public DynformTest {
protected:
    void SetUp() override {
        DynformTest::SetUp();
        page = makeFrame("TAB1");
        content = makeFrame("FRA1");
        content->obj->setContainer(page->obj);
        page->visible(true);
        content->visible(true);
        scroll = std::make_shared<CPScroll>();
        scroll->ScrollingControl(1, content->obj);
        coll.Add(scroll, "SCR1");
        ASSERT_TRUE(boxes().empty());
    }
    Control& K() { return *content->obj; }
    Control& hs() { return *scroll->m_oHScroll; }
    Control& vs() { return *scroll->m_oVScroll; }
    Control& btn() { return *scroll->m_oXScrollBtn; }

    std::shared_ptr<cFrame> page, content;
    std::shared_ptr<CPScroll> scroll;
};

TEST_F(ScrollTest, CreatesThreeHiddenControlsOutOfTheTabOrder) {
    for (Control* c : {scroll->m_oHScroll, scroll->m_oVScroll, scroll->m_oXScrollBtn}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->container(), page->obj) << c->name();
        EXPECT_FALSE(c->visible()) << c->name();
        EXPECT_FALSE(c->tabStop()) << c->name();
    }
    EXPECT_EQ(hs().name(), "m_oHScroll1");
    EXPECT_EQ(vs().name(), "m_oVScroll1");
    EXPECT_EQ(btn().name(), "m_oXScrollBtn1");
    EXPECT_EQ(scroll->barThickness(), 255);
    EXPECT_EQ(scroll->ScrollBarType(), 0);
}

// Tab page 8895 x 4695 at 20,350: area 8875 x 4345; bar thickness 255.
TEST_F(ScrollTest, GeometryTable) {
    struct Bar {
        bool visible;
        float left, top, width, height;
        // The small step is a fifth of the visible length plus 1 and the large step the whole
        // length plus 1: 4345 gives 870 and 4346.
        int32_t max, small, large;
    };
    struct Case {
        const char* what;
        int32_t type;
        float w, h;
        Bar hbar, vbar;
        bool button;
    };
    const Bar none{false, 0, 0, 0, 0, 0, 0, 0};
    // Type 1 allows the horizontal bar, 2 the vertical and 3 both. A bar takes 255 from the other
    // direction and so can call for the second one: at 8630 x 6000 the vertical bar leaves 8875 -
    // 255 = 8620, so the ranges are 10 across and 6000 - 4090 = 1910 down. A single bar is still
    // shortened to make room for the button, but its range uses the full side: 6000 - 4345 = 1655.
    const Case cases[] = {
        {"fits", 3, 8630, 3795, none, none, false},
        {"exactly the area", 3, 8875, 4345, none, none, false},
        {"taller, and the room beside the bar is 10 too narrow", 3, 8630, 6000,
         {true, 0, 4090, 8620, 255, 10, 1725, 8621}, {true, 8620, 0, 255, 4090, 1910, 819, 4091}, true},
        {"taller only", 3, 8000, 6000, none, {true, 8620, 0, 255, 4090, 1655, 870, 4346}, true},
        {"wider, then too tall for the room above the bar", 3, 9000, 4200,
         {true, 0, 4090, 8620, 255, 380, 1725, 8621}, {true, 8620, 0, 255, 4090, 110, 819, 4091}, true},
        {"wider only", 3, 12000, 3000, {true, 0, 4090, 8620, 255, 3125, 1776, 8876}, none, true},
        {"wider, horizontal bar not allowed", 2, 20000, 3000, none, none, false},
        {"taller, vertical bar not allowed", 1, 8000, 9000, none, none, false},
        {"half rounds to even (10.5 -> 10)", 3, 8630.5f, 6000,
         {true, 0, 4090, 8620, 255, 10, 1725, 8621}, {true, 8620, 0, 255, 4090, 1910, 819, 4091}, true},
        {"half rounds to even (11.5 -> 12)", 3, 8631.5f, 6000,
         {true, 0, 4090, 8620, 255, 12, 1725, 8621}, {true, 8620, 0, 255, 4090, 1910, 819, 4091}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame starts each row away from the origin so that its return to 0,0 shows. All rows
        // use the same panel.
        K().move(20, 350, c.w, c.h);
        scroll->ScrollBarType(c.type);
        EXPECT_EQ(K().left(), 0);
        EXPECT_EQ(K().top(), 0);
        const std::pair<Control*, const Bar*> bars[] = {{&hs(), &c.hbar}, {&vs(), &c.vbar}};
        for (const auto& [bar, want] : bars) {
            SCOPED_TRACE(bar->name());
            EXPECT_EQ(bar->visible(), want->visible);
            // The zeros in none are not expected values: a hidden bar may keep its last position
            // and range.
            if (!want->visible) continue;
            EXPECT_EQ(bar->left(), want->left);
            EXPECT_EQ(bar->top(), want->top);
            EXPECT_EQ(bar->width(), want->width);
            EXPECT_EQ(bar->height(), want->height);
            EXPECT_EQ(bar->scrollMin(), 0);
            EXPECT_EQ(bar->scrollMax(), want->max);
            EXPECT_EQ(bar->value(), 0);
            EXPECT_EQ(bar->smallChange(), want->small);
            EXPECT_EQ(bar->largeChange(), want->large);
        }
        EXPECT_EQ(btn().visible(), c.button);
        if (c.button) {
            EXPECT_EQ(btn().left(), 8620);
            EXPECT_EQ(btn().top(), 4090);
            EXPECT_EQ(btn().width(), 255);
            EXPECT_EQ(btn().height(), 255);
        }
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScrollTest, BarsMoveTheControlAndAScrolledPositionSurvivesARefresh) {
    K().move(0, 0, 8000, 6000);
    scroll->ScrollBarType(3);
    vs().userSetValue(500);
    EXPECT_EQ(K().top(), -500);
    scroll->refresh();
    EXPECT_EQ(vs().value(), 500);
    EXPECT_EQ(K().top(), -500);

    K().setHeight(4700);  // range now 355: 500 is outside
    // 4700 - 4345 = 355 is below the old value 500, which falls back to 0 and not to the new end.
    scroll->refresh();
    EXPECT_EQ(vs().scrollMax(), 355);
    EXPECT_EQ(vs().value(), 0);
    EXPECT_EQ(K().top(), 0);

    K().move(0, 0, 12000, 3000);
    scroll->refresh();
    hs().userSetValue(1000);
    EXPECT_EQ(K().left(), -1000);
    EXPECT_FALSE(vs().visible());
}

TEST_F(ScrollTest, CornerButtonJumpsToTheEndsInTurn) {
    K().move(0, 0, 8630, 6000);
    scroll->ScrollBarType(3);
    // The ranges are 10 and 1910, and the first click goes to both ends. The tag names the corner
    // that the next click goes to.
    btn().userClick();
    EXPECT_EQ(hs().value(), 10);
    EXPECT_EQ(vs().value(), 1910);
    EXPECT_EQ(K().left(), -10);
    EXPECT_EQ(K().top(), -1910);
    EXPECT_EQ(btn().tag(), "NW");
    btn().userClick();
    EXPECT_EQ(hs().value(), 0);
    EXPECT_EQ(vs().value(), 0);
    EXPECT_EQ(btn().tag(), "SE");
    EXPECT_EQ(K().top(), 0);

    // A hidden bar keeps its value.
    K().move(0, 0, 8000, 6000);
    scroll->refresh();
    // A width of 8000 fits, so this bar is hidden. Its range is set first so that 40 lies within
    // it; MoveScrollDn then moves the vertical bar alone.
    hs().setScrollMax(100);
    hs().setValue(40);
    scroll->MoveScrollDn();
    EXPECT_EQ(hs().value(), 40);
    EXPECT_EQ(vs().value(), 1655);
}

TEST_F(ScrollTest, Percentages) {
    EXPECT_EQ(CPScroll().PercertVertical(), 0) << "no bar";
    K().move(0, 0, 8000, 6000);
    scroll->ScrollBarType(3);
    // A percentage is limited to the range 0 to 100: 150 gives the end, 1655, and -5 gives 0.
    scroll->PercertVertical(150);
    EXPECT_EQ(vs().value(), 1655);
    EXPECT_FLOAT_EQ(scroll->PercertVertical(), 100);
    scroll->PercertVertical(-5);
    EXPECT_EQ(vs().value(), 0);
    scroll->PercertVertical(50);
    EXPECT_EQ(vs().value(), 828) << "827.5 rounds to even";
    // The percentage is worked out from the rounded bar value, so 50 comes back as about 50.03.
    EXPECT_FLOAT_EQ(scroll->PercertVertical(), 828.0f / 1655.0f * 100.0f);
    hs().setScrollMax(0);
    EXPECT_EQ(scroll->PercertHorizontal(), 0) << "max equals min";
}

TEST_F(ScrollTest, AMaximumBeyondSixteenBitsKeepsTheOldOne) {
    K().move(0, 0, 8000, 6000);
    scroll->ScrollBarType(3);
    ASSERT_EQ(vs().scrollMax(), 1655);
    K().setHeight(50000);
    // The new range would be 50000 - 4345 = 45655, above 32767, so the old 1655 stays, without a
    // message.
    scroll->refresh();
    EXPECT_EQ(vs().scrollMax(), 1655);
    EXPECT_TRUE(vs().visible());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScrollTest, EachFailingStageIsReported) {
    CPScroll none;
    none.ScrollingControl(2, nullptr);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], logBox("ScrollingControl.1:" + errorDescription(err::ObjectNotSet)));

    hp.boxes.clear();
    CPScroll twice;
    // The fixture's panel already uses index 1, so the name m_oHScroll1 is taken and the second
    // stage fails before a vertical bar is made.
    twice.ScrollingControl(1, content->obj);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("[0] ScrollingControl.2:" + errorDescription(err::ControlNameInUse), 0), 0u) << boxes()[0];
    EXPECT_EQ(twice.m_oVScroll, nullptr);

    hp.boxes.clear();
    // With this name taken, the horizontal bar is created and the third stage fails. Hiding comes
    // in a later stage, so the horizontal bar stays visible.
    form->add(ControlKind::Label, "m_oVScroll3");
    CPScroll third;
    third.ScrollingControl(3, content->obj);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("[0] ScrollingControl.3:", 0), 0u);
    ASSERT_NE(third.m_oHScroll, nullptr);
    EXPECT_TRUE(third.m_oHScroll->visible()) << "stage 5 not done";
    // A panel without a control ignores refresh; one half made does not fail either.
    none.refresh();
    third.ScrollBarType(3);
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(ScrollTest, ABarHandlerOutlivingItsPanelDoesNothing) {
    K().move(0, 0, 8000, 6000);
    scroll->ScrollBarType(3);
    Control* bar = scroll->m_oVScroll;
    // The collection and the fixture both hold the panel, so both must let go before it is
    // destroyed. The bar belongs to the form and outlives it.
    coll.Clear();
    scroll.reset();
    bar->userSetValue(100);
    EXPECT_EQ(K().top(), 0);
}

}  // namespace
}  // namespace frondel::testing

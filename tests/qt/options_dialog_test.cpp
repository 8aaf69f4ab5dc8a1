// The options dialog on real widgets: keys typed on its check boxes go through the check
// box's own key rule (Space ticks, Enter moves to the next row instead of pressing OK, an
// output-only box swallows every key), and the box that has the focus shows it.
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "dynform/ccheckbox.h"
#include "dynform/cobjcoll.h"
#include "qt/controlwidgets.h"
#include "qt/convert.h"
#include "qt_fixture.h"
#include "settings/coption.h"
#include "settings/frmoptions.h"

namespace frondel::testing {
namespace {

// Drives a modal options dialog from inside its own event loop and checks how its model and
// widgets agree. The fixture writes a small ini file into a temporary directory and loads it into
// opts, from which each dialog test builds its form. A test queues a lambda with later, then
// blocks in showModal; the lambda sends events, stores what it sees in locals and closes the
// dialog, and the expectations run once showModal has returned. The twips conversion is also
// tested alone, because the layout test computes its expected rectangles with it.
class OptionsDialogTest : public QtFixture {
protected:
    void SetUp() override {
        QtFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath(QStringLiteral("FRONDEL.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kIni);
        // Closing flushes the text to disk; iniread opens the file by its path and would otherwise
        // risk reading it incomplete.
        f.close();
        ASSERT_TRUE(opts.iniread(ini.toStdString()));
    }
    // The dialog's window once it is the active window (key events go to its focus).
    FormWindow* activeWindowOf(Form& dlg) {
        FormWindow* w = qp.windowFor(dlg);
        if (!w) return nullptr;
        // The wait lasts at most two seconds and its result is dropped, so a timeout is not
        // reported here but shows up in the checks that depend on focus.
        QApplication::setActiveWindow(w);
        (void)QTest::qWaitForWindowActive(w, 2000);
        return w;
    }
    // An unreadable file gives an empty array, which differs from kIni, so the comparison fails
    // instead of passing unnoticed.
    QByteArray fileBytes() const {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // K1 starts at 1 and K2 and K3 at 0; the tests rely on these values to tell a key that worked
    // from one that was swallowed.
    static constexpr const char* kIni =
        "[Generale]\r\nK1=Uno|-1|1\r\nK2=Due|-1|0\r\nK3=Tre|-1|0\r\nT=Testo|5|ab\r\n";
    QTemporaryDir dir;
    QString ini;
    cOption opts;
};

TEST_F(OptionsDialogTest, CheckBoxKeysFollowTheBoxRuleAndEnterDoesNotPressOk) {
    frmOptions dlg(opts);
    // The flags start at values that fail the expectations, so a lambda that returns early cannot
    // let the test pass.
    bool stillOpenAfterEnter = false, focusMoved = false, spaceTicked = false;
    bool outSwallowed = false, outStillOpen = false;
    int16_t modifiedAfterEnter = 0;
    later([&] {
        FormWindow* w = activeWindowOf(dlg);
        if (!w) return;
        Control& k1 = dlg.control("CKK1");
        Control& k2 = dlg.control("CKK2");
        auto* b1 = qobject_cast<QCheckBox*>(w->widgetFor(&k1));
        auto* b2 = qobject_cast<QCheckBox*>(w->widgetFor(&k2));
        if (!b1 || !b2 || !k1.setFocus()) {
            ADD_FAILURE() << "no widgets or no focus";
            dlg.cmdCancel.userClick();
            return;
        }

        QTest::keyClick(b1, Qt::Key_Space);
        // K1 was loaded as 1, so a single Space must clear it, both in the model and on the
        // widget.
        spaceTicked = k1.value() == 0 && !b1->isChecked();
        QTest::keyClick(b1, Qt::Key_Return);
        stillOpenAfterEnter = !dlg.closed();
        // The remaining steps need an open dialog; if Enter closed it, they are skipped.
        if (!stillOpenAfterEnter) return;
        focusMoved = dlg.focused() == &k2;
        // Read before the keys for CKK2, so the count covers only leaving CKK1.
        modifiedAfterEnter = dlg.collection().modified;

        // An output-only box takes no key at all: Space does not tick it, Enter is lost.
        dlg.collection().itemAs<cCheckBox>("CKK2")->attr("OUT");
        QTest::keyClick(b2, Qt::Key_Space);
        QTest::keyClick(b2, Qt::Key_Return);
        // CKK2 was loaded as 0, so a Space that got through would have ticked it.
        outSwallowed = k2.value() == 0 && !b2->isChecked();
        outStillOpen = !dlg.closed() && dlg.focused() == &k2;

        // Escape ends the modal loop; the dialog must then be closed with saved still false and
        // the file unchanged, although CKK1 was altered.
        QTest::keyClick(b2, Qt::Key_Escape);
    });
    qp.showModal(dlg, nullptr);
    EXPECT_TRUE(spaceTicked);
    EXPECT_TRUE(stillOpenAfterEnter);
    EXPECT_TRUE(focusMoved);
    EXPECT_EQ(modifiedAfterEnter, 1);  // the box was left once
    EXPECT_TRUE(outSwallowed);
    EXPECT_TRUE(outStillOpen);
    EXPECT_TRUE(dlg.closed());
    EXPECT_FALSE(dlg.saved);
    EXPECT_EQ(fileBytes(), QByteArray(kIni));
}

TEST_F(OptionsDialogTest, KeyboardUsersSeeTheFocusAndSwitchTabsWithTheArrows) {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[Altro]\r\nX=Ics|3|1\r\n");
    f.close();
    // SetUp loaded the file with one section; it is read again so that the appended one becomes
    // the second tab.
    ASSERT_TRUE(opts.iniread(ini.toStdString()));
    frmOptions dlg(opts);
    bool marked = false, stripFocused = false, secondShown = false;
    std::string selected;
    later([&] {
        FormWindow* w = activeWindowOf(dlg);
        if (!w) return;
        if (dlg.TabStrip1.setFocus()) {
            // Tab moves the focus by keyboard: from then on the style marks it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            marked = w->testAttribute(Qt::WA_KeyboardFocusChange);
            // Focus has to return to the strip first, since the Right key goes to whichever widget
            // holds it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            stripFocused = dlg.focused() == &dlg.TabStrip1;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            selected = dlg.TabStrip1.selectedKey();
            secondShown = dlg.control("TAB2").visible() && !dlg.control("TAB1").visible();
        }
        // Outside the if, so the dialog also closes when the strip refuses the focus.
        dlg.cmdCancel.userClick();
    });
    qp.showModal(dlg, nullptr);
    EXPECT_TRUE(marked);
    EXPECT_TRUE(stripFocused);
    EXPECT_EQ(selected, "TAB2");
    EXPECT_TRUE(secondShown);
}

TEST(TwipsToPixels, NearestWithHalvesToEven) {
    struct Case {
        float twips;
        int dpi, px;
    } cases[] = {{0, 96, 0},     {15, 96, 1},   {7.5f, 96, 0}, {22.5f, 96, 2}, {4695, 96, 313},
                 {5, 144, 0},    {15, 144, 2},  {25, 144, 2},  {-15, 144, -2}, {380, 120, 32},
                 {8895, 120, 741}, {6, 120, 0}, {18, 120, 2}};
    for (const Case& c : cases) EXPECT_EQ(twipsToPx(c.twips, c.dpi), c.px) << c.twips << " twips at " << c.dpi;
}

// Every control of a long page stands where its model says, in pixels, and the scroll
// bars carry the model's ranges; moving a bar (or the wheel over the page) moves the
// content frame by as many twips.
TEST_F(OptionsDialogTest, RowsAndBarsAreDrawnWhereTheModelPlacesThem) {
    QFile f(ini);
    // WriteOnly truncates, so this page replaces the one from SetUp.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray text = "[Lunga]\r\nH=Titolo||\r\nW=Largo|40|x\r\n";
    for (int i = 0; i < 14; ++i) text += "K" + QByteArray::number(i) + "=Riga|-1|1\r\n";
    f.write(text);
    f.close();
    ASSERT_TRUE(opts.iniread(ini.toStdString()));
    frmOptions dlg(opts);
    int checked = 0, wrong = 0;
    QString firstWrong;
    bool barsMatch = false, scrolled = false, wheeled = false;
    later([&] {
        FormWindow* w = activeWindowOf(dlg);
        if (!w) return;
        const int dx = w->logicalDpiX(), dy = w->logicalDpiY();
        for (Control* c : dlg.controls()) {
            QWidget* wd = w->widgetFor(c);
            if (!wd || !c->visible() || c->kind() == ControlKind::StatusBar) continue;
            const int l = twipsToPx(c->left(), dx), t = twipsToPx(c->top(), dy);
            // Both edges are rounded and then subtracted, so controls that share an edge meet
            // without a gap. At 96 dpi, left 22.5 and width 22.5 give edges 2 and 3, hence a width
            // of 1, where rounding the width alone would give 2.
            const QRect want(l, t, twipsToPx(c->left() + c->width(), dx) - l, twipsToPx(c->top() + c->height(), dy) - t);
            ++checked;
            if (wd->geometry() != want) {
                if (!wrong++) firstWrong = QString::fromStdString(c->name());
            }
        }
        Control& vs = dlg.control("m_oVScroll1");
        Control& hs = dlg.control("m_oHScroll1");
        auto* vbar = qobject_cast<QScrollBar*>(w->widgetFor(&vs));
        auto* hbar = qobject_cast<QScrollBar*>(w->widgetFor(&hs));
        if (vbar && hbar && vs.visible() && hs.visible()) {
            barsMatch = vbar->maximum() == vs.scrollMax() && vbar->pageStep() == vs.largeChange() &&
                        vbar->singleStep() == vs.smallChange() && hbar->maximum() == hs.scrollMax() &&
                        vbar->isVisible() && hbar->isVisible();
            // The wheel turned down over the bar, and over the page (where it arrives from
            // the rows on it), moves the page up.
            auto wheelDown = [](QWidget* target) {
                const QPoint at(2, 2);
                // An angle delta of -120 is one wheel notch towards the user.
                QWheelEvent wheel(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                // sendEvent delivers synchronously, so the bar's value can be read straight
                // afterwards.
                QApplication::sendEvent(target, &wheel);
            };
            wheelDown(vbar);
            const int32_t afterBar = vs.value();
            wheelDown(w->widgetFor(&dlg.control("TAB1")));
            // The second notch must add to the first, and the frame's top must be the negated bar
            // value.
            wheeled = afterBar > 0 && vs.value() > afterBar &&
                      dlg.control("FRA1").top() == -static_cast<float>(vs.value());
            vbar->setValue(vbar->maximum());
            Control& content = dlg.control("FRA1");
            // Checks the frame in the model, in twips, and its widget, in pixels.
            scrolled = content.top() == -static_cast<float>(vs.scrollMax()) &&
                       w->widgetFor(&content)->y() == twipsToPx(content.top(), dy);
        }
        dlg.cmdCancel.userClick();
    });
    qp.showModal(dlg, nullptr);
    // Guards against a loop that skipped nearly everything and so found nothing wrong.
    EXPECT_GT(checked, 30);
    EXPECT_EQ(wrong, 0) << "first misplaced control: " << firstWrong.toStdString();
    EXPECT_TRUE(barsMatch);
    EXPECT_TRUE(scrolled);
    EXPECT_TRUE(wheeled);
}

TEST_F(OptionsDialogTest, TheFocusedCheckBoxIsMarked) {
    frmOptions dlg(opts);
    int markedPixels = -1, plainPixels = -1;
    later([&] {
        FormWindow* w = activeWindowOf(dlg);
        if (!w) return;
        Control& k1 = dlg.control("CKK1");
        Control& k3 = dlg.control("CKK3");
        auto* b1 = qobject_cast<QCheckBox*>(w->widgetFor(&k1));
        auto* b3 = qobject_cast<QCheckBox*>(w->widgetFor(&k3));
        if (!b1 || !b3 || !k3.setFocus()) {
            ADD_FAILURE() << "no widgets or no focus";
            dlg.cmdCancel.userClick();
            return;
        }
        QCoreApplication::processEvents();
        // Both boxes are unticked; only the focused one has pixels in the highlight colour.
        auto count = [](QCheckBox* b) {
            const QImage img = b->grab().toImage();
            // Only exact matches count; pixels blended by antialiasing are ignored.
            const QColor hl = b->palette().color(QPalette::Highlight);
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) n += QColor(img.pixel(x, y)) == hl ? 1 : 0;
            return n;
        };
        // K1 was loaded ticked; it is cleared so that a tick mark cannot add highlight pixels to
        // the unfocused box.
        k1.setValue(0);
        QCoreApplication::processEvents();
        markedPixels = count(b3);
        plainPixels = count(b1);
        dlg.cmdCancel.userClick();
    });
    qp.showModal(dlg, nullptr);
    EXPECT_GT(markedPixels, plainPixels);
    EXPECT_EQ(plainPixels, 0);
}

}  // namespace
}  // namespace frondel::testing

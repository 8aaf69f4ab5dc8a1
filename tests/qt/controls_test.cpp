// Run-time controls on real widgets: the validate rule that keeps the focus, Tab through
// the model's tab order, the key-press rule of text boxes, a modal dialog answered with
// OK and with Cancel, tab strip clicks, scroll bars moving a frame, geometry in pixels,
// and the platform's message boxes, file dialog and filters.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>

#include "qt/controlwidgets.h"
#include "qt/convert.h"
#include "qt_fixture.h"

namespace frondel::testing {
namespace {

// Drives form models and the Qt widgets that mirror them, checking that a change on either side
// reaches the other. The tests build a Form with its controls, show it, fetch the widgets through
// widgetFor, send input with QTest and then compare model and widget. A modal dialog or message
// box blocks its caller, so its input is arranged before the blocking call. Each WindowGuard is
// declared after its form and so is destroyed before it. The models measure in twips, 1440 to the
// inch, and the widgets in pixels, so expected positions are converted with the window's logical
// dpi.
class ControlsTest : public QtFixture {};

TEST_F(ControlsTest, ValidateThatCancelsKeepsTheFocusAgainstClicksAndTab) {
    Form f("frmFocus");
    f.setClientSize(4000, 2000);
    Control& t1 = f.add(ControlKind::TextBox, "t1");
    t1.move(120, 120, 1500, 285);
    Control& t2 = f.add(ControlKind::TextBox, "t2");
    t2.move(120, 600, 1500, 285);
    int validates = 0;
    // The handler writes cancel on every call, so the text at that moment decides: "bad" keeps the
    // focus in t1, while "good" lets it go.
    t1.onValidate = [&](bool& cancel) {
        ++validates;
        cancel = t1.text() == "bad";
    };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    ASSERT_NE(w, nullptr);
    auto* e1 = qobject_cast<QLineEdit*>(w->widgetFor(&t1));
    auto* e2 = qobject_cast<QLineEdit*>(w->widgetFor(&t2));
    ASSERT_TRUE(e1 && e2);
    ASSERT_EQ(f.focused(), &t1);  // the first control in tab order on show
    EXPECT_EQ(QApplication::focusWidget(), e1);

    QTest::keyClicks(e1, QStringLiteral("bad"));
    EXPECT_EQ(t1.text(), "bad");
    // Qt itself would hand the focus to the clicked box, so this covers the model refusing a move
    // that the user began on the widget side.
    QTest::mouseClick(e2, Qt::LeftButton);
    EXPECT_EQ(f.focused(), &t1);
    // Pending events run before the widget's focus is checked, so the check holds whether the
    // focus is put back at once or by a posted event.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), e1);
    QTest::keyClick(e1, Qt::Key_Tab);
    EXPECT_EQ(f.focused(), &t1);
    // One validation for the click and one for Tab. Putting the focus back into e1 must not count
    // as a further attempt to leave.
    EXPECT_EQ(validates, 2);

    // With the old text selected, typing replaces it, so t1 holds "good" when Tab asks to leave.
    e1->selectAll();
    QTest::keyClicks(e1, QStringLiteral("good"));
    QTest::keyClick(e1, Qt::Key_Tab);
    EXPECT_EQ(f.focused(), &t2);
    EXPECT_EQ(QApplication::focusWidget(), e2);
    // Qt reports Shift+Tab as Key_Backtab, so the test sends that key with the modifier.
    QTest::keyClick(e2, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.focused(), &t1);
    // A move made by the program is mirrored on the widgets.
    t2.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), e2);
}

TEST_F(ControlsTest, KeyPressRuleSwallowsChangesAndQueuesTab) {
    Form f("frmKeys");
    f.setClientSize(4000, 2000);
    Control& t1 = f.add(ControlKind::TextBox, "t1");
    Control& t2 = f.add(ControlKind::TextBox, "t2");
    t2.move(0, 600, 1500, 285);
    // The handler gets the character code by reference: 0 drops the key, and a changed code is
    // what gets typed. For "a(b1", 97 becomes 65 ('A'), '(' is dropped, 'b' becomes 'B' and '1'
    // passes unchanged, which gives "AB1".
    t1.onKeyPress = [&](int16_t& k) {
        if (k == '(') k = 0;
        else if (k >= 'a' && k <= 'z') k = static_cast<int16_t>(k - 32);
        else if (k == 13) {
            // Return is turned into a move to the next control. The Tab is queued from inside the
            // key press, and the zero swallows the Return itself.
            f.queueTab();
            k = 0;
        }
    };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    auto* e1 = qobject_cast<QLineEdit*>(w->widgetFor(&t1));
    QTest::keyClicks(e1, QStringLiteral("a(b1"));
    EXPECT_EQ(e1->text(), QStringLiteral("AB1"));
    EXPECT_EQ(t1.text(), "AB1");
    QTest::keyClick(e1, Qt::Key_Return);
    // There is no event processing in between, so the queued Tab must have been carried out by the
    // time keyClick returns.
    EXPECT_EQ(f.focused(), &t2);
    // Text set by the program shows in the widget; the selection follows the model.
    t1.setText("hello");
    // The selection start counts from 0: start 1 and length 3 in "hello" cover "ell". The text
    // also stays in lower case, so the key-press handler is not applied to text set by the
    // program.
    t1.setSelStart(1);
    t1.setSelLength(3);
    EXPECT_EQ(e1->text(), QStringLiteral("hello"));
    EXPECT_EQ(e1->selectedText(), QStringLiteral("ell"));
}

// A small OK/Cancel dialog shared by several tests. The control references are filled by member
// initializers, which run after the Form base is built and before the constructor body, so the
// body can already use them. They run in declaration order, which makes txt the first control
// added. The click handlers capture this, so a Dialog has to stay where it was constructed.
struct Dialog : Form {
    Dialog() : Form("frmDialog") {
        borderStyle = 3;
        setClientSize(4000, 1800);
        txt.move(120, 120, 2000, 285);
        ok.move(120, 900, 1095, 375);
        ok.setCaption("OK");
        ok.setDefault(true);
        cancel.move(1320, 900, 1095, 375);
        cancel.setCaption("Annulla");
        cancel.setCancelButton(true);
        // The text is copied into result before close, so the caller can read it once showModal
        // has returned.
        ok.onClick = [this] {
            accepted = true;
            result = txt.text();
            close();
        };
        // Cancel leaves result as it was. On a reused dialog it may still hold the text of an
        // earlier OK, so accepted has to be looked at first.
        cancel.onClick = [this] {
            accepted = false;
            close();
        };
    }
    Control& txt = add(ControlKind::TextBox, "txt");
    Control& ok = add(ControlKind::CommandButton, "cmdOK");
    Control& cancel = add(ControlKind::CommandButton, "cmdCancel");
    bool accepted = false;
    std::string result;
};

TEST_F(ControlsTest, ModalDialogReturnsAfterOkAndAfterCancel) {
    Dialog dlg;
    bool wasModal = false;
    // Queued first because showModal does not return until the dialog closes; the lambda runs
    // while that call is waiting. It captures locals by reference, which is fine as they outlive
    // the call.
    later([&] {
        FormWindow* w = qp.windowFor(dlg);
        if (!w) return;
        // Recorded while the dialog is open, since there is no modal widget left to ask
        // afterwards.
        wasModal = QApplication::activeModalWidget() == w;
        QTest::keyClicks(qobject_cast<QLineEdit*>(w->widgetFor(&dlg.txt)), QStringLiteral("ciao"));
        QTest::mouseClick(qobject_cast<QPushButton*>(w->widgetFor(&dlg.ok)), Qt::LeftButton);
    });
    qp.showModal(dlg, nullptr);
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(dlg.accepted);
    EXPECT_EQ(dlg.result, "ciao");
    EXPECT_TRUE(dlg.closed());
    // The window is gone after the modal call, but the Dialog object remains, so its fields can be
    // read and it can be shown again.
    EXPECT_EQ(qp.windowFor(dlg), nullptr);

    // Again, answered with Esc (the cancel button); Enter would press OK.
    dlg.resetClosed();
    later([&] {
        FormWindow* w = qp.windowFor(dlg);
        if (!w) return;
        QTest::keyClick(qobject_cast<QLineEdit*>(w->widgetFor(&dlg.txt)), Qt::Key_Escape);
    });
    qp.showModal(dlg, nullptr);
    // accepted was left true by the first run, so false here proves that Esc ran the cancel
    // button's handler.
    EXPECT_FALSE(dlg.accepted);
    EXPECT_TRUE(dlg.closed());

    // closed() stays true from the previous showing, so it is reset before the dialog is shown
    // again.
    dlg.resetClosed();
    later([&] {
        if (FormWindow* w = qp.windowFor(dlg))
            QTest::keyClick(qobject_cast<QLineEdit*>(w->widgetFor(&dlg.txt)), Qt::Key_Return);
    });
    qp.showModal(dlg, nullptr);
    EXPECT_TRUE(dlg.accepted);
}

TEST_F(ControlsTest, LabelsNameTheirBuddiesAndTheirMnemonicMovesTheFocusThroughTheModel) {
    Form f("frmNames");
    f.setClientSize(4000, 2000);
    Control& t1 = f.add(ControlKind::TextBox, "t1");
    t1.move(1320, 120, 1500, 285);
    Control& lbl = f.add(ControlKind::Label, "lbl");
    lbl.move(120, 600, 1000, 255);
    lbl.setCaption("&Tag");
    Control& t2 = f.add(ControlKind::TextBox, "t2");
    t2.move(1320, 600, 1500, 285);
    // The link gives t2 its accessible name from the caption without the ampersand, "Tag", and
    // makes Alt+T lead to t2.
    lbl.setBuddy(&t2);
    Control& more = f.add(ControlKind::CommandButton, "cmdMore");
    more.move(120, 1200, 600, 375);
    more.setCaption(">>");
    // The caption ">>" says little when read aloud, so a name is set explicitly, and that name
    // must be the one the widget reports.
    more.setAccessibleName("Expand all");
    more.setAccessibleDescription("Opens every branch");
    int leftT1 = 0;
    t1.onValidate = [&](bool&) { ++leftT1; };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    ASSERT_NE(w, nullptr);
    QWidget* e2 = w->widgetFor(&t2);
    QWidget* b = w->widgetFor(&more);
    EXPECT_EQ(e2->accessibleName(), QStringLiteral("Tag"));
    EXPECT_EQ(b->accessibleName(), QStringLiteral("Expand all"));
    EXPECT_EQ(b->accessibleDescription(), QStringLiteral("Opens every branch"));
    EXPECT_EQ(qobject_cast<QLabel*>(w->widgetFor(&lbl))->buddy(), e2);
    ASSERT_EQ(f.focused(), &t1);

    // Alt+T focuses the box by the model's rule (the box it leaves is validated).
    QTest::keyClick(w->widgetFor(&t1), Qt::Key_T, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.focused(), &t2);
    EXPECT_EQ(QApplication::focusWidget(), e2);
    // Exactly one validation shows that the mnemonic went through the model's focus move, and that
    // t1 was not validated again when the widget focus followed.
    EXPECT_EQ(leftT1, 1);

    // A new caption renames the box; a label that lets it go leaves it unnamed.
    lbl.setCaption("&Label");
    EXPECT_EQ(e2->accessibleName(), QStringLiteral("Label"));
    // Letting the box go must undo both effects of the link: the accessible name and the QLabel
    // buddy pointer.
    lbl.setBuddy(nullptr);
    EXPECT_EQ(e2->accessibleName(), QString());
    EXPECT_EQ(qobject_cast<QLabel*>(w->widgetFor(&lbl))->buddy(), nullptr);
}

TEST_F(ControlsTest, EscClosesADialogWithoutACancelButtonThroughTheForm) {
    Form dlg("frmNotice");
    dlg.borderStyle = 3;
    dlg.setClientSize(3000, 1200);
    Control& txt = dlg.add(ControlKind::TextBox, "txt");
    txt.move(120, 120, 2000, 285);
    int asked = 0;
    // A nonzero cancel refuses the close. The counter is raised first, so call 1 answers -1 and
    // the dialog stays, and call 2 answers 0 and it closes.
    dlg.onQueryUnload = [&](int16_t& cancel, int16_t) {
        ++asked;
        cancel = asked == 1 ? -1 : 0;  // the first Esc is refused, as a close box may be
    };
    later([&] {
        if (FormWindow* w = qp.windowFor(dlg)) QTest::keyClick(w->widgetFor(&txt), Qt::Key_Escape);
    });
    // The second Esc is queued with a longer delay so that it arrives after the first was refused.
    // Without it the dialog would stay open and showModal would not return.
    later([&] {
        if (FormWindow* w = qp.windowFor(dlg)) QTest::keyClick(w->widgetFor(&txt), Qt::Key_Escape);
    }, 200);
    qp.showModal(dlg, nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dlg.closed());

    // A window that is not a dialog keeps Esc for its controls.
    Form main("frmMain");
    main.setClientSize(3000, 1200);
    Control& box = main.add(ControlKind::TextBox, "box");
    box.move(120, 120, 2000, 285);
    WindowGuard guard{qp, main};
    FormWindow* w = showAndWait(main);
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->widgetFor(&box), Qt::Key_Escape);
    // A close that was merely posted by the key would take effect here, so the checks below do not
    // pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.closed());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ControlsTest, AWindowPlacedPastTheScreenIsShownOnIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Form f("frmFar");
    f.borderStyle = 3;
    f.startUpPosition = 0;
    f.setClientSize(3000, 2000);
    // Its left and top edges lie past the screen's right and bottom edges.
    f.setLeft(static_cast<float>((screen.right() + 100) * 15));
    // At 96 dpi a pixel is 1440 / 96 = 15 twips. On a screen 1080 pixels high starting at 0,
    // bottom() is 1079, so the top is set to (1079 + 100) * 15 = 17685 twips.
    f.setTop(static_cast<float>((screen.bottom() + 100) * 15));
    f.add(ControlKind::TextBox, "txt").move(120, 120, 2000, 285);
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(screen.contains(QRect(w->pos(), w->size()))) << w->x() << "," << w->y();
}

TEST_F(ControlsTest, CloseBoxGoesThroughTheFormAndMayBeRefused) {
    Dialog dlg;
    int asked = 0;
    // Call 1 sets cancel to 1 and call 2 sets it to 0. Any nonzero value refuses, as the -1 in the
    // Esc test does.
    dlg.onQueryUnload = [&](int16_t& cancel, int16_t mode) {
        EXPECT_EQ(mode, 0);
        cancel = ++asked == 1 ? 1 : 0;
    };
    bool stillOpen = false;
    later([&] {
        FormWindow* w = qp.windowFor(dlg);
        if (!w) return;
        w->close();  // refused
        // Taken between the two close calls, because after the second one there is nothing left to
        // tell a refusal from a success. Window and model must both still be open.
        stillOpen = w->isVisible() && !dlg.closed();
        w->close();  // accepted
    });
    qp.showModal(dlg, nullptr);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dlg.closed());
}

TEST_F(ControlsTest, TabStripClickSelectsInTheModelAndModelSelectionShows) {
    Form f("frmTabs");
    f.setClientSize(6000, 4000);
    auto& ts = f.addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1");
    ts.move(0, 0, 5000, 3000);
    ts.addTab("TAB1", "Generale");
    ts.addTab("TAB2", "Utente");
    ts.addTab("TAB3", "Altro");
    // A page frame placed over the strip's page area, in front of it.
    Control& page = f.add(ControlKind::Frame, "TAB1f");
    // The page is a sibling of the strip, not its child, so it is placed by the strip's client
    // rectangle, the area below the headers.
    page.move(ts.clientLeft(), ts.clientTop(), ts.clientWidth(), ts.clientHeight());
    std::vector<std::string> clicks;
    // Set before the window is shown, so a click reported while the widgets are being built would
    // also land in the list and fail the comparison below.
    ts.onClick = [&] { clicks.push_back(ts.selectedKey()); };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    auto* strip = static_cast<TabStripWidget*>(w->widgetFor(&ts));
    QTabBar* bar = strip->tabBar();
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(1), QStringLiteral("Utente"));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    // The model counts tabs from 1 and QTabBar from 0: bar tab 1 is model index 2, and select(3)
    // below shows as bar index 2.
    EXPECT_EQ(ts.selectedIndex(), 2);
    EXPECT_EQ(clicks, std::vector<std::string>{"TAB2"});
    ts.select(3);
    EXPECT_EQ(bar->currentIndex(), 2);
    // The page frame lies over the strip, below the header row.
    QWidget* pw = w->widgetFor(&page);
    EXPECT_EQ(pw->parentWidget(), strip->parentWidget());
    // The strip was placed at 0, 0, so the page's y can be compared with the bottom of the header
    // row without mapping coordinates.
    EXPECT_GE(pw->y(), bar->geometry().bottom());
    ts.removeTab(1);
    EXPECT_EQ(bar->count(), 2);
}

TEST_F(ControlsTest, ScrollBarMovesTheFrameItControlsBothWays) {
    Form f("frmScroll");
    f.setClientSize(6000, 4000);
    Control& pageFrame = f.add(ControlKind::Frame, "page");
    pageFrame.move(0, 0, 4000, 3000);
    Control& content = f.add(ControlKind::Frame, "content", &pageFrame);
    content.move(0, 0, 3700, 6000);
    Control& vs = f.add(ControlKind::VScrollBar, "m_oVScroll1", &pageFrame);
    vs.move(3700, 0, 255, 3000);
    vs.setScrollMin(0);
    // The content is 6000 twips high in a page of 3000, so 6000 - 3000 = 3000 is the furthest it
    // has to move.
    vs.setScrollMax(3000);
    vs.setSmallChange(600);
    vs.setLargeChange(3000);
    // The content moves against the bar: value 600 puts its top at -600, which brings lower parts
    // into the page.
    vs.onChange = [&] { content.setTop(-static_cast<float>(vs.value())); };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    auto* sb = qobject_cast<QScrollBar*>(w->widgetFor(&vs));
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->maximum(), 3000);
    EXPECT_EQ(sb->pageStep(), 3000);
    // One arrow step adds the small change, 0 + 600. At 96 dpi the content then sits at -40
    // pixels.
    sb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(vs.value(), 600);
    EXPECT_EQ(content.top(), -600.0f);
    EXPECT_EQ(w->widgetFor(&content)->y(), twipsToPx(-600, w->logicalDpiY()));
    // A value set by the program must run onChange too, otherwise the content would stay at its
    // old place while the bar moved.
    vs.setValue(1500);
    EXPECT_EQ(sb->value(), 1500);
    EXPECT_EQ(w->widgetFor(&content)->y(), twipsToPx(-1500, w->logicalDpiY()));
}

TEST_F(ControlsTest, ControlsArePlacedInPixelsInsideTheirContainersAndStacked) {
    Form f("frmGeom");
    f.setClientSize(6000, 4000);
    Control& fra = f.add(ControlKind::Frame, "fra");
    fra.move(1440, 720, 2880, 1440);
    Control& lbl = f.add(ControlKind::Label, "lbl", &fra);
    lbl.move(150, 150, 1440, 255);
    lbl.setCaption("Nome");
    Control& over = f.add(ControlKind::Label, "over", &fra);
    // Same place and size as lbl, so the stacking order alone decides which of the two is seen.
    over.move(150, 150, 1440, 255);
    auto& sb = f.addAs<StatusBar>(ControlKind::StatusBar, "sb");
    sb.addPanel("Key");
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    const int dpi = w->logicalDpiX();
    QWidget* fw = w->widgetFor(&fra);
    // At 96 dpi this is x 96, y 48, width 192, height 96. Horizontal and vertical values use their
    // own dpi, as the two may differ.
    EXPECT_EQ(fw->geometry(), QRect(twipsToPx(1440, dpi), twipsToPx(720, w->logicalDpiY()), twipsToPx(2880, dpi),
                                    twipsToPx(1440, w->logicalDpiY())));
    auto* lw = qobject_cast<QLabel*>(w->widgetFor(&lbl));
    EXPECT_EQ(lw->parentWidget(), fw);
    EXPECT_EQ(lw->text(), QStringLiteral("Nome"));
    // Front of the stack is the last child; sending it back changes that.
    EXPECT_EQ(fw->children().last(), w->widgetFor(&over));
    over.sendToBack();
    EXPECT_EQ(fw->children().last(), lw);
    // The status bar is docked along the bottom of the client area.
    QWidget* sw = w->widgetFor(&sb);
    // QRect::bottom() is top + height - 1, hence the minus one for a bar that touches the lower
    // edge.
    EXPECT_EQ(sw->geometry().bottom(), w->clientArea()->height() - 1);
    EXPECT_EQ(sw->width(), w->clientArea()->width());
    // The window's client area follows the form's size, and a user resize goes back.
    EXPECT_EQ(w->clientArea()->width(), twipsToPx(6000, dpi));
    f.borderStyle = 2;
    lbl.setVisible(false);
    EXPECT_FALSE(lw->isVisible());
    f.remove("over");
    // Removing one control must leave its sibling tied to the same widget as before, not to a
    // rebuilt one.
    EXPECT_EQ(w->widgetFor(&lbl), lw);
}

TEST_F(ControlsTest, WindowSizeAndCaptionFollowTheFormBothWays) {
    Form f("frmSize");
    f.setClientSize(6000, 3000);
    f.setCaption("Prima");
    int resizes = 0;
    f.onResize = [&] { ++resizes; };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    const int dpi = w->logicalDpiX();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Prima"));
    f.setCaption("Dopo");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Dopo"));
    // The user makes the window wider: the form hears the new size in twips.
    w->resize(w->width() + 100, w->height());
    // The window system may deliver a resize later, so the comparison is retried until it holds or
    // times out.
    QTRY_COMPARE(w->clientArea()->width(), twipsToPx(6000, dpi) + 100);
    // At 96 dpi 6000 twips are 400 pixels; with 100 more, 500 pixels come back as 7500 twips.
    EXPECT_FLOAT_EQ(f.clientWidth(), pxToTwips(twipsToPx(6000, dpi) + 100, dpi));
    // The number of resize events depends on the window system, so the test asks for at least one
    // rather than an exact count.
    EXPECT_GE(resizes, 1);
    // The program sets the size: the window follows.
    f.setClientSize(4500, 3000);
    QTRY_COMPARE(w->clientArea()->width(), twipsToPx(4500, dpi));
}

TEST_F(ControlsTest, CheckBoxAndComboBoxTalkToTheModel) {
    Form f("frmBoxes");
    f.setClientSize(6000, 3000);
    Control& chk = f.add(ControlKind::CheckBox, "chk");
    chk.setCaption("Sposta");
    auto& cmb = f.addAs<ComboBox>(ControlKind::ComboBox, "cmb");
    cmb.move(0, 600, 2000, 285);
    cmb.addItem("0 - TEXT");
    cmb.addItem("1 - FILE");
    int clicks = 0;
    chk.onClick = [&] { ++clicks; };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    auto* cw = qobject_cast<QCheckBox*>(w->widgetFor(&chk));
    QTest::mouseClick(cw, Qt::LeftButton);
    EXPECT_EQ(chk.value(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(cw->isChecked());
    chk.setValue(2);
    EXPECT_EQ(cw->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(cw, Qt::LeftButton);
    // Qt's own three-state cycle would go from partially checked to checked. The model's rule is
    // that a click on value 2 gives 0.
    EXPECT_EQ(chk.value(), 0);

    auto* cb = qobject_cast<QComboBox*>(w->widgetFor(&cmb));
    ASSERT_EQ(cb->count(), 2);
    // QComboBox emits activated when the user picks an entry, not when the program sets the index,
    // so emitting it stands in for a choice from the list.
    emit cb->activated(1);
    EXPECT_EQ(cmb.listIndex(), 1);
    EXPECT_EQ(cmb.text(), "1 - FILE");
    cmb.setListIndex(0);
    EXPECT_EQ(cb->currentIndex(), 0);
}

TEST_F(ControlsTest, MessageBoxShowsWhatWasAskedAndAnswersTheButtonClicked) {
    BoxWatcher boxes;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // Icon, buttons and default are read while the box is open, because msgBox returns after it
    // has closed. Clicking No is what ends the call.
    boxes.answer = [&](QMessageBox* b) {
        icon = b->icon();
        buttons = static_cast<int>(b->buttons().size());
        EXPECT_EQ(b->defaultButton(), b->button(QMessageBox::Yes));
        b->button(QMessageBox::No)->click();
    };
    const MsgResult r = msgBox("I dati sono stati modificati.\r\n\r\nSalvare?", MsgButtons::YesNoCancel, MsgIcon::Information, "Root");
    EXPECT_EQ(r, MsgResult::No);
    ASSERT_EQ(boxes.texts.size(), 1);
    // The CR LF pairs of the request must reach the box as plain line feeds.
    EXPECT_EQ(boxes.texts[0], QStringLiteral("I dati sono stati modificati.\n\nSalvare?"));
    EXPECT_EQ(boxes.titles[0], QStringLiteral("Root"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, 3);

    boxes.answer = nullptr;  // Enter: the first button
    EXPECT_EQ(msgBox("Testo", MsgButtons::OKCancel), MsgResult::OK);
    // No title was passed, so the box falls back to the application's name.
    EXPECT_EQ(boxes.titles.last(), QStringLiteral("Frondel"));

    // A request that names its second button as the default: Enter answers No.
    MessageBoxRequest ask;
    ask.text = "run.sh is a program. Run it?";
    ask.buttons = MsgButtons::YesNo;
    ask.defaultButton = MsgResult::No;
    EXPECT_EQ(platform().messageBox(ask), MsgResult::No);
}

TEST(QtNameFilters, ConvertsDescriptionPatternPairs) {
    // The input alternates description and pattern. The pattern goes into the parentheses with
    // semicolons turned into spaces, and *.* becomes *, which also matches names without a dot. A
    // trailing bar adds no entry, and a description without a pattern yields none.
    const struct {
        const char* in;
        QStringList out;
    } cases[] = {
        {"XML Files (*.xml)|*.xml|All Files (*.*)|*.*|Text Files (*.txt)|*.txt",
         {"XML Files (*.xml)", "All Files (*)", "Text Files (*.txt)"}},
        {"Icons|*.ico;*.png|", {"Icons (*.ico *.png)"}},
        {"", {}},
        {"Odd", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(qtNameFilters(c.in), c.out) << c.in;
}

TEST_F(ControlsTest, SaveDialogAddsTheDefaultExtensionAndStartsWhereAsked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileDialogRequest req;
    req.save = true;
    req.initialDir = dir.path().toStdString();
    req.fileName = "newtree.xml";
    req.defaultExt = ".xml";
    req.filter = "XML Files (*.xml)|*.xml|All Files (*.*)|*.*";
    // The filter index counts from 1, so 2 selects "All Files (*)". The default extension must be
    // added even though this filter does not ask for it.
    req.filterIndex = 2;
    req.overwritePrompt = true;
    QString selectedFilter, startDir;
    later([&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        selectedFilter = dlg->selectedNameFilter();
        startDir = dlg->directory().absolutePath();
        // fileNameEdit is the object name of the line edit inside Qt's own file dialog, so this
        // step depends on that dialog being used rather than a native one.
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name) name->setText(QStringLiteral("mytree"));
        // accept is protected in QFileDialog, so it is invoked by name through the meta-object
        // system. No overwrite question can get in the way, as the temporary folder is new and
        // holds no mytree.xml.
        QMetaObject::invokeMethod(dlg, "accept");
    }, 50);
    const auto chosen = platform().fileDialog(req);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QString::fromStdString(*chosen), QDir(dir.path()).filePath(QStringLiteral("mytree.xml")));
    EXPECT_EQ(selectedFilter, QStringLiteral("All Files (*)"));
    EXPECT_EQ(startDir, QDir(dir.path()).absolutePath());

    later([&] {
        if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dlg->reject();
    }, 50);
    // A rejected dialog gives an empty optional, which sets it apart from a chosen path.
    EXPECT_FALSE(platform().fileDialog(req).has_value());
}

TEST_F(ControlsTest, OpenWithDefaultAppRefusesWhatIsNotAnExistingRegularFile) {
    QTemporaryDir dir;
    std::string reason;
    EXPECT_FALSE(platform().openWithDefaultApp((dir.path() + "/missing.txt").toStdString(), reason));
    EXPECT_FALSE(reason.empty());
    // Cleared so that the text checked below can come from the second call, the one given a
    // folder.
    reason.clear();
    EXPECT_FALSE(platform().openWithDefaultApp(dir.path().toStdString(), reason));
    EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace frondel::testing

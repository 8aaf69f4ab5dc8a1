// The selection of a text box between the widget and the model: what the user selects
// reaches the model whole and stays as the user made it; what the program writes shows
// in the widget and is not handed back to the model as if the user had done it.
#include <QLineEdit>

#include "qt_fixture.h"

namespace frondel::testing {
namespace {

class TextBoxSelectionTest : public QtFixture {};

TEST_F(TextBoxSelectionTest, TheUsersSelectionReachesTheModelInEitherDirection) {
    struct Case {
        const char* name;
        Qt::Key home;      // where the cursor starts
        Qt::Key extend;    // the arrow pressed with Shift, three times
        QString selected;  // what the widget then shows selected
        int selStart;      // and the model holds
    };
    const Case cases[] = {
        {"forwards from the start", Qt::Key_Home, Qt::Key_Right, QStringLiteral("abc"), 0},
        {"backwards from the end", Qt::Key_End, Qt::Key_Left, QStringLiteral("def"), 3},
    };
    for (const Case& c : cases) {
        Form f("frmSel");
        f.setClientSize(4000, 1000);
        Control& t = f.add(ControlKind::TextBox, "t");
        t.move(120, 120, 2500, 285);
        t.setText("abcdef");
        WindowGuard guard{qp, f};
        FormWindow* w = showAndWait(f);
        auto* e = qobject_cast<QLineEdit*>(w->widgetFor(&t));
        ASSERT_NE(e, nullptr) << c.name;
        e->setFocus();
        QTest::keyClick(e, c.home);
        for (int i = 0; i < 3; ++i) QTest::keyClick(e, c.extend, Qt::ShiftModifier);
        EXPECT_EQ(e->selectedText(), c.selected) << c.name;
        // The cursor stays where the user moved it, at the far end of the selection.
        EXPECT_EQ(e->cursorPosition(), 3) << c.name;
        EXPECT_EQ(t.selStart(), c.selStart) << c.name;
        EXPECT_EQ(t.selLength(), 3) << c.name;
    }
}

TEST_F(TextBoxSelectionTest, TextAndSelectionSetByTheProgramAreNotTakenForInput) {
    Form f("frmSel");
    f.setClientSize(4000, 1000);
    Control& t = f.add(ControlKind::TextBox, "t");
    t.move(120, 120, 2500, 285);
    int changes = 0;
    t.onChange = [&] { ++changes; };
    WindowGuard guard{qp, f};
    FormWindow* w = showAndWait(f);
    auto* e = qobject_cast<QLineEdit*>(w->widgetFor(&t));
    ASSERT_NE(e, nullptr);
    // Writing the text moves the widget's cursor to its end; the model keeps the
    // selection the program left.
    t.setText("hello");
    EXPECT_EQ(e->text(), QStringLiteral("hello"));
    EXPECT_EQ(t.selStart(), 0);
    EXPECT_EQ(t.selLength(), 0);
    EXPECT_EQ(changes, 1);
    t.setSelStart(1);
    t.setSelLength(3);
    EXPECT_EQ(e->selectedText(), QStringLiteral("ell"));
    EXPECT_EQ(t.selStart(), 1);
    EXPECT_EQ(t.selLength(), 3);
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace frondel::testing

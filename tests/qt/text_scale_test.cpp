// The windows follow the desktop's text size: with a 16 point default font the controls,
// their fonts and their places grow together, so that no caption is cut off that fits at
// the size the layouts were drawn for. Sizes are read from Qt, not from pixels.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "app/frmedit.h"
#include "mainwindow_fixture.h"
#include "qt/convert.h"

namespace frondel::testing {
namespace {

// The captions of the window that do not fit in their controls, as "name: caption".
QStringList clipped(FormWindow* w) {
    QStringList out;
    for (QWidget* c : w->clientArea()->findChildren<QWidget*>()) {
        if (!c->isVisible() || c->width() == 0) continue;
        const QFontMetrics fm(c->font());
        bool fits = true;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(c)) {
            text = l->text();
            if (text.isEmpty()) continue;
            fits = l->heightForWidth(l->width()) <= l->height() ||
                   fm.horizontalAdvance(text) <= l->contentsRect().width();
        } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            text = b->text();
            if (text.isEmpty()) continue;
            const int box = qobject_cast<QCheckBox*>(c) ? 20 : 4;
            fits = fm.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + box <= b->width() &&
                   fm.height() <= b->height();
        } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
            text = e->objectName();
            fits = fm.height() <= e->height();
        } else {
            continue;
        }
        if (!fits) out << c->objectName() + QStringLiteral(": ") + text;
    }
    return out;
}

class TextScaleTest : public MainWindowFixture {
protected:
    void TearDown() override {
        QApplication::setFont(defaultFont_);
        MainWindowFixture::TearDown();
    }
    // The main window and the edit dialog, with the desktop's font at pt points.
    QStringList clippedAt(double pt) {
        QFont f = defaultFont_;
        f.setPointSizeF(pt);
        QApplication::setFont(f);
        QStringList out;
        FormWindow other(*tree);
        other.showForm();
        out << clipped(&other);
        frmEdit dlg;
        dlg.load();
        FormWindow edit(dlg);
        edit.showForm();
        out << clipped(&edit);
        lastWidth_ = other.width();
        other.detach();
        edit.detach();
        return out;
    }
    QFont defaultFont_ = QApplication::font();
    int lastWidth_ = 0;
};

TEST_F(TextScaleTest, A16PointDesktopFontGrowsTheWindowsWithoutCuttingTheirCaptions) {
    const QStringList atLayoutSize = clippedAt(9);
    const int layoutWidth = lastWidth_;
    EXPECT_DOUBLE_EQ(desktopTextScale(), 1.0);
    const QStringList at16 = clippedAt(16);
    EXPECT_NEAR(desktopTextScale(), 16.0 / 9.0, 1e-9);
    EXPECT_EQ(at16, atLayoutSize);
    // The window and the controls' own fonts grew with the text.
    EXPECT_GT(lastWidth_, layoutWidth * 3 / 2);
    EXPECT_NEAR(controlFont(tree->Label2).pointSizeF(), tree->Label2.fontSize() * 16.0 / 9.0, 0.01);
}

}  // namespace
}  // namespace frondel::testing

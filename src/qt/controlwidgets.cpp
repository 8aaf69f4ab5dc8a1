/*
 * Shows model controls as Qt widgets and hands the user's keys, clicks and selections back to the
 * model. The sync methods read the model into the widgets, and the paint handlers draw borders,
 * captions and panels from it. Calls that report user input run inside guarded, which shows an
 * exception in a box instead of passing it on. Such a call may end with the control removed and
 * control_ cleared by unbind, so the key handlers test control_ again before they go on.
 */
#include "qt/controlwidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <qdrawutil.h>

#include <cstdlib>

#include "qt/convert.h"
#include "qt/pictures.h"
#include "winsys/control.h"

namespace frondel {

namespace {

// The character code a key press hands to the model's key-press event: 13 for Enter,
// the typed character otherwise, -1 for keys that type nothing.
int keyAsciiOf(const QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return 13;
    // A key whose text is a control character counts as typed too. Arrow keys have no text, and a
    // character outside the Basic Multilingual Plane takes two units; both give -1.
    if (e->text().size() == 1) return e->text().at(0).unicode();
    return -1;
}

// The key code of a key-down event for the keys a model may take before they type
// anything (Enter, Esc, the function keys); -1 for the others.
int keyCodeOf(const QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) return 13;
    if (k == Qt::Key_Escape) return 27;
    // The function keys run on from 112, so F5 gives 112 + 4 = 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
    return -1;
}

// One bit for each modifier: Shift 1, Control 2, Alt 4, so Ctrl+Shift gives 3.
int16_t shiftOf(const QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    return static_cast<int16_t>(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                                ((m & Qt::AltModifier) ? 4 : 0));
}

int dpiX(const QWidget* w) { return layoutDpiX(w); }
int dpiY(const QWidget* w) { return layoutDpiY(w); }

}  // namespace

// ---------------------------------------------------------------- text box

TextBoxWidget::TextBoxWidget(Control& c, QWidget* parent) : QLineEdit(parent), BoundWidget(&c) {}

void TextBoxWidget::sync() {
    if (!control_) return;
    const QString t = toQ(control_->text());
    // setText clears the undo history and moves the cursor to the end, so text that is already
    // equal must not be set again.
    if (t != text()) setText(t);
}

void TextBoxWidget::syncSelection() {
    if (!control_ || pushingSelection_) return;
    const int len = static_cast<int>(text().size());
    // The model's range is cut to the widget's text: with 5 characters, start 3 and length 10
    // select 2.
    const int start = std::min<int>(control_->selStart(), len);
    const int count = std::min<int>(control_->selLength(), len - start);
    const int curStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int curLen = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    // Setting an equal selection again would move the cursor to its right end, which disturbs one
    // the user made from right to left.
    if (curStart == start && curLen == count) return;
    if (count > 0)
        setSelection(start, count);
    else
        setCursorPosition(start);
}

void TextBoxWidget::pushSelection() {
    if (!control_ || pushingSelection_) return;
    // Both halves are read before the first setter runs, so nothing that setter triggers can alter
    // the length sent after it.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int len = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    Control* c = control_;
    pushingSelection_ = true;
    guarded([&] {
        c->setSelStart(start);
        c->setSelLength(len);
    });
    // Reached even when a setter throws, because guarded catches it; otherwise the flag would stay
    // set and block later syncs.
    pushingSelection_ = false;
}

void TextBoxWidget::keyPressEvent(QKeyEvent* e) {
    if (!control_) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Key-down comes before key-press and is sent only when the model has a handler for it. A
    // result of 0 ends the key here; any other value lets the original key go on to the key-press
    // step.
    if (const int down = keyCodeOf(e); down >= 0 && control_->onKeyDown) {
        // Starts at 0 so that a handler that throws swallows the key: the assignment inside
        // guarded is then never made.
        int16_t left = 0;
        Control* c = control_;
        guarded([&] { left = c->userKeyDown(static_cast<int16_t>(down), shiftOf(e)); });
        if (left == 0 || !control_) {
            e->accept();
            return;
        }
    }
    const int code = keyAsciiOf(e);
    // The model takes the code as int16_t. Characters above 0x7FFF, such as Hangul syllables, go
    // straight to Qt without a key-press event, like keys that type nothing.
    if (code < 0 || code > 0x7FFF) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    int16_t result = 0;
    Control* c = control_;
    guarded([&] { result = c->userKeyPress(static_cast<int16_t>(code)); });
    e->accept();
    if (result == 0 || !control_) return;
    // Enter ends here whatever nonzero code came back; a replacement for it is not inserted.
    if (code == 13) {
        if (onEnter) onEnter();
        return;
    }
    if (result == code) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The handler chose another character: a typed a (97) answered with 65 inserts A. A read-only
    // box takes no replacement.
    if (result >= 32 && !isReadOnly()) {
        insert(QString(QChar(static_cast<char16_t>(result))));
        // insert() is a programmatic change: hand the new text to the model.
        const std::string now = fromQ(text());
        // insert() can leave the text as it was, for instance at the length limit; the model then
        // hears of no change.
        if (control_ && now != control_->text()) guarded([&] { control_->userSetText(now); });
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- check box

CheckBoxWidget::CheckBoxWidget(Control& c, QWidget* parent) : QCheckBox(parent), BoundWidget(&c) {}

void CheckBoxWidget::sync() {
    if (!control_) return;
    setText(toQ(control_->caption()));
    const int32_t v = control_->value();
    // 2 is the partly checked state; values other than 1 and 2 show as unchecked.
    setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// Qt calls this on a click in place of its own state cycle. The widget does not change itself:
// sync shows what the model holds after the call, so the old state stays when the model did not
// take the new one.
void CheckBoxWidget::nextCheckState() {
    if (!control_) return;
    Control* c = control_;
    const int32_t next = c->value() == 0 ? 1 : 0;
    guarded([&] { c->userSetValue(next); });
    sync();
}

void CheckBoxWidget::keyPressEvent(QKeyEvent* e) {
    const int code = keyAsciiOf(e);
    // A held key reaches the model once; its repeats go straight to Qt.
    if (!control_ || code < 0 || code > 0x7FFF || e->isAutoRepeat()) {
        QCheckBox::keyPressEvent(e);
        return;
    }
    int16_t result = 0;
    Control* c = control_;
    guarded([&] { result = c->userKeyPress(static_cast<int16_t>(code)); });
    e->accept();
    // A swallowed Space never presses the box, so its release does not toggle it.
    if (result == 0 || !control_) return;
    if (code == 13) {
        if (onEnter) onEnter();
        return;
    }
    // Only zero or nonzero matters here, since a check box has no text that a replacement code
    // could go into. Qt gets the original key.
    QCheckBox::keyPressEvent(e);
}

void CheckBoxWidget::paintEvent(QPaintEvent* e) {
    QCheckBox::paintEvent(e);
    // The style marks the focus on the caption; a box without one shows it around the
    // box, so that the focus can be followed from row to row with the keyboard.
    if (!hasFocus() || !text().isEmpty()) return;
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    // One pixel outside the indicator, cut to the widget. A one-pixel pen draws the right and
    // bottom lines just beyond the rectangle's size, so the largest one that fits is a pixel
    // smaller each way.
    const QRect r = box.adjusted(-1, -1, 1, 1).intersected(rect().adjusted(0, 0, -1, -1));
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// ---------------------------------------------------------------- frame and picture box

PanelWidget::PanelWidget(Control& c, QWidget* parent) : QWidget(parent), BoundWidget(&c) {}

void PanelWidget::sync() {
    if (!control_) return;
    // Converted here so that painting only has to draw it; a changed picture shows after the next
    // sync.
    picture_ = control_->kind() == ControlKind::PictureBox ? picturePixmap(control_->picture()) : QPixmap();
    const QColor back = toQColor(control_->backColor());
    // toQColor gives an invalid colour when the top bit is set. The panel is then not filled and
    // what lies behind it shows through.
    setAutoFillBackground(back.isValid());
    if (back.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, back);
        setPalette(pal);
    }
    setFont(controlFont(*control_));
    update();
}

void PanelWidget::paintEvent(QPaintEvent* e) {
    (void)e;
    if (!control_) return;
    QPainter p(this);
    const bool frame = control_->kind() == ControlKind::Frame;
    const bool border = control_->borderStyle() == 1;
    int inset = 0;
    if (border && frame) {
        const QString caption = toQ(control_->caption());
        const QFontMetrics fm(font());
        // The top line runs through the middle of the caption: with a font 16 pixels high it lies
        // at y 8. The caption's background is filled after the line is drawn, which opens the gap
        // for the text.
        const int top = caption.isEmpty() ? 0 : fm.height() / 2;
        qDrawShadeRect(&p, QRect(0, top, width(), height() - top), palette(), true, 1);
        if (!caption.isEmpty()) {
            const QRect textRect(8, 0, fm.horizontalAdvance(caption) + 4, fm.height());
            p.fillRect(textRect, palette().brush(backgroundRole()));
            style()->drawItemText(&p, textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), caption,
                                  foregroundRole());
        }
    } else if (border) {
        qDrawShadePanel(&p, rect(), palette(), true, 2);
        inset = 2;
    }
    if (!picture_.isNull()) p.drawPixmap(inset, inset, picture_);
}

// The larger wheel axis picks the orientation, a tie counting as vertical. The first usable bar of
// that orientation wins, else the first usable one of the other, so a vertical wheel still turns a
// lone horizontal bar.
void PanelWidget::wheelEvent(QWheelEvent* e) {
    const QPoint d = e->angleDelta();
    const Qt::Orientation wanted = std::abs(d.x()) > std::abs(d.y()) ? Qt::Horizontal : Qt::Vertical;
    QScrollBar* target = nullptr;
    for (QObject* o : children()) {
        auto* sb = qobject_cast<QScrollBar*>(o);
        if (!sb || !sb->isVisible() || !sb->isEnabled()) continue;
        if (sb->orientation() == wanted) {
            target = sb;
            break;
        }
        if (!target) target = sb;
    }
    if (!target) {
        e->ignore();  // the frame around this one may have a bar
        return;
    }
    QApplication::sendEvent(target, e);
    e->accept();
}

// ---------------------------------------------------------------- status bar

namespace {

// Assistive technology meets the painted status bar and the tab strip as what they are,
// not as plain panels.
QAccessibleInterface* kindAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    // The name has to match the one in Qt's meta-object, namespace included; after a rename
    // without this string the widget would lose its role.
    if (className == QLatin1String("frondel::StatusBarWidget"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    if (className == QLatin1String("frondel::TabStripWidget"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
    // With nullptr Qt goes on looking for another interface for the object.
    return nullptr;
}

void knowAccessibleKinds() {
    // The initializer of a static local runs once, so the factory is installed once however many
    // widgets are built.
    static const bool installed = [] {
        QAccessible::installFactory(kindAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace

StatusBarWidget::StatusBarWidget(StatusBar& c, QWidget* parent) : QWidget(parent), BoundWidget(&c) {
    knowAccessibleKinds();
    if (parent) {
        parent->installEventFilter(this);
        watched_ = parent;
    }
}

// The constructor accepts only a StatusBar, so the cast holds; a cleared control_ gives nullptr.
StatusBar* StatusBarWidget::bar() const { return static_cast<StatusBar*>(control_); }

void StatusBarWidget::sync() {
    if (!control_) return;
    setFont(controlFont(*control_));
    dock();
    update();
}

// Keeps the bar across the parent's bottom edge: 25 pixels high in a parent of 400, it sits at y
// 375. When the parent has changed, the event filter moves along, so that the bar follows the new
// parent's resizes.
void StatusBarWidget::dock() {
    if (!control_) return;
    QWidget* p = parentWidget();
    if (p != watched_) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = p;
        if (p) p->installEventFilter(this);
    }
    if (!p) return;
    const int h = twipsToPx(control_->height(), dpiY(this));
    setGeometry(0, p->height() - h, p->width(), h);
}

bool StatusBarWidget::eventFilter(QObject* obj, QEvent* e) {
    if (obj == watched_ && e->type() == QEvent::Resize) dock();
    // False lets the parent handle its own resize as well.
    return false;
}

void StatusBarWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    update();
}

void StatusBarWidget::paintEvent(QPaintEvent* e) {
    (void)e;
    StatusBar* sb = bar();
    if (!sb) return;
    QPainter p(this);
    const QFontMetrics fm(font());
    const int gap = 2;
    const int n = sb->panelCount();
    // Widths: fixed panels as set, content panels as wide as their text, springs share
    // what is left.
    std::vector<int> widths(static_cast<size_t>(n), 0);
    int used = 0, springs = 0;
    for (int i = 1; i <= n; ++i) {
        const StatusPanel& panel = sb->panel(i);
        int w = 0;
        if (panel.autoSize == 1)
            ++springs;
        else if (panel.autoSize == 2)
            w = fm.horizontalAdvance(toQ(panel.text)) + 10;
        else
            w = twipsToPx(panel.width, dpiX(this));
        widths[static_cast<size_t>(i - 1)] = w;
        used += w + gap;
    }
    if (springs > 0) {
        // used already holds a gap for each panel, springs included. At width 300 with fixed
        // panels of 100 and 60 and two springs, used is 160 + 4 * 2 = 168, which leaves 132, or 66
        // for each spring. With no room left the springs get 0 and are not drawn.
        const int rest = std::max(0, width() - used);
        for (int i = 1; i <= n; ++i)
            if (sb->panel(i).autoSize == 1) widths[static_cast<size_t>(i - 1)] = rest / springs;
    }
    int x = 0;
    for (int i = 1; i <= n; ++i) {
        const StatusPanel& panel = sb->panel(i);
        const QRect r(x, 1, widths[static_cast<size_t>(i - 1)], height() - 2);
        if (r.width() > 0) {
            qDrawShadePanel(&p, r, palette(), true, 1);
            const QRect inner = r.adjusted(3, 0, -3, 0);
            const Qt::Alignment a = panel.alignment == 1 ? Qt::AlignHCenter
                                   : panel.alignment == 2 ? Qt::AlignRight
                                                          : Qt::AlignLeft;
            p.drawText(inner, static_cast<int>(a | Qt::AlignVCenter),
                       fm.elidedText(toQ(panel.text), Qt::ElideRight, inner.width()));
        }
        x += r.width() + gap;
        // Panels from here on would start beyond the right edge.
        if (x > width()) break;
    }
}

// ---------------------------------------------------------------- tab strip

TabStripWidget::TabStripWidget(TabStrip& c, QWidget* parent) : QWidget(parent), BoundWidget(&c), bar_(new QTabBar(this)) {
    knowAccessibleKinds();
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    // The focus of the strip is the header row's: it marks the selected tab, and the
    // arrow keys select the neighbouring tabs (reported to the model like a click).
    bar_->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(bar_);
    connect(bar_, &QTabBar::currentChanged, this, [this](int i) {
        // The index is -1 when the bar has no current tab.
        if (!control_ || i < 0) return;
        TabStrip* s = strip();
        // Qt counts tabs from 0, the model from 1. The sync that follows puts the header back on
        // the model's tab if the selection was refused or threw.
        guarded([&] { s->userSelect(i + 1); });
        sync();
    });
}

TabStrip* TabStripWidget::strip() const { return static_cast<TabStrip*>(control_); }

void TabStripWidget::sync() {
    TabStrip* s = strip();
    if (!s) return;
    {
        // The model's tabs into the header row: its signals are not the user's meanwhile.
        const QSignalBlocker quiet(bar_);
        setFont(controlFont(*s));
        // The tabs are rebuilt only when their number or a caption differs.
        bool same = bar_->count() == s->tabCount();
        for (int i = 0; same && i < bar_->count(); ++i) same = bar_->tabText(i) == toQ(s->tab(i + 1).caption);
        if (!same) {
            while (bar_->count() > 0) bar_->removeTab(bar_->count() - 1);
            for (int i = 1; i <= s->tabCount(); ++i) bar_->addTab(toQ(s->tab(i).caption));
        }
        // Comes after the rebuild, because removing and adding tabs moves the current index.
        bar_->setCurrentIndex(s->selectedIndex() - 1);
    }
    // The model's header height may have changed without a resize, so the layout is redone; the
    // null event keeps the base class out of it.
    resizeEvent(nullptr);
}

void TabStripWidget::resizeEvent(QResizeEvent* e) {
    if (e) QWidget::resizeEvent(e);
    // The header row is as tall as the gap the model leaves above the page area.
    const int h = control_ ? twipsToPx(strip()->clientTop() - strip()->top(), dpiY(this)) : bar_->sizeHint().height();
    bar_->setGeometry(0, 0, width(), h);
    update();
}

void TabStripWidget::paintEvent(QPaintEvent* e) {
    (void)e;
    QPainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    // The page border overlaps the last pixel row of the header, so that the tabs join it: with a
    // header of 24 in a height of 200 it starts at y 23 and is 177 high.
    opt.rect = QRect(0, bar_->height() - 1, width(), height() - bar_->height() + 1);
    opt.shape = QTabBar::RoundedNorth;
    opt.tabBarSize = bar_->sizeHint();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}

}  // namespace frondel

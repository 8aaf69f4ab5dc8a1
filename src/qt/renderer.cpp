/*
 * Shows one model form as a Qt window and keeps the two in step in both directions. Model changes
 * come in through the observer calls and go through apply() into the widgets, with the widget's
 * signals blocked. User input comes in through widget signals, window events and an
 * application-wide event filter, and is handed to the model, whose answer decides focus moves and
 * closing. A set of binders covers what differs between control kinds, and two maps tie controls
 * to widgets. A null form_ means the window has let go of its form, so code tests it again after
 * calls that may run program code. Flags such as applyingForm_ and mirroring_ mark changes the
 * window makes itself, so that they are not taken for the user's.
 */
#include "qt/renderer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

#include "qt/controlwidgets.h"
#include "qt/convert.h"
#include "qt/treewidget.h"
#include "winsys/treeview.h"

namespace frondel {

namespace {

// Only the horizontal half of an alignment: callers add the vertical flag themselves. Values other
// than 1 and 2 fall back to left.
Qt::Alignment horizontal(int16_t a) {
    switch (a) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// The text after the tab is what Qt draws in a menu's shortcut column. It is display only: the
// action gets no key of its own, since the working keys are the QShortcut objects made in
// rebuildMenus(). "&Save" with Ctrl+S becomes "&Save", a tab and the platform's spelling of
// Ctrl+S. An item without a shortcut shows its shownKey() instead, if it has one.
QString actionText(const MenuItem& item) {
    QString text = toQ(item.caption());
    const std::string& key = item.shortcut().empty() ? item.shownKey() : item.shortcut();
    if (!key.empty()) text += QLatin1Char('\t') + QKeySequence::fromString(toQ(key)).toString(QKeySequence::NativeText);
    return text;
}

// Used both when the menus are built and when menuChanged() refreshes one item in place, so it
// must be repeatable on a live action. A separator gets no text because some styles would draw it
// as a section heading.
void setupAction(const MenuItem& item, QAction* a) {
    if (!a) return;
    if (!a->isSeparator()) a->setText(actionText(item));
    a->setEnabled(item.enabled());
    a->setVisible(item.visible());
    // An action becomes checkable the first time its item is checked and stays so afterwards, so a
    // later uncheck clears the mark without changing the kind of entry.
    a->setCheckable(item.checked() || a->isCheckable());
    a->setChecked(item.checked());
    a->setToolTip(toQ(item.toolTip()));
}

// A back colour on the palette role the widget fills with it; a system colour gives the
// widget the desktop's palette back.
void setBackColor(const Control& c, QWidget* w, QPalette::ColorRole role) {
    const QColor col = toQColor(c.backColor());
    if (!col.isValid()) {
        // An empty palette sets no role of its own, so the widget inherits its colours again. The
        // Window role needs automatic filling switched along with it, because a child widget does
        // not paint that role by itself; Base and Button are painted by the widget's own drawing.
        w->setPalette(QPalette());
        if (role == QPalette::Window) w->setAutoFillBackground(false);
        return;
    }
    QPalette pal = w->palette();
    pal.setColor(role, col);
    w->setPalette(pal);
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

// ---------------------------------------------------------------- binders
//
// One binder per control kind. create makes the kind's widget and connects its signals,
// so that what the user does reaches the model; apply writes one property of the model
// into the widget. The properties every kind shares (geometry, visibility, z-order,
// container, font, enabled, tab stop, tool tip) are the window's: it applies them first,
// then hands every property to the binder, which takes the ones of its kind.
// Signal handlers first check that the window still shows a form and the control is
// still there: a widget may still signal after either went.

struct Binder {
    QWidget* (*create)(FormWindow& win, Control& c, QWidget* parent);
    void (*apply)(Control& c, QWidget* w, Prop what);
};

QWidget* createLabel(FormWindow&, Control&, QWidget* parent) {
    auto* l = new QLabel(parent);
    // Plain text keeps a caption such as "<b>" on screen as typed; by default QLabel would guess
    // that it is rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

void applyLabel(Control& c, QWidget* w, Prop what) {
    auto* l = static_cast<QLabel*>(w);
    switch (what) {
    case Prop::Caption: l->setText(toQLines(c.caption())); break;
    case Prop::Alignment: l->setAlignment(horizontal(c.alignment()) | Qt::AlignTop); break;
    case Prop::BorderStyle: l->setFrameStyle(c.borderStyle() == 1 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame); break;
    case Prop::BackColor: setBackColor(c, w, QPalette::Window); break;
    default: break;
    }
}

// The handlers ask the widget for its control at signal time and give up on null. The window is
// the receiver of the connections, which lets dropWidget() cut them in one call.
QWidget* createTextBox(FormWindow& win, Control& c, QWidget* parent) {
    auto* t = new TextBoxWidget(c, parent);
    t->onEnter = [&win] { win.pressDefault(); };
    // textEdited comes only from the user's typing, not from setText(), so writing the model's
    // text into the box does not come back here as an edit.
    QObject::connect(t, &QLineEdit::textEdited, &win, [&win, t](const QString& text) {
        Control* m = t->control();
        if (!win.form() || !m) return;
        const std::string v = fromQ(text);
        guarded([&] { m->userSetText(v); });
    });
    auto pushSelection = [&win, t] {
        if (win.form()) t->pushSelection();
    };
    // Both signals are needed: moving the caret with nothing selected changes the cursor position
    // but not the selection.
    QObject::connect(t, &QLineEdit::selectionChanged, &win, pushSelection);
    QObject::connect(t, &QLineEdit::cursorPositionChanged, &win, pushSelection);
    return t;
}

void applyTextBox(Control& c, QWidget* w, Prop what) {
    auto* t = static_cast<TextBoxWidget*>(w);
    switch (what) {
    case Prop::Text: t->sync(); break;
    case Prop::Selection: t->syncSelection(); break;
    case Prop::Alignment: t->setAlignment(horizontal(c.alignment()) | Qt::AlignVCenter); break;
    case Prop::BorderStyle: t->setFrame(c.borderStyle() == 1); break;
    // Zero or less means no limit in the model; 32767 is QLineEdit's own default length, so it
    // restores the unlimited state after a limit was set.
    case Prop::MaxLength: t->setMaxLength(c.maxLength() > 0 ? c.maxLength() : 32767); break;
    case Prop::Locked: t->setReadOnly(c.locked()); break;
    case Prop::BackColor: setBackColor(c, w, QPalette::Base); break;
    default: break;
    }
}

QWidget* createCheckBox(FormWindow& win, Control& c, QWidget* parent) {
    auto* cb = new CheckBoxWidget(c, parent);
    cb->onEnter = [&win] { win.pressDefault(); };
    return cb;
}

void applyCheckBox(Control& c, QWidget* w, Prop what) {
    switch (what) {
    case Prop::Caption:
    case Prop::Value: static_cast<CheckBoxWidget*>(w)->sync(); break;
    case Prop::BackColor: setBackColor(c, w, QPalette::Window); break;
    default: break;
    }
}

QWidget* createComboBox(FormWindow& win, Control& c, QWidget* parent) {
    auto* cb = new QComboBox(parent);
    Control* cp = &c;
    // activated fires only when the user picks an entry, not when applyComboBox() sets the index.
    // It also fires when the current entry is picked again, so the model may be given the index it
    // already has.
    QObject::connect(cb, &QComboBox::activated, &win, [&win, cp](int i) {
        Form* f = win.form();
        // cp is used only as a map key until widgetFor() has found it. dropWidget() takes the key
        // out of the map, so a late signal for a removed control ends here without following the
        // pointer.
        if (!f || !win.widgetFor(cp)) return;
        auto* m = static_cast<ComboBox*>(cp);
        guarded([&] { f->dispatch([&] { m->setListIndex(i); }); });
    });
    return cb;
}

void applyComboBox(Control& c, QWidget* w, Prop what) {
    auto* cb = static_cast<QComboBox*>(w);
    switch (what) {
    case Prop::Text:
        // The placeholder shows only while no entry is selected. It serves to display a text that
        // matches no entry; with an entry selected, the entry's own text is shown and nothing is
        // written.
        if (cb->currentIndex() < 0) cb->setPlaceholderText(toQ(c.text()));
        break;
    case Prop::Items: {
        const auto& m = static_cast<ComboBox&>(c);
        // The list is refilled only when it differs. The count is compared first, so going from 3
        // entries to 4 skips the text loop, and the loop itself stops at the first entry that
        // differs.
        bool same = cb->count() == m.listCount();
        for (int i = 0; same && i < cb->count(); ++i) same = cb->itemText(i) == toQ(m.list(i));
        if (!same) {
            cb->clear();
            for (const std::string& s : m.items()) cb->addItem(toQ(s));
        }
        // Set in both cases: clear() has dropped the current entry if the list was refilled, and
        // the model's index may have changed even if the entries did not. An index of -1 leaves
        // nothing selected, and the model's text then goes into the placeholder.
        cb->setCurrentIndex(m.listIndex());
        if (m.listIndex() < 0) cb->setPlaceholderText(toQ(m.text()));
        break;
    }
    case Prop::BackColor: setBackColor(c, w, QPalette::Base); break;
    default: break;
    }
}

QWidget* createButton(FormWindow& win, Control& c, QWidget* parent) {
    auto* b = new QPushButton(parent);
    // Enter is routed by the window's event filter and pressDefault(), so Qt must not choose a
    // default button by focus on its own.
    b->setAutoDefault(false);
    Control* cp = &c;
    QObject::connect(b, &QPushButton::clicked, &win, [&win, cp] {
        if (!win.form() || !win.widgetFor(cp)) return;
        // Keyboard clicks (Space) come from the focused button; a mouse click already
        // moved the focus here through the validate rule.
        if (cp->canFocus() && win.form()->focused() != cp && !win.requestFocus(cp)) return;
        // The focus request above runs model code, which may close the form, so the form is tested
        // a second time before the click is delivered.
        if (!win.form()) return;
        guarded([&] { cp->userClick(); });
    });
    return b;
}

void applyButton(Control& c, QWidget* w, Prop what) {
    auto* b = static_cast<QPushButton*>(w);
    switch (what) {
    case Prop::Caption: b->setText(toQ(c.caption())); break;
    // This only marks the button on screen. What Enter presses is found by pressDefault() from the
    // model's isDefault().
    case Prop::Buttons: b->setDefault(c.isDefault()); break;
    case Prop::BackColor: setBackColor(c, w, QPalette::Button); break;
    default: break;
    }
}

QWidget* createPanel(FormWindow&, Control& c, QWidget* parent) { return new PanelWidget(c, parent); }

void applyFrame(Control&, QWidget* w, Prop what) {
    switch (what) {
    case Prop::Caption:
    case Prop::BorderStyle: w->update(); break;
    case Prop::BackColor: static_cast<PanelWidget*>(w)->sync(); break;
    default: break;
    }
}

// A picture box is a frame with a picture: it uses the same widget, and everything but the picture
// goes through applyFrame().
void applyPictureBox(Control& c, QWidget* w, Prop what) {
    if (what == Prop::Picture)
        static_cast<PanelWidget*>(w)->sync();
    else
        applyFrame(c, w, what);
}

QWidget* createScrollBar(FormWindow& win, Control& c, QWidget* parent) {
    auto* sb = new QScrollBar(c.kind() == ControlKind::HScrollBar ? Qt::Horizontal : Qt::Vertical, parent);
    Control* cp = &c;
    // Unlike the combo box's signal, valueChanged also fires when code sets the value. The signal
    // blocker in FormWindow::apply() is what keeps a model write from returning here as a user's
    // scroll.
    QObject::connect(sb, &QScrollBar::valueChanged, &win, [&win, cp](int v) {
        if (!win.form() || !win.widgetFor(cp)) return;
        guarded([&] { cp->userSetValue(v); });
    });
    return sb;
}

void applyScrollBar(Control& c, QWidget* w, Prop what) {
    auto* sb = static_cast<QScrollBar*>(w);
    switch (what) {
    case Prop::Value: sb->setValue(c.value()); break;
    case Prop::Scroll:
        // A minimum above the maximum runs the bar the other way. Scroll bars take the
        // wheel and the keys inverted by default (wheel down, value up); a reversed bar
        // takes them the other way round.
        sb->setRange(std::min(c.scrollMin(), c.scrollMax()), std::max(c.scrollMin(), c.scrollMax()));
        // With a minimum of 100 and a maximum of 0 the range becomes 0 to 100 and the bar is drawn
        // mirrored, so 100 lies at the left or top end. The value itself is never converted.
        sb->setInvertedAppearance(c.scrollMin() > c.scrollMax());
        sb->setInvertedControls(c.scrollMin() <= c.scrollMax());
        sb->setSingleStep(std::max(1, c.smallChange()));
        sb->setPageStep(std::max(1, c.largeChange()));
        // The value is written again after the range, because the bar clamps a value to the range
        // in force. Going from 0..10 to 0..100 with a value of 50, a write before setRange() would
        // have left 10. applyAll() also sends Value before Scroll and relies on this line.
        sb->setValue(c.value());
        break;
    default: break;
    }
}

QWidget* createTabStrip(FormWindow&, Control& c, QWidget* parent) {
    return new TabStripWidget(static_cast<TabStrip&>(c), parent);
}

void applyTabStrip(Control&, QWidget* w, Prop what) {
    // The window sets the font on the widget before the binder is called, so sync() already runs
    // with the new font. The status bar follows the same order.
    if (what == Prop::Font || what == Prop::Tabs) static_cast<TabStripWidget*>(w)->sync();
}

QWidget* createStatusBar(FormWindow&, Control& c, QWidget* parent) {
    return new StatusBarWidget(static_cast<StatusBar&>(c), parent);
}

void applyStatusBar(Control&, QWidget* w, Prop what) {
    if (what == Prop::Font || what == Prop::Panels) static_cast<StatusBarWidget*>(w)->sync();
}

QWidget* createTreeView(FormWindow&, Control& c, QWidget* parent) {
    return new NodeTreeView(static_cast<TreeView&>(c), parent);
}

// The binder handles only border and back colour here; the view was given the TreeView control
// itself when it was created.
void applyTreeView(Control& c, QWidget* w, Prop what) {
    switch (what) {
    case Prop::BorderStyle:
        static_cast<QFrame*>(w)->setFrameStyle(c.borderStyle() == 1 ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
        break;
    case Prop::BackColor: setBackColor(c, w, QPalette::Base); break;
    default: break;
    }
}

// create and apply of one binder belong together: apply casts the widget, without a check, to the
// type its create made. A new control kind needs a binder and a case here, otherwise it falls
// through to the label.
const Binder& binderOf(ControlKind kind) {
    static const Binder label{createLabel, applyLabel};
    static const Binder textBox{createTextBox, applyTextBox};
    static const Binder checkBox{createCheckBox, applyCheckBox};
    static const Binder comboBox{createComboBox, applyComboBox};
    static const Binder button{createButton, applyButton};
    static const Binder frame{createPanel, applyFrame};
    static const Binder pictureBox{createPanel, applyPictureBox};
    static const Binder scrollBar{createScrollBar, applyScrollBar};
    static const Binder tabStrip{createTabStrip, applyTabStrip};
    static const Binder statusBar{createStatusBar, applyStatusBar};
    static const Binder treeView{createTreeView, applyTreeView};
    switch (kind) {
    case ControlKind::Label: return label;
    case ControlKind::TextBox: return textBox;
    case ControlKind::CheckBox: return checkBox;
    case ControlKind::ComboBox: return comboBox;
    case ControlKind::CommandButton: return button;
    case ControlKind::Frame: return frame;
    case ControlKind::PictureBox: return pictureBox;
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: return scrollBar;
    case ControlKind::TabStrip: return tabStrip;
    case ControlKind::StatusBar: return statusBar;
    case ControlKind::TreeView: return treeView;
    }
    return label;
}

}  // namespace

// ---------------------------------------------------------------- construction

FormWindow::FormWindow(Form& form, QWidget* owner) : QMainWindow(owner), form_(&form), client_(new QWidget(this)) {
    setCentralWidget(client_);
    // With no focus policy on the client area, a click on empty space leaves the focus on the
    // control that has it.
    client_->setFocusPolicy(Qt::NoFocus);
    setWindowTitle(toQ(form.caption()));
    // Done before the window is ever shown, since setWindowFlags() hides a visible window.
    applyFlags();

    // Widgets for the controls that exist already: first all of them, then each inside
    // its container (a control may have moved into a frame added after it).
    // The stacking order of each container is set once, at the end: restacking after
    // every control would cost the square of the controls.
    const std::vector<Control*> all = form.controls();
    for (Control* c : all) createWidget(*c, client_);
    // While building_ is set, reparent() skips its own restack. All widgets exist by now, so
    // containers and label buddies are found whatever the order of the controls.
    building_ = true;
    for (Control* c : all) {
        reparent(*c);
        applyAll(*c);
    }
    building_ = false;
    restack(nullptr);
    for (Control* c : all)
        if (!form.childrenOf(c).empty()) restack(c);

    // The menus come before the geometry, because the outer height includes the menu bar. The
    // observer and the event filter are registered last, so neither calls into a half-built
    // window.
    rebuildMenus();
    applyFormGeometry();
    form.addObserver(this);
    qApp->installEventFilter(this);
}

// Detaching must come before Qt deletes the child widgets, or the form would keep an observer that
// no longer exists.
FormWindow::~FormWindow() { detach(); }

// Cuts every tie to the form while the widgets stay alive. It must run while the form and its
// controls still exist, because the loop reads the kind of each control. It is reached both when
// the form closes and from the destructor; the second call finds form_ null and does nothing.
void FormWindow::detach() {
    if (!form_) return;
    qApp->removeEventFilter(this);
    form_->removeObserver(this);
    for (auto& [c, w] : widgets_) {
        if (c->kind() == ControlKind::TreeView) static_cast<NodeTreeView*>(w)->detach();
        if (auto* b = dynamic_cast<BoundWidget*>(w)) b->unbind();
    }
    // The shortcuts hold raw menu item pointers and outlive the form if the window does, so they
    // are switched off.
    for (QShortcut* s : shortcuts_) s->setEnabled(false);
    form_ = nullptr;
}

int FormWindow::dpiX() const { return layoutDpiX(this); }
int FormWindow::dpiY() const { return layoutDpiY(this); }

// Null for a control without a widget, and for null itself. The pointer is only compared, not
// followed, which is why signal handlers can ask about a control that may be gone.
QWidget* FormWindow::widgetFor(const Control* c) const {
    auto it = widgets_.find(c);
    return it == widgets_.end() ? nullptr : it->second;
}

// Climbs from the widget to the nearest ancestor that belongs to a control, because events often
// reach an inner widget, such as the editor inside a tree view. The window itself and empty client
// area give null.
Control* FormWindow::controlFor(const QWidget* w) const {
    for (; w && w != this; w = w->parentWidget()) {
        auto it = controls_.constFind(w);
        if (it != controls_.constEnd()) return *it;
    }
    return nullptr;
}

NodeTreeView* FormWindow::treeView(const std::string& name) const {
    if (!form_) return nullptr;
    Control* c = form_->find(name);
    if (!c || c->kind() != ControlKind::TreeView) return nullptr;
    return static_cast<NodeTreeView*>(widgetFor(c));
}

QWidget* FormWindow::containerWidget(const Control* container) const {
    if (!container) return client_;
    QWidget* w = widgetFor(container);
    // A container that has no widget lets its children land on the client area rather than
    // nowhere.
    return w ? w : client_;
}

// Fills both maps, which must stay mirror images; dropWidget() empties them together. Qt's parent
// owns the widget, the maps do not.
QWidget* FormWindow::createWidget(Control& c, QWidget* parent) {
    QWidget* w = binderOf(c.kind()).create(*this, c, parent);
    QString name = toQ(c.name());
    // An index of 0 or more marks an element of a control array: Cmd with index 2 gets the object
    // name Cmd(2), so that elements sharing a name can be told apart.
    if (c.index() >= 0) name += QStringLiteral("(%1)").arg(c.index());
    w->setObjectName(name);
    widgets_[&c] = w;
    controls_.insert(w, &c);
    return w;
}

// ---------------------------------------------------------------- model -> widgets

void FormWindow::applyAll(Control& c) {
    // The order counts: Selection follows Text, since it refers to characters in it, and Scroll
    // follows Value because it writes the value again. Container and ZOrder are left out on
    // purpose of this list: callers settle parent and stacking themselves. Visibility comes after
    // the list, once the widget is filled in.
    static const Prop props[] = {Prop::Geometry, Prop::Caption,  Prop::Text,      Prop::Value,   Prop::Font,
                                 Prop::Alignment, Prop::BackColor, Prop::BorderStyle, Prop::Enabled, Prop::TabStop,
                                 Prop::ToolTip,  Prop::Selection, Prop::Scroll,    Prop::MaxLength, Prop::Locked,
                                 Prop::Buttons,  Prop::Panels,    Prop::Tabs,      Prop::Picture, Prop::Items,
                                 Prop::Buddy,    Prop::Accessible};
    for (Prop p : props) apply(c, p);
    if (QWidget* w = widgetFor(&c)) w->setVisible(c.visible());
}

void FormWindow::applyGeometry(Control& c) {
    QWidget* w = widgetFor(&c);
    if (!w) return;
    // A status bar ignores the model's coordinates and places itself.
    if (c.kind() == ControlKind::StatusBar) {
        static_cast<StatusBarWidget*>(w)->dock();
        return;
    }
    const int dx = dpiX(), dy = dpiY();
    // Edges are rounded, not sizes, so that neighbours meet without gaps.
    const int l = twipsToPx(c.left(), dx), t = twipsToPx(c.top(), dy);
    // With 96 dpi, 15 twips to the pixel and rounding to nearest, controls at 100 and 200 that are
    // both 100 wide get edges 7, 13 and 20. They are 6 and 7 pixels wide and meet at 13. Rounding
    // the width of 6.67 to 7 would make the first overlap the second.
    const int r = twipsToPx(c.left() + c.width(), dx), b = twipsToPx(c.top() + c.height(), dy);
    w->setGeometry(l, t, std::max(0, r - l), std::max(0, b - t));
}

void FormWindow::applyFont(Control& c, QWidget* w) {
    const QFont f = controlFont(c);
    w->setFont(f);
}

void FormWindow::applyFocusPolicy(Control& c, QWidget* w) {
    if (!c.focusableKind()) {
        w->setFocusPolicy(Qt::NoFocus);
        return;
    }
    // Tab order is the model's; Qt only needs to know which widgets take clicks.
    w->setFocusPolicy(c.tabStop() ? Qt::StrongFocus : Qt::ClickFocus);
}

// A control without a widget is skipped. The signal blocker silences this widget only; widgets
// inside it still signal.
void FormWindow::apply(Control& c, Prop what) {
    QWidget* w = widgetFor(&c);
    if (!w) return;
    // The model writing into the widget is not user input: the widget's signals wait.
    const QSignalBlocker quiet(w);
    switch (what) {
    case Prop::Geometry: applyGeometry(c); break;
    case Prop::Visible: w->setVisible(c.visible()); break;
    case Prop::ZOrder: restack(c.container()); break;
    case Prop::Container: reparent(c); break;
    case Prop::Font: applyFont(c, w); break;
    case Prop::Enabled: w->setEnabled(c.enabled()); break;
    case Prop::TabStop: applyFocusPolicy(c, w); break;
    case Prop::ToolTip: w->setToolTip(toQ(c.toolTip())); break;
    // These properties can feed the spoken name or description, so both are worked out again here;
    // the visible part is left to the binder below.
    case Prop::Caption:
    case Prop::Panels:
    case Prop::Tabs:
    case Prop::Accessible: applyAccessible(c, w); break;
    case Prop::Buddy:
        if (c.kind() == ControlKind::Label) {
            // The label's buddy: its mnemonic focuses the control, and the label names it
            // for assistive technology.
            QWidget* old = static_cast<QLabel*>(w)->buddy();
            // No buddy, or a buddy that has no widget, gives null here and clears the link.
            static_cast<QLabel*>(w)->setBuddy(widgetFor(c.buddy()));
            // The control that was named by this label until now may have lost its spoken name, so
            // its name is worked out afresh.
            if (Control* was = old ? controlFor(old) : nullptr) applyAccessible(*was, old);
        }
        break;
    default: break;
    }
    binderOf(c.kind()).apply(c, w, what);
}

// Writes both texts on every call, empty ones included, so that a name or description taken away
// in the model also disappears from the widget.
void FormWindow::applyAccessible(Control& c, QWidget* w) {
    // A label speaks its own text; every other control its spoken name, which a label
    // that names it or its own caption gives when the program set none.
    std::string name = c.spokenName();
    // A tab strip nobody named reads as the page it shows.
    if (name.empty() && c.kind() == ControlKind::TabStrip) {
        const auto& strip = static_cast<const TabStrip&>(c);
        // An index of 0 or less means no page is selected, and the name then stays empty. The
        // mnemonic mark is taken out so that it is not read aloud.
        if (strip.selectedIndex() > 0) name = withoutMnemonic(strip.tab(strip.selectedIndex()).caption);
    }
    if (c.kind() != ControlKind::Label) w->setAccessibleName(toQ(name));
    std::string description = c.accessibleDescription();
    if (description.empty() && c.kind() == ControlKind::StatusBar)
        description = static_cast<const StatusBar&>(c).spokenPanels();
    w->setAccessibleDescription(toQ(description));
}

// setParent() hides the widget and keeps its old position, which counted from the former
// container. Geometry and visibility are therefore written again. If the parent is already right
// nothing is touched, which spares the widget a needless flicker.
void FormWindow::reparent(Control& c) {
    QWidget* w = widgetFor(&c);
    if (!w) return;
    QWidget* parent = containerWidget(c.container());
    if (w->parentWidget() == parent) return;
    w->setParent(parent);
    applyGeometry(c);
    w->setVisible(c.visible());
    if (!building_) restack(c.container());
}

// Qt has no numeric stacking order, only raise(), so the whole sibling group is raised from lowest
// to highest: orders 3, 1, 2 are raised as 1, 2, 3, and the last one ends on top. The stable sort
// keeps equal orders in the form's sequence. A null container means the form itself.
void FormWindow::restack(const Control* container) {
    if (!form_) return;
    std::vector<Control*> siblings = form_->childrenOf(container);
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Control* a, const Control* b) { return a->zOrder() < b->zOrder(); });
    for (Control* s : siblings)
        if (QWidget* w = widgetFor(s)) w->raise();
}

// The widget is unbound from its control before anything else, and the map entries go before it is
// hidden, so whatever hide() sets off no longer finds the control through widgetFor() or
// controlFor().
void FormWindow::dropWidget(Control& c) {
    QWidget* w = widgetFor(&c);
    if (!w) return;
    if (c.kind() == ControlKind::TreeView) static_cast<NodeTreeView*>(w)->detach();
    if (auto* b = dynamic_cast<BoundWidget*>(w)) b->unbind();
    widgets_.erase(&c);
    controls_.remove(w);
    // The widget may be the one whose signal is running right now (a button that removes
    // itself): it is hidden at once and deleted when control returns to the event loop.
    QObject::disconnect(w, nullptr, this, nullptr);
    mirroring_ = true;  // focus moving off a dying widget is not a user focus move
    w->hide();
    mirroring_ = false;
    w->deleteLater();
}

// ---------------------------------------------------------------- FormObserver

void FormWindow::controlAdded(Control& c) {
    QWidget* w = createWidget(c, containerWidget(c.container()));
    applyAll(c);
    // The newcomer goes on top of its siblings, so the group needs no sorting.
    w->raise();
}

void FormWindow::controlRemoved(Control& c) { dropWidget(c); }

void FormWindow::propertyChanged(Control& c, Prop what) { apply(c, what); }

void FormWindow::formChanged(Form& f, FormProp what) {
    (void)f;
    if (!form_) return;
    switch (what) {
    case FormProp::Geometry: applyFormGeometry(); break;
    case FormProp::Caption: setWindowTitle(toQ(form_->caption())); break;
    // A visible form is shown here only once showForm() has run, because it is showForm() that
    // picks the window's place on the screen.
    case FormProp::Visible:
        if (!form_->visible())
            hide();
        else if (shown_)
            show();
        break;
    case FormProp::WindowState: {
        if (!shown_) break;
        // The flag makes changeEvent() ignore the state change this causes, instead of sending it
        // back to the model.
        applyingForm_ = true;
        switch (form_->windowState()) {
        case 1: showMinimized(); break;
        case 2: showMaximized(); break;
        default: showNormal(); break;
        }
        applyingForm_ = false;
        break;
    }
    case FormProp::Menus:
        // Several menu changes in a row lead to one rebuild, on the next turn of the event loop.
        // The delay also keeps an action from being deleted inside its own triggered signal when
        // its click changes the menus.
        if (!menusDirty_) {
            menusDirty_ = true;
            QTimer::singleShot(0, this, [this] {
                if (menusDirty_ && form_) rebuildMenus();
            });
        }
        break;
    case FormProp::Closed: {
        // Order matters: allowClose_ lets closeEvent() accept without asking, and detach() cuts
        // the form off before the window goes. If closeEvent() started this, it accepts the event
        // itself, so close() is not called inside it. The signal goes out last.
        allowClose_ = true;
        detach();
        if (!inCloseEvent_) close();
        emit formClosed();
        break;
    }
    }
}

void FormWindow::focusChanged(Control* now) { mirrorFocus(now); }

// The way from model to Qt: moves the widget focus to the control the model has chosen. Null
// leaves the focus where it is.
void FormWindow::mirrorFocus(Control* now) {
    if (!now) return;
    QWidget* w = widgetFor(now);
    if (!w) return;
    if (inFocusEvent_) {
        // Qt is in the middle of a focus change: put the focus back once it is done.
        QPointer<QWidget> pw(w);
        QTimer::singleShot(0, this, [this, pw, now] {
            // By the time the timer runs, the widget may be deleted, the form closed or the focus
            // moved on; an outdated request then does nothing.
            if (!pw || !form_ || form_->focused() != now) return;
            mirroring_ = true;
            pw->setFocus(Qt::OtherFocusReason);
            mirroring_ = false;
        });
        return;
    }
    QWidget* fw = QApplication::focusWidget();
    // If the focus is already inside the control, for example in a tree view's label editor, it
    // stays there; taking it to the outer widget would pull it out of the editor.
    if (fw && (fw == w || w->isAncestorOf(fw))) return;
    // Tells the event filter that the coming focus-in is the model's own doing, so it is not sent
    // back as a request.
    mirroring_ = true;
    w->setFocus(Qt::OtherFocusReason);
    mirroring_ = false;
}

// Refreshes one action in place, or asks for a rebuild when that is not enough. A plain entry
// counts as having 0 children, so its first child gives 1 against 0 and forces the rebuild that
// turns it into a submenu. The shortcut is compared with the text stored on the action when it was
// built.
void FormWindow::menuChanged(MenuItem& item) {
    QAction* a = actions_.value(&item);
    // Items added or removed, or a new shortcut: the menus are built again.
    const bool structural = !a || item.items().size() != static_cast<size_t>(a->menu() ? a->menu()->actions().size() : 0) ||
                            a->property("shortcutText").toString() != toQ(item.shortcut());
    if (structural) {
        formChanged(*form_, FormProp::Menus);
        return;
    }
    setupAction(item, a);
}

// ---------------------------------------------------------------- menus

void FormWindow::fillMenu(QMenu* menu, MenuItem& item, QHash<MenuItem*, QAction*>* actions,
                          const std::function<void(MenuItem*)>& onOpen,
                          const std::function<void(MenuItem*)>& onClick) {
    // Builds one menu level and calls itself for submenus. The action map and both callbacks may
    // be left out. A submenu reports only its opening and a plain entry only its click.
    for (const auto& child : item.items()) {
        MenuItem* mi = child.get();
        QAction* a = nullptr;
        if (mi->isSeparator()) {
            a = menu->addSeparator();
        } else if (!mi->items().empty()) {
            QMenu* sub = menu->addMenu(toQ(mi->caption()));
            sub->setToolTipsVisible(true);
            // The menu is its own receiver, so the connection disappears with it. The callback is
            // copied into the lambda, because the reference parameter does not outlive this call.
            if (onOpen) QObject::connect(sub, &QMenu::aboutToShow, sub, [mi, onOpen] { onOpen(mi); });
            fillMenu(sub, *mi, actions, onOpen, onClick);
            // A submenu's caption, enabled state and visibility live on its menu action, so it
            // goes through the same setup as a plain entry.
            a = sub->menuAction();
        } else {
            a = menu->addAction(toQ(mi->caption()));
            if (onClick) QObject::connect(a, &QAction::triggered, a, [mi, onClick] { onClick(mi); });
        }
        a->setData(QVariant::fromValue(reinterpret_cast<quintptr>(mi)));
        a->setProperty("shortcutText", toQ(mi->shortcut()));
        setupAction(*mi, a);
        if (actions) actions->insert(mi, a);
    }
}

void FormWindow::rebuildMenus() {
    menusDirty_ = false;
    // The old shortcuts must go before new ones are made: with two on the same key in one window,
    // Qt reports the key as ambiguous and activated does not fire.
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    actions_.clear();
    if (!form_) return;
    if (form_->menus().empty()) {
        // menuBar() creates a bar when there is none, so a form without menus asks menuWidget()
        // first and gets no empty bar.
        if (menuWidget()) menuBar()->clear();
        return;
    }
    QMenuBar* mb = menuBar();
    mb->clear();
    auto onOpen = [this](MenuItem* mi) {
        if (form_) guarded([&] { mi->userOpen(); });
    };
    auto onClick = [this](MenuItem* mi) {
        // An open rename is committed first, so that the click works on the new label. Committing
        // can run program code that closes the form, hence the test after it.
        endLabelEdits();
        if (form_) guarded([&] { mi->userClick(); });
    };
    for (const auto& top : form_->menus()) {
        MenuItem* item = top.get();
        QAction* a = nullptr;
        // A top-level item without children acts as a button on the bar and is clicked directly.
        if (item->items().empty()) {
            a = mb->addAction(toQ(item->caption()));
            connect(a, &QAction::triggered, this, [onClick, item] { onClick(item); });
        } else {
            QMenu* m = mb->addMenu(toQ(item->caption()));
            connect(m, &QMenu::aboutToShow, this, [onOpen, item] { onOpen(item); });
            fillMenu(m, *item, &actions_, onOpen, onClick);
            a = m->menuAction();
        }
        a->setData(QVariant::fromValue(reinterpret_cast<quintptr>(item)));
        a->setProperty("shortcutText", toQ(item->shortcut()));
        setupAction(*item, a);
        actions_.insert(item, a);
    }
    // Shortcuts are window shortcuts of their own, so that they work while the menu's
    // enabling rule has not run yet: the rule runs first, then the item's click.
    std::vector<MenuItem*> stack;
    // Visits all items at any depth with an explicit stack. The order does not matter, as every
    // shortcut is independent of the others.
    for (const auto& top : form_->menus()) stack.push_back(top.get());
    while (!stack.empty()) {
        MenuItem* mi = stack.back();
        stack.pop_back();
        for (const auto& ch : mi->items()) stack.push_back(ch.get());
        if (mi->isSeparator()) continue;
        std::vector<std::string> keys = mi->otherShortcuts();
        // The main shortcut is put in front of the others even when it is empty; the loop below
        // skips empty keys.
        keys.insert(keys.begin(), mi->shortcut());
        for (const std::string& key : keys) {
            const QKeySequence seq = QKeySequence::fromString(toQ(key));
            if (key.empty() || seq.isEmpty()) continue;
            auto* s = new QShortcut(seq, this);
            s->setContext(Qt::WindowShortcut);
            connect(s, &QShortcut::activated, this, [this, mi] { runShortcut(mi); });
            shortcuts_ << s;
        }
    }
}

// Does what choosing the item by hand would do: the open rules run from the outermost menu
// inwards, then the click. The chain is collected from the inside out and walked in reverse, so
// for File > Recent > Clear it holds Recent, File and opens File first. A hidden item, or one in a
// hidden menu, does nothing.
void FormWindow::runShortcut(MenuItem* item) {
    if (!form_) return;
    std::vector<MenuItem*> chain;
    for (MenuItem* p = item->parent(); p; p = p->parent()) chain.push_back(p);
    for (MenuItem* p : chain)
        if (!p->visible()) return;
    if (!item->visible()) return;
    endLabelEdits();
    if (!form_) return;
    guarded([&] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->userOpen();
        // An open rule may have closed the form; the click is then dropped.
        if (form_) item->userClick();
    });
}

// The views are collected first, because committing an edit can run program code that adds or
// removes controls and so changes widgets_ during the walk. For the same reason callers must test
// form_ again afterwards.
void FormWindow::endLabelEdits() {
    if (!form_) return;
    std::vector<NodeTreeView*> views;
    for (auto& [c, w] : widgets_)
        if (c->kind() == ControlKind::TreeView) views.push_back(static_cast<NodeTreeView*>(w));
    for (NodeTreeView* v : views) v->commitEdit();
}

// ---------------------------------------------------------------- window geometry

void FormWindow::applyFlags() {
    // A window with an owner is a dialog. CustomizeWindowHint turns off Qt's default title bar
    // buttons, so only those listed here appear. Without a control box there are none, and
    // maximizing also needs the sizable border, style 2.
    Qt::WindowFlags f = parentWidget() ? Qt::Dialog : Qt::Window;
    if (form_->borderStyle == 0) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (form_->controlBox) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (form_->minButton) f |= Qt::WindowMinimizeButtonHint;
            if (form_->maxButton && form_->borderStyle == 2) f |= Qt::WindowMaximizeButtonHint;
        }
    }
    setWindowFlags(f);
}

void FormWindow::applyFormGeometry() {
    if (!form_) return;
    const int dx = dpiX(), dy = dpiY();
    const QSize client(std::max(1, twipsToPx(form_->clientWidth(), dx)), std::max(1, twipsToPx(form_->clientHeight(), dy)));
    // The model's client size leaves out the menu bar, so its height is added. At 96 dpi, 4800 by
    // 3600 twips are 320 by 240 pixels; with a bar of 22 the window becomes 320 by 262.
    const int bar = (menuWidget() && !form_->menus().empty()) ? menuWidget()->sizeHint().height() : 0;
    const QSize outer(client.width(), client.height() + bar);
    applyingForm_ = true;
    // Only the sizable border lets the user resize the window.
    if (form_->borderStyle != 2)
        setFixedSize(outer);
    else
        resize(outer);
    // The layout may resize the client area only after applyingForm_ is off again. Remembering the
    // size lets clientResized() recognise it as the window's own.
    lastClientPx_ = client;
    // Before the first showing, only start position 0 uses the model's coordinates; for the others
    // showForm() decides the place.
    if (shown_ || form_->startUpPosition == 0) {
        const QPoint p(twipsToPx(form_->left(), dx), twipsToPx(form_->top(), dy));
        if (pos() != p) move(p);
    }
    applyingForm_ = false;
}

void FormWindow::clientResized() {
    if (!form_ || applyingForm_) return;
    const QSize px = client_->size();
    if (px == lastClientPx_) return;
    lastClientPx_ = px;
    const int dx = dpiX(), dy = dpiY();
    // Pixels are coarser than twips. At 96 dpi a width of 1000 twips is 67 pixels, which converts
    // back to 1005. Without this test the model's own size would come back slightly altered.
    if (px.width() == twipsToPx(form_->clientWidth(), dx) && px.height() == twipsToPx(form_->clientHeight(), dy)) return;
    const float w = pxToTwips(px.width(), dx) + form_->nonClientWidth();
    const float h = pxToTwips(px.height(), dy) + form_->nonClientHeight();
    // The dispatch may end in detach(), which sets form_ to null, so the lambdas work on a local
    // copy. The form's move() takes the outer size, hence the non-client part added above.
    Form* f = form_;
    guarded([&] { f->dispatch([&] { f->move(f->left(), f->top(), w, h); }); });
}

void FormWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    if (!form_ || !shown_ || applyingForm_ || !isVisible()) return;
    const int dx = dpiX(), dy = dpiY();
    const QPoint p = pos();
    // The same rounding guard as for the size: a position that already matches in pixels does not
    // overwrite the model's exact twips.
    if (p.x() == twipsToPx(form_->left(), dx) && p.y() == twipsToPx(form_->top(), dy)) return;
    Form* f = form_;
    applyingForm_ = true;
    guarded([&] {
        f->setLeft(pxToTwips(p.x(), dx));
        f->setTop(pxToTwips(p.y(), dy));
    });
    applyingForm_ = false;
}

void FormWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !form_ || applyingForm_) return;
    // Minimized is tested first, so a maximized window that is then minimized counts as 1.
    const int16_t state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    if (state == form_->windowState()) return;
    Form* f = form_;
    guarded([&] { f->dispatch([&] { f->setWindowState(state); }); });
}

void FormWindow::showForm() {
    if (!form_) return;
    // A form with no focused control gets its first one before it appears. That can run program
    // code which closes the form, and then nothing is shown.
    if (!form_->focused()) {
        Form* f = form_;
        guarded([&] { f->dispatch([&] { f->focusNext(false); }); });
        if (!form_) return;
    }
    const int dx = dpiX(), dy = dpiY();
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect r(QPoint(0, 0), size());
    switch (form_->startUpPosition) {
    case 0: r.moveTopLeft(QPoint(twipsToPx(form_->left(), dx), twipsToPx(form_->top(), dy))); break;
    case 1:
        r.moveCenter(parentWidget() ? parentWidget()->window()->frameGeometry().center() : screen.center());
        break;
    case 2: r.moveCenter(screen.center()); break;
    // Other start positions leave the rectangle invalid, and the window manager then chooses the
    // place. Position 1 without an owner centres on the screen.
    default: r = QRect(); break;
    }
    if (r.isValid()) {
        // A window that would run past the screen (a large scale factor or text size)
        // moves back onto it, its top left corner first; the window manager's title bar
        // (above the place a window is moved to) is counted before the window has one.
        const int title = frameGeometry().height() > height() ? frameGeometry().height() - height()
                                                              : style()->pixelMetric(QStyle::PM_TitleBarHeight);
        screen.setBottom(screen.bottom() - title);
        // Right and bottom are corrected first, so left and top win when the window is too large.
        // With a screen 1080 high and a title of 30, the bottom limit is 1049; a window 1060 high
        // is first moved to top -10, then back to 0, and overhangs at the bottom.
        if (r.right() > screen.right()) r.moveRight(screen.right());
        if (r.bottom() > screen.bottom()) r.moveBottom(screen.bottom());
        if (r.left() < screen.left()) r.moveLeft(screen.left());
        if (r.top() < screen.top()) r.moveTop(screen.top());
        applyingForm_ = true;
        move(r.topLeft());
        applyingForm_ = false;
    }
    // Set before show(), so that moves reported from here on count as real ones.
    shown_ = true;
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- input

bool FormWindow::requestFocus(Control* c) {
    // Asks the model and does not touch the widgets; the Qt focus follows through focusChanged().
    // The result stays false unless the model reports the move as done.
    if (!form_) return false;
    bool ok = false;
    Form* f = form_;
    guarded([&] { f->dispatch([&] { ok = f->setFocus(c); }); });
    return ok;
}

void FormWindow::moveFocus(bool backwards) {
    if (!form_) return;
    Form* f = form_;
    guarded([&] { f->dispatch([&] { f->focusNext(backwards); }); });
}

// Presses the first default button, in form order, that is enabled and visible; one that is not is
// passed over. It returns right after the click, because the click may have changed the controls
// or closed the form. True means the key was used up.
bool FormWindow::pressDefault() {
    if (!form_) return false;
    for (Control* c : form_->controls()) {
        if (c->kind() != ControlKind::CommandButton || !c->isDefault() || !c->enabled() || !c->visibleOnForm()) continue;
        guarded([&] { c->userClick(); });
        return true;
    }
    return false;
}

// The same search for the cancel button. A false result lets the Esc handling go on to close a
// modal dialog.
bool FormWindow::pressCancel() {
    if (!form_) return false;
    for (Control* c : form_->controls()) {
        if (c->kind() != ControlKind::CommandButton || !c->isCancel() || !c->enabled() || !c->visibleOnForm()) continue;
        guarded([&] { c->userClick(); });
        return true;
    }
    return false;
}

// The filter sees the events of the whole application, so it first drops other event types and
// widgets of other windows. Returning true swallows an event; false lets Qt deliver it as usual.
bool FormWindow::eventFilter(QObject* obj, QEvent* e) {
    if (obj == client_ && e->type() == QEvent::Resize) {
        clientResized();
        return false;
    }
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::KeyPress &&
        type != QEvent::FocusIn)
        return false;
    if (!form_ || !obj->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(obj);
    if (w->window() != this) return false;

    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A click on another control asks the model to move the focus first; when the
        // validate rule keeps it where it is, the click does not happen.
        Control* c = controlFor(w);
        // Only a refused focus move swallows the press. Empty space, controls that cannot take the
        // focus and the control that already has it let the click through without asking.
        if (c && c->focusableKind() && c->canFocus() && form_->focused() != c && !requestFocus(c)) return true;
        return false;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Seen once: at the focus widget, or at the window itself when nothing in it has
        // the focus.
        QWidget* fw = QApplication::focusWidget();
        // Qt offers a key that a widget does not accept to its parents in turn, and the filter
        // sees it at every stop. Without this test one Tab could move the focus several times.
        if (w != fw && !(w == this && (!fw || fw->window() != this))) return false;
        // Shift is not counted, so Shift+Tab is still plain, and neither is the keypad flag, so
        // the keypad's Enter works like Return.
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // The focus now moves by keyboard: the style marks the focused control (buttons,
        // check boxes, the tab strip), as it does for its own Tab navigation.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Return ||
             k->key() == Qt::Key_Enter) && plain)
            setAttribute(Qt::WA_KeyboardFocusChange);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && plain) {
            moveFocus(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // For a widget inside a control this gives the control itself, so a w that differs from
        // the control's own widget reveals the label editor. Tab was handled above and therefore
        // leaves the editor too.
        Control* c = controlFor(w);
        // The tree view's label editor keeps Enter and Esc for itself.
        if (c && c->kind() == ControlKind::TreeView && w != widgetFor(c)) return false;
        if (k->key() == Qt::Key_Escape && plain) {
            if (pressCancel()) return true;
            // A dialog without a cancel button closes as its close box closes it.
            if (windowModality() == Qt::NonModal) return false;
            // Goes through closeEvent(), so the form can still refuse.
            close();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && plain) {
            // Text boxes and check boxes: their key press runs first.
            if (c && (c->kind() == ControlKind::TextBox || c->kind() == ControlKind::CheckBox)) return false;
            // Enter presses the focused button rather than the default one. A disabled button
            // still uses up the key, so the default button is not pressed in its place.
            if (c && c->kind() == ControlKind::CommandButton) {
                if (c->enabled()) guarded([&] { c->userClick(); });
                return true;
            }
            // With no default button to press, the key goes on to the focused widget.
            return pressDefault();
        }
        return false;
    }
    case QEvent::FocusIn: {
        // When the window is activated again, or a popup or the menu bar closes, Qt puts the focus
        // back where it was. That is no move by the user, so the model is not asked.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        // A click gives the focus before the press itself arrives; the press is where the
        // model decides (above), so a mouse focus-in is left to it.
        if (mirroring_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason || reason == Qt::MouseFocusReason)
            return false;
        Control* c = controlFor(w);
        if (!c || !c->focusableKind() || form_->focused() == c) return false;
        // If the model settles on another control during this call, mirrorFocus() must not set the
        // focus inside Qt's own change; the flag makes it wait for the event loop.
        inFocusEvent_ = true;
        requestFocus(c);
        inFocusEvent_ = false;
        return false;
    }
    default: return false;
    }
}

// The form decides whether the window may close. If it agrees, its Closed notice can arrive during
// the call and detach this window, which is why the form is held in a local pointer.
void FormWindow::closeEvent(QCloseEvent* e) {
    if (allowClose_ || !form_) {
        e->accept();
        return;
    }
    // Closing asks about unsaved changes: an open rename counts as one.
    endLabelEdits();
    // Committing the rename may itself have closed the form; nobody is left to ask then.
    if (!form_) {
        e->accept();
        return;
    }
    // Starts as false, so the window stays open unless the form reports that it has closed.
    bool closed = false;
    Form* f = form_;
    inCloseEvent_ = true;
    guarded([&] { closed = f->close(0); });
    inCloseEvent_ = false;
    if (closed)
        e->accept();
    else
        e->ignore();
}

}  // namespace frondel

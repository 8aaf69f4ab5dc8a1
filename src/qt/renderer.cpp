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
#include <QTimer>

#include <algorithm>

#include "qt/controlwidgets.h"
#include "qt/convert.h"
#include "qt/treewidget.h"
#include "support/winsys/treeview.h"

namespace frondel {

namespace {

Qt::Alignment horizontal(int16_t a) {
    switch (a) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

QString actionText(const MenuItem& item) {
    QString text = toQ(item.caption());
    if (!item.shortcut().empty())
        text += QLatin1Char('\t') + QKeySequence::fromString(toQ(item.shortcut())).toString(QKeySequence::NativeText);
    return text;
}

void setupAction(const MenuItem& item, QAction* a) {
    if (!a) return;
    if (!a->isSeparator()) a->setText(actionText(item));
    a->setEnabled(item.enabled());
    a->setVisible(item.visible());
    a->setCheckable(item.checked() || a->isCheckable());
    a->setChecked(item.checked());
    a->setToolTip(toQ(item.toolTip()));
}

// A count of nested applies: while it is above zero, widget signals come from the model
// writing into the widgets and are not user input.
struct Applying {
    explicit Applying(int& n) : n_(n) { ++n_; }
    ~Applying() { --n_; }
    int& n_;
};

int applyingDepth = 0;

}  // namespace

// ---------------------------------------------------------------- construction

FormWindow::FormWindow(Form& form, QWidget* owner) : QMainWindow(owner), form_(&form), client_(new QWidget(this)) {
    setCentralWidget(client_);
    client_->setFocusPolicy(Qt::NoFocus);
    setWindowTitle(toQ(form.caption()));
    applyFlags();

    // Widgets for the controls that exist already: first all of them, then each inside
    // its container (a control may have moved into a frame added after it).
    const std::vector<Control*> all = form.controls();
    for (Control* c : all) createWidget(*c, client_);
    for (Control* c : all) {
        reparent(*c);
        applyAll(*c);
    }
    restack(nullptr);
    for (Control* c : all)
        if (!form.childrenOf(c).empty()) restack(c);

    rebuildMenus();
    applyFormGeometry();
    form.addObserver(this);
    qApp->installEventFilter(this);
}

FormWindow::~FormWindow() { detach(); }

void FormWindow::detach() {
    if (!form_) return;
    qApp->removeEventFilter(this);
    form_->removeObserver(this);
    for (auto& [c, w] : widgets_) {
        if (c->kind() == ControlKind::TreeView) static_cast<NodeTreeView*>(w)->detach();
        if (auto* b = dynamic_cast<BoundWidget*>(w)) b->unbind();
    }
    for (QShortcut* s : shortcuts_) s->setEnabled(false);
    form_ = nullptr;
}

int FormWindow::dpiX() const { return logicalDpiX(); }
int FormWindow::dpiY() const { return logicalDpiY(); }

QWidget* FormWindow::widgetFor(const Control* c) const {
    auto it = widgets_.find(c);
    return it == widgets_.end() ? nullptr : it->second;
}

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
    return w ? w : client_;
}

QWidget* FormWindow::createWidget(Control& c, QWidget* parent) {
    QWidget* w = nullptr;
    Control* cp = &c;
    switch (c.kind()) {
    case ControlKind::Label: {
        auto* l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        w = l;
        break;
    }
    case ControlKind::TextBox: {
        auto* t = new TextBoxWidget(c, parent);
        t->onEnter = [this] { pressDefault(); };
        connect(t, &QLineEdit::textEdited, this, [this, t](const QString& text) {
            Control* m = t->control();
            if (!form_ || !m || t->applying || applyingDepth) return;
            const std::string v = fromQ(text);
            guarded([&] { m->userSetText(v); });
        });
        auto pushSelection = [this, t] {
            Control* m = t->control();
            if (!form_ || !m || t->applying || applyingDepth) return;
            const int start = t->hasSelectedText() ? t->selectionStart() : t->cursorPosition();
            const int len = t->hasSelectedText() ? static_cast<int>(t->selectedText().size()) : 0;
            t->applying = true;
            guarded([&] {
                m->setSelStart(start);
                m->setSelLength(len);
            });
            t->applying = false;
        };
        connect(t, &QLineEdit::selectionChanged, this, pushSelection);
        connect(t, &QLineEdit::cursorPositionChanged, this, pushSelection);
        w = t;
        break;
    }
    case ControlKind::CheckBox: {
        auto* cb = new CheckBoxWidget(c, parent);
        cb->onEnter = [this] { pressDefault(); };
        w = cb;
        break;
    }
    case ControlKind::ComboBox: {
        auto* cb = new QComboBox(parent);
        connect(cb, &QComboBox::activated, this, [this, cp](int i) {
            if (!form_ || applyingDepth || !widgetFor(cp)) return;
            auto* m = static_cast<ComboBox*>(cp);
            guarded([&] { form_->dispatch([&] { m->setListIndex(i); }); });
        });
        w = cb;
        break;
    }
    case ControlKind::CommandButton: {
        auto* b = new QPushButton(parent);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, cp] {
            if (!form_ || !widgetFor(cp)) return;
            // Keyboard clicks (Space) come from the focused button; a mouse click already
            // moved the focus here through the validate rule.
            if (cp->canFocus() && form_->focused() != cp && !requestFocus(cp)) return;
            if (!form_) return;
            guarded([&] { cp->userClick(); });
        });
        w = b;
        break;
    }
    case ControlKind::Frame:
    case ControlKind::PictureBox: w = new PanelWidget(c, parent); break;
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: {
        auto* sb = new QScrollBar(c.kind() == ControlKind::HScrollBar ? Qt::Horizontal : Qt::Vertical, parent);
        connect(sb, &QScrollBar::valueChanged, this, [this, cp](int v) {
            if (!form_ || applyingDepth || !widgetFor(cp)) return;
            guarded([&] { cp->userSetValue(v); });
        });
        w = sb;
        break;
    }
    case ControlKind::TabStrip: w = new TabStripWidget(static_cast<TabStrip&>(c), parent); break;
    case ControlKind::StatusBar: w = new StatusBarWidget(static_cast<StatusBar&>(c), parent); break;
    case ControlKind::TreeView: w = new NodeTreeView(static_cast<TreeView&>(c), parent); break;
    }
    QString name = toQ(c.name());
    if (c.index() >= 0) name += QStringLiteral("(%1)").arg(c.index());
    w->setObjectName(name);
    widgets_[&c] = w;
    controls_.insert(w, &c);
    return w;
}

// ---------------------------------------------------------------- model -> widgets

void FormWindow::applyAll(Control& c) {
    static const Prop props[] = {Prop::Geometry, Prop::Caption,  Prop::Text,      Prop::Value,   Prop::Font,
                                 Prop::Alignment, Prop::BackColor, Prop::BorderStyle, Prop::Enabled, Prop::TabStop,
                                 Prop::ToolTip,  Prop::Selection, Prop::Scroll,    Prop::MaxLength, Prop::Locked,
                                 Prop::Buttons,  Prop::Panels,    Prop::Tabs,      Prop::Picture, Prop::Items};
    for (Prop p : props) apply(c, p);
    if (QWidget* w = widgetFor(&c)) w->setVisible(c.visible());
}

void FormWindow::applyGeometry(Control& c) {
    QWidget* w = widgetFor(&c);
    if (!w) return;
    if (c.kind() == ControlKind::StatusBar) {
        static_cast<StatusBarWidget*>(w)->dock();
        return;
    }
    const int dx = dpiX(), dy = dpiY();
    // Edges are rounded, not sizes, so that neighbours meet without gaps.
    const int l = twipsToPx(c.left(), dx), t = twipsToPx(c.top(), dy);
    const int r = twipsToPx(c.left() + c.width(), dx), b = twipsToPx(c.top() + c.height(), dy);
    w->setGeometry(l, t, std::max(0, r - l), std::max(0, b - t));
}

void FormWindow::applyFont(Control& c, QWidget* w) {
    const QFont f = controlFont(c);
    w->setFont(f);
}

void FormWindow::applyBackColor(Control& c, QWidget* w) {
    const QColor col = toQColor(c.backColor());
    QPalette::ColorRole role = QPalette::Window;
    switch (c.kind()) {
    case ControlKind::TextBox:
    case ControlKind::ComboBox:
    case ControlKind::TreeView: role = QPalette::Base; break;
    case ControlKind::CommandButton: role = QPalette::Button; break;
    case ControlKind::Frame:
    case ControlKind::PictureBox: static_cast<PanelWidget*>(w)->sync(); return;
    case ControlKind::StatusBar:
    case ControlKind::TabStrip:
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: return;
    default: break;
    }
    if (!col.isValid()) {
        // A system colour: the widget keeps the desktop's palette.
        w->setPalette(QPalette());
        if (role == QPalette::Window) w->setAutoFillBackground(false);
        return;
    }
    QPalette pal = w->palette();
    pal.setColor(role, col);
    w->setPalette(pal);
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

void FormWindow::applyFocusPolicy(Control& c, QWidget* w) {
    if (!c.focusableKind()) {
        w->setFocusPolicy(Qt::NoFocus);
        return;
    }
    // Tab order is the model's; Qt only needs to know which widgets take clicks.
    w->setFocusPolicy(c.tabStop() ? Qt::StrongFocus : Qt::ClickFocus);
}

void FormWindow::apply(Control& c, Prop what) {
    QWidget* w = widgetFor(&c);
    if (!w) return;
    Applying guard(applyingDepth);
    const ControlKind k = c.kind();
    switch (what) {
    case Prop::Geometry: applyGeometry(c); break;
    case Prop::Visible: w->setVisible(c.visible()); break;
    case Prop::ZOrder: restack(c.container()); break;
    case Prop::Container: reparent(c); break;
    case Prop::Font:
        applyFont(c, w);
        if (k == ControlKind::StatusBar) static_cast<StatusBarWidget*>(w)->sync();
        if (k == ControlKind::TabStrip) static_cast<TabStripWidget*>(w)->sync();
        break;
    case Prop::BackColor: applyBackColor(c, w); break;
    case Prop::Enabled: w->setEnabled(c.enabled()); break;
    case Prop::TabStop: applyFocusPolicy(c, w); break;
    case Prop::ToolTip: w->setToolTip(toQ(c.toolTip())); break;
    case Prop::Caption:
        if (k == ControlKind::Label) static_cast<QLabel*>(w)->setText(toQLines(c.caption()));
        else if (k == ControlKind::CommandButton) static_cast<QPushButton*>(w)->setText(toQ(c.caption()));
        else if (k == ControlKind::CheckBox) static_cast<CheckBoxWidget*>(w)->sync();
        else if (k == ControlKind::Frame || k == ControlKind::PictureBox) w->update();
        break;
    case Prop::Text:
        if (k == ControlKind::TextBox) {
            static_cast<TextBoxWidget*>(w)->sync();
        } else if (k == ControlKind::ComboBox) {
            auto* cb = static_cast<QComboBox*>(w);
            if (cb->currentIndex() < 0) cb->setPlaceholderText(toQ(c.text()));
        }
        break;
    case Prop::Value:
        if (k == ControlKind::CheckBox) static_cast<CheckBoxWidget*>(w)->sync();
        else if (k == ControlKind::HScrollBar || k == ControlKind::VScrollBar) static_cast<QScrollBar*>(w)->setValue(c.value());
        break;
    case Prop::Alignment:
        if (k == ControlKind::Label) static_cast<QLabel*>(w)->setAlignment(horizontal(c.alignment()) | Qt::AlignTop);
        else if (k == ControlKind::TextBox) static_cast<QLineEdit*>(w)->setAlignment(horizontal(c.alignment()) | Qt::AlignVCenter);
        break;
    case Prop::BorderStyle:
        if (k == ControlKind::Label) static_cast<QLabel*>(w)->setFrameStyle(c.borderStyle() == 1 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
        else if (k == ControlKind::TextBox) static_cast<QLineEdit*>(w)->setFrame(c.borderStyle() == 1);
        else if (k == ControlKind::Frame || k == ControlKind::PictureBox) w->update();
        else if (k == ControlKind::TreeView) static_cast<QFrame*>(w)->setFrameStyle(c.borderStyle() == 1 ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
        break;
    case Prop::Selection:
        if (k == ControlKind::TextBox) static_cast<TextBoxWidget*>(w)->syncSelection();
        break;
    case Prop::Scroll:
        if (k == ControlKind::HScrollBar || k == ControlKind::VScrollBar) {
            auto* sb = static_cast<QScrollBar*>(w);
            // A minimum above the maximum runs the bar the other way. Scroll bars take the
            // wheel and the keys inverted by default (wheel down, value up); a reversed
            // bar takes them the other way round.
            sb->setRange(std::min(c.scrollMin(), c.scrollMax()), std::max(c.scrollMin(), c.scrollMax()));
            sb->setInvertedAppearance(c.scrollMin() > c.scrollMax());
            sb->setInvertedControls(c.scrollMin() <= c.scrollMax());
            sb->setSingleStep(std::max(1, c.smallChange()));
            sb->setPageStep(std::max(1, c.largeChange()));
            sb->setValue(c.value());
        }
        break;
    case Prop::MaxLength:
        if (k == ControlKind::TextBox) static_cast<QLineEdit*>(w)->setMaxLength(c.maxLength() > 0 ? c.maxLength() : 32767);
        break;
    case Prop::Locked:
        if (k == ControlKind::TextBox) static_cast<QLineEdit*>(w)->setReadOnly(c.locked());
        break;
    case Prop::Buttons:
        if (k == ControlKind::CommandButton) static_cast<QPushButton*>(w)->setDefault(c.isDefault());
        break;
    case Prop::Panels:
        if (k == ControlKind::StatusBar) static_cast<StatusBarWidget*>(w)->sync();
        break;
    case Prop::Tabs:
        if (k == ControlKind::TabStrip) static_cast<TabStripWidget*>(w)->sync();
        break;
    case Prop::Picture:
        if (k == ControlKind::PictureBox) static_cast<PanelWidget*>(w)->sync();
        break;
    case Prop::Items:
        if (k == ControlKind::ComboBox) {
            auto* cb = static_cast<QComboBox*>(w);
            const auto& m = static_cast<ComboBox&>(c);
            bool same = cb->count() == m.listCount();
            for (int i = 0; same && i < cb->count(); ++i) same = cb->itemText(i) == toQ(m.list(i));
            if (!same) {
                cb->clear();
                for (const std::string& s : m.items()) cb->addItem(toQ(s));
            }
            cb->setCurrentIndex(m.listIndex());
            if (m.listIndex() < 0) cb->setPlaceholderText(toQ(m.text()));
        }
        break;
    case Prop::Tag: break;
    }
}

void FormWindow::reparent(Control& c) {
    QWidget* w = widgetFor(&c);
    if (!w) return;
    QWidget* parent = containerWidget(c.container());
    if (w->parentWidget() == parent) return;
    w->setParent(parent);
    applyGeometry(c);
    w->setVisible(c.visible());
    restack(c.container());
}

void FormWindow::restack(const Control* container) {
    if (!form_) return;
    std::vector<Control*> siblings = form_->childrenOf(container);
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Control* a, const Control* b) { return a->zOrder() < b->zOrder(); });
    for (Control* s : siblings)
        if (QWidget* w = widgetFor(s)) w->raise();
}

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
    case FormProp::Visible:
        if (!form_->visible())
            hide();
        else if (shown_)
            show();
        break;
    case FormProp::WindowState: {
        if (!shown_) break;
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
        if (!menusDirty_) {
            menusDirty_ = true;
            QTimer::singleShot(0, this, [this] {
                if (menusDirty_ && form_) rebuildMenus();
            });
        }
        break;
    case FormProp::Closed: {
        allowClose_ = true;
        detach();
        if (!inCloseEvent_) close();
        emit formClosed();
        break;
    }
    }
}

void FormWindow::focusChanged(Control* now) { mirrorFocus(now); }

void FormWindow::mirrorFocus(Control* now) {
    if (!now) return;
    QWidget* w = widgetFor(now);
    if (!w) return;
    if (inFocusEvent_) {
        // Qt is in the middle of a focus change: put the focus back once it is done.
        QPointer<QWidget> pw(w);
        QTimer::singleShot(0, this, [this, pw, now] {
            if (!pw || !form_ || form_->focused() != now) return;
            mirroring_ = true;
            pw->setFocus(Qt::OtherFocusReason);
            mirroring_ = false;
        });
        return;
    }
    QWidget* fw = QApplication::focusWidget();
    if (fw && (fw == w || w->isAncestorOf(fw))) return;
    mirroring_ = true;
    w->setFocus(Qt::OtherFocusReason);
    mirroring_ = false;
}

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
    for (const auto& child : item.items()) {
        MenuItem* mi = child.get();
        QAction* a = nullptr;
        if (mi->isSeparator()) {
            a = menu->addSeparator();
        } else if (!mi->items().empty()) {
            QMenu* sub = menu->addMenu(toQ(mi->caption()));
            sub->setToolTipsVisible(true);
            if (onOpen) QObject::connect(sub, &QMenu::aboutToShow, sub, [mi, onOpen] { onOpen(mi); });
            fillMenu(sub, *mi, actions, onOpen, onClick);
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
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    actions_.clear();
    if (!form_) return;
    if (form_->menus().empty()) {
        if (menuWidget()) menuBar()->clear();
        return;
    }
    QMenuBar* mb = menuBar();
    mb->clear();
    auto onOpen = [this](MenuItem* mi) {
        if (form_) guarded([&] { mi->userOpen(); });
    };
    auto onClick = [this](MenuItem* mi) {
        endLabelEdits();
        if (form_) guarded([&] { mi->userClick(); });
    };
    for (const auto& top : form_->menus()) {
        MenuItem* item = top.get();
        QAction* a = nullptr;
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
    for (const auto& top : form_->menus()) stack.push_back(top.get());
    while (!stack.empty()) {
        MenuItem* mi = stack.back();
        stack.pop_back();
        for (const auto& ch : mi->items()) stack.push_back(ch.get());
        if (mi->isSeparator()) continue;
        std::vector<std::string> keys = mi->otherShortcuts();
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
        if (form_) item->userClick();
    });
}

void FormWindow::endLabelEdits() {
    if (!form_) return;
    std::vector<NodeTreeView*> views;
    for (auto& [c, w] : widgets_)
        if (c->kind() == ControlKind::TreeView) views.push_back(static_cast<NodeTreeView*>(w));
    for (NodeTreeView* v : views) v->commitEdit();
}

// ---------------------------------------------------------------- window geometry

void FormWindow::applyFlags() {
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
    const int bar = (menuWidget() && !form_->menus().empty()) ? menuWidget()->sizeHint().height() : 0;
    const QSize outer(client.width(), client.height() + bar);
    applyingForm_ = true;
    // Only the sizable border lets the user resize the window.
    if (form_->borderStyle != 2)
        setFixedSize(outer);
    else
        resize(outer);
    lastClientPx_ = client;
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
    if (px.width() == twipsToPx(form_->clientWidth(), dx) && px.height() == twipsToPx(form_->clientHeight(), dy)) return;
    const float w = pxToTwips(px.width(), dx) + form_->nonClientWidth();
    const float h = pxToTwips(px.height(), dy) + form_->nonClientHeight();
    Form* f = form_;
    guarded([&] { f->dispatch([&] { f->move(f->left(), f->top(), w, h); }); });
}

void FormWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    if (!form_ || !shown_ || applyingForm_ || !isVisible()) return;
    const int dx = dpiX(), dy = dpiY();
    const QPoint p = pos();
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
    const int16_t state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    if (state == form_->windowState()) return;
    Form* f = form_;
    guarded([&] { f->dispatch([&] { f->setWindowState(state); }); });
}

void FormWindow::showForm() {
    if (!form_) return;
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
    default: r = QRect(); break;
    }
    if (r.isValid()) {
        applyingForm_ = true;
        move(r.topLeft());
        applyingForm_ = false;
    }
    shown_ = true;
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- input

bool FormWindow::requestFocus(Control* c) {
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

bool FormWindow::pressDefault() {
    if (!form_) return false;
    for (Control* c : form_->controls()) {
        if (c->kind() != ControlKind::CommandButton || !c->isDefault() || !c->enabled() || !c->visibleOnForm()) continue;
        guarded([&] { c->userClick(); });
        return true;
    }
    return false;
}

bool FormWindow::pressCancel() {
    if (!form_) return false;
    for (Control* c : form_->controls()) {
        if (c->kind() != ControlKind::CommandButton || !c->isCancel() || !c->enabled() || !c->visibleOnForm()) continue;
        guarded([&] { c->userClick(); });
        return true;
    }
    return false;
}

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
        if (c && c->focusableKind() && c->canFocus() && form_->focused() != c && !requestFocus(c)) return true;
        return false;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Seen once: at the focus widget, or at the window itself when nothing in it has
        // the focus.
        QWidget* fw = QApplication::focusWidget();
        if (w != fw && !(w == this && (!fw || fw->window() != this))) return false;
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
        Control* c = controlFor(w);
        // The tree view's label editor keeps Enter and Esc for itself.
        if (c && c->kind() == ControlKind::TreeView && w != widgetFor(c)) return false;
        if (k->key() == Qt::Key_Escape && plain) return pressCancel();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && plain) {
            // Text boxes and check boxes: their key press runs first.
            if (c && (c->kind() == ControlKind::TextBox || c->kind() == ControlKind::CheckBox)) return false;
            if (c && c->kind() == ControlKind::CommandButton) {
                if (c->enabled()) guarded([&] { c->userClick(); });
                return true;
            }
            return pressDefault();
        }
        return false;
    }
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        // A click gives the focus before the press itself arrives; the press is where the
        // model decides (above), so a mouse focus-in is left to it.
        if (mirroring_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason || reason == Qt::MouseFocusReason)
            return false;
        Control* c = controlFor(w);
        if (!c || !c->focusableKind() || form_->focused() == c) return false;
        inFocusEvent_ = true;
        requestFocus(c);
        inFocusEvent_ = false;
        return false;
    }
    default: return false;
    }
}

void FormWindow::closeEvent(QCloseEvent* e) {
    if (allowClose_ || !form_) {
        e->accept();
        return;
    }
    // Closing asks about unsaved changes: an open rename counts as one.
    endLabelEdits();
    if (!form_) {
        e->accept();
        return;
    }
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

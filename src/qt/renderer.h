// The renderer: one FormWindow shows one Form model as a real window. It creates a widget
// for each control when the control is added, updates it on every property change and
// drops it when the control is removed; user input goes back to the model as model
// events (focus moves through the model's validate rule, Tab through its tab order,
// clicks, keys, edits, resizes and the close box).
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <unordered_map>

#include "winsys/form.h"

class QMenu;
class QAction;
class QShortcut;

namespace frondel {

class NodeTreeView;

class FormWindow : public QMainWindow, public FormObserver {
    Q_OBJECT
public:
    // owner: the window this one belongs to (dialogs), or nullptr.
    explicit FormWindow(Form& form, QWidget* owner = nullptr);
    ~FormWindow() override;

    Form* form() const { return form_; }
    // The area the controls live in (the model's client area).
    QWidget* clientArea() const { return client_; }

    // Places the window by the form's start-up position and shows it. The form's first
    // control in tab order takes the focus when none has it.
    void showForm();

    // The widget that shows a control (nullptr when none).
    QWidget* widgetFor(const Control* c) const;
    Control* controlFor(const QWidget* w) const;
    // The tree view widget of a tree-view control, by name.
    NodeTreeView* treeView(const std::string& name) const;
    // Stops observing the model (the form closed or is going away). Widgets stay until
    // the window is deleted.
    void detach();

    // Enter and Esc: the default and the cancel button.
    bool pressDefault();
    bool pressCancel();
    // Asks the model to move the focus to c (the validate rule may keep it where it is);
    // true when c has the focus now.
    bool requestFocus(Control* c);

    // Fills a Qt menu with the items below `item`. onOpen runs when a sub-menu opens;
    // onClick, when given, when an item is chosen.
    static void fillMenu(QMenu* menu, MenuItem& item, QHash<MenuItem*, QAction*>* actions,
                         const std::function<void(MenuItem*)>& onOpen,
                         const std::function<void(MenuItem*)>& onClick);

    // ---- FormObserver ----
    void controlAdded(Control& c) override;
    void controlRemoved(Control& c) override;
    void propertyChanged(Control& c, Prop what) override;
    void formChanged(Form& f, FormProp what) override;
    void focusChanged(Control* now) override;
    void menuChanged(MenuItem& item) override;

signals:
    // The model form closed.
    void formClosed();

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    QWidget* createWidget(Control& c, QWidget* parent);
    QWidget* containerWidget(const Control* container) const;
    void applyAll(Control& c);
    void apply(Control& c, Prop what);
    void applyGeometry(Control& c);
    void applyFont(Control& c, QWidget* w);
    void applyFocusPolicy(Control& c, QWidget* w);
    void applyAccessible(Control& c, QWidget* w);
    void reparent(Control& c);
    void restack(const Control* container);
    void dropWidget(Control& c);

    void applyFormGeometry();
    void applyFlags();
    void clientResized();
    void rebuildMenus();
    void runShortcut(MenuItem* item);
    // A menu command acts on the document as the user sees it: an open in-place rename
    // is ended first, keeping what was typed.
    void endLabelEdits();

    void moveFocus(bool backwards);
    void mirrorFocus(Control* now);

    int dpiX() const;
    int dpiY() const;

    Form* form_;  // not owned; nullptr once detached
    QWidget* client_;
    std::unordered_map<const Control*, QWidget*> widgets_;
    QHash<const QWidget*, Control*> controls_;
    QHash<MenuItem*, QAction*> actions_;
    QList<QShortcut*> shortcuts_;
    bool menusDirty_ = false;
    bool building_ = false;  // the constructor is making the widgets of existing controls
    bool shown_ = false;
    bool allowClose_ = false;
    bool inCloseEvent_ = false;
    bool inFocusEvent_ = false;
    bool mirroring_ = false;
    bool applyingForm_ = false;
    QSize lastClientPx_;
};

}  // namespace frondel

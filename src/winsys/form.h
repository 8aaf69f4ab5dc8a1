// A window model: its controls in control order, found by name; its size, caption and
// menus; the focus with the validate rule; and the queue of Tab presses that run after
// the current event handler returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "winsys/control.h"
#include "winsys/menu.h"

namespace frondel {

class Form;
class TreeView;

enum class FormProp { Geometry, Caption, Visible, WindowState, Menus, Closed };

// Hears a form's changes (the renderer). The core never waits on an observer.
class FormObserver {
public:
    virtual ~FormObserver() = default;
    virtual void controlAdded(Control& c) { (void)c; }
    virtual void controlRemoved(Control& c) { (void)c; }
    virtual void propertyChanged(Control& c, Prop what) { (void)c; (void)what; }
    virtual void formChanged(Form& f, FormProp what) { (void)f; (void)what; }
    virtual void focusChanged(Control* now) { (void)now; }
    virtual void menuChanged(MenuItem& item) { (void)item; }
};

class Form {
public:
    explicit Form(std::string name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& v);

    // Outer position and size of the window (twips).
    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void setLeft(float v);
    void setTop(float v);
    // Setting a new size raises onResize (which may set the size again).
    void setWidth(float v);
    void setHeight(float v);
    void move(float left, float top, float width, float height);

    // Frame and caption (and menu bar) around the client area, in twips.
    float nonClientWidth() const { return 2 * borderTwips; }
    float nonClientHeight() const;
    float clientWidth() const { return width_ - nonClientWidth(); }
    float clientHeight() const { return height_ - nonClientHeight(); }
    // Sets the outer size from a client size.
    void setClientSize(float width, float height);
    float borderTwips = 45.0f;
    float captionTwips = 345.0f;
    float menuBarTwips = 300.0f;

    // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog.
    int16_t borderStyle = 2;
    bool controlBox = true;
    bool minButton = true;
    bool maxButton = true;
    bool showInTaskbar = true;
    // 0 manual, 1 centre on owner, 2 centre on screen, 3 where the system puts windows.
    int16_t startUpPosition = 3;

    // 0 normal, 1 minimized, 2 maximized.
    int16_t windowState() const { return windowState_; }
    void setWindowState(int16_t v);

    bool visible() const { return visible_; }
    void setVisible(bool v);

    // ---- controls ----
    // Adds a control of a kind under a name (unique on the form, compared without
    // regard to case unless index >= 0 makes it an element of a control array), inside
    // container (nullptr: the form). A name in use throws AppError(err::ControlNameInUse).
    Control& add(ControlKind kind, const std::string& name, Control* container = nullptr,
                 int16_t index = -1);
    template <class T>
    T& addAs(ControlKind kind, const std::string& name, Control* container = nullptr,
             int16_t index = -1) {
        return static_cast<T&>(add(kind, name, container, index));
    }
    // Removes the control and the controls it contains. A missing name throws
    // AppError(err::InvalidCall).
    void remove(const std::string& name, int16_t index = -1);
    // nullptr when missing.
    Control* find(const std::string& name, int16_t index = -1) const;
    // Throws AppError(err::InvalidCall) when missing.
    Control& control(const std::string& name, int16_t index = -1) const;
    // Every control in control order (the order they were added).
    std::vector<Control*> controls() const;
    // The controls directly inside container (nullptr: on the form), in control order.
    std::vector<Control*> childrenOf(const Control* container) const;

    // ---- focus ----
    Control* focused() const { return focused_; }
    // Moves the focus to target: the validate event of the control that has the focus
    // runs first (unless target does not cause validation); a set cancel flag keeps the
    // focus where it is (returns false).
    bool setFocus(Control* target);
    // Moves the focus to the next (or previous) control in tab order that can take it.
    bool focusNext(bool backwards = false);
    // Queues a Tab press: the focus moves on after the current handler returns.
    void queueTab(bool backwards = false);
    int pendingTabs() const { return static_cast<int>(pendingTabs_.size()); }
    // Runs an event handler; when the outermost one returns, the queued Tabs run.
    void dispatch(const std::function<void()>& handler);

    // ---- menus ----
    MenuItem& addMenu(const std::string& name, const std::string& caption);
    const std::vector<std::unique_ptr<MenuItem>>& menus() const { return menus_; }
    // Asks the platform to show item's sub-menu as a pop-up (raises onAboutToShow).
    void popupMenu(MenuItem& item);

    // ---- life ----
    // Runs onLoad once.
    void load();
    bool loaded() const { return loaded_; }
    // Closing by any means: onQueryUnload may cancel (unloadMode 0 close box or code,
    // 1 the program, 2 the system shutting down); then onUnload. Returns true when closed.
    bool close(int16_t unloadMode = 0);
    bool closed() const { return closed_; }
    // Reopening a closed form for another modal use.
    void resetClosed() { closed_ = false; }

    std::function<void()> onLoad;
    std::function<void()> onResize;
    std::function<void(int16_t& cancel, int16_t unloadMode)> onQueryUnload;
    std::function<void()> onUnload;

    void addObserver(FormObserver* o);
    void removeObserver(FormObserver* o);

    // Announcements used by the controls.
    void notifyProperty(Control& c, Prop what);
    void notifyMenu(MenuItem& item);
    // Front and back of the stacking order.
    int32_t nextFrontZ() { return ++zFront_; }
    int32_t nextBackZ() { return --zBack_; }

private:
    void notifyForm(FormProp what);
    void runPendingTabs();
    void removeOne(Control* c);
    // Keeps children_ right when a control moves to another container.
    void relist(Control& c);
    void unlist(const Control* c);
    // Drops the empty slots of removed controls.
    void compact();
    std::string name_, caption_;
    float left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
    int16_t windowState_ = 0;
    bool visible_ = false;
    bool loaded_ = false, closed_ = false;
    bool inResize_ = false;
    // In control order; a removed control leaves an empty slot until the next compact(),
    // so that taking many controls off a large form costs no more than adding them.
    std::vector<std::unique_ptr<Control>> controls_;
    std::unordered_map<const Control*, size_t> slot_;  // control -> its index in controls_
    size_t emptySlots_ = 0;
    // The controls directly inside each container (nullptr: the form), in control order,
    // and the container each control is listed under.
    std::unordered_map<const Control*, std::vector<Control*>> children_;
    std::unordered_map<const Control*, const Control*> listedUnder_;
    std::unordered_map<std::string, Control*> byName_;  // upper-case name + "(" index ")"
    // Upper-case names of control arrays -> number of their elements (a plain control may
    // not take such a name).
    std::unordered_map<std::string, int> arrayNames_;
    Control* focused_ = nullptr;
    std::vector<bool> pendingTabs_;
    int dispatchDepth_ = 0;
    std::vector<std::unique_ptr<MenuItem>> menus_;
    std::vector<FormObserver*> observers_;
    int32_t zFront_ = 0, zBack_ = 0;
};

}  // namespace frondel

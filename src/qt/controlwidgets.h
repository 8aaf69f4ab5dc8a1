// Widgets for the control kinds that need more than a stock Qt widget: the text box with
// the key-press rule, the check box whose clicks go to the model, frames and picture
// boxes, the docked status bar and the tab strip header row.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTabBar>
#include <QWidget>

#include <functional>

namespace frondel {

class Control;
class StatusBar;
class TabStrip;

// Every widget that holds its model control; unbind() is called when the control goes.
class BoundWidget {
public:
    explicit BoundWidget(Control* c) : control_(c) {}
    virtual ~BoundWidget() = default;
    Control* control() const { return control_; }
    virtual void unbind() { control_ = nullptr; }

protected:
    Control* control_;  // not owned; nullptr once the control is removed
};

// A single-line text box. Every typed character (Enter included) goes through the
// model's key-press event first: 0 swallows it, another code is inserted instead.
class TextBoxWidget : public QLineEdit, public BoundWidget {
    Q_OBJECT
public:
    TextBoxWidget(Control& c, QWidget* parent);
    // Enter that the key-press event did not swallow (the window presses its default
    // button).
    std::function<void()> onEnter;
    // The model's text and selection into the widget. The window calls them with the
    // widget's signals blocked, so that they are not taken for the user's.
    void sync();
    void syncSelection();
    // The widget's selection (or cursor position, with no selection) into the model.
    void pushSelection();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The model takes the start and the length one after the other; the echo of the
    // first half must not be written back over the user's selection.
    bool pushingSelection_ = false;
};

// A check box. Typed keys (Enter and Space included) go through the model's key-press
// event first: a swallowed key does nothing, Enter that is not swallowed presses the
// window's default button. With no caption, the focus is drawn around the box itself.
class CheckBoxWidget : public QCheckBox, public BoundWidget {
    Q_OBJECT
public:
    CheckBoxWidget(Control& c, QWidget* parent);
    void sync();
    // Enter that the key-press event did not swallow.
    std::function<void()> onEnter;

protected:
    // A click asks the model for the next state (0 -> 1, 1 or 2 -> 0).
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// Frames and picture boxes: an optional border, a caption on the frame line, a picture
// drawn at the top left, and the controls they contain. The mouse wheel over a frame
// that holds a visible scroll bar turns that bar (the vertical one first).
class PanelWidget : public QWidget, public BoundWidget {
    Q_OBJECT
public:
    PanelWidget(Control& c, QWidget* parent);
    void sync();

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QPixmap picture_;
};

// A status bar docked at the bottom of its parent: panels with fixed widths, a spring
// panel that takes what is left, and panels that fit their text.
class StatusBarWidget : public QWidget, public BoundWidget {
    Q_OBJECT
public:
    StatusBarWidget(StatusBar& c, QWidget* parent);
    void sync();
    void dock();

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    StatusBar* bar() const;
    QObject* watched_ = nullptr;
};

// A tab strip: the header row of tabs and the page border below. The pages themselves
// are frames the program places over the strip; a click on a header tells the model.
class TabStripWidget : public QWidget, public BoundWidget {
    Q_OBJECT
public:
    TabStripWidget(TabStrip& c, QWidget* parent);
    void sync();
    QTabBar* tabBar() const { return bar_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TabStrip* strip() const;
    QTabBar* bar_;
};

}  // namespace frondel

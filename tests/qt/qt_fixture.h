// Shared helpers of the Qt wiring tests: the Qt platform installed for each test, a
// guard that drops a form's window before the form, mouse events with explicit button
// state, and a watcher that answers message boxes.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "qt/qtplatform.h"
#include "qt/renderer.h"
#include "qt/treemodel.h"
#include "qt/treewidget.h"
#include "support/platform.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel::testing {

class QtFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Everything beside the test program, whatever an installed layout would say.
        qp.setFolders(portableFolders(qp.programFolder()));
        setPlatform(&qp);
    }
    void TearDown() override {
        qp.releaseWindows();
        setPlatform(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the form and waits until its window is active.
    FormWindow* showAndWait(Form& form) {
        qp.show(form);
        FormWindow* w = qp.windowFor(form);
        if (w) {
            QApplication::setActiveWindow(w);
            (void)QTest::qWaitForWindowActive(w, 2000);
        }
        return w;
    }

    QtPlatform qp;
};

// A tree view model shown in a bare Qt tree view of 300 x 400 pixels, outside any window
// of the program: for tests of the item model and the view alone.
struct ShownTreeView {
    explicit ShownTreeView(const char* formName = "frmModel") : form(formName) {
        view.resize(300, 400);
        view.show();
    }
    Form form;
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "tv");
    NodeTreeView view{tv, nullptr};
    TreeItemModel& model = *view.itemModel();
};

// Drops the window of a form when it goes out of scope (declare it after the form).
struct WindowGuard {
    QtPlatform& qp;
    const Form& form;
    ~WindowGuard() { qp.releaseWindow(form); }
};

inline void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                      const QPoint& pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// Answers every message box that opens while it lives: by default with the box's default
// button; `answer` may pick another. The texts are kept in order.
class BoxWatcher : public QObject {
public:
    BoxWatcher() {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("frondelSeen").toBool()) return;
            box->setProperty("frondelSeen", true);
            texts << box->text();
            titles << box->windowTitle();
            if (answer) {
                answer(box);
                return;
            }
            if (QPushButton* b = box->defaultButton())
                b->click();
            else
                box->accept();
        });
        timer_.start(10);
    }
    QStringList texts, titles;
    std::function<void(QMessageBox*)> answer;

private:
    QTimer timer_;
};

// Runs fn once the event loop runs again (inside a modal loop that is about to start).
inline void later(std::function<void()> fn, int ms = 0) { QTimer::singleShot(ms, qApp, std::move(fn)); }

}  // namespace frondel::testing

// The tree view widget of a core TreeView: a QTreeView over TreeItemModel. Expanded
// state and selection follow the core both ways; mouse input goes to the core's mouse
// events in twips; the right-button drag is done by hand (drag icon as cursor, drag-over
// and drop events, the drop highlight drawn as an outlined row unlike the selection, the
// view scrolling while the pointer is held near its top or bottom edge); double click,
// Enter and the menu keys go to the core's events; label edits start and end through the
// core.
//
// Qt's tree view lays out its rows by recursing once per level of the branches it shows,
// so the stack of the thread the window runs on bounds how deep a shown branch may go.
// The view takes the stack it finds when it is made and shows nodes down to the depth
// that stack holds (depthLimit); a branch that would open deeper, by any command or
// user input, stays closed and the user is told why in a message box.
#pragma once

#include <QPoint>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <QTreeView>

#include "winsys/treeview.h"

namespace frondel {

class TreeItemModel;

// The stack one shown level of the tree view's layout takes, in bytes: measured at 320 on
// the Qt this program is built with (the Qt tests measure it again), with room for larger
// frames of other builds and styles.
inline constexpr size_t kStackBytesPerLevel = 512;
// Kept free of the stack for everything else the window does (events, painting, dialogs),
// at most half of the stack.
inline constexpr size_t kStackReserveBytes = size_t{1} << 20;

// The bytes of the calling thread's stack below the frame address here (as far as the
// main thread's limit lets its stack grow); 0 when the system does not tell.
size_t stackBelow(std::uintptr_t here);

// The deepest depth (0: the top-level nodes) a tree view made on the calling thread can
// show with the stack that thread has left below the caller.
int32_t shownDepthLimitHere();

class NodeTreeView : public QTreeView {
    Q_OBJECT
public:
    NodeTreeView(TreeView& core, QWidget* parent);
    ~NodeTreeView() override;

    TreeView& core() const { return core_; }
    TreeItemModel* itemModel() const { return model_; }
    // Stops showing the core tree (the control is going away).
    void detach();

    // Opens the in-place editor on a node (the core's start of a label edit).
    bool startEdit(TreeNode* node);
    bool editing() const { return state() == EditingState; }
    // Ends an open in-place edit keeping what was typed, as leaving the editor does (the
    // core's end of a label edit runs). True when an editor was open.
    bool commitEdit();

    // The deepest depth (0: the top-level nodes) this view shows: nodes at this depth are
    // shown closed, whatever the core says.
    int32_t depthLimit() const { return depthLimit_; }
    // Every full layout first closes, in the view, the branches open at the depth limit.
    void doItemsLayout() override;

    // Point of the control (twips) <-> viewport pixels.
    QPoint viewportPoint(float x, float y) const;
    QPointF twipsAt(const QPoint& viewportPos) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Whether the view shows the node: every ancestor is expanded in the core and the node
    // lies within the depth limit.
    bool onScreen(const TreeNode* n) const;
    // Closes in the view the open branches at the depth limit; a report follows when there
    // were any.
    void keepWithinDepthLimit();
    // After the command that opened them: closes in the core the nodes at the depth limit
    // that are open there, and tells the user once.
    void reportDepthLimit();
    void applyExpanded(const QModelIndex& index, bool expanded);
    void applySelection(const QModelIndex& index);
    void applyDrag(bool dragging);
    void resync();
    void userExpanded(const QModelIndex& index, bool expanded);
    void userCurrentChanged(const QModelIndex& current);
    // Runs a core event handler the way a user event does (queued Tabs afterwards).
    void fire(const std::function<void()>& fn);
    void dragMove(const QPoint& pos, Qt::KeyboardModifiers mods);
    // While a drag holds the pointer near the top or bottom edge, the view scrolls.
    void updateDragScroll(const QPoint& pos);
    void dragScrollStep();
    // The pop-up menu asked for by the keyboard, opened at the selected node.
    void menuFromKeyboard();

    TreeView& core_;
    TreeItemModel* model_;  // owned (QObject child)
    bool attached_ = true;
    bool applying_ = false;      // model -> view changes in progress
    bool platformEdit_ = false;  // an edit opened through the core
    bool overrideCursor_ = false;
    // Right-button state: a press happened here, and the pointer moved far enough.
    bool rightDown_ = false;
    bool rightMoved_ = false;
    QPoint pressPos_;
    bool dragInside_ = false;
    int savedScroll_ = 0;
    QTimer dragScroll_;
    int dragScrollBy_ = 0;  // rows per step: negative up, positive down
    QPoint lastDragPos_;    // where the pointer was at the last drag move (viewport)
    int32_t depthLimit_;
    bool depthReportDue_ = false;
};

}  // namespace frondel

#include "qt/treewidget.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "qt/convert.h"
#include "qt/pictures.h"
#include "qt/qtplatform.h"
#include "qt/treemodel.h"
#include "support/platform.h"
#include "support/vbstring.h"
#include "winsys/form.h"

namespace frondel {

namespace {

// The in-place name editor speaks as what it edits from the moment it takes the focus.
class NodeNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) editor->setAccessibleName(QStringLiteral("Node name"));
        return editor;
    }
};

int16_t buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int16_t buttonsOf(Qt::MouseButtons bs) {
    int16_t r = 0;
    if (bs & Qt::LeftButton) r |= 1;
    if (bs & Qt::RightButton) r |= 2;
    if (bs & Qt::MiddleButton) r |= 4;
    return r;
}

int16_t shiftOf(Qt::KeyboardModifiers m) {
    int16_t r = 0;
    if (m & Qt::ShiftModifier) r |= 1;
    if (m & Qt::ControlModifier) r |= 2;
    if (m & Qt::AltModifier) r |= 4;
    return r;
}

QCursor dragCursor(const std::string& icon) {
    QPixmap pm = picturePixmap(icon);
    if (pm.isNull()) return QCursor(Qt::DragMoveCursor);
    if (pm.width() < 32) pm = pm.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QCursor(pm, pm.width() / 2, pm.height() / 2);
}

}  // namespace

size_t stackBelow(std::uintptr_t here) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    const auto bottom = reinterpret_cast<std::uintptr_t>(low);
    if (!known || here <= bottom || here - bottom > size) return 0;
    return here - bottom;
}

int32_t shownDepthLimitHere() {
    // The stack left between here and the low end of the thread's stack. When it cannot be
    // known, nothing is limited.
    const size_t room = stackBelow(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    if (room == 0) return std::numeric_limits<int32_t>::max();
    const size_t levels = (room - std::min(kStackReserveBytes, room / 2)) / kStackBytesPerLevel;
    return static_cast<int32_t>(std::min<size_t>(levels, std::numeric_limits<int32_t>::max()));
}

NodeTreeView::NodeTreeView(TreeView& core, QWidget* parent)
    : QTreeView(parent), core_(core), model_(new TreeItemModel(core, this)), depthLimit_(shownDepthLimitHere()) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new NodeNameDelegate(this));
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setMouseTracking(true);
    setAnimated(false);
    // A double click on a node opens its edit dialog; the branch sign still expands.
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(true);
    dragScroll_.setInterval(50);
    connect(&dragScroll_, &QTimer::timeout, this, &NodeTreeView::dragScrollStep);
    setModel(model_);

    connect(model_, &TreeItemModel::nodeExpandedChanged, this, &NodeTreeView::applyExpanded);
    connect(model_, &TreeItemModel::coreSelectionChanged, this, &NodeTreeView::applySelection);
    connect(model_, &TreeItemModel::coreDropHighlightChanged, this, [this] { viewport()->update(); });
    connect(model_, &TreeItemModel::coreDragChanged, this, &NodeTreeView::applyDrag);
    connect(model_, &TreeItemModel::modelAboutToBeReset, this, [this] { savedScroll_ = verticalScrollBar()->value(); });
    connect(model_, &TreeItemModel::resynced, this, &NodeTreeView::resync);
    // A moved node that is the current one stays in sight at its new place, once the
    // command that moved it has also opened what it went into.
    connect(
        model_, &QAbstractItemModel::rowsMoved, this,
        [this] {
            const QModelIndex current = currentIndex();
            if (current.isValid() && onScreen(TreeItemModel::nodeOf(current))) scrollTo(current);
        },
        Qt::QueuedConnection);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { userExpanded(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { userExpanded(i, false); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { userCurrentChanged(current); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        TreeNode* n = TreeItemModel::nodeOf(i);
        if (!n || !attached_ || !core_.onNodeClick) return;
        fire([&] { core_.onNodeClick(n); });
    });

    core_.hitTester = [this](float x, float y) -> TreeNode* {
        const QPoint vp = viewportPoint(x, y);
        if (!viewport()->rect().contains(vp)) return nullptr;
        return TreeItemModel::nodeOf(indexAt(vp));
    };
    resync();
}

NodeTreeView::~NodeTreeView() { detach(); }

void NodeTreeView::detach() {
    if (!attached_) return;
    attached_ = false;
    applyDrag(false);
    core_.hitTester = nullptr;
    model_->detach();
}

QPoint NodeTreeView::viewportPoint(float x, float y) const {
    return QPoint(twipsToPx(x, layoutDpiX(this)), twipsToPx(y, layoutDpiY(this))) - viewport()->pos();
}

QPointF NodeTreeView::twipsAt(const QPoint& viewportPos) const {
    const QPoint p = viewportPos + viewport()->pos();
    return QPointF(pxToTwips(p.x(), layoutDpiX(this)), pxToTwips(p.y(), layoutDpiY(this)));
}

void NodeTreeView::fire(const std::function<void()>& fn) {
    if (!attached_) return;
    Form& form = core_.form();
    guarded([&] { form.dispatch(fn); });
}

// A node is on screen when every ancestor is expanded and it lies within the depth
// limit. QTreeView::scrollTo expands the ancestors of what it scrolls to; the core alone
// decides what is expanded, so only nodes already shown are scrolled to.
bool NodeTreeView::onScreen(const TreeNode* n) const {
    if (!n) return false;
    int32_t depth = 0;
    for (const TreeNode* p = n->parent(); p; p = p->parent())
        if (!p->expanded() || ++depth > depthLimit_) return false;
    return true;
}

// ---------------------------------------------------------------- depth limit

void NodeTreeView::doItemsLayout() {
    keepWithinDepthLimit();
    QTreeView::doItemsLayout();
}

void NodeTreeView::keepWithinDepthLimit() {
    if (!attached_) return;
    // Only the open branches are walked: what the layout is about to recurse into.
    std::vector<std::pair<const TreeNode*, int32_t>> open;
    for (const TreeNode* n : core_.topLevel()) open.emplace_back(n, 0);
    bool closed = false;
    const bool wasApplying = applying_;
    applying_ = true;
    while (!open.empty()) {
        const auto [n, depth] = open.back();
        open.pop_back();
        if (n->childCount() == 0) continue;
        const QModelIndex index = model_->indexOf(n);
        if (!isExpanded(index)) continue;
        if (depth < depthLimit_) {
            for (const TreeNode* c : n->children()) open.emplace_back(c, depth + 1);
            continue;
        }
        // With a full layout marked as due, the view only records the closed state here;
        // the layout that follows (this one) lays the rows out once.
        if (!closed) scheduleDelayedItemsLayout();
        collapse(index);
        closed = true;
    }
    applying_ = wasApplying;
    if (closed && !depthReportDue_) {
        depthReportDue_ = true;
        QTimer::singleShot(0, this, &NodeTreeView::reportDepthLimit);
    }
}

void NodeTreeView::reportDepthLimit() {
    depthReportDue_ = false;
    if (!attached_) return;
    // The nodes at the limit that the core holds open, below open branches. Deeper open
    // nodes stay as they are: they are out of sight below a closed one.
    std::vector<TreeNode*> atLimit;
    std::vector<std::pair<TreeNode*, int32_t>> open;
    for (TreeNode* n : core_.topLevel()) open.emplace_back(n, 0);
    while (!open.empty()) {
        const auto [n, depth] = open.back();
        open.pop_back();
        if (!n->expanded() || n->childCount() == 0) continue;
        if (depth >= depthLimit_) {
            atLimit.push_back(n);
            continue;
        }
        for (TreeNode* c : n->children()) open.emplace_back(c, depth + 1);
    }
    if (atLimit.empty()) return;
    fire([&] {
        for (TreeNode* n : atLimit) n->setExpanded(false);
    });
    const std::string levels = str::formatPattern(static_cast<double>(depthLimit_), "#,##0", platform().separators());
    guarded([&] {
        msgBox("This window shows a tree down to " + levels +
                   " levels below its root and no deeper: the editor did not get the memory for a larger stack. "
                   "Deeper branches stay closed; the tree keeps all their nodes, and saving writes them.",
               MsgButtons::OK, MsgIcon::Exclamation);
    });
}

// ---------------------------------------------------------------- core -> view

void NodeTreeView::applyExpanded(const QModelIndex& index, bool expanded) {
    if (!index.isValid()) return;
    applying_ = true;
    // With a full relayout pending the view only records the state, so that a long run
    // of expansions costs one layout instead of one per node.
    scheduleDelayedItemsLayout();
    setExpanded(index, expanded);
    applying_ = false;
}

void NodeTreeView::applySelection(const QModelIndex& index) {
    applying_ = true;
    // Scrolling follows the user's own moves only (see onScreen()).
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (onScreen(TreeItemModel::nodeOf(index))) scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    setAutoScroll(autoScrolls);
    applying_ = false;
}

void NodeTreeView::applyDrag(bool dragging) {
    if (!dragging) {
        dragScroll_.stop();
        dragScrollBy_ = 0;
    }
    if (dragging && attached_ && !overrideCursor_) {
        QApplication::setOverrideCursor(dragCursor(core_.dragIcon()));
        overrideCursor_ = true;
    } else if (!dragging && overrideCursor_) {
        QApplication::restoreOverrideCursor();
        overrideCursor_ = false;
    }
}

void NodeTreeView::resync() {
    if (!attached_) return;
    applying_ = true;
    scheduleDelayedItemsLayout();
    core_.forEach([this](TreeNode* n) {
        if (n->expanded()) setExpanded(model_->indexOf(n), true);
    });
    applying_ = false;
    applySelection(model_->indexOf(core_.selectedItem()));
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(savedScroll_);
    viewport()->update();
}

// ---------------------------------------------------------------- view -> core

void NodeTreeView::userExpanded(const QModelIndex& index, bool expanded) {
    if (applying_) return;
    TreeNode* n = TreeItemModel::nodeOf(index);
    if (!n) return;
    fire([&] { n->setExpanded(expanded); });
}

void NodeTreeView::userCurrentChanged(const QModelIndex& current) {
    if (applying_ || !attached_) return;
    TreeNode* n = TreeItemModel::nodeOf(current);
    fire([&] { core_.setSelectedItem(n); });
}

// ---------------------------------------------------------------- mouse

void NodeTreeView::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const QPointF t = twipsAt(pos);
    const int16_t button = buttonOf(e->button());
    if (attached_ && core_.onMouseDown)
        fire([&] { core_.onMouseDown(button, shiftOf(e->modifiers()), static_cast<float>(t.x()), static_cast<float>(t.y())); });
    if (e->button() == Qt::RightButton) {
        // The right button starts drags and menus; the core selects the node it hits.
        rightDown_ = true;
        rightMoved_ = false;
        pressPos_ = pos;
        e->accept();
        return;
    }
    QTreeView::mousePressEvent(e);
}

void NodeTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    const QPointF t = twipsAt(pos);
    if (attached_ && core_.onMouseDown)
        fire([&] { core_.onMouseDown(buttonOf(e->button()), shiftOf(e->modifiers()), static_cast<float>(t.x()), static_cast<float>(t.y())); });
    // Only a double click on a node's own row part counts: one on the branch sign left of
    // it is the expand click of the sign.
    const QModelIndex at = indexAt(pos);
    const bool onNode = at.isValid() && pos.x() >= visualRect(at).left();
    QTreeView::mouseDoubleClickEvent(e);
    if (onNode && e->button() == Qt::LeftButton && attached_ && core_.onDblClick) fire([&] { core_.onDblClick(); });
}

void NodeTreeView::keyPressEvent(QKeyEvent* e) {
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (attached_ && state() != EditingState && plain) {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            int16_t left = 13;
            Control& c = core_;
            guarded([&] { left = c.userKeyPress(13); });
            if (left == 0) {
                e->accept();
                return;
            }
        } else if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
            menuFromKeyboard();
            e->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(e);
}

void NodeTreeView::contextMenuEvent(QContextMenuEvent* e) {
    // The Menu key; a right click is handled by the mouse events above.
    if (e->reason() == QContextMenuEvent::Keyboard && state() != EditingState) {
        menuFromKeyboard();
        e->accept();
        return;
    }
    e->ignore();
}

void NodeTreeView::menuFromKeyboard() {
    if (!attached_ || !core_.onMenuKey) return;
    // The menu opens at the selected node when it is on screen, else at the view's corner.
    QPoint at = viewport()->mapToGlobal(QPoint(0, 0));
    const QModelIndex idx = model_->indexOf(core_.selectedItem());
    if (idx.isValid() && onScreen(core_.selectedItem())) {
        const QRect r = visualRect(idx);
        if (viewport()->rect().intersects(r)) at = viewport()->mapToGlobal(QPoint(r.left() + 8, r.bottom()));
    }
    auto* qp = dynamic_cast<QtPlatform*>(&platform());
    if (qp) qp->popupNextAt(at);
    fire([&] { core_.onMenuKey(); });
    if (qp) qp->popupNextAt(std::nullopt);
}

void NodeTreeView::dragMove(const QPoint& pos, Qt::KeyboardModifiers mods) {
    (void)mods;
    const QPointF t = twipsAt(pos);
    const bool inside = viewport()->rect().contains(pos);
    if (!core_.onDragOver) {
        dragInside_ = inside;
        return;
    }
    const float x = static_cast<float>(t.x()), y = static_cast<float>(t.y());
    lastDragPos_ = pos;
    updateDragScroll(pos);
    if (inside) {
        const int16_t state = dragInside_ ? 2 : 0;
        dragInside_ = true;
        fire([&] { core_.onDragOver(x, y, state); });
    } else if (dragInside_) {
        dragInside_ = false;
        fire([&] { core_.onDragOver(x, y, 1); });
    }
}

void NodeTreeView::updateDragScroll(const QPoint& pos) {
    // The edge zones: a row high at the top and at the bottom of the visible rows, inside
    // the view or just outside it.
    const int zone = std::max(8, sizeHintForRow(0) > 0 ? sizeHintForRow(0) : fontMetrics().height());
    const QRect vp = viewport()->rect();
    const bool across = pos.x() >= vp.left() - zone && pos.x() <= vp.right() + zone;
    int by = 0;
    if (across && pos.y() < vp.top() + zone && pos.y() >= vp.top() - 2 * zone) by = -1;
    else if (across && pos.y() > vp.bottom() - zone && pos.y() <= vp.bottom() + 2 * zone) by = 1;
    dragScrollBy_ = by;
    if (by == 0)
        dragScroll_.stop();
    else if (!dragScroll_.isActive())
        dragScroll_.start();
}

void NodeTreeView::dragScrollStep() {
    if (!attached_ || !core_.dragging() || dragScrollBy_ == 0) {
        dragScroll_.stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + dragScrollBy_ * std::max(1, bar->singleStep()));
    // The node under the still pointer changed: the core hears a drag-over there.
    if (bar->value() != before) dragMove(lastDragPos_, QApplication::keyboardModifiers());
}

void NodeTreeView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (attached_ && core_.dragging()) {
        dragMove(pos, e->modifiers());
        return;
    }
    if (rightDown_ && !rightMoved_) {
        // A right click that wobbles a pixel is still a click, not a drag.
        if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
        rightMoved_ = true;
    }
    const QPointF t = twipsAt(pos);
    if (attached_ && core_.onMouseMove)
        fire([&] { core_.onMouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), static_cast<float>(t.x()), static_cast<float>(t.y())); });
    if (attached_ && core_.dragging()) {
        // The drag began here: the pointer enters the control at once.
        dragInside_ = false;
        dragMove(pos, e->modifiers());
        return;
    }
    if (!(e->buttons() & Qt::RightButton)) QTreeView::mouseMoveEvent(e);
}

void NodeTreeView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const QPointF t = twipsAt(pos);
    const float x = static_cast<float>(t.x()), y = static_cast<float>(t.y());
    const int16_t shift = shiftOf(e->modifiers());
    if (e->button() == Qt::RightButton) {
        rightDown_ = false;
        if (attached_ && core_.dragging()) {
            // The drop ends the drag; a release outside the control drops nothing.
            if (viewport()->rect().contains(pos)) {
                if (core_.onDragDrop) fire([&] { core_.onDragDrop(x, y); });
            } else if (dragInside_ && core_.onDragOver) {
                fire([&] { core_.onDragOver(x, y, 1); });
            }
            dragInside_ = false;
            if (attached_ && core_.dragging()) core_.endDrag();
            e->accept();
            return;
        }
        if (attached_ && core_.onMouseUp) fire([&] { core_.onMouseUp(2, shift, x, y); });
        e->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(e);
    if (attached_ && core_.onMouseUp) fire([&] { core_.onMouseUp(buttonOf(e->button()), shift, x, y); });
}

// ---------------------------------------------------------------- label edit

bool NodeTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!platformEdit_ && (trigger == AllEditTriggers || trigger == EditKeyPressed)) {
        // F2, or a slow second click on the selected node: the core decides (its
        // before-edit event may refuse) and opens the editor through the platform.
        TreeNode* n = TreeItemModel::nodeOf(index);
        if (!n || !attached_) return false;
        fire([&] { core_.startLabelEdit(n); });
        return true;
    }
    return QTreeView::edit(index, trigger, event);
}

bool NodeTreeView::commitEdit() {
    if (state() != EditingState) return false;
    // The open editor is the viewport's child that has the focus, or else its only
    // visible child (no other widgets live on the viewport).
    QWidget* editor = nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && !editor; w = w->parentWidget())
        if (w->parentWidget() == viewport()) editor = w;
    if (!editor)
        for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) editor = w;
    if (!editor) return false;
    QPointer<QWidget> guard(editor);
    commitData(editor);
    if (guard) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool NodeTreeView::startEdit(TreeNode* node) {
    const QModelIndex idx = model_->indexOf(node);
    if (!idx.isValid() || !onScreen(node)) return false;
    // The in-place line editor keeps at most 32,767 characters and would commit a longer
    // name cut short: such a name is not edited in place (the edit dialog keeps it).
    constexpr qsizetype kLineEditorChars = 32767;
    if (node->text().size() > static_cast<size_t>(kLineEditorChars) && toQ(node->text()).size() > kLineEditorChars)
        return false;
    scrollTo(idx);
    platformEdit_ = true;
    const bool ok = QTreeView::edit(idx, AllEditTriggers, nullptr);
    platformEdit_ = false;
    return ok;
}

// ---------------------------------------------------------------- drawing

void NodeTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QTreeView::drawRow(painter, option, index);
    if (attached_ && core_.dropHighlight() && TreeItemModel::nodeOf(index) == core_.dropHighlight()) {
        // The drop target: a tinted row inside a frame, never the filled row of the
        // selection, so that the node dragged and the node it would go to stay apart.
        QColor frame = palette().color(QPalette::Highlight);
        QColor tint = frame;
        tint.setAlpha(48);
        const QRect r = option.rect.adjusted(1, 0, -2, -1);
        painter->save();
        painter->fillRect(r, tint);
        painter->setPen(QPen(frame, 2, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
        painter->restore();
    }
}

}  // namespace frondel

#include "qt/treemodel.h"

#include <QBrush>
#include <QColor>

#include "qt/convert.h"
#include "qt/pictures.h"
#include "support/displaytext.h"

namespace frondel {

TreeItemModel::TreeItemModel(TreeView& tree, QObject* parent) : QAbstractItemModel(parent), tree_(&tree) {
    tree_->addObserver(this);
}

TreeItemModel::~TreeItemModel() { detach(); }

void TreeItemModel::detach() {
    if (!tree_) return;
    // A reset may already be open (inside a batch); it is closed here.
    const bool open = batchReset_ || resetDepth_ > 0;
    if (!open) beginResetModel();
    tree_->removeObserver(this);
    tree_ = nullptr;
    batchReset_ = false;
    resetDepth_ = 0;
    moving_ = false;
    endResetModel();
}

TreeNode* TreeItemModel::nodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeItemModel::indexOf(const TreeNode* node) const {
    if (!node || !tree_) return QModelIndex();
    return createIndex(node->row(), 0, const_cast<TreeNode*>(node));
}

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (!tree_ || column != 0 || row < 0) return QModelIndex();
    if (!parent.isValid()) {
        const auto& top = tree_->topLevel();
        if (row >= static_cast<int>(top.size())) return QModelIndex();
        return createIndex(row, 0, top[static_cast<size_t>(row)]);
    }
    if (parent.column() != 0) return QModelIndex();
    const TreeNode* p = nodeOf(parent);
    if (row >= p->childCount()) return QModelIndex();
    return createIndex(row, 0, p->child(row));
}

QModelIndex TreeItemModel::parent(const QModelIndex& child) const {
    const TreeNode* n = nodeOf(child);
    if (!n || !tree_) return QModelIndex();
    return indexOf(n->parent());
}

int TreeItemModel::rowCount(const QModelIndex& parent) const {
    if (!tree_) return 0;
    if (!parent.isValid()) return static_cast<int>(tree_->topLevel().size());
    if (parent.column() != 0) return 0;
    return nodeOf(parent)->childCount();
}

int TreeItemModel::columnCount(const QModelIndex& parent) const {
    (void)parent;
    return 1;
}

bool TreeItemModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TreeItemModel::data(const QModelIndex& index, int role) const {
    const TreeNode* n = nodeOf(index);
    if (!n || !tree_) return QVariant();
    switch (role) {
    // A row shows a long name cut short; the editor gets the whole name.
    case Qt::DisplayRole: return toQ(displayText(n->text()));
    case Qt::EditRole: return toQ(n->text());
    case Qt::DecorationRole: {
        QIcon icon = nodeDecoration(tree_->imageList, n->image());
        if (icon.isNull()) return QVariant();
        return icon;
    }
    case HighlightRole: return tree_->highlighted(n);
    case Qt::AccessibleDescriptionRole: {
        // What a screen reader says after the name: the level, the place among the
        // siblings and, for a branch, whether it is open.
        int level = 1;
        for (const TreeNode* p = n->parent(); p; p = p->parent()) ++level;
        QString text = QStringLiteral("level %1, %2 of %3").arg(level).arg(index.row() + 1).arg(rowCount(index.parent()));
        if (n->childCount() > 0) text += n->expanded() ? QStringLiteral(", expanded") : QStringLiteral(", collapsed");
        return text;
    }
    case Qt::BackgroundRole:
        // A soft yellow behind the matches, readable with the desktop's text colour.
        if (tree_->highlighted(n)) return QBrush(QColor(255, 236, 140));
        return QVariant();
    default: return QVariant();
    }
}

bool TreeItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TreeNode* n = nodeOf(index);
    if (!n || !tree_ || role != Qt::EditRole) return false;
    TreeView* tree = tree_;
    const std::string text = fromQ(value.toString());
    guarded([&] { tree->userEndLabelEdit(n, text); });
    return true;
}

Qt::ItemFlags TreeItemModel::flags(const QModelIndex& index) const {
    if (!nodeOf(index) || !tree_) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (tree_->labelEdit) f |= Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------- notifications

void TreeItemModel::beginInsert(TreeNode* parent, int32_t row) {
    if (batchReset_ || resetDepth_) return;
    beginInsertRows(indexOf(parent), row, row);
}

void TreeItemModel::endInsert(TreeNode* node) {
    (void)node;
    if (batchReset_ || resetDepth_) return;
    endInsertRows();
}

void TreeItemModel::beginRemove(TreeNode* node) {
    if (batchReset_ || resetDepth_) return;
    beginRemoveRows(indexOf(node->parent()), node->row(), node->row());
}

void TreeItemModel::endRemove(TreeNode* parent, int32_t row) {
    (void)parent;
    (void)row;
    if (batchReset_ || resetDepth_) return;
    endRemoveRows();
}

int TreeItemModel::moveDestination(const TreeNode* node, const TreeNode* newParent, int32_t row) {
    // The core names the row the node will have after the move; Qt wants the row, among
    // the destination's children before the move, that the node goes in front of. Within
    // one parent a move down must count the node's own old place too: from row r to row
    // f > r is "before the child now at f + 1".
    if (newParent == node->parent() && row > node->row()) return row + 1;
    return row;
}

void TreeItemModel::beginMove(TreeNode* node, TreeNode* newParent, int32_t row) {
    moving_ = false;
    if (batchReset_ || resetDepth_) return;
    const int dest = moveDestination(node, newParent, row);
    // The core never announces a move that ends where it started, the only kind Qt
    // refuses; if one came, no end would follow.
    moving_ = beginMoveRows(indexOf(node->parent()), node->row(), node->row(), indexOf(newParent), dest);
    Q_ASSERT(moving_);
}

void TreeItemModel::endMove(TreeNode* node) {
    (void)node;
    if (!moving_) return;
    moving_ = false;
    endMoveRows();
}

namespace {

// The parent whose rows a reorder changes, as layout signals name it (none: the top level).
QList<QPersistentModelIndex> reorderedParents(const QModelIndex& parent) {
    if (!parent.isValid()) return {};
    return {QPersistentModelIndex(parent)};
}

}  // namespace

void TreeItemModel::beginReorder(TreeNode* parent) {
    reordering_ = false;
    if (batchReset_ || resetDepth_) return;
    reordering_ = true;
    emit layoutAboutToBeChanged(reorderedParents(indexOf(parent)), QAbstractItemModel::VerticalSortHint);
}

void TreeItemModel::endReorder(TreeNode* parent) {
    if (!reordering_) return;
    reordering_ = false;
    // A persistent index names its node; of the reordered children only the rows changed.
    QModelIndexList from, to;
    for (const QModelIndex& i : persistentIndexList()) {
        TreeNode* n = nodeOf(i);
        if (n && n->parent() == parent && i.row() != n->row()) {
            from << i;
            to << createIndex(n->row(), i.column(), n);
        }
    }
    changePersistentIndexList(from, to);
    emit layoutChanged(reorderedParents(indexOf(parent)), QAbstractItemModel::VerticalSortHint);
}

void TreeItemModel::beginReset() {
    if (batchReset_) return;
    if (resetDepth_++ == 0) beginResetModel();
}

void TreeItemModel::endReset() {
    if (batchReset_ || resetDepth_ == 0) return;
    if (--resetDepth_ == 0) {
        endResetModel();
        emit resynced();
    }
}

void TreeItemModel::beginBatch() {
    if (batchReset_ || resetDepth_) return;
    batchReset_ = true;
    beginResetModel();
}

void TreeItemModel::endBatch() {
    if (!batchReset_) return;
    batchReset_ = false;
    endResetModel();
    emit resynced();
}

void TreeItemModel::nodeChanged(TreeNode* node, NodeProp what) {
    if (batchReset_ || resetDepth_) return;
    const QModelIndex idx = indexOf(node);
    switch (what) {
    case NodeProp::Text: emit dataChanged(idx, idx, {Qt::DisplayRole, Qt::EditRole}); break;
    case NodeProp::Image: emit dataChanged(idx, idx, {Qt::DecorationRole}); break;
    case NodeProp::Expanded:
        emit nodeExpandedChanged(idx, node->expanded());
        emit dataChanged(idx, idx, {Qt::AccessibleDescriptionRole});
        break;
    case NodeProp::Tag:
    case NodeProp::Type: break;
    }
}

void TreeItemModel::selectionChanged(TreeNode* node) {
    if (batchReset_ || resetDepth_) return;
    emit coreSelectionChanged(indexOf(node));
}

void TreeItemModel::dropHighlightChanged(TreeNode* node) {
    if (batchReset_ || resetDepth_) return;
    emit coreDropHighlightChanged(indexOf(node));
}

void TreeItemModel::dragChanged(bool dragging) { emit coreDragChanged(dragging); }

void TreeItemModel::highlightChanged(const std::vector<TreeNode*>& nodes) {
    // Inside a batch or reset the rows are read anew at its end.
    if (batchReset_ || resetDepth_) return;
    for (TreeNode* n : nodes) {
        const QModelIndex idx = indexOf(n);
        emit dataChanged(idx, idx, {Qt::BackgroundRole, HighlightRole});
    }
}

}  // namespace frondel

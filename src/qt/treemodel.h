// The item-model adapter over a core TreeView and the document it shows. The document is
// the only copy of the nodes: an index carries a TreeNode* in its internal pointer and
// nothing is copied. The document's notifications, passed on by the view, become one to
// one row insertions, removals, moves, layout changes and data changes; a batch (an Open,
// a reader filling the tree) is one reset.
#pragma once

#include <QAbstractItemModel>

#include "winsys/treeview.h"

namespace frondel {

class TreeItemModel : public QAbstractItemModel, public TreeObserver {
    Q_OBJECT
public:
    // True for a node the core marks as a search match (TreeView::highlighted); such a
    // row's BackgroundRole is the highlight colour.
    static constexpr int HighlightRole = Qt::UserRole + 1;

    explicit TreeItemModel(TreeView& tree, QObject* parent = nullptr);
    ~TreeItemModel() override;

    // Stops observing: the model then shows no rows. Called before the core tree goes.
    void detach();
    TreeView* tree() const { return tree_; }

    QModelIndex indexOf(const TreeNode* node) const;
    static TreeNode* nodeOf(const QModelIndex& index);
    // The destination row beginMoveRows wants for a core move of node to child number
    // row of newParent (the row it has after the move).
    static int moveDestination(const TreeNode* node, const TreeNode* newParent, int32_t row);

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // An edited label goes to the core's end-of-edit event, which decides the text.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // ---- TreeObserver ----
    void beginInsert(TreeNode* parent, int32_t row) override;
    void endInsert(TreeNode* node) override;
    void beginRemove(TreeNode* node) override;
    void endRemove(TreeNode* parent, int32_t row) override;
    void beginMove(TreeNode* node, TreeNode* newParent, int32_t row) override;
    void endMove(TreeNode* node) override;
    void beginReorder(TreeNode* parent) override;
    void endReorder(TreeNode* parent) override;
    void beginReset() override;
    void endReset() override;
    void beginBatch() override;
    void endBatch() override;
    void nodeChanged(TreeNode* node, NodeProp what) override;
    void selectionChanged(TreeNode* node) override;
    void dropHighlightChanged(TreeNode* node) override;
    void dragChanged(bool dragging) override;
    void highlightChanged(const std::vector<TreeNode*>& nodes) override;

signals:
    // The core changed a node's expanded state (outside a batch).
    void nodeExpandedChanged(const QModelIndex& index, bool expanded);
    // The core's selection changed (outside a batch); invalid index for none.
    void coreSelectionChanged(const QModelIndex& index);
    void coreDropHighlightChanged(const QModelIndex& index);
    void coreDragChanged(bool dragging);
    // A reset or a batch ended: views re-read expanded state and selection.
    void resynced();

private:
    TreeView* tree_;  // not owned; nullptr once detached
    bool batchReset_ = false;
    bool moving_ = false;  // a beginMoveRows is open
    bool reordering_ = false;  // a layoutAboutToBeChanged of a reorder is open
    int resetDepth_ = 0;
};

}  // namespace frondel

#pragma once

#include <QAbstractItemModel>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/DirectoryNode.h"

namespace spanwell {

class OstrelStore;

// The Browse by size table: the shared, immutable size tree itself as an
// outline of five columns, the tree's root the one top row. Nothing of the
// tree is copied: a row is a small entry that points at its node and its
// parent's entry, made the first time the view asks for that row, so only
// the folders a person opens cost anything. Children keep the tree's order.
// Sizes and shares are read from the store as each cell is drawn.
class BrowseTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { nameColumn, sizeColumn, shareColumn, filesColumn, modifiedColumn, columnCount_ };
    enum Role {
        idRole = Qt::UserRole + 1,  // QByteArray: the node's id, its raw bytes
        shareRole,                  // double: share of the parent folder in percent
        shareColorRole,             // int: the NamedColor of the share
        isFileRole,                 // bool: no child list (drawn as a dot)
    };

    explicit BrowseTreeModel(const OstrelStore& store, QObject* parent = nullptr);
    ~BrowseTreeModel() override;

    // Shows `root`'s tree. The same tree changes nothing; another one resets
    // the model (the view puts back what was open and selected).
    void setTree(NodePtr root);
    const NodePtr& tree() const { return tree_; }

    // The row of the node with `id`; invalid when the tree does not hold it.
    QModelIndex indexOf(std::string_view id) const;
    const DirectoryNode* nodeAt(const QModelIndex& index) const;
    // How many rows have been made since the tree was set (for tests).
    size_t rowsMade() const { return rowsMade_; }
    std::string idAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Entry;
    Entry* entryOf(const QModelIndex& index) const;
    Entry* childEntry(Entry& parent, int row) const;
    QVariant displayText(const Entry& entry, int column) const;
    double share(const Entry& entry) const;

    const OstrelStore& store_;
    NodePtr tree_;
    // Above the tree's root: its one child is the root's entry.
    std::unique_ptr<Entry> top_;
    mutable size_t rowsMade_ = 0;
};

}  // namespace spanwell

#pragma once

#include <QAbstractItemModel>
#include <vector>

#include "model/PlanRecords.h"

namespace spanwell {

// The duplicate groups the list shows, as a tree: one top-level row per
// group, in the store's order, with its copies as child rows in the group's
// order. One column; the delegate lays the row out from the roles below.
class DuplicateGroupsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        // Groups.
        groupIdRole = Qt::UserRole + 1,
        subtitleRole,      // "<n> copies · identical SHA-256"
        eachRole,          // "<size> each"
        extraBytesRole,    // the extra copies' bytes as text
        swatchRole,        // the NamedColor of the group's swatch, as an int
        // Copies (the display role is the path with the home folder as "~").
        pathRole,          // the raw path, for revealing it
        dateRole,          // "Mar 2024"
        isKeeperRole,      // bool
        pillRole,          // "Keep" or "Trash"
    };

    explicit DuplicateGroupsModel(QObject* parent = nullptr);

    // Shows `groups`; a list equal to the one shown changes nothing.
    void setGroups(std::vector<DuplicateGroup> groups);
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    // The group row of `id`; invalid when no shown group has it.
    QModelIndex groupIndex(const std::string& id) const;
    static bool isGroup(const QModelIndex& index) { return index.isValid() && index.internalId() == 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<DuplicateGroup> groups_;
};

}  // namespace spanwell

/*
 * Holds its own copy of the groups and exposes them as a two-level tree. An index's internal id
 * tells what it is: 0 marks a group, and any other value is the copy's group row plus one. From
 * that, parent() can rebuild the group index without storing pointers. data answers group roles
 * from the group, and copy roles from the copy and its group. setGroups resets the whole model,
 * but only when the list really changes.
 */
#include "screens/cleanup/duplicates/DuplicateGroupsModel.h"

#include "app/style/Texts.h"
#include "model/Formatters.h"
#include "model/NamedColor.h"
#include "screens/cleanup/duplicates/DuplicatesLook.h"

namespace spanwell {

DuplicateGroupsModel::DuplicateGroupsModel(QObject* parent) : QAbstractItemModel(parent) {}

void DuplicateGroupsModel::setGroups(std::vector<DuplicateGroup> groups) {
    // An equal list skips the reset, so existing indexes and the view's state survive a repeated
    // refresh.
    if (groups == groups_) return;
    beginResetModel();
    groups_ = std::move(groups);
    endResetModel();
}

QModelIndex DuplicateGroupsModel::groupIndex(const std::string& id) const {
    // A linear scan; if several groups share an id, the first one wins.
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].id == id) return index(static_cast<int>(i), 0);
    return {};
}

// A group's row carries the id 0; a copy's carries its group's row plus one.
QModelIndex DuplicateGroupsModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex checks the row and column against rowCount and columnCount, so out-of-range
    // requests give an invalid index. Example: copy 2 of group 3 gets the id 4.
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, quintptr(0));
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex DuplicateGroupsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    // Example: id 4 gives back group row 3, column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int DuplicateGroupsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(groups_.size());
    // Only column 0 of a group has children, and copies never do, so the tree stays two levels
    // deep.
    if (isGroup(parent) && parent.column() == 0) return static_cast<int>(groups_[parent.row()].copies.size());
    return 0;
}

int DuplicateGroupsModel::columnCount(const QModelIndex&) const { return 1; }

QVariant DuplicateGroupsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (isGroup(index)) {
        const DuplicateGroup& group = groups_[index.row()];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole: return fromUtf8(displayText(group.name));
            case groupIdRole: return fromUtf8(group.id);
            case subtitleRole: return fromUtf8(group.subtitle());
            case eachRole: return fromUtf8(eachSizeText(group));
            case extraBytesRole: return fromUtf8(formatBytes(group.extraBytes()));
            // The swatch colour is chosen from the group id and passed as an int, which the
            // delegate casts back to NamedColor.
            case swatchRole: return static_cast<int>(paletteColor(group.id));
            default: return {};
        }
    }
    // Reverses the id encoding to find the copy's group.
    const DuplicateGroup& group = groups_[index.internalId() - 1];
    const DuplicateCopy& copy = group.copies[index.row()];
    // A link of the kept file is kept with it.
    const bool kept = copy.isKeeper || group.sharesKeeperFile(copy);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return fromUtf8(displayPath(copy.url));
        // The raw bytes are passed without decoding, so a path that is not valid UTF-8 still
        // reaches the reveal action unchanged.
        case pathRole: return QByteArray::fromStdString(copy.url.path);
        case dateRole: return fromUtf8(copyDateText(copy.modified));
        case isKeeperRole: return kept;
        case pillRole: return kept ? localizedText("Keep") : localizedText("Trash");
        default: return {};
    }
}

Qt::ItemFlags DuplicateGroupsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows are enabled but lack ItemIsSelectable, so a view cannot select them.
    return Qt::ItemIsEnabled;
}

}  // namespace spanwell

/*
 * Presents the store's filtered large files as a five-column table. Each cell answers display,
 * font, alignment and tone roles, plus a raw sortValueRole that the sort proxy orders by. reload
 * replaces the rows in one model reset and fixes the moment ages are measured to. The check boxes
 * read and write the store's selectedLargeFiles. ticksChanged redraws only the tick column after
 * that set changes elsewhere.
 */
#include "screens/cleanup/large/LargeFilesTableModel.h"

#include <QFont>

#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "model/NamedColor.h"
#include "screens/cleanup/large/LargeFilesLook.h"
#include "app/components/lists/ListRoles.h"
#include "app/components/lists/TickSet.h"
#include "store/OstrelStore.h"

namespace spanwell {

LargeFilesTableModel::LargeFilesTableModel(OstrelStore& store, std::function<Date()> now, QObject* parent)
    : QAbstractTableModel(parent), store_(store), now_(std::move(now)) {
    reload();
}

void LargeFilesTableModel::reload() {
    beginResetModel();
    // One moment for the whole reset, so every row's age, and its red tint, is measured to the
    // same time and stays put between repaints.
    shownAt_ = now_();
    rows_ = store_.filteredLargeFiles();
    endResetModel();
}

void LargeFilesTableModel::ticksChanged() {
    // The empty guard matters because index(-1, 0) would be invalid for an empty table.
    if (!rows_.empty()) emit dataChanged(index(0, tickColumn), index(rowCount() - 1, tickColumn), {Qt::CheckStateRole});
}

int LargeFilesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LargeFilesTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnTotal; }

QVariant LargeFilesTableModel::data(const QModelIndex& index, int role) const {
    // Only top-level cells of this table are answered. Invalid or child indexes get an empty
    // QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return cell(file(index.row()), index.column(), role);
}

QVariant LargeFilesTableModel::cell(const LargeFile& file, int column, int role) const {
    const Qt::Alignment trailing = Qt::AlignRight | Qt::AlignVCenter;
    switch (column) {
        case tickColumn:
            if (role == Qt::CheckStateRole)
                return store_.selectedLargeFiles->contains(file.url) ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::AccessibleTextRole) return localizedText("Select %@", {displayText(file.name())});
            return {};
        case fileColumn:
            if (role == Qt::DisplayRole) return fromUtf8(displayText(file.name()));
            if (role == subtitleRole) return fromUtf8(parentFolderText(file));
            if (role == sortValueRole) return fromUtf8(displayText(file.name()));
            return {};
        case sizeColumn:
            if (role == Qt::DisplayRole) return fromUtf8(formatBytes(file.bytes));
            // Raw byte counts, so 2 GB sorts above 900 MB. The formatted text alone would not sort
            // that way.
            if (role == sortValueRole) return QVariant::fromValue<qlonglong>(file.bytes);
            if (role == Qt::FontRole) return textFont(TextStyle::body, QFont::DemiBold);
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(static_cast<int>(trailing));
            return {};
        case lastOpenedColumn:
            if (role == Qt::DisplayRole) return fromUtf8(file.ageText(shownAt_));
            // The last-opened column sorts by the access time in seconds, not by the age text
            // shown.
            if (role == sortValueRole) return file.lastAccess.unixSeconds();
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(static_cast<int>(trailing));
            // Only long-unopened files get a tint. Other rows return nothing for tintRole and keep
            // the default colour.
            if (role == tintRole && isLongUnopened(file, shownAt_)) return static_cast<int>(NamedColor::red);
            if (role == toneRole) return static_cast<int>(Tone::secondary);
            return {};
        case kindColumn:
            if (role == Qt::DisplayRole || role == sortValueRole) return fromUtf8(displayText(file.kind));
            if (role == Qt::FontRole) return textFont(TextStyle::caption);
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(static_cast<int>(trailing));
            if (role == toneRole) return static_cast<int>(Tone::tertiary);
            return {};
        default: return {};
    }
}

QVariant LargeFilesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal) return {};
    if (role == Qt::DisplayRole) {
        // Indexed by the Column enum, so these titles have to stay in the enum's order. The tick
        // column has no title.
        static constexpr const char* titles[] = {"", "File", "Size", "Last opened", "Kind"};
        return section == tickColumn ? QString() : localizedText(titles[section]);
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(static_cast<int>(section >= sizeColumn ? Qt::AlignRight | Qt::AlignVCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags LargeFilesTableModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Only the tick column is checkable, and ItemNeverHasChildren tells views no row ever expands.
    if (index.column() == tickColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool LargeFilesTableModel::setData(const QModelIndex& index, const QVariant&, int role) {
    if (role != Qt::CheckStateRole || index.column() != tickColumn ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // A toggle, whatever value the control hands over.
    store_.selectedLargeFiles.set(toggledTick(store_.selectedLargeFiles.get(), file(index.row()).url));
    // This repaints just the clicked box at once. The store's change notice can later redraw the
    // whole column through ticksChanged.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

}  // namespace spanwell

/*
 * Presents the store's filtered applications as a five-column table whose first column holds check
 * boxes backed by the store's selectedApps. refresh compares the store's list with the held copy:
 * a different or empty list resets the model and fixes the date used for month counts, while a
 * changed selection only repaints the ticks. data answers each column's roles from the held
 * InstalledApp, setData writes a toggled selection back to the store, and AppIcons' `found`
 * repaints the name column.
 */
#include "screens/cleanup/apps/AppsTableModel.h"

#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/cleanup/apps/AppIcons.h"
#include "screens/cleanup/apps/AppsLook.h"
#include "app/components/lists/ListRoles.h"
#include "app/components/lists/TickSet.h"
#include "store/OstrelStore.h"

namespace spanwell {

AppsTableModel::AppsTableModel(OstrelStore& store, AppIcons& icons, QObject* parent)
    : QAbstractTableModel(parent), store_(store), icons_(icons) {
    // A found icon repaints the names.
    connect(&icons_, &AppIcons::found, this, [this] {
        // Only DecorationRole of the name column is announced, so views ask again for icons
        // without rereading other cells; with no rows there is no range to name.
        if (!apps_.empty()) emit dataChanged(index(0, nameColumn), index(rowCount() - 1, nameColumn), {Qt::DecorationRole});
    });
    refresh();
}

void AppsTableModel::refresh(Date now) {
    std::vector<InstalledApp> apps = store_.filteredApps();
    // The month counts are taken when the rows change, not at every tick.
    if (apps != apps_ || apps_.empty()) {
        beginResetModel();
        apps_ = std::move(apps);
        now_ = now;
        // The ticks are copied within the reset so the new rows are read with a matching
        // selection.
        selected_ = store_.selectedApps.get();
        endResetModel();
        return;
    }
    // With the same rows, only a changed selection matters, and it is sent as one range over the
    // tick column.
    if (selected_ != store_.selectedApps.get()) {
        selected_ = store_.selectedApps.get();
        if (!apps_.empty()) emit dataChanged(index(0, tickColumn), index(rowCount() - 1, tickColumn), {Qt::CheckStateRole});
    }
}

int AppsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(apps_.size());
}

int AppsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant AppsTableModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid and child indexes; the row then indexes apps_ directly, in the store's
    // order, not any sorted view's.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const InstalledApp& app = apps_[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case tickColumn:
        // Membership is tested by the application's url, so a tick follows its application when
        // the list is reordered.
        if (role == Qt::CheckStateRole) return selected_.contains(app.url) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole) return localizedText("Select %@", {displayText(app.name)});
        return {};
    case nameColumn:
        switch (role) {
        case Qt::DisplayRole: return fromUtf8(displayText(app.name));
        case subtitleRole: return fromUtf8(app.detailText());
        case Qt::DecorationRole: return icons_.icon(app.url.path);
        // Names sort as text, while the total, months and agent columns sort as whole numbers.
        case sortValueRole: return fromUtf8(displayText(app.name));
        default: return {};
        }
    case totalColumn:
        switch (role) {
        case Qt::DisplayRole: return fromUtf8(formatBytes(app.totalBytes()));
        case Qt::FontRole: return textFont(TextStyle::body, QFont::DemiBold);
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        case sortValueRole: return qlonglong(app.totalBytes());
        default: return {};
        }
    case lastOpenedColumn:
        switch (role) {
        case Qt::DisplayRole: return fromUtf8(app.lastOpenedText());
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        case tintRole:
            // No tint is returned below 6 months, leaving the cell in the secondary tone given by
            // toneRole.
            if (const std::optional<NamedColor> tint = lastOpenedTint(app, now_)) return static_cast<int>(*tint);
            return {};
        case toneRole: return static_cast<int>(Tone::secondary);
        case sortValueRole: return qlonglong(app.monthsSinceOpened(now_));
        default: return {};
        }
    case backgroundColumn:
        switch (role) {
        case Qt::DisplayRole: return fromUtf8(app.agentsText());
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        case tintRole: return static_cast<int>(agentsTint(app));
        case sortValueRole: return qlonglong(app.backgroundAgents);
        default: return {};
        }
    default: return {};
    }
}

bool AppsTableModel::setData(const QModelIndex& index, const QVariant&, int role) {
    // Only the tick column's CheckStateRole is writable; anything else returns false and changes
    // nothing.
    if (role != Qt::CheckStateRole || index.column() != tickColumn ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // The tick flips whatever the control hands over.
    store_.selectedApps.set(toggledTick(store_.selectedApps.get(), apps_[static_cast<size_t>(index.row())].url));
    // Read back from the store, so the held ticks match what the store kept.
    selected_ = store_.selectedApps.get();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant AppsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return int((section == nameColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case nameColumn: return localizedText("Application");
    case totalColumn: return localizedText("Total on disk");
    case lastOpenedColumn: return localizedText("Last opened");
    case backgroundColumn: return localizedText("Background");
    default: return {};
    }
}

Qt::ItemFlags AppsTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Only the tick column is user-checkable; no cell is selectable or editable.
    if (index.column() == tickColumn) return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace spanwell

#pragma once

#include <QAbstractTableModel>
#include <unordered_set>
#include <vector>

#include "base/Date.h"
#include "model/ScanRecords.h"

namespace spanwell {

class AppIcons;
class OstrelStore;

// The applications the search leaves, in the store's order, with their ticks
// in the store's selectedApps. Columns: the tick, "Application", "Total on
// disk", "Last opened", "Background"; cells by the list roles (ListRoles.h).
// A tick's click toggles the application's membership, whatever state the
// control asks for.
class AppsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { tickColumn, nameColumn, totalColumn, lastOpenedColumn, backgroundColumn, columnCount_ };
    AppsTableModel(OstrelStore& store, AppIcons& icons, QObject* parent = nullptr);

    // Reads the store's filtered applications and ticks again; `now` counts
    // the months since each was opened when the rows change.
    void refresh(Date now = Date::now());
    const std::vector<InstalledApp>& apps() const { return apps_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    OstrelStore& store_;
    AppIcons& icons_;
    std::vector<InstalledApp> apps_;
    std::unordered_set<FileURL> selected_;
    Date now_;
};

}  // namespace spanwell

#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "base/Date.h"
#include "model/ScanRecords.h"

namespace spanwell {

class OstrelStore;

// The rows of the large and old files table: the store's filtered large
// files in the store's order (the sort proxy orders them). The ticks are the
// store's: a click on a row's check box toggles its file in
// `selectedLargeFiles`, whatever state it is handed.
class LargeFilesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { tickColumn, fileColumn, sizeColumn, lastOpenedColumn, kindColumn, columnTotal };

    // `now` dates the ages shown (the store's clock).
    explicit LargeFilesTableModel(OstrelStore& store, std::function<Date()> now = &Date::now, QObject* parent = nullptr);

    // Takes the store's filtered list again.
    void reload();
    // The store's ticks changed: the check boxes are drawn again.
    void ticksChanged();

    const LargeFile& file(int row) const { return rows_.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QVariant cell(const LargeFile& file, int column, int role) const;

    OstrelStore& store_;
    std::function<Date()> now_;
    Date shownAt_;  // the ages of the rows are counted to this moment
    std::vector<LargeFile> rows_;
};

}  // namespace spanwell

#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

namespace spanwell {

// Sorts a table by each column's sort key (sortKeyRole): whole numbers by value,
// texts by the locale's collation. Rows with equal keys keep the source
// model's order in either direction, so a sort is stable over the store's
// order and never depends on the sorts before it.
class StableSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    static constexpr int sortKeyRole = Qt::UserRole + 100;

    explicit StableSortProxy(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QCollator collator_;
};

}  // namespace spanwell

#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

#include "app/components/lists/ListRoles.h"

namespace spanwell {

// The sorting of the list screens' tables by the cells' sortValueRole: numbers
// and dates by value, texts by the collation of the user's locale. The sort
// is stable in both directions: rows that compare equal keep the source
// model's order (the store's order). A cell without a sort value goes after
// every cell that has one.
class StableSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit StableSortProxy(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // Below, equal to or above zero as `a` sorts before, with or after `b`.
    int compare(const QVariant& a, const QVariant& b) const;

    QCollator collator_;
};

}  // namespace spanwell

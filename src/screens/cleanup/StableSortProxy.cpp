#include "screens/cleanup/StableSortProxy.h"

namespace spanwell {

StableSortProxy::StableSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(sortKeyRole);
    setDynamicSortFilter(true);
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool StableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    int order = 0;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        order = collator_.compare(a.toString(), b.toString());
    } else {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        order = x < y ? -1 : (y < x ? 1 : 0);
    }
    if (order != 0) return order < 0;
    // The proxy sorts descending by asking lessThan(right, left): the tie
    // goes the other way then, so equal rows stay in source order.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

}  // namespace spanwell

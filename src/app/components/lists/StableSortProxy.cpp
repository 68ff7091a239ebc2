#include "app/components/lists/StableSortProxy.h"

#include <QDateTime>

namespace spanwell {

StableSortProxy::StableSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(sortValueRole);
    setDynamicSortFilter(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
}

int StableSortProxy::compare(const QVariant& a, const QVariant& b) const {
    // A missing value goes last in either direction.
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    if (!a.isValid() || !b.isValid()) {
        if (a.isValid() == b.isValid()) return 0;
        return (a.isValid() ? -1 : 1) * (ascending ? 1 : -1);
    }
    auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (a.typeId()) {
        case QMetaType::QString: return collator_.compare(a.toString(), b.toString());
        case QMetaType::QDateTime: return order(a.toDateTime(), b.toDateTime());
        case QMetaType::Double: return order(a.toDouble(), b.toDouble());
        default: return order(a.toLongLong(), b.toLongLong());
    }
}

bool StableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (const int result = compare(left.data(sortValueRole), right.data(sortValueRole))) return result < 0;
    // Qt sorts the rows in their present order (an earlier sort's) and sorts
    // descending by swapping the arguments: equal rows are put in the
    // source's order explicitly, in either direction.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

}  // namespace spanwell

#pragma once

#include "app/components/lists/ListCellDelegate.h"

namespace spanwell {

// The list cells of the applications table, with two of its own: the name
// beside the application's icon (26 across) over its detail line, and the
// background agents in a pill.
class AppRowDelegate : public ListCellDelegate {
    Q_OBJECT
public:
    using ListCellDelegate::ListCellDelegate;

    static constexpr int rowHeight = 36;
    static constexpr int iconSize = 26;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace spanwell

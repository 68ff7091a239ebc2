#pragma once

#include <QStyledItemDelegate>

namespace spanwell {

// Paints the cells of the browse table: the name after a 7-point swatch in
// the share colour (a rounded square for a folder, a dot for a file), the
// share as a meter in that colour, the size in semibold, the file count in
// the secondary and the date in the tertiary tone.
class BrowseRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace spanwell

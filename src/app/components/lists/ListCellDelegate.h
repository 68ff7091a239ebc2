#pragma once

#include <QStyledItemDelegate>

namespace spanwell {

// Paints the cells of the list screens' tables from their models' roles:
// the text on one line in the cell's font, alignment and tone or tint, with
// the subtitle in the caption style below it when there is one; a checkable
// cell as a check box in its middle. A click anywhere in a checkable cell,
// or the space key on any cell of its row, asks the model to toggle it.
class ListCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace spanwell

#pragma once

#include <QStyledItemDelegate>

namespace spanwell {

// Paints the cells of the applications table from AppsTableModel's roles:
// the icon (26 across) beside the name over its detail line, the total in
// semibold, the last-opened text in its tint, the agents in a pill. The tick
// column is the style's own check box.
class AppRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 36;
    static constexpr int iconSize = 26;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A click anywhere in the tick's cell toggles it.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace spanwell

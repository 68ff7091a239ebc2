#pragma once

#include <QStyledItemDelegate>

namespace spanwell {

// Paints the rows of the duplicates list from DuplicateGroupsModel's roles.
// A group: its colour swatch, name over subtitle, then "<size> each" and the
// extra copies' bytes in green at the trailing edge. A copy: its path cut in
// the middle, its date and a Keep or Trash pill.
class DuplicateRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int groupRowHeight = 44;
    static constexpr int copyRowHeight = 28;
    static constexpr int extraBytesWidth = 84;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintGroup(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintCopy(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace spanwell

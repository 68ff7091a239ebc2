/*
 * Paints the applications table's cells: the name column gets the icon and two stacked text lines,
 * the background column a tinted pill, and every other column is left to ListCellDelegate.
 * sizeHint widens the name column by the icon and its gap and fixes each row at rowHeight.
 */
#include "screens/cleanup/apps/AppRowDelegate.h"

#include <QIcon>
#include <QPainter>

#include "app/style/Appearance.h"
#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"
#include "screens/cleanup/apps/AppsTableModel.h"
#include "app/components/lists/ListRoles.h"
#include "app/components/lists/RowPainting.h"

namespace spanwell {

namespace {
constexpr int cellPadding = 6;
}

QSize AppRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = ListCellDelegate::sizeHint(option, index);
    // 26 for the icon plus the 11-pixel gap that paint leaves before the text.
    if (index.column() == AppsTableModel::nameColumn) size.rwidth() += iconSize + 11;
    size.setHeight(rowHeight);
    return size;
}

void AppRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RowFocusPainter focus(*painter, option, index);
    // Padding is 6 pixels on the left and right only; the full height is kept for vertical
    // centring.
    const QRectF cell = QRectF(option.rect).adjusted(cellPadding, 0, -cellPadding, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (index.column()) {
    case AppsTableModel::nameColumn: {
        // Saved and restored around this case, since antialiasing is switched on here for the icon
        // and text only.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF iconRect(cell.left(), cell.center().y() - iconSize / 2.0, iconSize, iconSize);
        index.data(Qt::DecorationRole).value<QIcon>().paint(painter, iconRect.toRect());
        const QRectF lines(iconRect.right() + 11, cell.top(), cell.right() - iconRect.right() - 11, cell.height());
        const QFont nameFont = textFont(TextStyle::body);
        const QFont detailFont = textFont(TextStyle::caption);
        const qreal nameHeight = QFontMetricsF(nameFont).height();
        const qreal detailHeight = QFontMetricsF(detailFont).height();
        // The two lines and their 1-pixel gap are centred as one block: with name and detail
        // heights of, say, 17 and 14 in a 36-high cell starting at 0, the centre is 18 and top is
        // 18 - 16 = 2.
        const qreal top = lines.center().y() - (nameHeight + 1 + detailHeight) / 2;
        drawTextLine(*painter, QRectF(lines.left(), top, lines.width(), nameHeight), text, nameFont,
                     toneColor(Tone::primary, option.palette), Qt::AlignLeft);
        drawTextLine(*painter, QRectF(lines.left(), top + nameHeight + 1, lines.width(), detailHeight),
                     index.data(subtitleRole).toString(), detailFont, toneColor(Tone::tertiary, option.palette),
                     Qt::AlignLeft);
        painter->restore();
        return;
    }
    case AppsTableModel::backgroundColumn: {
        // The pill is as wide as its text needs and sits against the cell's right edge, centred
        // vertically.
        const QSizeF size = pillSizeFor(text);
        const auto tint = static_cast<NamedColor>(index.data(tintRole).toInt());
        // The secondary tint follows the palette's secondary tone; any other named colour is
        // looked up for the palette's colour scheme.
        const QColor color = tint == NamedColor::secondary ? toneColor(Tone::secondary, option.palette)
                                                           : namedColor(tint, schemeOf(option.palette));
        drawPill(*painter,
                 QRectF(cell.right() - size.width(), cell.center().y() - size.height() / 2, size.width(), size.height()),
                 text, color);
        return;
    }
    default: ListCellDelegate::paint(painter, option, index);
    }
}

}  // namespace spanwell

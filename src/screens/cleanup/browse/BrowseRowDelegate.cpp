/*
 * Draws each cell of the browse table from the model's roles, at one fixed row height. The style
 * paints the row's background, then the column decides the rest: the name column gets a tinted
 * swatch and right-elided text, the share column a meter filled to its fraction, and every other
 * column single-line text in the model's alignment, elided at its start. The tint comes from the
 * row's share colour role, and text colours from the theme of the palette's colour scheme.
 */
#include "screens/cleanup/browse/BrowseRowDelegate.h"

#include <QApplication>
#include <QPainter>

#include "app/style/Appearance.h"
#include "app/components/MeterBar.h"
#include "screens/cleanup/browse/BrowseTreeModel.h"

namespace spanwell {

namespace {

// Every row is this tall whatever the font; the width still comes from the base delegate.
constexpr int rowHeight = 26;
constexpr qreal swatchSize = 7;
constexpr int swatchSpacing = 6;
constexpr int cellInset = 8;
constexpr qreal meterHeight = 6;

}  // namespace

QSize BrowseRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
}

void BrowseRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RowFocusPainter focus(*painter, option, index);
    QStyleOptionViewItem cell = option;
    // initStyleOption fills the copy with the model's display text, font and alignment, which the
    // drawing below reads.
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    // Without a widget in the option, the application's style draws the background.
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The row's background (selection, hover) as the style draws it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    const ColorScheme scheme = schemeOf(option.palette);
    const ThemeColors& colors = themeColors(scheme);
    // The model hands the colour over as an int, cast back to the enum here.
    const QColor tint = namedColor(static_cast<NamedColor>(index.data(BrowseTreeModel::shareColorRole).toInt()), scheme);
    // Content keeps 8 points clear of each cell edge.
    QRect area = option.rect.adjusted(cellInset, 0, -cellInset, 0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (index.column()) {
    case BrowseTreeModel::nameColumn: {
        const bool isFile = index.data(BrowseTreeModel::isFileRole).toBool();
        // Half the swatch size turns the rounded rectangle into a dot for a file; a folder gets
        // corner radius 2.
        const qreal radius = isFile ? swatchSize / 2 : 2;
        // The swatch is centred vertically on the row, with half a point of offset.
        const QRectF swatch(area.left(), area.center().y() - swatchSize / 2 + 0.5, swatchSize, swatchSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(swatch, radius, radius);
        // The name starts after the 7-point swatch and the 6-point gap, 13 points further right.
        area.setLeft(area.left() + static_cast<int>(swatchSize) + swatchSpacing);
        painter->setFont(cell.font);
        painter->setPen(colors.textPrimary);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(cell.font).elidedText(cell.text, Qt::ElideRight, area.width()));
        break;
    }
    case BrowseTreeModel::shareColumn:
        paintMeter(*painter, QRectF(area), meterSize(meterHeight),
                   meterFraction(index.data(BrowseTreeModel::shareRole).toDouble() / 100), tint, colors.track);
        break;
    default: {
        // The size column falls through to the primary colour, and its semibold weight comes from
        // the model's font role.
        const QColor color = index.column() == BrowseTreeModel::filesColumn      ? colors.textSecondary
                             : index.column() == BrowseTreeModel::modifiedColumn ? colors.textTertiary
                                                                                  : colors.textPrimary;
        painter->setFont(cell.font);
        painter->setPen(color);
        // These columns are elided at the left, so the end of the text stays visible in a narrow
        // column.
        painter->drawText(area, static_cast<int>(cell.displayAlignment) | Qt::TextSingleLine,
                          QFontMetrics(cell.font).elidedText(cell.text, Qt::ElideLeft, area.width()));
        break;
    }
    }
    // Undoes the pen, brush, font and antialiasing set for this cell, so the next cell starts from
    // the view's painter state.
    painter->restore();
}

}  // namespace spanwell

/*
 * Paints both kinds of DuplicateGroupsModel rows, reading every value from the model's roles.
 * Group rows show a swatch, name and subtitle on the left and "each" and extra bytes on the right.
 * Copy rows are indented and show a path, date and Keep/Trash pill. Each row is laid out from the
 * trailing edge leftwards: fixed or measured parts are placed first, and the leftmost text gets
 * whatever width remains, so long names and paths are what shrink. Row heights are fixed per kind.
 */
#include "screens/cleanup/duplicates/DuplicateRowDelegate.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"
#include "screens/cleanup/duplicates/DuplicateGroupsModel.h"
#include "app/components/lists/RowPainting.h"

namespace spanwell {

namespace {

// Right margin shared by group and copy rows.
constexpr int trailingPadding = 14;

QFont semibold(TextStyle style) { return textFont(style, QFont::DemiBold); }

// Fractional advance, so callers can round the result up themselves.
qreal textWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

}  // namespace

QSize DuplicateRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The height depends only on the kind of row; the width follows the view.
    const int height = DuplicateGroupsModel::isGroup(index) ? groupRowHeight : copyRowHeight;
    return {option.rect.width(), height};
}

void DuplicateRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const RowFocusPainter focus(*painter, option, index);
    // Saving around the row keeps the antialiasing hints, pen and brush set here from reaching the
    // next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (DuplicateGroupsModel::isGroup(index)) paintGroup(*painter, option, index);
    else paintCopy(*painter, option, index);
    painter->restore();
}

void DuplicateRowDelegate::paintGroup(QPainter& painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const ColorScheme scheme = schemeOf(option.palette);
    // Group rows are inset 4 at the top, bottom and left, and by the trailing padding at the
    // right.
    const QRectF row = QRectF(option.rect).adjusted(4, 4, -trailingPadding, -4);

    // The extra copies' bytes in a frame at the trailing edge, then "<size> each" before it.
    const QFont extraFont = semibold(TextStyle::body);
    // A fixed-width frame, right-aligned, so the extra-bytes figures of all groups line up at the
    // right edge.
    const QRectF extra(row.right() - extraBytesWidth, row.top(), extraBytesWidth, row.height());
    drawTextLine(painter, extra, index.data(DuplicateGroupsModel::extraBytesRole).toString(), extraFont,
             namedColor(NamedColor::green, scheme), Qt::AlignRight);
    const QFont eachFont = textFont(TextStyle::caption);
    const QString each = index.data(DuplicateGroupsModel::eachRole).toString();
    // Rounded up so the rectangle is never narrower than the measured text.
    const qreal eachWidth = std::ceil(textWidth(each, eachFont));
    // Placed 12 points before the extra-bytes frame; its left edge bounds the name column.
    const QRectF eachRect(extra.left() - 12 - eachWidth, row.top(), eachWidth, row.height());
    drawTextLine(painter, eachRect, each, eachFont, toneColor(Tone::secondary, option.palette), Qt::AlignRight);

    // The swatch, then the name over the subtitle in the width left (a spacer of 8 at least).
    const auto swatchColor = static_cast<NamedColor>(index.data(DuplicateGroupsModel::swatchRole).toInt());
    // An 8 × 8 square centred vertically on the row.
    const QRectF swatch(row.left(), row.center().y() - 4, 8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(swatchColor, scheme));
    painter.drawRoundedRect(swatch, 2, 2);

    const qreal textLeft = swatch.right() + 12;
    const qreal textRight = eachRect.left() - 8;
    const QFont nameFont = semibold(TextStyle::body);
    const QFont subtitleFont = textFont(TextStyle::caption);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    // Centres the two-line block, whose height is both line heights plus 1, on the row's middle.
    const qreal top = row.center().y() - (nameHeight + 1 + subtitleHeight) / 2;
    drawTextLine(painter, QRectF(textLeft, top, textRight - textLeft, nameHeight), index.data(Qt::DisplayRole).toString(),
             nameFont, toneColor(Tone::primary, option.palette), Qt::AlignLeft);
    drawTextLine(painter, QRectF(textLeft, top + nameHeight + 1, textRight - textLeft, subtitleHeight),
             index.data(DuplicateGroupsModel::subtitleRole).toString(), subtitleFont,
             toneColor(Tone::tertiary, option.palette), Qt::AlignLeft);
}

void DuplicateRowDelegate::paintCopy(QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const ColorScheme scheme = schemeOf(option.palette);
    // Copies are indented 16 from the left and use the row's full height.
    const QRectF row = QRectF(option.rect).adjusted(16, 0, -trailingPadding, 0);

    // The pill at the trailing edge, the date 10 before it, the path in what is left.
    const bool keeper = index.data(DuplicateGroupsModel::isKeeperRole).toBool();
    const QString pillText = index.data(DuplicateGroupsModel::pillRole).toString();
    const QSizeF pill = pillSizeFor(pillText);
    const QColor tint = keeper ? namedColor(NamedColor::green, scheme) : toneColor(Tone::secondary, option.palette);
    // The pills of a group line up: each stands centred in a column as wide as the wider word's.
    const qreal pillColumn = std::max(pillSizeFor(localizedText("Keep")).width(), pillSizeFor(localizedText("Trash")).width());
    // Example: with a Keep pill 40 wide and a Trash pill 46 wide, the column is 46 and the Keep
    // pill is shifted 3 to the right, which centres it.
    const QRectF capsule(row.right() - pillColumn + (pillColumn - pill.width()) / 2, row.center().y() - pill.height() / 2,
                         pill.width(), pill.height());
    drawPill(painter, capsule, pillText, tint);

    const QFont dateFont = textFont(TextStyle::caption);
    const QString date = index.data(DuplicateGroupsModel::dateRole).toString();
    const qreal dateWidth = std::ceil(textWidth(date, dateFont));
    // Measured from the pill column rather than from the pill itself, so dates line up whether the
    // row says Keep or Trash.
    const QRectF dateRect(row.right() - pillColumn - 10 - dateWidth, row.top(), dateWidth, row.height());
    drawTextLine(painter, dateRect, date, dateFont, toneColor(Tone::tertiary, option.palette), Qt::AlignRight);

    // The width is clamped at 0 when the date and pill fill the row; middle elision keeps both the
    // start and the end of the path.
    const QRectF pathRect(row.left(), row.top(), std::max(0.0, dateRect.left() - 8 - row.left()), row.height());
    drawTextLine(painter, pathRect, index.data(Qt::DisplayRole).toString(), textFont(TextStyle::callout),
             toneColor(Tone::primary, option.palette), Qt::AlignLeft, Qt::ElideMiddle);
}

}  // namespace spanwell

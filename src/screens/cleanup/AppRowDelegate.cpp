/*
 * Paints the rows of the apps table and toggles their tick. Each column is drawn by hand from
 * AppsTableModel's roles: a bare centred check box for the tick, an icon with a name line over a
 * detail line, a bold right-aligned total, tinted last-opened text, and a pill for the background
 * column. Rows get a fixed height. editorEvent turns a left-button release inside the tick cell
 * into a setData call on the model.
 */
#include "screens/cleanup/AppRowDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include "app/Appearance.h"
#include "app/Typography.h"
#include "app/components/ToneLabel.h"
#include "screens/cleanup/AppsTableModel.h"
#include "screens/cleanup/RowPainting.h"

namespace spanwell {

namespace {

constexpr int cellPadding = 8;

QColor tintOf(const QModelIndex& index, const QStyleOptionViewItem& option) {
    // A negative tint or the secondary named colour uses the palette's secondary tone; any other
    // value is looked up in the palette's scheme.
    const int tint = index.data(AppsTableModel::tintRole).toInt();
    if (tint < 0 || static_cast<NamedColor>(tint) == NamedColor::secondary)
        return toneColor(Tone::secondary, option.palette);
    return namedColor(static_cast<NamedColor>(tint), schemeOf(option.palette));
}

}  // namespace

QSize AppRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the height is fixed; the width stays the base delegate's hint.
    size.setHeight(rowHeight);
    return size;
}

bool AppRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (index.column() != AppsTableModel::tickColumn) return false;
    // Returning true consumes press and double click, so the view does not act on them itself.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return true;  // the release decides; a double click is two clicks
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A release outside the cell, as after dragging away from a press, changes nothing.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
    // The model flips the tick whatever is asked; the state asked is the other one.
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void AppRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.column() == AppsTableModel::tickColumn) {
        QStyleOptionViewItem centred = option;
        initStyleOption(&centred, index);
        // Clearing the focus state keeps any focus frame out of the box's style option.
        centred.state &= ~QStyle::State_HasFocus;
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        // The bare box, centred in its narrow column.
        QStyleOptionViewItem box = centred;
        const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &centred, option.widget);
        box.rect = QRect(QPoint(), indicator.size());
        // Only the size is taken from the style's indicator rect; the box is then moved to the
        // cell's centre.
        box.rect.moveCenter(option.rect.center());
        box.state = box.state & ~(QStyle::State_On | QStyle::State_Off);
        // Both flags are cleared first so exactly one is set; any state but Checked is drawn as
        // off.
        box.state |= centred.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
        return;
    }
    // Saving here keeps the antialiasing and the pens and fonts the drawing sets from leaking into
    // the next cell. The tick column returns before this and needs no restore.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The cell is inset 8 pixels on each side horizontally only.
    const QRectF cell = QRectF(option.rect).adjusted(cellPadding, 0, -cellPadding, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (index.column()) {
    case AppsTableModel::nameColumn: {
        // The icon is vertically centred at the cell's left edge.
        const QRectF iconRect(cell.left(), cell.center().y() - iconSize / 2.0, iconSize, iconSize);
        index.data(Qt::DecorationRole).value<QIcon>().paint(painter, iconRect.toRect());
        const QRectF lines(iconRect.right() + 11, cell.top(), cell.right() - iconRect.right() - 11, cell.height());
        const QFont nameFont = textFont(TextStyle::body);
        const QFont detailFont = textFont(TextStyle::caption);
        const qreal nameHeight = QFontMetricsF(nameFont).height();
        const qreal detailHeight = QFontMetricsF(detailFont).height();
        // The two lines plus a 1-pixel gap are centred as one block. For example, heights 17 and
        // 14 make a 32-pixel block starting 16 above the centre.
        const qreal top = lines.center().y() - (nameHeight + 1 + detailHeight) / 2;
        drawTextLine(*painter, QRectF(lines.left(), top, lines.width(), nameHeight), text, nameFont,
                 toneColor(Tone::primary, option.palette), Qt::AlignLeft);
        drawTextLine(*painter, QRectF(lines.left(), top + nameHeight + 1, lines.width(), detailHeight),
                 index.data(AppsTableModel::detailRole).toString(), detailFont,
                 toneColor(Tone::tertiary, option.palette), Qt::AlignLeft);
        break;
    }
    case AppsTableModel::totalColumn:
        drawTextLine(*painter, cell, text, textFont(TextStyle::body, QFont::DemiBold), toneColor(Tone::primary, option.palette),
                 Qt::AlignRight);
        break;
    case AppsTableModel::lastOpenedColumn:
        drawTextLine(*painter, cell, text, textFont(TextStyle::body), tintOf(index, option), Qt::AlignRight);
        break;
    case AppsTableModel::backgroundColumn: {
        const QSizeF size = pillSizeFor(text);
        // The pill sits against the cell's right edge, vertically centred.
        drawPill(*painter,
                 QRectF(cell.right() - size.width(), cell.center().y() - size.height() / 2, size.width(), size.height()),
                 text, tintOf(index, option));
        break;
    }
    // Any other column draws nothing.
    default: break;
    }
    painter->restore();
}

}  // namespace spanwell

/*
 * Paints table cells from their model roles and turns clicks and keys on checkable cells into
 * check-state writes. paint and sizeHint read the same font, display and subtitle roles, so a
 * row's measured height matches its drawn lines. A checkable cell is drawn only as a centred check
 * mark. editorEvent forwards a key pressed on any cell to the row's checkable cell. It asks the
 * model for the opposite check state on a left release inside the cell or on Space or Select.
 */
#include "app/components/lists/ListCellDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/style/Appearance.h"
#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"
#include "model/NamedColor.h"
#include "app/components/lists/CheckMark.h"
#include "app/components/lists/ListRoles.h"

namespace spanwell {

namespace {

// Horizontal inset on each side of a text cell; sizeHint adds it twice, so the measured width
// matches the painted one.
constexpr int cellPadding = 6;

bool isCheckable(const QModelIndex& index) { return index.flags().testFlag(Qt::ItemIsUserCheckable); }

// The row's check box cell, or an invalid index for a row without one.
QModelIndex checkableCellOfRow(const QModelIndex& index) {
    if (!index.isValid()) return {};
    // Columns are scanned left to right and the first checkable one wins, so a row with several
    // check boxes forwards keys to its leftmost.
    for (int column = 0; column < index.model()->columnCount(index.parent()); ++column)
        if (const QModelIndex cell = index.siblingAtColumn(column); isCheckable(cell)) return cell;
    return {};
}

QColor textColor(const QModelIndex& index, const QPalette& palette) {
    // A tint takes precedence over a tone; with neither role set, the text is primary.
    const QVariant tint = index.data(tintRole);
    if (tint.isValid()) return namedColor(static_cast<NamedColor>(tint.toInt()), schemeOf(palette));
    const QVariant tone = index.data(toneRole);
    return toneColor(tone.isValid() ? static_cast<Tone>(tone.toInt()) : Tone::primary, palette);
}

// One line of text: newlines and tabs in a name are drawn as spaces.
void drawLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, Qt::Alignment alignment,
              Qt::TextElideMode elide) {
    painter.setFont(font);
    // Qt::TextSingleLine, here and in drawText, treats every whitespace character as a space,
    // which keeps a multi-line name on one line.
    const QString shown = QFontMetrics(font).elidedText(text, elide, rect.width(), Qt::TextSingleLine);
    painter.drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

}  // namespace

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Constructed before the painter state is saved, so it lives for the whole call and is
    // destroyed only after every restore.
    const RowFocusPainter focus(*painter, option, index);
    painter->save();
    if (isCheckable(index)) {
        // The box is centred whatever the cell's size: a 60 by 30 cell at the origin centres at
        // (30, 15) and draws the 14-pixel box from (23, 8).
        const QPointF centre = QRectF(option.rect).center();
        paintCheckMark(*painter,
                       QRectF(centre.x() - checkMarkSize / 2.0, centre.y() - checkMarkSize / 2.0, checkMarkSize,
                              checkMarkSize),
                       index.data(Qt::CheckStateRole).toInt() == Qt::Checked, option.palette);
        painter->restore();
        return;
    }
    const QRect rect = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
    const QVariant fontValue = index.data(Qt::FontRole);
    // Without a font role, the body style is used; sizeHint falls back the same way, so measured
    // and drawn text agree.
    const QFont font = fontValue.isValid() ? fontValue.value<QFont>() : textFont(TextStyle::body);
    const QVariant alignmentValue = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment alignment =
        alignmentValue.isValid() ? Qt::Alignment(alignmentValue.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setPen(textColor(index, option.palette));

    const QVariant subtitle = index.data(subtitleRole);
    if (!subtitle.isValid()) {
        drawLine(*painter, rect, text, font, alignment, Qt::ElideRight);
        painter->restore();
        return;
    }
    // Two lines, 1 apart, in the middle of the row.
    const QFont captionFont = textFont(TextStyle::caption);
    const int top = QFontMetrics(font).height();
    const int bottom = QFontMetrics(captionFont).height();
    // The two lines and their 1-pixel gap are centred: a 40-pixel cell with a 16-pixel line and a
    // 13-pixel caption gives y = top + (40 − 16 − 1 − 13) / 2 = top + 5.
    const int y = rect.top() + (rect.height() - top - 1 - bottom) / 2;
    drawLine(*painter, QRect(rect.left(), y, rect.width(), top), text, font, alignment, Qt::ElideRight);
    painter->setPen(toneColor(Tone::tertiary, option.palette));
    // ElideMiddle keeps both ends of the subtitle visible when it is cut.
    drawLine(*painter, QRect(rect.left(), y + top + 1, rect.width(), bottom), subtitle.toString(), captionFont, alignment,
             Qt::ElideMiddle);
    painter->restore();
}

QSize ListCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A checkable cell asks for the 14-pixel box plus 4 pixels on each side, 22 by 22, whatever
    // its text.
    if (isCheckable(index)) return {checkMarkSize + 2 * 4, checkMarkSize + 2 * 4};
    const QVariant fontValue = index.data(Qt::FontRole);
    const QFont font = fontValue.isValid() ? fontValue.value<QFont>() : textFont(TextStyle::body);
    const QFontMetrics metrics(font);
    int height = metrics.height();
    int width = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    const QVariant subtitle = index.data(subtitleRole);
    if (subtitle.isValid()) {
        const QFontMetrics caption(textFont(TextStyle::caption));
        // Adds the same 1-pixel gap and caption line that paint draws; the width becomes the wider
        // of the two lines.
        height += 1 + caption.height();
        width = std::max(width, caption.horizontalAdvance(subtitle.toString()));
    }
    Q_UNUSED(option);
    // 4 pixels above and below the text, so a 16-pixel line asks for a 24-pixel row.
    return {width + 2 * cellPadding, height + 2 * 4};
}

bool ListCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() == QEvent::KeyPress && !isCheckable(index)) {
        // The focus ring marks the whole row: Space on any of its cells ticks the row.
        const QModelIndex tick = checkableCellOfRow(index);
        // Recurses with the row's checkable cell, which is checkable, so this branch runs at most
        // once; a row without one returns false and lets the key through.
        return tick.isValid() && editorEvent(event, model, option, tick);
    }
    // Disabled checkable cells take no events, so the model is never asked to toggle them.
    if (!isCheckable(index) || !index.flags().testFlag(Qt::ItemIsEnabled)) return false;
    switch (event->type()) {
        // Presses and double clicks are only consumed; the toggle happens on the release, so one
        // click toggles once.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Taken, so that a quick second click toggles again rather than opening the row.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                   option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
            break;
        }
        default: return false;
    }
    // The model toggles whatever value it is handed; the one asked for is the opposite of the shown one.
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Returns the model's own result, so a refused setData leaves the event untaken.
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace spanwell

/*
 * Draws equal-width segments inside a 2-pixel inset, raises the chosen one, and turns clicks and
 * arrow keys into a choice. segmentRect supplies the geometry for painting, hairlines and hit
 * testing alike. choose is the only path that emits activated; setCurrentIndex only repaints.
 * current_ starts at 0, and both setters ignore indices outside the labels.
 */
#include "app/components/SegmentedControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/style/Appearance.h"
#include "app/style/Typography.h"

namespace spanwell {

namespace {
constexpr int controlHeight = 26;
constexpr qreal inset = 2;
constexpr qreal radius = 7;
}  // namespace

SegmentedControl::SegmentedControl(QStringList labels, QWidget* parent) : QWidget(parent), labels_(std::move(labels)) {
    setFont(textFont(TextStyle::callout));
    // With tab focus only, a click chooses a segment without taking focus; the arrow keys act only
    // after tabbing in.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(controlHeight);
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    update();
}

QSize SegmentedControl::sizeHint() const {
    int widest = 0;
    for (const QString& label : labels_) widest = std::max(widest, fontMetrics().horizontalAdvance(label));
    // Each segment is the widest label plus 24; three labels with the widest at 50 give a width of
    // 222.
    return {count() * (widest + 24), controlHeight};
}

QRectF SegmentedControl::segmentRect(int index) const {
    // max(1, count()) avoids dividing by zero when there are no labels. At width 222 with three
    // labels, the segments are 72.67 wide and start at 2, 74.67 and 147.33.
    const qreal segment = (width() - 2 * inset) / std::max(1, count());
    return QRectF(inset + index * segment, inset, segment, height() - 2 * inset);
}

int SegmentedControl::segmentAt(const QPoint& point) const {
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(point)) return i;
    return -1;
}

void SegmentedControl::choose(int index) {
    if (index < 0 || index >= count()) return;
    // Choosing the current segment again repaints but emits nothing.
    bool changed = index != current_;
    current_ = index;
    update();
    if (changed) emit activated(index);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    // A press outside every segment, such as in the inset, gives -1, which choose ignores.
    if (event->button() == Qt::LeftButton) choose(segmentAt(event->position().toPoint()));
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const bool leftToRight = layoutDirection() == Qt::LeftToRight;
    switch (event->key()) {
    // In right-to-left layouts the arrows are swapped, so Left still moves toward the visual left.
    // Stepping past either end is ignored by choose.
    case Qt::Key_Left: choose(current_ + (leftToRight ? -1 : 1)); break;
    case Qt::Key_Right: choose(current_ + (leftToRight ? 1 : -1)); break;
    default: QWidget::keyPressEvent(event);
    }
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    const ThemeColors& colors = themeColors(scheme);
    const bool dark = scheme == ColorScheme::dark;

    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.track);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);

    // Hairlines between segments that are not beside the chosen one.
    painter.setPen(QPen(colors.separator.darker(dark ? 80 : 108), 1));
    for (int i = 1; i < count(); ++i) {
        // Lines at the chosen segment's left and right edges are skipped because the raised
        // segment covers them.
        if (i == current_ || i == current_ + 1) continue;
        const qreal x = segmentRect(i).left();
        painter.drawLine(QPointF(x, 7), QPointF(x, height() - 7));
    }

    const QRectF chosen = segmentRect(current_);
    painter.setPen(QPen(colors.separator, 0.5));
    painter.setBrush(dark ? QColor(0x5B, 0x5C, 0x64) : colors.card);
    // The smaller radius keeps the raised segment's rounding concentric with the outer rounding.
    painter.drawRoundedRect(chosen, radius - inset, radius - inset);
    if (hasFocus()) paintFocusRing(painter, QRectF(rect()), radius, schemeOf(*this));

    painter.setFont(font());
    for (int i = 0; i < count(); ++i) {
        painter.setPen(i == current_ ? colors.textPrimary : colors.textSecondary);
        painter.drawText(segmentRect(i), Qt::AlignCenter | Qt::TextSingleLine, labels_[i]);
    }
}

}  // namespace spanwell

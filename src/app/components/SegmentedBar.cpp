/*
 * Paints a track clipped to a capsule, then the fills from barFills over it. It repaints only when
 * the segment list actually changes, and has a fixed height with an optional preferred width.
 */
#include "app/components/SegmentedBar.h"

#include <QPainter>
#include <QPainterPath>

#include "app/style/Appearance.h"

namespace spanwell {

SegmentedBar::SegmentedBar(int height, int preferredWidth, QWidget* parent)
    : QWidget(parent), preferredWidth_(preferredWidth) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedBar::setSegments(std::vector<BarSegment> segments) {
    // Equal segments skip the repaint, so callers may set them on every refresh.
    if (segments == segments_) return;
    segments_ = std::move(segments);
    update();
}

QSize SegmentedBar::sizeHint() const {
    return preferredWidth_ > 0 ? QSize(preferredWidth_, height()) : QWidget::sizeHint();
}

void SegmentedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Clipping to the capsule rounds the ends of the segments, which are drawn as plain
    // rectangles.
    painter.setClipPath(capsule);
    QColor track = themeColors(scheme).textPrimary;
    track.setAlphaF(scheme == ColorScheme::dark ? 0.16 : 0.10);  // the quietest fill of the text colour
    painter.fillRect(rect(), track);
    for (const BarFill& fill : barFills(segments_, width()))
        painter.fillRect(QRectF(fill.span.start, 0, fill.span.length, height()),
                         fill.color ? namedColor(*fill.color, scheme) : track);
}

}  // namespace spanwell

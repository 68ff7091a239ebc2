/*
 * Holds the meter's size rules, its clamping and its painting, plus a widget that eases its drawn
 * share toward the latest value. setValue stores the raw value. It then either jumps to the
 * clamped share when animations are off, or animates from the share shown now, so a change made
 * mid-ease continues from where the bar stands. paintMeter takes only a painter, an area and
 * colours, so it needs no widget.
 */
#include "app/components/MeterBar.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "app/style/Appearance.h"
#include "app/style/Motion.h"

namespace spanwell {

MeterSize meterSize(qreal requestedHeight) { return requestedHeight <= 5 ? MeterSize::mini : MeterSize::small; }

int meterThickness(MeterSize size) { return size == MeterSize::mini ? 4 : 6; }

qreal meterFraction(double value) {
    // Written as "not greater than zero" so that NaN, which fails every comparison, also lands
    // here.
    if (!(value > 0)) return 0;  // also NaN
    return value >= 1 ? 1.0 : value;
}

MeterBar::MeterBar(double value, const QColor& tint, qreal height, QWidget* parent)
    : QWidget(parent), value_(value), shown_(meterFraction(value)), tint_(tint), size_(meterSize(height)),
      animation_(new QVariantAnimation(this)) {
    animation_->setDuration(900);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MeterBar::setTint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void MeterBar::setValue(double value) {
    // Compares the raw value: 1.5 after 1.2 restarts the animation even though both clamp to 1.
    if (value == value_) return;
    value_ = value;
    qreal target = meterFraction(value);
    // Stopped first so that the new start value is the share shown at this moment.
    animation_->stop();
    if (!animationsEnabled()) {
        shown_ = target;
        update();
        return;
    }
    animation_->setStartValue(shown_);
    animation_->setEndValue(target);
    animation_->start();
}

bool MeterBar::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

QSize MeterBar::sizeHint() const { return {120, meterThickness(size_)}; }

QSize MeterBar::minimumSizeHint() const { return {meterThickness(size_) * 2, meterThickness(size_)}; }

void paintMeter(QPainter& painter, const QRectF& area, MeterSize size, qreal fraction, const QColor& tint,
                const QColor& track) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal thickness = meterThickness(size);
    QRectF bar(area.x(), area.y() + (area.height() - thickness) / 2.0, area.width(), thickness);
    // Thickness 4 gives radius 2 and thickness 6 gives radius 3, so the ends are fully round.
    qreal radius = thickness / 2;
    painter.setBrush(track);
    painter.drawRoundedRect(bar, radius, radius);
    if (fraction > 0) {
        // A sliver is drawn at least as a dot, so any share above zero shows.
        bar.setWidth(std::max(thickness, bar.width() * fraction));
        painter.setBrush(tint);
        painter.drawRoundedRect(bar, radius, radius);
    }
    painter.restore();
}

void MeterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMeter(painter, QRectF(rect()), size_, shown_, tint_, themeColors(schemeOf(*this)).track);
}

}  // namespace spanwell

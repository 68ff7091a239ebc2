#include "app/components/MeterBar.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "app/Appearance.h"
#include "app/Motion.h"

namespace spanwell {

MeterSize meterSize(qreal requestedHeight) { return requestedHeight <= 5 ? MeterSize::mini : MeterSize::small; }

int meterThickness(MeterSize size) { return size == MeterSize::mini ? 4 : 6; }

qreal meterFraction(double value) {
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
    if (value == value_) return;
    value_ = value;
    qreal target = meterFraction(value);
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

void MeterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal thickness = meterThickness(size_);
    QRectF track(0, (height() - thickness) / 2.0, width(), thickness);
    qreal radius = thickness / 2;
    painter.setBrush(themeColors(schemeOf(*this)).track);
    painter.drawRoundedRect(track, radius, radius);
    if (shown_ <= 0) return;
    // A sliver is drawn at least as a dot, so any share above zero shows.
    QRectF filled = track;
    filled.setWidth(std::max(thickness, track.width() * shown_));
    painter.setBrush(tint_);
    painter.drawRoundedRect(filled, radius, radius);
}

}  // namespace spanwell

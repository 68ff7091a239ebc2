/*
 * Draws a filled circle whose opacity a looping animation moves between full and 0.35. Showing the
 * widget starts the pulse when animations are enabled. Hiding it stops the pulse and restores full
 * opacity.
 */
#include "app/components/StatusDot.h"

#include <QPainter>
#include <QVariantAnimation>

#include "app/style/Motion.h"

namespace spanwell {

StatusDot::StatusDot(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), pulse_(new QVariantAnimation(this)) {
    pulse_->setDuration(1600);
    // A loop count of -1 repeats forever; the keyframes go from 1 to 0.35 and back over 1600 ms,
    // one fade out and back per loop.
    pulse_->setLoopCount(-1);
    pulse_->setKeyValueAt(0, 1.0);
    pulse_->setKeyValueAt(0.5, 0.35);
    pulse_->setKeyValueAt(1, 1.0);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toReal();
        update();
    });
    // One pixel of margin on each side keeps the antialiased edge inside the widget, which is why
    // the circle is drawn at (1, 1).
    setFixedSize(diameter_ + 2, diameter_ + 2);
}

void StatusDot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

bool StatusDot::isPulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

QSize StatusDot::sizeHint() const { return {diameter_ + 2, diameter_ + 2}; }

void StatusDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (animationsEnabled()) pulse_->start();
}

void StatusDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pulse_->stop();
    opacity_ = 1.0;
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(opacity_);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(1, 1, diameter_, diameter_));
}

}  // namespace spanwell

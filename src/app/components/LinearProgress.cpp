/*
 * Draws a progress track that either fills to a known share or sweeps a segment across it.
 * setFraction clamps the share, and it, showEvent and hideEvent call updateAnimation. That runs
 * the looping sweep only while the bar is indeterminate, visible and animations are enabled;
 * otherwise it stops the sweep and parks the segment in the middle. Each animation step stores the
 * sweep position and repaints.
 */
#include "app/components/LinearProgress.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "app/style/Appearance.h"
#include "app/style/Motion.h"
#include "app/components/MeterBar.h"

namespace spanwell {

namespace {
constexpr int thickness = 5;
constexpr qreal segmentShare = 0.3;
}  // namespace

LinearProgress::LinearProgress(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(1400);
    // A loop count of -1 repeats until the animation is stopped.
    animation_->setLoopCount(-1);
    animation_->setEasingCurve(QEasingCurve::InOutSine);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        sweep_ = v.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgress::setFraction(std::optional<double> fraction) {
    if (fraction) fraction = meterFraction(*fraction);
    // Comparing after clamping means 1.5 followed by 2 counts as no change.
    if (fraction == fraction_) return;
    fraction_ = fraction;
    updateAnimation();
    update();
}

void LinearProgress::updateAnimation() {
    bool sweeping = !fraction_ && isVisible() && animationsEnabled();
    // Checked so that a running sweep is not restarted from the beginning.
    if (sweeping && animation_->state() != QAbstractAnimation::Running) animation_->start();
    if (!sweeping) {
        animation_->stop();
        sweep_ = 0.5;
    }
}

void LinearProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

void LinearProgress::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateAnimation();
}

QSize LinearProgress::sizeHint() const { return {200, thickness}; }

QSize LinearProgress::minimumSizeHint() const { return {thickness * 4, thickness}; }

void LinearProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    QRectF track(0, (height() - thickness) / 2.0, width(), thickness);
    const qreal radius = thickness / 2.0;
    painter.setBrush(colors.track);
    painter.drawRoundedRect(track, radius, radius);
    QRectF filled = track;
    if (fraction_) {
        // A determinate share of zero draws only the track.
        if (*fraction_ <= 0) return;
        // At least the thickness wide, so a tiny share still shows as a dot.
        filled.setWidth(std::max<qreal>(thickness, track.width() * *fraction_));
    } else {
        // The segment enters at the left edge and leaves at the right one, clipped to the track.
        const qreal segment = track.width() * segmentShare;
        // Sweep 0 puts the middle half a segment left of the track, and sweep 1 half a segment
        // right of it. Example: width 200, segment 60 and sweep 0.5 give middle 100, so the
        // segment runs from 70 to 130.
        const qreal middle = -segment / 2 + sweep_ * (track.width() + segment);
        filled = QRectF(middle - segment / 2, track.top(), segment, thickness).intersected(track);
        if (filled.width() <= 0) return;
    }
    painter.setBrush(colors.accent);
    painter.drawRoundedRect(filled, radius, radius);
}

}  // namespace spanwell

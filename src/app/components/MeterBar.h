#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;
class QVariantAnimation;

namespace spanwell {

// The bar's control size: mini up to a requested height of 5, small above.
enum class MeterSize { mini, small };

MeterSize meterSize(qreal requestedHeight);
// The drawn thickness of the bar for a control size.
int meterThickness(MeterSize size);
// The filled share: the value clamped to 0…1 (anything not a number is empty).
qreal meterFraction(double value);
// Paints a meter of `size` centred in `area`: the track, then `fraction` of it
// in `tint` (any share above zero at least as a dot).
void paintMeter(QPainter& painter, const QRectF& area, MeterSize size, qreal fraction, const QColor& tint,
                const QColor& track);

// A linear meter: a rounded track with its filled share in the tint. A new
// value eases in over 0.9 s (when animations are on); the animation follows
// every change of the value as given, even one beyond the ends that leaves
// the bar where it is.
class MeterBar : public QWidget {
    Q_OBJECT
public:
    MeterBar(double value, const QColor& tint, qreal height, QWidget* parent = nullptr);

    void setValue(double value);
    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }
    double value() const { return value_; }
    MeterSize controlSize() const { return size_; }
    // The share drawn now (between the old and new value while easing).
    qreal shownFraction() const { return shown_; }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_;
    qreal shown_;
    QColor tint_;
    MeterSize size_;
    QVariantAnimation* animation_;
};

}  // namespace spanwell

#pragma once

#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace spanwell {

// The platform's linear progress look: a rounded track with the done share
// in the accent colour, or, with no share known, a segment that sweeps across
// (standing still in the middle while animations are off).
class LinearProgress : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgress(QWidget* parent = nullptr);

    // Nothing: indeterminate. A share is clamped to 0…1 (not a number: 0).
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return fraction_; }
    bool isIndeterminate() const { return !fraction_; }
    // Where the indeterminate segment's middle stands, 0…1.
    qreal sweep() const { return sweep_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();

    std::optional<double> fraction_;
    qreal sweep_ = 0.5;
    QVariantAnimation* animation_;
};

}  // namespace spanwell

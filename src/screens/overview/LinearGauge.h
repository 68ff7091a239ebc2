#pragma once

#include <QWidget>

namespace spanwell {

// The linear capacity gauge: a thin rounded track whose used share is filled
// with a gradient from green through orange to red across the whole track,
// so the fill reddens as it grows.
class LinearGauge : public QWidget {
    Q_OBJECT
public:
    explicit LinearGauge(QWidget* parent = nullptr);

    // Clamped to 0…1; anything not a number is empty.
    void setValue(double value);
    double value() const { return value_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
};

}  // namespace spanwell

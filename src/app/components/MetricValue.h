#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace spanwell {

// How a figure fits a width: at its own size when it can, else shrunk as far
// as half its size, and cut only below that.
struct MetricFit {
    qreal pixelSize;
    bool elided;
    friend bool operator==(const MetricFit&, const MetricFit&) = default;
};

// `naturalWidth` is the figure's width at `pixelSize`; widths shrink in
// proportion to the size.
MetricFit fitMetric(qreal naturalWidth, qreal availableWidth, qreal pixelSize);

// A large figure (semibold, at `size`, in the tint or the primary colour) with
// its unit beside it (callout, secondary) on the same baseline, 5 apart. An
// empty unit leaves neither text nor gap.
class MetricValue : public QWidget {
    Q_OBJECT
public:
    MetricValue(const QString& value, const QString& unit, qreal size, std::optional<QColor> tint = std::nullopt,
                QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setTint(std::optional<QColor> tint);
    QString value() const { return value_; }
    QString unit() const { return unit_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How the figure is drawn at the current width.
    MetricFit currentFit() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont valueFont(qreal pixelSize) const;
    qreal unitWidth() const;  // the unit and its gap; 0 without a unit

    QString value_;
    QString unit_;
    qreal size_;
    std::optional<QColor> tint_;
};

}  // namespace spanwell

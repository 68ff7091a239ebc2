#pragma once

#include <QWidget>
#include <vector>

#include "model/NamedColor.h"
#include "screens/overview/SeriesChartLook.h"

namespace spanwell {

// A compact trend chart: the series as a monotone line over an area fading
// toward the bottom, both in the tint; no value axis; up to four dates below.
class SeriesChart : public QWidget {
    Q_OBJECT
public:
    SeriesChart(NamedColor tint, QWidget* parent = nullptr);

    void setPoints(std::vector<SeriesPoint> points);
    const std::vector<SeriesPoint>& charted() const { return charted_; }

    // Where the line and area are drawn, and the labelled dates with the
    // left edge of each label shown (in the widget's coordinates).
    QRectF plotRect() const;
    struct DateLabel {
        QString text;
        double left;
    };
    std::vector<DateLabel> dateLabels() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    NamedColor tint_;
    std::vector<SeriesPoint> charted_;
};

}  // namespace spanwell

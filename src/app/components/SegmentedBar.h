#pragma once

#include <QWidget>
#include <vector>

#include "app/components/SegmentedBarLayout.h"

namespace spanwell {

// A capsule of a fixed height cut into segments over a track in the quietest
// fill of the text colour (see barFills). The dashboard's category bar and
// the tray panel's space bar.
class SegmentedBar : public QWidget {
    Q_OBJECT
public:
    // `preferredWidth` 0: no width of its own; the layout gives it one.
    explicit SegmentedBar(int height, int preferredWidth = 0, QWidget* parent = nullptr);
    void setSegments(std::vector<BarSegment> segments);
    const std::vector<BarSegment>& segments() const { return segments_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<BarSegment> segments_;
    int preferredWidth_;
};

}  // namespace spanwell

#pragma once

#include <QWidget>
#include <vector>

#include "screens/overview/DashboardLook.h"

class QGridLayout;

namespace spanwell {

class SegmentedBar;

// Where the volume's space goes: one capsule 14 high cut into the categories
// and the free space, over a legend in as many columns of at least 160 as fit.
class CategoryBar : public QWidget {
    Q_OBJECT
public:
    explicit CategoryBar(QWidget* parent = nullptr);
    void setSegments(std::vector<CategorySegment> segments);
    const std::vector<CategorySegment>& segments() const { return segments_; }
    // Legend columns in use now.
    int legendColumns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLegend();

    std::vector<CategorySegment> segments_;
    SegmentedBar* bar_;
    QWidget* legend_;
    QGridLayout* grid_;
    std::vector<QWidget*> entries_;
    int columns_ = 0;
};

// The number of columns of at least `minimum` wide, `spacing` apart, that fit `width`; at least 1.
int adaptiveColumns(int width, int minimum, int spacing);

}  // namespace spanwell

/*
 * Draws the space breakdown: a SegmentedBar on top and a legend grid below, with one entry per
 * segment showing a dot, the name and the size. setSegments rebuilds the entries and the bar only
 * when the segments differ. placeLegend then spreads the entries over as many columns as the width
 * allows, and resizeEvent calls it again so the column count follows the width.
 */
#include "screens/overview/CategoryBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/components/SegmentedBar.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"

namespace spanwell {

namespace {

constexpr int barHeight = 14;
constexpr int legendMinimumWidth = 160;
constexpr int legendColumnSpacing = 8;

// A legend dot: filled with the colour, or a ring for the free space.
class LegendDot : public QWidget {
public:
    explicit LegendDot(std::optional<NamedColor> color) : color_(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = schemeOf(*this);
        if (color_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(namedColor(*color_, scheme));
            painter.drawEllipse(QRectF(rect()));
        } else {
            const qreal line = 1.2;
            painter.setPen(QPen(themeColors(scheme).textTertiary, line));
            painter.setBrush(Qt::NoBrush);
            // The ring's rectangle is pulled in by half the 1.2 pen so the stroke stays inside the
            // 8 by 8 widget.
            painter.drawEllipse(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2));
        }
    }

private:
    std::optional<NamedColor> color_;
};

QWidget* legendEntry(const CategorySegment& segment) {
    auto* entry = new QWidget;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* name = new ToneLabel(fromUtf8(segment.name), TextStyle::caption, Tone::secondary);
    name->setElideMode(Qt::ElideRight);
    auto* size = new ToneLabel(fromUtf8(formatBytes(segment.bytes)), TextStyle::caption);
    size->setFont(textFont(TextStyle::caption, QFont::DemiBold));
    row->addWidget(new LegendDot(segment.color), 0, Qt::AlignVCenter);
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addWidget(size, 0, Qt::AlignVCenter);
    // The trailing stretch keeps the dot, name and size packed at the left of the cell.
    row->addStretch(1);
    return entry;
}

}  // namespace

int adaptiveColumns(int width, int minimum, int spacing) {
    // This guards the division below. For example, width 500, minimum 160 and spacing 8 give (500
    // + 8) / (160 + 8) = 3 columns; a width of 100 gives 0, which is raised to 1.
    if (minimum + spacing <= 0) return 1;
    return std::max(1, (width + spacing) / (minimum + spacing));
}

CategoryBar::CategoryBar(QWidget* parent) : QWidget(parent), legend_(new QWidget), grid_(new QGridLayout(legend_)) {
    bar_ = new SegmentedBar(barHeight);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(legendColumnSpacing);
    grid_->setVerticalSpacing(6);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(bar_);
    column->addWidget(legend_);
}

void CategoryBar::setSegments(std::vector<CategorySegment> segments) {
    if (segments == segments_) return;
    segments_ = std::move(segments);
    for (QWidget* entry : entries_) delete entry;
    entries_.clear();
    for (const CategorySegment& segment : segments_) entries_.push_back(legendEntry(segment));
    // Resetting the count forces placeLegend to place the new entries even when the column count
    // has not changed.
    columns_ = 0;
    placeLegend();
    bar_->setSegments(barSegments(segments_));
}

void CategoryBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLegend();
}

void CategoryBar::placeLegend() {
    const int columns = adaptiveColumns(width(), legendMinimumWidth, legendColumnSpacing);
    // The same column count means the entries are already in place.
    if (columns == columns_) return;
    columns_ = columns;
    for (QWidget* entry : entries_) grid_->removeWidget(entry);
    // Stretch is cleared on every existing column, since the grid may still count more columns
    // than the new arrangement uses.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    for (size_t i = 0; i < entries_.size(); ++i)
        grid_->addWidget(entries_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    // Equal stretch gives every used column the same width.
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
}

}  // namespace spanwell

#include "screens/overview/CategoryBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"

namespace spanwell {

namespace {

constexpr int barHeight = 14;
constexpr int legendMinimumWidth = 160;
constexpr int legendColumnSpacing = 8;

// The quietest fill of the palette, for the free space.
QColor quaternary(ColorScheme scheme) {
    QColor color = themeColors(scheme).textPrimary;
    color.setAlphaF(scheme == ColorScheme::dark ? 0.16 : 0.10);
    return color;
}

class BarStrip : public QWidget {
public:
    explicit BarStrip(const std::vector<CategorySegment>& segments) : segments_(segments) {
        setFixedHeight(barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = schemeOf(*this);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setClipPath(capsule);
        painter.fillRect(rect(), quaternary(scheme));
        const std::vector<BarSpan> spans = barSpans(segments_, width());
        for (size_t i = 0; i < spans.size(); ++i) {
            const QColor fill = segments_[i].color ? namedColor(*segments_[i].color, scheme) : quaternary(scheme);
            painter.fillRect(QRectF(spans[i].start, 0, spans[i].length, height()), fill);
        }
    }

private:
    const std::vector<CategorySegment>& segments_;
};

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
    row->addStretch(1);
    return entry;
}

}  // namespace

int adaptiveColumns(int width, int minimum, int spacing) {
    if (minimum + spacing <= 0) return 1;
    return std::max(1, (width + spacing) / (minimum + spacing));
}

CategoryBar::CategoryBar(QWidget* parent) : QWidget(parent), legend_(new QWidget), grid_(new QGridLayout(legend_)) {
    bar_ = new BarStrip(segments_);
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
    columns_ = 0;
    placeLegend();
    bar_->update();
}

void CategoryBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLegend();
}

void CategoryBar::placeLegend() {
    const int columns = adaptiveColumns(width(), legendMinimumWidth, legendColumnSpacing);
    if (columns == columns_) return;
    columns_ = columns;
    for (QWidget* entry : entries_) grid_->removeWidget(entry);
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    for (size_t i = 0; i < entries_.size(); ++i)
        grid_->addWidget(entries_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
}

}  // namespace spanwell

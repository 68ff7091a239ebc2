#include "screens/overview/SeriesCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/Appearance.h"
#include "app/Texts.h"
#include "app/Typography.h"
#include "app/components/CaptionLabel.h"
#include "app/components/MetricValue.h"
#include "app/components/Pill.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/SeriesChart.h"

namespace spanwell {

namespace {
constexpr qreal valueSize = 23;
constexpr int noteWidth = 120;
}  // namespace

SeriesCard::SeriesCard(const SeriesSpec& spec, QWidget* parent)
    : Card(16, 0, parent),
      spec_(spec),
      value_(new MetricValue(fromUtf8(formatSeriesValue(spec.format, latestValue(spec.points))),
                             fromUtf8(spec.unit), valueSize)),
      figures_(new QHBoxLayout),
      chart_(new SeriesChart(spec.tint)) {
    auto* column = new QVBoxLayout;
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* headline = new QVBoxLayout;
    headline->setSpacing(5);
    headline->addWidget(new CaptionLabel(localizedText(spec.title)));
    figures_->setSpacing(6);
    figures_->addWidget(value_, 0, Qt::AlignBottom);
    // The pill's text sits on the figure's baseline: both stand on the row's
    // bottom, and the pill is lifted by what the figure has below its baseline
    // beyond the pill's own.
    changeSlot_ = new QWidget;
    auto* slot = new QVBoxLayout(changeSlot_);
    const QFontMetricsF figure(sizedFont(valueSize, QFont::DemiBold));
    const QFontMetricsF pill(textFont(TextStyle::caption2, QFont::DemiBold));
    const qreal pillBelowBaseline = (pillSize({0, pill.height()}).height() - pill.height()) / 2 + pill.descent();
    slot->setContentsMargins(0, 0, 0, std::max(0, qRound(figure.descent() - pillBelowBaseline)));
    figures_->addWidget(changeSlot_, 0, Qt::AlignBottom);
    figures_->addStretch(1);
    headline->addLayout(figures_);
    header->addLayout(headline, 1);

    auto* note = new ToneLabel(localizedText(spec.note), TextStyle::caption, Tone::tertiary);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignRight | Qt::AlignTop);
    note->setMaximumWidth(noteWidth);
    // At most two lines.
    note->setMaximumHeight(2 * QFontMetrics(note->font()).lineSpacing());
    header->addWidget(note, 0, Qt::AlignTop | Qt::AlignRight);
    column->addLayout(header);

    chart_->setPoints(spec.points);
    column->addWidget(chart_);
    addLayout(column);
    showChange();
}

void SeriesCard::setPoints(std::vector<SeriesPoint> points) {
    spec_.points = std::move(points);
    value_->setValue(fromUtf8(formatSeriesValue(spec_.format, latestValue(spec_.points))));
    chart_->setPoints(spec_.points);
    showChange();
}

void SeriesCard::changeEvent(QEvent* event) {
    Card::changeEvent(event);
    // The pill's colour follows the window's scheme.
    if (event->type() == QEvent::PaletteChange) showChange();
}

QString SeriesCard::valueText() const { return value_->value(); }
QString SeriesCard::changeText() const { return change_ ? change_->text() : QString(); }

void SeriesCard::showChange() {
    const QString text = fromUtf8(seriesChangeText(spec_.points, spec_.format));
    const QColor tint = namedColor(seriesChangeColor(spec_.points, spec_.format), schemeOf(*this));
    if (change_ && change_->text() == text && changeTint_ == tint) return;
    delete change_;
    change_ = new Pill(text, tint);
    changeTint_ = tint;
    changeSlot_->layout()->addWidget(change_);
}

}  // namespace spanwell

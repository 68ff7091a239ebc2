/*
 * Builds one trend card: a title, the latest value with a change pill beside it, a short note, and
 * the chart. The constructor copies the SeriesSpec into spec_ and lays everything out. setPoints
 * later replaces only the points, then updates the value, the chart and the pill; title, unit,
 * note and format stay as first given. showChange replaces the pill only when its text or resolved
 * colour differs, and changeEvent calls it again on palette changes. noteLines breaks the note
 * text for the header.
 */
#include "screens/overview/SeriesCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/CaptionLabel.h"
#include "app/components/MetricValue.h"
#include "app/components/Pill.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/SeriesChart.h"

namespace spanwell {

namespace {
// Point size of the headline figure; it is also measured below to line up the pill with the
// figure's baseline.
constexpr qreal valueSize = 23;
// The widest the note may be, in pixels; a note with shorter lines takes less.
constexpr int noteWidth = 120;
}  // namespace

// QTextLayout breaks the text at `width`, and each line is trimmed. For maxLines 2: the first line
// is taken as laid out, and the second takes all the remaining text, elided to the width. Text
// that fits on one line yields a single entry.
QStringList noteLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < maxLines; line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut to the width.
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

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
    // Example: if the pill is 18 tall around a font 14 high with descent 3, the pill's text
    // baseline sits 2 + 3 = 5 above its bottom. A figure descent of 6 then gives a bottom margin
    // of 1, which lifts the pill by one pixel.
    const qreal pillBelowBaseline = (pillSize({0, pill.height()}).height() - pill.height()) / 2 + pill.descent();
    // Clamped at zero: when the pill has more below its baseline than the figure does, it stays on
    // the bottom and the two baselines differ.
    slot->setContentsMargins(0, 0, 0, std::max(0, qRound(figure.descent() - pillBelowBaseline)));
    figures_->addWidget(changeSlot_, 0, Qt::AlignBottom);
    // The stretch keeps the value and pill together at the left of the row.
    figures_->addStretch(1);
    headline->addLayout(figures_);
    header->addLayout(headline, 1);

    // The note: as wide as it needs up to its largest width, at most two
    // lines, the second cut short with an ellipsis when the text goes on.
    auto* note = new ToneLabel(QString(), TextStyle::caption, Tone::tertiary);
    const QStringList lines = noteLines(localizedText(spec.note), note->font(), noteWidth, 2);
    note->setText(lines.join(QLatin1Char('\n')));
    note->setAlignment(Qt::AlignRight | Qt::AlignTop);
    const QFontMetrics noteMetrics(note->font());
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, noteMetrics.horizontalAdvance(line));
    // The lines already carry explicit breaks, so the label is only as wide as its widest line,
    // plus one pixel, capped at noteWidth.
    note->setFixedWidth(std::min(noteWidth, widest + 1));
    header->addWidget(note, 0, Qt::AlignTop | Qt::AlignRight);
    column->addLayout(header);

    chart_->setPoints(spec.points);
    column->addWidget(chart_);
    addLayout(column);
    // change_ is still null here, so this first call always creates the pill.
    showChange();
}

// Only the points are replaced; format and unit come from the spec given at construction.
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

// Colour is compared with changeTint_, the last resolved colour, so a scheme switch that changes
// the colour still rebuilds the pill.
void SeriesCard::showChange() {
    const QString text = fromUtf8(seriesChangeText(spec_.points, spec_.format));
    const QColor tint = namedColor(seriesChangeColor(spec_.points, spec_.format), schemeOf(*this));
    // Returns early so a refresh that changes nothing visible leaves the existing pill widget in
    // place.
    if (change_ && change_->text() == text && changeTint_ == tint) return;
    delete change_;
    change_ = new Pill(text, tint);
    changeTint_ = tint;
    // The slot's layout only ever holds the current pill, because the old one was deleted just
    // above.
    changeSlot_->layout()->addWidget(change_);
}

}  // namespace spanwell

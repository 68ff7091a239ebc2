/*
 * Lays out one timeline event as a row: a fixed-width date, a severity dot, the title over the
 * detail, and the score change right-aligned. The texts are set once from the event. The colours
 * come from the look functions and are recomputed from the stored copy of the event whenever the
 * palette changes.
 */
#include "screens/overview/EventRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/ColorDot.h"
#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/PerformanceReportLook.h"

namespace spanwell {

EventRow::EventRow(const TimelineEvent& event, QWidget* parent)
    : QWidget(parent),
      event_(event),
      date_(new ToneLabel(fromUtf8(eventDateText(event.date)), TextStyle::caption, Tone::tertiary)),
      dot_(new ColorDot(8)),
      delta_(new ToneLabel(fromUtf8(eventDeltaText(event.delta)), TextStyle::callout)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 9, 18, 9);
    row->setSpacing(14);
    // The fixed date width (52) and delta width (34) keep every row's columns aligned in the list.
    // The text column takes the remaining width with stretch 1 and elides what does not fit.
    date_->setFixedWidth(52);
    row->addWidget(date_, 0, Qt::AlignVCenter);
    row->addWidget(dot_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new ToneLabel(fromUtf8(event.title), TextStyle::body);
    title->setElideMode(Qt::ElideRight);
    auto* detail = new ToneLabel(fromUtf8(event.detail), TextStyle::caption, Tone::tertiary);
    detail->setElideMode(Qt::ElideRight);
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts, 1);

    QFont deltaFont = delta_->font();
    deltaFont.setWeight(QFont::DemiBold);
    delta_->setFont(deltaFont);
    delta_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    delta_->setFixedWidth(34);
    row->addWidget(delta_, 0, Qt::AlignVCenter);
    // Run once here so the row has its colours before any palette change arrives.
    applyColors();
}

QString EventRow::dateText() const { return date_->text(); }
QString EventRow::deltaText() const { return delta_->text(); }

void EventRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void EventRow::applyColors() {
    // The scheme is read from this widget's palette, so the dot and delta follow a switch between
    // light and dark.
    const ColorScheme scheme = schemeOf(*this);
    dot_->setColor(namedColor(severityColor(event_.severity), scheme));
    delta_->setTint(namedColor(eventDeltaColor(event_.delta), scheme));
}

}  // namespace spanwell
